# The two commands for a fresh machine are `make run` and `make test`; both set the machine up first.
NATIVE := build/native
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: setup build web native test test-native test-web run fuzz-zip

setup: build/.setup-stamp

build/.setup-stamp: scripts/setup.sh scripts/debian-packages.txt package.json package-lock.json
	scripts/setup.sh
	@mkdir -p build && touch $@

web: setup
	npm run build

native: web
	cmake -S . -B $(NATIVE) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(NATIVE) -j $(JOBS)

build: native

test-native: build
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)

test-web: setup
	npx vitest run

# The ZIP reader's fuzz target, for a bounded time (FUZZ_SECONDS, default 60); it runs before the
# native tests so that their summary closes the output.
fuzz-zip: native
	NATIVE=$(NATIVE) scripts/fuzz-zip.sh

test: test-web fuzz-zip test-native

run: build
	$(NATIVE)/sablo
