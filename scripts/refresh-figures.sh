#!/usr/bin/env bash
# Times a refresh of N stale keywords in the real window against the invented App Store of tools/demo,
# and prints what it asked for. Run by hand (not in CI); a Release build gives figures worth comparing.
#
# A throw-away HOME gets a workspace of one tracked app (the fake store's own) with N keywords last
# measured a month ago, written by velmora-fixture-workspace --stale-keywords N; the weekly rebuild is
# off. Under its own Xvfb (1280x800) with openbox, the fake store starts with moving ranks and velmora
# starts pointed at it, every other service at the closed port 127.0.0.1:9, the cache service off and
# VELMORA_REQUEST_LOG=1. The stale keywords start the automatic refresh as the window opens; once the
# window shows, the toolbar's refresh is clicked with xdotool, as a person would. The run ends when
# every keyword has been saved since the click and no save has come for SETTLE seconds.
#
# usage: scripts/refresh-figures.sh [options] VELMORA FAKE_APPSTORE N
#   VELMORA        the velmora program to time
#   FAKE_APPSTORE  the velmora-fake-appstore program (use the same one for every build compared)
#   N              stale keywords, 1 to 144
# options:
#   --fixture PROGRAM  the velmora-fixture-workspace writing the workspace (default: beside VELMORA)
#   --out DIR          where the run's files are kept (default: a new folder under /tmp)
#   --click-delay S    seconds between the window showing and the click (default 3)
#   --settle S         seconds without a save that end the run (default 15)
# The toolbar has no key for its refresh: the click goes to the place the button takes in the window
# as it opens (262,44 from its top left); REFRESH_FIGURES_CLICK_X and _Y move it. A click that starts
# no refresh ends the run with an error; clicked.png shows where it went.
#
# Kept in DIR: velmora.log (its standard error: the request log and its messages), fake-appstore.log
# (each path as the store received it), workspace.sqlite (after velmora has quit), clicked.png (the
# screen just after the click), times (start, window, click in epoch seconds) and figures.txt, which
# is also printed: the wall time from the click to the last keyword saved, the floor (N searches at
# the search pacer's 3.334 s), their ratio, the first save, search and hint requests per keyword,
# URLs sent more than once with who sent them, and user-priority requests that are not the refresh's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'; }

fixture="" out="" click_delay=3 settle=15
while (($#)); do
    case "$1" in
    --fixture) fixture="${2:?--fixture needs a program}"; shift ;;
    --out) out="${2:?--out needs a folder}"; shift ;;
    --click-delay) click_delay="${2:?--click-delay needs seconds}"; shift ;;
    --settle) settle="${2:?--settle needs seconds}"; shift ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "refresh-figures.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) break ;;
    esac
    shift
