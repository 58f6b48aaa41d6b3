# Two entry points: `make run` builds and starts the editor, `make test` builds
# and runs every test suite. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps web native

run: native
	./$(BUILD)/native/app/penrill

test: native
	bash scripts/run-tests.sh $(BUILD)

deps:
	bash scripts/install-deps.sh

web/node_modules/.package-lock.json: web/package-lock.json $(wildcard web/patches/*.patch) | deps
	cd web && npm ci --no-audit --no-fund

web: web/node_modules/.package-lock.json
	cd web && npm run build

native: web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)
