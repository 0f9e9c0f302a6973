#!/usr/bin/env bash
# End-to-end screenshots of the main road, with no internet: under Xvfb, against the invented App
# Store of tools/demo (velmora-fake-appstore on 127.0.0.1), the real workspace window is driven by
# velmora-main-road (src/App/tests/scenario) with synthetic clicks, typing and a paste:
#   1. "Add App" in the sidebar → "Search the App Store…" → types "calm habit tracker", Return,
#      "Add" beside the first result (Calm Habit Tracker);
#   2. "Add Keywords" in the toolbar → pastes five phrases (habit tracker, daily planner,
#      morning routine, streak counter, sleep sounds) → "Add 5 & Track";
#   3. waits until all five are measured, then presses the toolbar's refresh and waits for the
#      second measurement (the fake store moves the app's ranks, so the history shows movement);
#   4. double-clicks "habit tracker" to open its detail card.
#
# usage: scripts/e2e-screenshot.sh [--build DIR] [--out DIR] [--keep-home]
#   --build DIR   the CMake build folder to use (default build/e2e, configured here RelWithDebInfo
#                 with tests on); an existing folder (e.g. a sanitizer build) works too.
#   --out DIR     where the PNGs go (default /tmp/e2e-shots).
#   --keep-home   keeps the temporary HOME (workspace database, settings, logs) and prints it.
#
# Output, in DIR: 0-start, 1-add-app-search, 2-app-added, 3-add-keywords, 4-measuring,
# 5-measured, 6-refreshed, 7-keyword-detail — each as NAME.png (the whole 1440x900 screen, sheets included)
# and NAME-window.png (the workspace window alone). Logs: <home>/fake-appstore.log (one line per
# request) and the scenario's own lines on standard output. Exit status 0 only when every step
# was seen through.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/e2e"
out=/tmp/e2e-shots
keep_home=0
while (($#)); do
    case "$1" in
    --build) build="${2:?--build needs a folder}"; shift ;;
    --out) out="${2:?--out needs a folder}"; shift ;;
    --keep-home) keep_home=1 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "e2e-screenshot.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
    shift
done
command -v xvfb-run >/dev/null || { echo "e2e-screenshot.sh: needs xvfb-run" >&2; exit 2; }
source "$root/scripts/lib/fake-appstore.sh"

if [[ "${VELMORA_E2E_STAGE:-}" != run ]]; then
    build_demo_targets "$root" "$build" velmora-main-road
    args=(--build "$build" --out "$out")
    ((keep_home)) && args+=(--keep-home)
    VELMORA_E2E_STAGE=run exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "${args[@]}"
fi

mkdir -p "$out"
out="$(cd "$out" && pwd)"
home="$(make_demo_home)"
cleanup() {
    stop_fake_appstore
    if ((keep_home)); then echo "e2e-screenshot.sh: kept $home"; else rm -rf "$home"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_fake_appstore "$build" "$home"
echo "e2e-screenshot.sh: fake App Store at $fake_base"
use_fake_appstore "$home" "$fake_base"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
"$build/src/App/velmora-main-road" "$out"
echo "e2e-screenshot.sh: screenshots in $out"
