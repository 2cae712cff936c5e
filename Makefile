# Top-level commands. Each installs the build dependencies when missing.
JOBS ?= $(shell nproc)
# Seconds each fuzz program runs under `make fuzz`.
FUZZ_SECONDS ?= 60

.PHONY: all deps dev-build test check fuzz fuzz-build bench run clean

all: test

deps:
	@bash scripts/install-deps

dev-build: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

test: dev-build
	ctest --preset dev -j $(JOBS)

# The test command: the dev build with the library-graph check and its tests,
# the x86 build and its tests, a plain Release compile and a short fuzz pass,
# each configuration's count printed and the last line the total of them all
# (scripts/run-check).
check: deps
	@bash scripts/run-check $(JOBS) 20

fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	bash scripts/run-fuzz build/fuzz $(FUZZ_SECONDS) $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target benchmarks
	@bash scripts/run-benchmarks build/release/bench

run: deps
	@bash scripts/run-editor release $(JOBS)

clean:
	rm -rf build
