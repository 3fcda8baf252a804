# The two commands for a fresh machine are `make run` and `make test`; both set the machine up first.
# A comma, for text inside $(if ...).
, := ,
NATIVE := build/native
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: setup build web native test test-stages test-native test-web test-e2e screenshots typecheck lint format check-format run test-cantabel-tsan test-cantabel-asan bench-startup bench-hls bench-media bench-chat bench-relay bench-relay-requests bench-relay-messages bench-bridge fuzz

setup: build/.setup-stamp

build/.setup-stamp: scripts/setup.sh scripts/debian-packages.txt package.json package-lock.json
	scripts/setup.sh
	@mkdir -p build && touch $@

# The web UI is built again only when one of its sources changed, so that `make run` on a built tree
# rebuilds nothing.
WEB_SOURCES := $(shell find app public -type f -not -path 'public/fonts/*') package.json package-lock.json \
	vite.config.ts react-router.config.ts tailwind.config.ts postcss.config.js tsconfig.json

web: build/client/index.html

build/client/index.html: build/.setup-stamp $(WEB_SOURCES)
	npm run build

# Configured again only for other CMAKE_FLAGS (ninja itself reconfigures when a CMakeLists.txt changes).
native: web
	@if [ ! -f $(NATIVE)/build.ninja ] || [ "$$(cat $(NATIVE)/.cmake-flags 2>/dev/null)" != "$(CMAKE_FLAGS)" ]; then \
		cmake -S . -B $(NATIVE) -G Ninja $(CMAKE_FLAGS) && echo "$(CMAKE_FLAGS)" > $(NATIVE)/.cmake-flags; fi
	cmake --build $(NATIVE) -j $(JOBS)

build: native

test-native: build
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)

test-web: setup
	npx vitest run

# The fuzz targets (ZIP reader, playlist parsers, bridge messages, update manifests, asset paths), each for a bounded time
# (FUZZ_SECONDS, default 25); they run before the native tests so that the test runners' summaries close
# the output. Their build is incremental (build/fuzz/build.ninja).
fuzz: native
	NATIVE=$(NATIVE) JOBS=$(JOBS) scripts/fuzz.sh

# The real program under Xvfb, driven by WebKitWebDriver, against the loopback fakes.
test-e2e: build
	npm run test:e2e

# Pictures of every page in both themes, read from the screen of a desktop of their own, into
# build/screenshots (not part of `make test`).
screenshots: build
	npm run screenshots

# The style is what the two formatters make of the code: .clang-format for C++, .prettierrc.json for the
# web UI, the tests and the benchmarks. `make format` applies both; `make test` fails on any drift, and on
# a C++ name that .clang-tidy's naming check refuses (it reads the configured build's compile commands;
# the configuring wants the web UI built, as the native build embeds it).
CXX_FILES = git ls-files -z --cached --others --exclude-standard '*.cpp' '*.hpp' '*.h'
WEB_FILES = "app/**/*.{ts,tsx,css}" "tests/**/*.ts" "fakes/**/*.ts" "world/**/*.ts" "driver/**/*.ts" "bench/**/*.ts" eslint.config.js appshell/src/bridge.js

format: setup
	$(CXX_FILES) | xargs -0 clang-format -i
	npx prettier --write --log-level warn $(WEB_FILES)

check-format: web
	$(CXX_FILES) | xargs -0 clang-format --dry-run -Werror
	npx prettier --check --log-level warn $(WEB_FILES)
	cmake -S . -B $(NATIVE) -G Ninja $(CMAKE_FLAGS) >/dev/null
	scripts/check-names.sh $(NATIVE) $(JOBS)

typecheck: setup
	npm run typecheck

# ESLint (eslint.config.js): TypeScript's and React's hook rules, no import circles, the layers of app/ and
# the imports' order and paths; knip (knip.jsonc): no unused file, export or dependency.
lint: setup
	npm run lint
	npx react-router typegen
	npx knip

TEST_STAGES = check-format typecheck lint test-web fuzz test-native test-cantabel-tsan test-cantabel-asan test-e2e

test: $(TEST_STAGES)

# The stages of `make test` in their order, for CI, which times each.
test-stages:
	@echo $(TEST_STAGES)

