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

# The library-graph check reads the dev build's objects, so it runs once they
# are built and before any test: a library that uses one above it fails the
# check even when every test passes.
check: dev-build
	@echo "== layers: every library uses only itself and the libraries below it"
	python3 scripts/check-layers build/dev
	ctest --preset dev -j $(JOBS)
	@echo "== x86: 32-bit deliverable build; its tests run under qemu-i386"
	cmake --preset x86
	cmake --build --preset x86 -j $(JOBS)
	ctest --preset x86 -j $(JOBS)
	@echo "== plain Release: compiled only, so that warnings the optimiser alone finds fail the check"
	cmake -S . -B build/plain-release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/plain-release -j $(JOBS)
	@echo "== fuzz: every reader of outside input replays its seed inputs, then 20 s of fuzzing each"
	$(MAKE) --no-print-directory fuzz-build
	bash scripts/run-fuzz build/fuzz 20 $(JOBS)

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
