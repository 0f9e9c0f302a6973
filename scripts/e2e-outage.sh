#!/usr/bin/env bash
# An App Store outage end to end, with no internet: under Xvfb, against the invented App Store of
# tools/demo, velmora-outage-road (src/App/tests/scenario) adds the demo app and ten phrases in the
# real workspace window, waits until they are measured, presses the toolbar's refresh and stops
# the App Store about 8 s later. It then checks that the keywords the refresh could not measure
# kept their figures and history, and that the window says how many could not be measured.
#
# usage: scripts/e2e-outage.sh [--build DIR] [--out DIR] [--keep-home]
#   --build DIR   the CMake build folder to use (default build/e2e, configured here RelWithDebInfo
#                 with tests on); an existing folder (e.g. a sanitizer build) works too.
#   --out DIR     where the PNGs go (default /tmp/e2e-outage): outage-0-measured, outage-1-stopped,
#                 outage-2-after, each as NAME.png (the screen) and NAME-window.png (the window).
#   --keep-home   keeps the temporary HOME (workspace database, settings, logs) and prints it.
# Exit status 0 only when the outage was seen through as described.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/e2e"
out=/tmp/e2e-outage
keep_home=0
while (($#)); do
    case "$1" in
    --build) build="${2:?--build needs a folder}"; shift ;;
    --out) out="${2:?--out needs a folder}"; shift ;;
    --keep-home) keep_home=1 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "e2e-outage.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
    shift
done
command -v xvfb-run >/dev/null || { echo "e2e-outage.sh: needs xvfb-run" >&2; exit 2; }
source "$root/scripts/lib/fake-appstore.sh"

if [[ "${VELMORA_E2E_STAGE:-}" != run ]]; then
    build_demo_targets "$root" "$build" velmora-outage-road
    args=(--build "$build" --out "$out")
    ((keep_home)) && args+=(--keep-home)
    VELMORA_E2E_STAGE=run exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "${args[@]}"
fi

mkdir -p "$out"
out="$(cd "$out" && pwd)"
home="$(make_demo_home)"
cleanup() {
    stop_fake_appstore
    if ((keep_home)); then echo "e2e-outage.sh: kept $home"; else rm -rf "$home"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_fake_appstore "$build" "$home"
echo "e2e-outage.sh: fake App Store at $fake_base (process $fake_pid)"
use_fake_appstore "$home" "$fake_base"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" VELMORA_FAKE_APPSTORE_PID="$fake_pid"
"$build/src/App/velmora-outage-road" "$out"
echo "e2e-outage.sh: screenshots in $out"
