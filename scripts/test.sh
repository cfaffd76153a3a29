#!/usr/bin/env bash
# Installs what is needed, checks formatting, builds with warnings as errors,
# runs every test, then builds and runs them again under ASan+UBSan, and runs
# each fuzz target for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh

# Compiler cache: paths are hashed relative to the checkout, so any clone of the
# repository (and both build trees) share one cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARKONA_WERROR=ON
cmake --build build/test -j "$jobs"

source scripts/test-services.sh
ctest --test-dir build/test --output-on-failure -j "$jobs"
# The core libraries, varkona-cli and their tests build without Qt (as if it
# were not installed); the compiler cache makes this mostly a link step.
cmake -S . -B build/nogui -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARKONA_WERROR=ON \
  -DVARKONA_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=TRUE -DVARKONA_BENCH=OFF
cmake --build build/nogui -j "$jobs"
ctest --test-dir build/nogui --output-on-failure -j "$jobs" -R "^(Cli|FrameCommands|CommandRules)"
# Install, desktop files, manual pages and the Debian package, from the tree above.
bash scripts/check-install.sh build/test

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARKONA_WERROR=ON \
  -DVARKONA_SANITIZE=ON -DVARKONA_BENCH=OFF
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

# The fuzz targets, briefly, so they keep building and running clean.
bash scripts/fuzz.sh "${VARKONA_FUZZ_SECONDS:-15}"
