#!/usr/bin/env bash
# Runs clang-tidy with the project's rules (.clang-tidy) on every source file
# under src/ of a configured build tree (default build/test), in parallel.
# Fails on the first finding; prints the findings.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json (configure first)" >&2; exit 2; }
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
[ -n "$runner" ] || { echo "tidy: run-clang-tidy is not installed (apt-get install clang-tidy)" >&2; exit 2; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Only the project's own sources: not the moc/rcc output in the build tree.
if ! "$runner" -quiet -p "$build" -j "$(nproc)" "^$PWD/src/.*\.cpp\$" >"$log" 2>&1; then
  grep -E 'error:|warning:' "$log" | sort -u | head -n 100
  echo "tidy: findings above (rules in .clang-tidy)" >&2
  exit 1
fi
echo "tidy: $(grep -c "\"file\": \"$PWD/src/" "$build/compile_commands.json" || true) files clean"
