# The two commands for a fresh machine are `make run` and `make test`; both set the machine up first.
NATIVE := build/native
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: setup build web native test test-native test-web test-e2e bench-startup run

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

# The real program under Xvfb, driven by WebKitWebDriver, against the loopback fakes.
test-e2e: build
	npm run test:e2e

test: test-web test-native test-e2e

# Not part of `make test`: start-up time and idle memory beside WebKit's MiniBrowser.
bench-startup: build
	npm run bench:startup

run: build
	$(NATIVE)/sablo
