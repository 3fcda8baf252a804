# The two commands for a fresh machine are `make run` and `make test`; both set the machine up first.
NATIVE := build/native
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: setup build web native test test-native test-web run test-cantabel-tsan test-cantabel-asan bench-media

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

test: test-web test-native test-cantabel-tsan test-cantabel-asan

run: build
	$(NATIVE)/sablo

# The media-session library's tests under ThreadSanitizer and AddressSanitizer, each in a build folder of its own.
test-cantabel-tsan: setup
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=thread
	cmake --build build/tsan -j $(JOBS) --target cantabel_tests
	TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/cantabel/cantabel_tests

test-cantabel-asan: setup
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address
	cmake --build build/asan -j $(JOBS) --target cantabel_tests cantabel_mpris_tests
	build/asan/tests/cantabel/cantabel_tests
	env -u CANTABEL_PRIVATE_BUS build/asan/tests/cantabel/cantabel_mpris_tests

# Latency from a player's change to the callback, and the library's CPU use with idle players.
bench-media: native
	$(NATIVE)/bench/media/bench_media
