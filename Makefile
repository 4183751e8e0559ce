# Thin wrappers: `make run` runs the player on the bundled example, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build run test bench sanitize fuzz clean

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
	@$(BUILD)/tavrin run --skip-prelude

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 300

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tavrin_bench
	@$(BUILD)/tavrin_bench

sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_FLAGS="-DTAVRIN_SANITIZE=ON -DTAVRIN_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"

clean:
	@rm -rf build build-asan build-fuzz
