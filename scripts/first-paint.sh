#!/usr/bin/env bash
# Times Velmora's first painted window on a given workspace, beside `sqlite3` printing every row of
# the same file, and prints both medians and their ratio. Runs under its own Xvfb, in a throw-away
# HOME holding a copy of the workspace, with the App Store services at a closed local port and the
# cache service off, so nothing leaves the machine.
#
# usage: scripts/first-paint.sh VELMORA WORKSPACE.sqlite [RUNS]
#   VELMORA     the velmora program to time (a Release build for figures worth comparing)
#   WORKSPACE   the workspace file to open (copied, never written)
#   RUNS        runs of each, 5 when not given; the median is printed
#
# The window counts as painted when it is mapped on the X display: Qt paints a window's first frame
# as it is exposed, before it answers further events. Memory is the program's resident size at that
# moment. Output: one line per run, then
#   velmora <median s>  <median MB>  sqlite3 <median s>  ratio <velmora / sqlite3>
set -euo pipefail
velmora="${1:?usage: first-paint.sh VELMORA WORKSPACE.sqlite [RUNS]}"
workspace="${2:?usage: first-paint.sh VELMORA WORKSPACE.sqlite [RUNS]}"
runs="${3:-5}"
"$(dirname "$0")/install-deps.sh" xvfb xdotool sqlite3 bc
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v sqlite3 >/dev/null \
    || { echo "first-paint.sh: needs Xvfb, xdotool and sqlite3" >&2; exit 2; }

# FIRST_PAINT_DISPLAY names the display to start (":46"); by default one picked at random.
display="${FIRST_PAINT_DISPLAY:-:$((200 + RANDOM % 500))}"
Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
home="$(mktemp -d "${TMPDIR:-/tmp}/velmora-paint.XXXXXX")"
cleanup() {
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

paint_times=()
paint_mbs=()
sql_times=()
for run in $(seq "$runs"); do
    rm -rf "$home"/*
    mkdir -p "$home/config" "$home/data/Velmora/Velmora" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    cp "$workspace" "$home/data/Velmora/Velmora/workspace.sqlite"
    sync

    start="$(now)"
    env -u VELMORA_CACHE_URL HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb \
        VELMORA_ITUNES_URL=http://127.0.0.1:9 VELMORA_HINTS_URL=http://127.0.0.1:9 \
        VELMORA_APPS_URL=http://127.0.0.1:9 "$velmora" >"$home/velmora.log" 2>&1 &
    pid=$!
    painted=""
    while kill -0 "$pid" 2>/dev/null; do
        if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then
            painted="$(now)"
            break
        fi
        sleep 0.01
    done
    [[ -n "$painted" ]] || { echo "first-paint.sh: velmora ended without a window" >&2; cat "$home/velmora.log" >&2; exit 1; }
    mb="$(awk '/VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status")"
    kill "$pid"; wait "$pid" 2>/dev/null || true

    sql_start="$(now)"
    sqlite3 "$workspace" "SELECT * FROM tracked_app; SELECT * FROM keyword; SELECT * FROM rank_snapshot; \
SELECT * FROM app_rating_snapshot;" >/dev/null
    sql_end="$(now)"

    paint="$(echo "$painted - $start" | bc -l)"
    sql="$(echo "$sql_end - $sql_start" | bc -l)"
    printf 'run %d: velmora %.3f s, %s MB; sqlite3 %.3f s\n' "$run" "$paint" "$mb" "$sql"
    paint_times+=("$paint"); paint_mbs+=("$mb"); sql_times+=("$sql")
done

paint_median="$(printf '%s\n' "${paint_times[@]}" | median)"
mb_median="$(printf '%s\n' "${paint_mbs[@]}" | median)"
sql_median="$(printf '%s\n' "${sql_times[@]}" | median)"
printf 'velmora %.3f s  %s MB  sqlite3 %.3f s  ratio %.2f\n' "$paint_median" "$mb_median" "$sql_median" \
    "$(echo "$paint_median / $sql_median" | bc -l)"
