# The two entry points: `make run` and `make test`.
PRESET ?= debug
BUILD_DIR := build/$(PRESET)

.PHONY: bootstrap web configure build test check-layers test-native test-web test-e2e run format

bootstrap:
	scripts/bootstrap

# The page, built into apps/desktop-launcher/dist for the native build to embed.
web: bootstrap
	npm run build:web

configure: bootstrap web
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

# Every #include points down the layers (DEVELOPERS.md).
check-layers:
	scripts/check-layers

test-native: build
	ctest --preset $(PRESET)

test-web: bootstrap
	npm run typecheck
	npm run test:web

# The launcher in its real web view, driven through WebKitWebDriver under Xvfb.
test-e2e: build
	scripts/test-e2e $(BUILD_DIR)

test: check-layers test-native test-web test-e2e

run: build
	scripts/run-launcher $(BUILD_DIR)

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
