# The two entry points: `make run` and `make test`.
PRESET ?= debug
BUILD_DIR := build/$(PRESET)

.PHONY: bootstrap configure build test test-native run format

bootstrap:
	scripts/bootstrap

configure: bootstrap
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

test-native: build
	ctest --preset $(PRESET)

test: test-native

run: build
	scripts/run-launcher $(BUILD_DIR)

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
