# Thin wrappers: `make run` runs the player on the bundled example, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# `make fuzz`: seconds per fuzz target, which targets (all when empty), how many at once.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
FUZZ_JOBS ?= 1

.PHONY: all bootstrap configure build run test soak bench sanitize fuzz clean

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja: | bootstrap
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@[ "$(BUILD)" != build ] || ln -sf build/compile_commands.json compile_commands.json

configure: bootstrap $(BUILD)/build.ninja

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/tavrin run

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 300 --label-exclude soak

# An hour of game time with scene reloads and Lua timers; resident memory must hold still.
soak: build
	@$(BUILD)/tavrin_soak

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tavrin_bench
	@$(BUILD)/tavrin_bench

sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_FLAGS="-DTAVRIN_SANITIZE=ON -DTAVRIN_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"

# The fuzz targets, built with clang and libFuzzer in build-fuzz/, each run FUZZ_SECONDS.
fuzz: bootstrap
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTAVRIN_FUZZ=ON -DTAVRIN_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	@rm -rf build build-asan build-fuzz