# Not part of `make test`: start-up time and idle memory beside WebKit's MiniBrowser, for the first page and
# for the signed-in Home and relay pages (MiniBrowser shows their saved copies).
bench-startup: build
	npm run bench:startup

# Not part of `make test`: the relay page under a chat flood at 100 to 1,000 messages/s, one table with the
# targets (frames, messages and their latency, each process's memory and CPU, the page's JS heap, the
# bridge's cost), then a burst of 15,000 messages after a stall (BENCH_BURST: how many, 0: none).
# BENCH_RATES, BENCH_IDLE_MS, BENCH_AFTER_FULL_MS, BENCH_MAX_FLOOD_MS and BENCH_MAX_DRAIN_MS shorten it;
# BENCH_SOAK_MINUTES=20 makes it a soak of the first rate, its table printed every 5 minutes (the page's
# collections are listed in build/bench-relay/collections-<rate>.txt);
# BENCH_PROFILE_SECONDS=10 samples the web content's main thread with perf once the rings are full;
# BENCH_TIMELINE_SECONDS=10 adds a table of WebKit's own timeline per frame and per message (script, style,
# layout, paint), read through its inspector on a second start of the program without the driver, and on
# the floor's.
bench-relay: build
	npm run bench:relay

# What one chat request allocates on the page's JS heap, KiB per request: the bare bridge call and MVFetch
# with .json(), each BENCH_REQUESTS requests, BENCH_ROUNDS times.
bench-relay-requests: build
	npm run bench:relay-requests

# What one chat message allocates on the page's JS heap with the columns full, KiB per message and per
# second: BENCH_RATE messages a second, BENCH_ROUNDS windows of BENCH_WINDOW_SECONDS; BENCH_FILL_SECONDS
# measures sooner (at a low rate, what one publication costs).
bench-relay-messages: build
	npm run bench:relay-messages

# With the placeholder Moravel domain (the default) the program runs in a local world of stand-ins that
# ends with it (world/); with a real domain it runs alone. The domain is the one the build is (or will be)
# configured with; the first line says which of the two runs.
PLACEHOLDER_DOMAIN := moravel.example
DOMAIN = $(or $(patsubst -DSABLO_MORAVEL_DOMAIN=%,%,$(filter -DSABLO_MORAVEL_DOMAIN=%,$(CMAKE_FLAGS))),$\
	$(shell sed -n 's/^SABLO_MORAVEL_DOMAIN:STRING=//p' $(NATIVE)/CMakeCache.txt 2>/dev/null),$(PLACEHOLDER_DOMAIN))
IN_WORLD = $(filter $(PLACEHOLDER_DOMAIN),$(DOMAIN))

run:
	@echo "$(if $(IN_WORLD),make run: the program in a local world of stand-ins$(,) kept in build/world (remove it \
	to start afresh); for the real services: make run CMAKE_FLAGS=-DSABLO_MORAVEL_DOMAIN=<domain>,make run: the \
	program against the services of $(DOMAIN); for the local world of stand-ins: make run \
	CMAKE_FLAGS=-DSABLO_MORAVEL_DOMAIN=$(PLACEHOLDER_DOMAIN))"
	@$(MAKE) --no-print-directory build
	@$(if $(IN_WORLD),node --import tsx world/run.ts,$(NATIVE)/sablo)

# Kick chat through the hub and parser beside a bare client making the same requests (not part of test).
bench-chat: setup
	node --expose-gc --import tsx bench/chat/run.ts

# The HLS downloader against ffmpeg, yt-dlp and raw parallel curl on one loopback stream (not part of test).
bench-hls: native
	cmake --build $(NATIVE) --target bench_hls
	python3 bench/hls/run.py $(NATIVE)/bench/hls/bench_hls $(NATIVE)/bench/hls/work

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

# The bridge under one turn of 10,000 to 1,000,000 calls (the main loop's longest silence) and the program's
# peak memory for HTTP bodies of 1, 16 and 60 MiB (not part of test).
bench-bridge: native
	cmake --build $(NATIVE) --target bench_bridge
	xvfb-run -a dbus-run-session $(NATIVE)/bench/bridge/bench_bridge

# Latency from a player's change to the callback, and the library's CPU use with idle players.
bench-media: native
	$(NATIVE)/bench/media/bench_media
