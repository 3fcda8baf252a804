#!/usr/bin/env bash
# The naming check of .clang-tidy over the project's own translation units, JOBS at a time; prints each
# finding once and fails when there is any. Usage: scripts/check-names.sh [BUILD_FOLDER] [JOBS]; the
# build folder must be configured (its compile_commands.json, written by CMake).
set -euo pipefail
cd "$(dirname "$0")/.."

native=${1:-build/native}
jobs=${2:-$(nproc)}
db=$native/names
mkdir -p "$db"
# The build's commands as clang reads them: g++'s -fno-gnu-unique is not a clang option.
sed 's/ -fno-gnu-unique//g' "$native/compile_commands.json" >"$db/compile_commands.json"

# Generated sources live under build/.
sources=$(python3 -c '
import json, sys
root = sys.argv[2] + "/"
for entry in json.load(open(sys.argv[1])):
    name = entry["file"]
    if name.startswith(root) and not name.startswith(root + "build/"):
        print(name)
' "$db/compile_commands.json" "$PWD" | sort -u)

# A header's findings come from every unit that includes it: each is printed once.
output=$(xargs -P "$jobs" -n 1 clang-tidy-19 --quiet -p "$db" <<<"$sources" 2>&1) && status=0 || status=$?
findings=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' <<<"$output" | sort -u || true)
if [[ -n $findings ]]; then
  printf '%s\n' "$findings"
  exit 1
fi
# A failure without a finding (clang-tidy missing or crashed) shows all it printed.
((status == 0)) || printf '%s\n' "$output"
exit "$status"
