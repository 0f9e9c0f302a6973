#!/usr/bin/env bash
# Installs what the tests need, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
# With shared libraries each of the many sanitized test programs holds only its own code, which
# keeps the build folder a few GB instead of more than ten.
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON -DVELMORA_SHARED_LIBS=ON -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build build/tests -j "$jobs"
# The fuzz build is clang's: a syntax pass over its sources (about five minutes on two cores, where
# that build would take much longer) catches code that only GCC accepts.
scripts/clang-syntax.sh
# With VELMORA_FUZZ_SECONDS set, every reader of outside input also runs under libFuzzer (a
# second, clang build): its seed corpus, then that many seconds per target (0 replays the corpus
# only). Off by default: that build does not fit the CI time budget on two cores.
if [ -n "${VELMORA_FUZZ_SECONDS:-}" ]; then
  scripts/fuzz.sh "$VELMORA_FUZZ_SECONDS"
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build/tests
ctest --output-on-failure -j "$jobs" "$@"
