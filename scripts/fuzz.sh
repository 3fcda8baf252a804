#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS each, default
# 25), or for FUZZ_RUNS inputs when that is set. Usage: scripts/fuzz.sh [TARGET...]; the targets are zip,
# playlist, bridge_message, manifest and asset_request, all by default. Prints each run's count. The
# targets are built by Ninja from one object per source, so a second run compiles only what changed since.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-25}
native=${NATIVE:-build/native}
out=build/fuzz

# g++'s C++23 library hides std::expected from clang 16, whose concepts are complete enough for it
# but which still announces the older feature level.
flags="-std=c++2b -O1 -g -Wno-macro-redefined -Wno-builtin-macro-redefined -D__cpp_concepts=202002L"
flags+=" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"

# Each target's sources, compile flags and link flags.
m=src/m3u8downloader
declare -A sources=(
  [zip]="$(echo src/zip/src/*.cpp) tests/zip/fuzz/zip_fuzz.cpp"
  [playlist]="$m/playlist_lines.cpp $m/playlist_url.cpp $m/variant_parser.cpp $m/number_text.cpp $m/line_reader.cpp
    $m/local_playlist.cpp $m/media_segment.cpp base/src/utf8.cpp base/src/os_error.cpp
    tests/m3u8downloader/fuzz/playlist_fuzz.cpp"
  [bridge_message]="appshell/src/bridge_message.cpp base/src/base64.cpp base/src/json_reader.cpp
    tests/appshell/fuzz/bridge_message_fuzz.cpp"
  [manifest]="appshell/plugins/updater/release.cpp base/src/base64.cpp base/src/json_reader.cpp
    tests/appshell/fuzz/manifest_fuzz.cpp"
  [asset_request]="appshell/src/assets.cpp appshell/src/asset_request.cpp tests/appshell/fuzz/asset_request_fuzz.cpp"
)
declare -A cflags=(
  [zip]="-Isrc/zip/include -Isrc/zip/src"
  [playlist]="-I$m -I$m/include -Ibase/include $(pkg-config --cflags libcurl gio-2.0)"
  [bridge_message]="-Iappshell/src -Ibase/include $(pkg-config --cflags glib-2.0)"
  [manifest]="-Iappshell/plugins/updater -Ibase/include $(pkg-config --cflags glib-2.0)"
  [asset_request]="-Iappshell/include $(pkg-config --cflags libbrotlidec libbrotlienc)"
)
declare -A libs=(
  [zip]="$(pkg-config --libs zlib liblzma libzstd) -lbz2"
  [playlist]="$(pkg-config --libs libcurl gio-2.0)"
  [bridge_message]="$(pkg-config --libs glib-2.0)"
  [manifest]="$(pkg-config --libs glib-2.0)"
  [asset_request]="$(pkg-config --libs libbrotlidec libbrotlienc)"
)
declare -A seeds=(
  [zip]=$out/zip/seeds
  [playlist]=tests/m3u8downloader/fuzz/seeds
  [bridge_message]=tests/appshell/fuzz/bridge_seeds
  [manifest]=tests/appshell/fuzz/manifest_seeds
  [asset_request]=tests/appshell/fuzz/asset_seeds
)

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(zip playlist bridge_message manifest asset_request)
for name in "${targets[@]}"; do
  [ -n "${sources[$name]+set}" ] || { echo "unknown fuzz target: $name" >&2; exit 2; }
done

# The build file is written anew each time; Ninja's own records (the depfiles, the command lines) decide
# what is out of date, a header included.
mkdir -p "$out"
{
  echo "builddir = $out"
  echo "flags = $flags"
  echo "rule cxx"
  echo "  command = clang++-16 \$flags \$cflags -MMD -MF \$out.d -c \$in -o \$out"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "  description = fuzz: compile \$in"
  echo "rule link"
  echo "  command = clang++-16 \$flags \$in \$libs -o \$out"
  echo "  description = fuzz: link \$out"
  for name in "${!sources[@]}"; do
    objects=()
    for source in ${sources[$name]}; do
      object=$out/$name/obj/${source%.cpp}.o
      objects+=("$object")
      echo "build $object: cxx $source"
      echo "  cflags = ${cflags[$name]}"
    done
    echo "build $out/$name/$name: link ${objects[*]}"
    echo "  libs = ${libs[$name]}"
    echo "build $name: phony $out/$name/$name"
  done
} > "$out/build.ninja.new"
mv "$out/build.ninja.new" "$out/build.ninja"
ninja -f "$out/build.ninja" ${JOBS:+-j "$JOBS"} --quiet "${targets[@]}"

for name in "${targets[@]}"; do
  mkdir -p "$out/$name/corpus"
  if [ "$name" = zip ]; then
    mkdir -p "${seeds[zip]}"
    "$native/tests/zip/zip_seed_corpus" "${seeds[zip]}"
  fi
  limit=(-max_total_time="$seconds")
  [ -z "${FUZZ_RUNS:-}" ] || limit=(-runs="$FUZZ_RUNS")
  # The playlist target writes each input into a pipe at once: keep inputs below its 64 KiB. Bridge
  # messages and manifests of a few KiB already nest deep enough; longer ones only slow each run.
  extra=()
  case $name in
    playlist) extra=(-max_len=60000) ;;
    bridge_message | manifest) extra=(-max_len=4096) ;;
  esac
  log=$out/$name/fuzz.log
  started=$(date +%s)
  "$out/$name/$name" "${limit[@]}" "${extra[@]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/$name/" "$out/$name/corpus" "${seeds[$name]}" 2> "$log" || { tail -n 60 "$log"; exit 1; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$name fuzz: ${runs} runs in $(( $(date +%s) - started )) s without a crash"
done
