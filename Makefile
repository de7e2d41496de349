# The two entry points: `make run` and `make test`.
PRESET ?= debug
BUILD_DIR := build/$(PRESET)
# `make run` builds only the launcher and the dev service, in a development build of its own.
RUN_PRESET ?= dev
# The launcher's options in `make run`, e.g. RUN_ARGS=--trace-startup (time to the first render).
RUN_ARGS ?=
LOG := build/make.log

.PHONY: bootstrap web configure build test check-layers check-format test-native test-windows test-web test-e2e run format

bootstrap:
	@scripts/bootstrap

# The page, built into apps/desktop-launcher/dist for the native build to embed;
# built again only when one of its sources changed (its tests and their helpers,
# testing.tsx and test*.ts(x) beside them, are none).
PAGE := apps/desktop-launcher/dist/index.html
PAGE_SOURCES := $(shell find apps/desktop-launcher/web packages/ui -type f \
                  -not -path '*/node_modules/*' -not -name '*.test.*' \
                  -not -name 'testing.tsx' -not -name 'test[A-Z]*.ts' \
                  -not -name 'test[A-Z]*.tsx' 2>/dev/null) package-lock.json
web: $(PAGE)
$(PAGE): $(PAGE_SOURCES) | bootstrap
	@scripts/quietly $(LOG) "building the page" npm run build:web

configure: bootstrap web
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

# Every #include points down the layers (DEVELOPERS.md).
check-layers:
	scripts/check-layers

# Every C++ file as clang-format leaves it (the version of scripts/packages.txt).
CLANG_FORMAT := clang-format-14
check-format: bootstrap
	git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 $(CLANG_FORMAT) --dry-run --Werror

# Each stage of make test leaves a JUnit report in test-results/, whose skipped
# tests the run names at its end (scripts/skipped-tests.mjs).
RESULTS := test-results
test-native: build
	ctest --preset $(PRESET) --output-junit $(CURDIR)/$(BUILD_DIR)/$(RESULTS)/native.xml

# The Windows platform services, cross-built with mingw-w64 and run under
# wine64 in a throw-away prefix of build/windows (scripts/wine-run).
test-windows: bootstrap
	cmake --preset windows
	cmake --build --preset windows
	ctest --preset windows --output-junit $(CURDIR)/build/windows/$(RESULTS)/native.xml

test-web: bootstrap
	npm run typecheck
	npm run lint
	npm run test:web -- --reporter=default --reporter=junit --outputFile.junit=build/$(RESULTS)/web.xml

# The launcher in its real web view, driven through WebKitWebDriver under Xvfb.
test-e2e: build
	scripts/test-e2e $(BUILD_DIR)

test: check-layers check-format test-native test-windows test-web test-e2e
	@node scripts/skipped-tests.mjs native=$(BUILD_DIR)/$(RESULTS)/native.xml \
	  windows=build/windows/$(RESULTS)/native.xml web=build/$(RESULTS)/web.xml \
	  end-to-end=$(BUILD_DIR)/$(RESULTS)/e2e.xml

# The launcher against the dev service on 127.0.0.1 (scripts/run-launcher), the
# build's steps counted on one line (scripts/quietly). It ends with make, also
# when make alone is stopped or hung up.
run: bootstrap web
	@[ -f build/$(RUN_PRESET)/CMakeCache.txt ] || \
	  scripts/quietly $(LOG) "configuring build/$(RUN_PRESET)" cmake --preset $(RUN_PRESET)
	@scripts/quietly $(LOG) "building the launcher and the dev service" \
	  cmake --build --preset $(RUN_PRESET) --target harventa-desktop harventa-dev-service
	@setpriv --pdeathsig TERM -- scripts/run-launcher build/$(RUN_PRESET) $(RUN_ARGS)

format:
	git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 $(CLANG_FORMAT) -i
