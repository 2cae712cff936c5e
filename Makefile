# Top-level commands. Each installs the build dependencies when missing.
JOBS ?= $(shell nproc)

.PHONY: all deps test check bench run clean

all: test

deps:
	@bash scripts/install-deps

test: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

check: test
	@echo "== x86: 32-bit deliverable build; its tests run under qemu-i386"
	cmake --preset x86
	cmake --build --preset x86 -j $(JOBS)
	ctest --preset x86 -j $(JOBS)
	@echo "== plain Release: compiled only, so that warnings the optimiser alone finds fail the check"
	cmake -S . -B build/plain-release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/plain-release -j $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target benchmarks
	@bash scripts/run-benchmarks build/release/bench

run: deps
	@bash scripts/run-editor release $(JOBS)

clean:
	rm -rf build
