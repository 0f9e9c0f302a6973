#!/usr/bin/env bash
# Installs what the tests need, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
# Line tables are enough for the sanitizers' stack traces; with shared libraries each of the
# many test programs holds only its own code. Together they keep the build folder under 2 GB.
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON -DVELMORA_SHARED_LIBS=ON -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build build/tests -j "$jobs"
# Every reader of outside input under libFuzzer (clang): its seed corpus, then a bounded run
# (VELMORA_FUZZ_SECONDS per target; 0 replays the corpus only).
scripts/fuzz.sh "${VELMORA_FUZZ_SECONDS:-20}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build/tests
ctest --output-on-failure -j "$jobs" "$@"
