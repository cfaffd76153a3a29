#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, ASan and UBSan in
# build/fuzz and runs each one for the given number of seconds (default 20),
# starting from the committed seed corpus. New inputs are kept in
# build/fuzz/corpus/<target>; a crash leaves its input in build/fuzz/findings
# and makes the script fail.
#
#   bash scripts/fuzz.sh            # about 20 s per target (what CI runs)
#   bash scripts/fuzz.sh 600        # a longer run: 10 minutes per target
#   FUZZ_TARGETS="adif macro" bash scripts/fuzz.sh 60
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
targets="${FUZZ_TARGETS:-adif logline macro link linkclient receivers settings wsjtx}"

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVARKONA_FUZZ=ON -DVARKONA_GUI=OFF -DVARKONA_TESTS=OFF -DVARKONA_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "${FUZZ_JOBS:-$(nproc)}" --target $(printf 'fuzz_%s ' $targets)

mkdir -p build/fuzz/findings
status=0
for t in $targets; do
  corpus="build/fuzz/corpus/$t"
  mkdir -p "$corpus"
  echo "== fuzz_$t: ${seconds} s"
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$t-" \
      "$corpus" "fuzz/corpus/$t" 2>"build/fuzz/$t.log"; then
    status=1
    tail -n 60 "build/fuzz/$t.log"
    echo "fuzz_$t FAILED; the input is in build/fuzz/findings/"
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|cov: " "build/fuzz/$t.log" | tail -n 3 || true
done
exit $status
