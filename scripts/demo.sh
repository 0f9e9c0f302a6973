#!/usr/bin/env bash
# Opens Velmora on your display against velmora-fake-appstore, an invented App Store on 127.0.0.1,
# so the main road (add an app, paste phrases, watch them being measured) can be shown with no
# internet at all. Quit Velmora (or press Ctrl-C) to stop both.
#
# usage: scripts/demo.sh [--keep-home]
#   --keep-home   keeps the temporary HOME (workspace database, settings, logs) and prints it.
#
# Builds `velmora` and `velmora-fake-appstore` in build/demo (RelWithDebInfo), starts the fake store
# and runs Velmora with a fresh temporary HOME, the App Store addresses pointed at the fake store and
# the cache service off. Logs: <home>/fake-appstore.log (one line per request), <home>/velmora.log.
#
# The invented store: the demo app is "Calm Habit Tracker" by Quietfield Apps, id 1000001 (search
# "calm habit" in the add-app sheet, or enter the id). About 430 other invented apps answer
# searches. Five phrases that show the range of figures:
#   habit tracker / daily planner / morning routine / streak counter / sleep sounds
# ("habit tracker" ranks the app near the top with high demand; "sleep sounds" does not find it;
# "streak counter" is unknown to autocomplete, so its demand comes from the competition).
# For screenshots of the same road under Xvfb, see scripts/e2e-screenshot.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/demo"
source "$root/scripts/lib/fake-appstore.sh"

keep_home=0
case "${1:-}" in
"") ;;
--keep-home) keep_home=1 ;;
-h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
*) echo "demo.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
esac

build_demo_targets "$root" "$build" velmora
home="$(make_demo_home)"
cleanup() {
    stop_fake_appstore
    if ((keep_home)); then echo "demo.sh: kept $home"; else rm -rf "$home"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_fake_appstore "$build" "$home"
echo "demo.sh: fake App Store at $fake_base"
use_fake_appstore "$home" "$fake_base"
"$build/src/App/velmora" >"$home/velmora.log" 2>&1 || true
