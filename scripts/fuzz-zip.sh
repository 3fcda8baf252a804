#!/usr/bin/env bash
# Builds the ZIP reader's libFuzzer target with clang, writes its seeds with the native build's
# zip_seed_corpus and runs it for a bounded time (FUZZ_SECONDS, default 60). Prints the run count.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
native=${NATIVE:-build/native}
out=build/fuzz
mkdir -p "$out/corpus" "$out/seeds"

# g++'s C++23 library hides std::expected from clang 16, whose concepts are complete enough for it
# but which still announces the older feature level.
clang++-16 -std=c++2b -O1 -g -Wno-macro-redefined -Wno-builtin-macro-redefined -D__cpp_concepts=202002L \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc/zip/include -Isrc/zip/src src/zip/src/*.cpp tests/zip/fuzz/zip_fuzz.cpp \
  $(pkg-config --libs zlib liblzma libzstd) -lbz2 -o "$out/zip_fuzz"

"$native/tests/zip/zip_seed_corpus" "$out/seeds"

"$out/zip_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$out/" \
  "$out/corpus" "$out/seeds" 2> "$out/fuzz.log" || { tail -n 60 "$out/fuzz.log"; exit 1; }
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz.log")
echo "zip fuzz: ${runs} runs in ${seconds} s without a crash"
