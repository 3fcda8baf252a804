# The two commands for a fresh machine are `make run` and `make test`; both set the machine up first.
NATIVE := build/native
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: setup build web native test test-native test-web run bench-hls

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

test: test-web test-native

run: build
	$(NATIVE)/sablo

# The HLS downloader against ffmpeg, yt-dlp and raw parallel curl on one loopback stream (not part of test).
bench-hls: native
	cmake --build $(NATIVE) --target bench_hls
	python3 bench/hls/run.py $(NATIVE)/bench/hls/bench_hls build/bench-hls
