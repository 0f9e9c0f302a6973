#!/usr/bin/env bash
# A portable copy handing over to the installed one, under Xvfb, in a temporary HOME whose path
# holds a space and a quote:
#   1. installs the built program as a portable copy (configured with -DVELMORA_PORTABLE=ON, then
#      `cmake --install` into <tmp>/stick) and starts it from there: the "Install Velmora?" question;
#   2. Return presses "Install": ~/.local/bin gets velmora, velmora-mcp, icon, launcher entry and
#      build-info (no marker), the portable copy quits and the installed program opens its window;
#   3. starts the portable copy again: the same build is installed, so it hands over at once, asking
#      nothing (the running installed copy just comes forward);
#   4. Ctrl+, in the installed program's window opens the settings window; its Connections tab
#      names the installed velmora-mcp.
#
# usage: scripts/e2e-portable.sh [--build DIR] [--out DIR]
#   --build DIR   a configured CMake build folder with velmora and velmora-mcp built
#                 (default build/tests); the portable option is switched off again afterwards.
#   --out DIR     where the PNGs go (default /tmp/e2e-portable).
# Output: 1-install-question.png, 2-installed-window.png, 3-second-start.png, 4-settings.png,
# 5-connections.png (the Connections tab of the installed copy) and
# listing.txt (what landed in ~/.local). Exit status 0 only when every step was seen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# It drives the window with xdotool and shoots the screen with ImageMagick's import.
"$root/scripts/install-deps.sh" xdotool imagemagick
build="$root/build/tests"
out=/tmp/e2e-portable
while (($#)); do
    case "$1" in
    --build) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "e2e-portable.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
mkdir -p "$out"
tmp="$(mktemp -d)"
home="$tmp/home of Ana O'Neil"
stick="$tmp/stick/Velmora"
mkdir -p "$home/run"
chmod 700 "$home/run"

pids=()
xvfb=""
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
    cmake -S "$root" -B "$build" -DVELMORA_PORTABLE=OFF >/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

cmake -S "$root" -B "$build" -DVELMORA_PORTABLE=ON >/dev/null
cmake --build "$build" --target velmora velmora-mcp >/dev/null
cmake --install "$build" --prefix "$stick" >/dev/null
test -f "$stick/bin/velmora.portable"
cat "$stick/share/velmora/build-info"

# A shared-library build finds Velmora's libraries in the build folder; installed programs (and
# the one started by the hand-over, which inherits this) are told where.
LD_LIBRARY_PATH="$(find "$build/src" -name 'libVelmora*.so' -printf '%h\n' | sort -u | paste -sd:)"
export LD_LIBRARY_PATH

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY="$display" HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=xcb
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME VELMORA_UPDATE_FEED_URL || true
export ASAN_OPTIONS=detect_leaks=0

shot() { import -window root "$out/$1.png"; echo "$out/$1.png"; }
wait_for() { # wait_for SECONDS COMMAND...
    local limit=$1; shift
    for _ in $(seq $((limit * 4))); do "$@" && return 0; sleep 0.25; done
    return 1
}
installed_pid() { ps -eo pid=,args= | awk -v p="$home/.local/bin/velmora" 'index($0, p) { print $1; exit }'; }

"$stick/bin/velmora" >"$tmp/portable.log" 2>&1 &
portable=$!
pids+=("$portable")
sleep 6
shot 1-install-question
question="$(xdotool search --name "Install Velmora?" | head -1)"
xdotool windowfocus --sync "$question"
xdotool key --window "$question" Return
wait_for 20 bash -c "! kill -0 $portable 2>/dev/null" || { echo "the portable copy did not quit" >&2; exit 1; }
wait_for 20 test -n "$(installed_pid)" || { echo "the installed copy did not start" >&2; exit 1; }
pids+=("$(installed_pid)")
sleep 6
shot 2-installed-window
(cd "$home/.local" && find . -type f | sort && echo && cat share/velmora/build-info share/applications/velmora.desktop) \
    >"$out/listing.txt"
test ! -e "$home/.local/bin/velmora.portable"

"$stick/bin/velmora" >"$tmp/portable-2.log" 2>&1 &
second=$!
wait_for 20 bash -c "! kill -0 $second 2>/dev/null" || { echo "the second start did not hand over" >&2; exit 1; }
sleep 2
shot 3-second-start

window="$(xdotool search --onlyvisible --name '^Velmora$' | head -1)"
xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+comma
sleep 3
shot 4-settings
settings="$(xdotool search --onlyvisible --name '^Settings$' | head -1)"
eval "$(xdotool getwindowgeometry --shell "$settings")"
# The Connections tab, third in the tab bar at the window's top left.
xdotool mousemove $((X + 275)) $((Y + 14)) click 1
sleep 2
shot 5-connections
echo "e2e-portable.sh: every step seen; shots in $out"