done
(($# == 3)) || { usage >&2; exit 2; }
velmora="$(realpath "$1")" fake="$(realpath "$2")" n="$3"
[[ "$n" =~ ^[0-9]+$ ]] && ((n >= 1 && n <= 144)) || { echo "refresh-figures.sh: N is 1 to 144" >&2; exit 2; }
fixture="${fixture:-$(dirname "$velmora")/velmora-fixture-workspace}"
for program in "$velmora" "$fake" "$fixture"; do
    [[ -x "$program" ]] || { echo "refresh-figures.sh: no program at $program" >&2; exit 2; }
done
for tool in Xvfb openbox xdotool sqlite3 import python3; do
    command -v "$tool" >/dev/null || { echo "refresh-figures.sh: needs $tool" >&2; exit 2; }
done
out="${out:-$(mktemp -d "${TMPDIR:-/tmp}/refresh-figures.XXXXXX")}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

home="$(mktemp -d "${TMPDIR:-/tmp}/velmora-refresh.XXXXXX")"
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

unset VELMORA_CACHE_URL
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime"
workspace="$("$fixture" --stale-keywords "$n")"

# A display of its own, with a window manager so the window is placed and decorated as on a desktop.
display_number=$((300 + RANDOM % 400))
while [[ -e "/tmp/.X11-unix/X$display_number" || -e "/tmp/.X$display_number-lock" ]]; do
    display_number=$((display_number + 1))
done
export DISPLAY=":$display_number"
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$out/openbox.log" 2>&1 &
pids+=($!)
sleep 1

"$fake" --moving-ranks >"$home/fake.url" 2>"$out/fake-appstore.log" &
pids+=($!)
base=""
for _ in $(seq 50); do
    base="$(head -n 1 "$home/fake.url" 2>/dev/null || true)"
    [[ -n "$base" ]] && break
    sleep 0.1
done
[[ -n "$base" ]] || { echo "refresh-figures.sh: the fake App Store did not start" >&2; exit 1; }

closed=http://127.0.0.1:9
now() { date +%s.%N; }
start="$(now)"
VELMORA_REQUEST_LOG=1 QT_QPA_PLATFORM=xcb \
    VELMORA_ITUNES_URL="$base" VELMORA_HINTS_URL="$base" VELMORA_APPS_URL="$base" \
    VELMORA_UPDATE_URL="$closed" VELMORA_UPDATE_FEED_URL="$closed" VELMORA_ANTHROPIC_URL="$closed" \
    VELMORA_OPENAI_URL="$closed" VELMORA_ASA_URL="$closed" VELMORA_APPLE_ADS_URL="$closed" \
    VELMORA_APPLE_ADS_AUTH_URL="$closed" \
    "$velmora" >"$out/velmora.out" 2>"$out/velmora.log" &
velmora_pid=$!
pids+=("$velmora_pid")

window=""
for _ in $(seq 600); do
    window="$(xdotool search --onlyvisible --pid "$velmora_pid" 2>/dev/null | tail -n 1 || true)"
    [[ -n "$window" ]] && break
    kill -0 "$velmora_pid" 2>/dev/null || { echo "refresh-figures.sh: velmora ended without a window" >&2; exit 1; }
    sleep 0.1
done
[[ -n "$window" ]] || { echo "refresh-figures.sh: no window within a minute" >&2; exit 1; }
shown="$(now)"
sleep "$click_delay"

# The toolbar's refresh is its first button, at the top left of the content beside the sidebar; the
# place is from the window's top left corner (inside openbox's frame), with the window as it opens.
refresh_x="${REFRESH_FIGURES_CLICK_X:-262}" refresh_y="${REFRESH_FIGURES_CLICK_Y:-44}"
xdotool mousemove --window "$window" "$refresh_x" "$refresh_y"
sleep 0.3
click="$(now)"
xdotool click 1
sleep 1
import -window root "$out/clicked.png" 2>/dev/null || true
printf 'start %s\nwindow %s\nclick %s\npointer %s\n' "$start" "$shown" "$click" \
    "$(xdotool getmouselocation 2>/dev/null || true)" >"$out/times"

# The click must start the refresh: its requests carry its origin in the log.
for _ in $(seq 20); do
    grep -q ' AppStore.refreshApp ' "$out/velmora.log" && break
    sleep 0.5
done
grep -q ' AppStore.refreshApp ' "$out/velmora.log" || {
    echo "refresh-figures.sh: the click at $refresh_x,$refresh_y in the window did not start the refresh (see $out/clicked.png)" >&2
    exit 1
}

# Polled read-only on the live file: the count of keywords saved since the click and of saves.
click_ms="$(printf '%.0f' "$(echo "$click * 1000" | bc -l)")"
saved() {
    sqlite3 -readonly -cmd '.timeout 5000' "$workspace" \
        "SELECT count(DISTINCT keyword_id) || ' ' || count(*) FROM rank_snapshot WHERE date >= $click_ms" 2>/dev/null \
        || echo "0 0"
}
deadline=$(($(date +%s) + n * 4 * 3 + 300))
last_count=-1 quiet_since="$(date +%s)"
while :; do
    read -r fresh saves < <(saved)
    if [[ "$saves" != "$last_count" ]]; then
        last_count="$saves" quiet_since="$(date +%s)"
    fi
    ((fresh >= n && $(date +%s) - quiet_since >= settle)) && break
    if (($(date +%s) > deadline)); then
        echo "refresh-figures.sh: gave up with $fresh of $n keywords saved since the click" >&2
        break
    fi
    kill -0 "$velmora_pid" 2>/dev/null || { echo "refresh-figures.sh: velmora ended during the refresh" >&2; break; }
    sleep 1
done

kill "$velmora_pid" 2>/dev/null || true
for _ in $(seq 100); do kill -0 "$velmora_pid" 2>/dev/null || break; sleep 0.1; done
kill -9 "$velmora_pid" 2>/dev/null || true
wait "$velmora_pid" 2>/dev/null || true
sqlite3 "$workspace" ".backup '$out/workspace.sqlite'"

python3 "$root/scripts/lib/refresh-figures.py" "$out/velmora.log" "$out/workspace.sqlite" "$n" "$click" "$start" \
    | tee "$out/figures.txt"
echo "refresh-figures.sh: files in $out"
