#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS each, default
# 25), or for FUZZ_RUNS inputs when that is set. Usage: scripts/fuzz.sh [TARGET...]; the targets are zip,
# playlist, bridge_message and asset_request, all by default. Prints each run's count.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-25}
native=${NATIVE:-build/native}
out=build/fuzz

# g++'s C++23 library hides std::expected from clang 16, whose concepts are complete enough for it
# but which still announces the older feature level.
build() {
  local name=$1
  shift
  clang++-16 -std=c++2b -O1 -g -Wno-macro-redefined -Wno-builtin-macro-redefined -D__cpp_concepts=202002L \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined "$@" -o "$out/$name/$name"
}

prepare() {
  local name=$1
  mkdir -p "$out/$name/corpus"
  case $name in
    zip)
      build zip -Isrc/zip/include -Isrc/zip/src src/zip/src/*.cpp tests/zip/fuzz/zip_fuzz.cpp \
        $(pkg-config --libs zlib liblzma libzstd) -lbz2
      mkdir -p "$out/zip/seeds"
      "$native/tests/zip/zip_seed_corpus" "$out/zip/seeds"
      seeds=$out/zip/seeds ;;
    playlist)
      local m=src/m3u8downloader
      build playlist -I$m -I$m/include -Ibase/include $(pkg-config --cflags libcurl gio-2.0) \
        $m/playlist_lines.cpp $m/playlist_url.cpp $m/variant_parser.cpp $m/number_text.cpp $m/line_reader.cpp \
        $m/local_playlist.cpp $m/media_segment.cpp base/src/utf8.cpp base/src/os_error.cpp \
        tests/m3u8downloader/fuzz/playlist_fuzz.cpp $(pkg-config --libs libcurl gio-2.0)
      seeds=tests/m3u8downloader/fuzz/seeds ;;
    bridge_message)
      build bridge_message -Iappshell/src appshell/src/bridge_message.cpp tests/appshell/fuzz/bridge_message_fuzz.cpp
      seeds=tests/appshell/fuzz/bridge_seeds ;;
    asset_request)
      build asset_request -Iappshell/include $(pkg-config --cflags libbrotlidec libbrotlienc) appshell/src/assets.cpp \
        appshell/src/asset_request.cpp tests/appshell/fuzz/asset_request_fuzz.cpp \
        $(pkg-config --libs libbrotlidec libbrotlienc)
      seeds=tests/appshell/fuzz/asset_seeds ;;
    *) echo "unknown fuzz target: $name" >&2; exit 2 ;;
  esac
}

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(zip playlist bridge_message asset_request)
for name in "${targets[@]}"; do
  prepare "$name"
  limit=(-max_total_time="$seconds")
  [ -z "${FUZZ_RUNS:-}" ] || limit=(-runs="$FUZZ_RUNS")
  # The playlist target writes each input into a pipe at once: keep inputs below its 64 KiB. Bridge
  # messages of a few KiB already nest deep enough; longer ones only slow each run.
  extra=()
  case $name in
    playlist) extra=(-max_len=60000) ;;
    bridge_message) extra=(-max_len=4096) ;;
  esac
  log=$out/$name/fuzz.log
  started=$(date +%s)
  "$out/$name/$name" "${limit[@]}" "${extra[@]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/$name/" "$out/$name/corpus" "$seeds" 2> "$log" || { tail -n 60 "$log"; exit 1; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$name fuzz: ${runs} runs in $(( $(date +%s) - started )) s without a crash"
done
