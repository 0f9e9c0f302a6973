#!/usr/bin/env bash
# Runs Velmora against velmora-fake-appstore, an invented App Store on 127.0.0.1, so the main road
# (add an app, paste phrases, watch them being measured) can be shown with no internet at all.
#
# usage: scripts/demo.sh [--xvfb] [--steps FILE] [--screenshot FILE] [--wait SECONDS] [--port N]
#                        [--keep-home]
#   (no option)        builds, starts the fake store and opens Velmora on your display; quit Velmora
#                      (or press Ctrl-C) to stop both.
#   --xvfb             runs the fake store and Velmora under `xvfb-run -a` (screen 1440x900x24).
#   --steps FILE       plays a walkthrough on the display once Velmora has started (clicks, typing,
#                      waits for the fake store's requests, screenshots; see tools/demo/demo_steps.py),
#                      then stops. tools/demo/walkthrough.steps adds the demo app and pastes five
#                      phrases; its screenshots go next to --screenshot, or to the current directory.
#   --screenshot FILE  saves the whole screen to FILE (ImageMagick `import`) after --wait seconds
#                      (default 60; with --steps, right after them), then stops. Under --xvfb this
#                      and --steps are the ways to see the result.
#   --port N           the fake store's port (default: any free port).
#   --keep-home        keeps the temporary HOME (workspace database, settings, logs) and prints it.
#
# Steps: configures build/demo (RelWithDebInfo, tests ON), builds `velmora` and
# `velmora-fake-appstore` (tools/demo), starts the fake store, which prints its base URL, and runs
# Velmora with a fresh temporary HOME and XDG directories and
#   VELMORA_ITUNES_URL = VELMORA_HINTS_URL = VELMORA_APPS_URL = that URL.
# VELMORA_CACHE_URL is unset, so the cache service stays off. Logs: <home>/fake-appstore.log
# (one line per request) and <home>/velmora.log.
#
# The invented store: the demo app is "Calm Habit Tracker" by Quietfield Apps, id 1000001 (search
# "calm habit" in the add-app sheet, or enter the id). About 430 other invented apps answer
# searches. Five phrases that show the range of figures:
#   habit tracker / daily planner / morning routine / streak counter / sleep sounds
# ("habit tracker" ranks the app near the top with high demand; "sleep sounds" does not find it;
# "streak counter" is unknown to autocomplete, so its demand comes from the competition).
# Answers depend only on the request and on how often that term was searched before: each new
# search of a term moves the demo app a few places (the store's --moving-ranks), so refreshing
# builds a history. Every run shows the same figures.
#
# A full run under Xvfb that keeps its screenshots in /tmp/demo:
#   mkdir -p /tmp/demo && scripts/demo.sh --xvfb --steps tools/demo/walkthrough.steps \
#       --screenshot /tmp/demo/final.png
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/demo"

xvfb=0 steps="" screenshot="" wait_seconds=60 port=0 keep_home=0
while (($#)); do
    case "$1" in
    --xvfb) xvfb=1 ;;
    --steps) steps="${2:?--steps needs a file}"; shift ;;
    --screenshot) screenshot="${2:?--screenshot needs a file}"; shift ;;
    --wait) wait_seconds="${2:?--wait needs seconds}"; shift ;;
    --port) port="${2:?--port needs a number}"; shift ;;
    --keep-home) keep_home=1 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "demo.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
    shift
done
[[ "$wait_seconds" =~ ^[0-9]+$ ]] || { echo "demo.sh: --wait takes whole seconds" >&2; exit 2; }
[[ "$port" =~ ^[0-9]+$ ]] || { echo "demo.sh: --port takes a number" >&2; exit 2; }
if [[ -n "$steps" ]]; then
    [[ -f "$steps" ]] || { echo "demo.sh: no steps file $steps" >&2; exit 2; }
    steps="$(cd "$(dirname "$steps")" && pwd)/$(basename "$steps")"
fi
if [[ -n "$screenshot$steps" ]]; then
    command -v import >/dev/null || { echo "demo.sh: screenshots need ImageMagick's import" >&2; exit 2; }
fi
if [[ -n "$screenshot" ]]; then
    [[ -d "$(dirname "$screenshot")" ]] || { echo "demo.sh: no folder for $screenshot" >&2; exit 2; }
    screenshot="$(cd "$(dirname "$screenshot")" && pwd)/$(basename "$screenshot")"
fi

# Inside xvfb-run (second stage) the programs are built already.
if [[ "${VELMORA_DEMO_STAGE:-}" != run ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=ON >/dev/null
    cmake --build "$build" --target velmora
    if grep -q '^[[:space:]]*add_subdirectory(tools/demo' "$root/CMakeLists.txt"; then
        cmake --build "$build" --target velmora-fake-appstore
    else
        # Not yet part of the project's build: the fake store also builds on its own.
        cmake -S "$root/tools/demo" -B "$build/fake-appstore" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
        cmake --build "$build/fake-appstore" --target velmora-fake-appstore
    fi
    if ((xvfb)); then
        command -v xvfb-run >/dev/null || { echo "demo.sh: --xvfb needs xvfb-run" >&2; exit 2; }
        args=(--wait "$wait_seconds" --port "$port")
        [[ -n "$screenshot" ]] && args+=(--screenshot "$screenshot")
        [[ -n "$steps" ]] && args+=(--steps "$steps")
        ((keep_home)) && args+=(--keep-home)
        VELMORA_DEMO_STAGE=run exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "${args[@]}"
    fi
fi

fake="$build/tools/demo/velmora-fake-appstore"
[[ -x "$fake" ]] || fake="$build/fake-appstore/velmora-fake-appstore"

home="$(mktemp -d "${TMPDIR:-/tmp}/velmora-demo.XXXXXX")"
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
fake_pid="" velmora_pid=""
cleanup() {
    local pid
    for pid in $velmora_pid $fake_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if ((keep_home)); then echo "demo.sh: kept $home"; else rm -rf "$home"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$fake" --port "$port" --moving-ranks >"$home/fake-appstore.url" 2>"$home/fake-appstore.log" &
fake_pid=$!
base=""
for _ in $(seq 50); do
    base="$(head -n 1 "$home/fake-appstore.url")"
    [[ -n "$base" ]] && break
    kill -0 "$fake_pid" 2>/dev/null || { cat "$home/fake-appstore.log" >&2; exit 1; }
    sleep 0.1
done
[[ -n "$base" ]] || { echo "demo.sh: the fake store did not start" >&2; exit 1; }
echo "demo.sh: fake App Store at $base"

unset VELMORA_CACHE_URL
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
    VELMORA_ITUNES_URL="$base" VELMORA_HINTS_URL="$base" VELMORA_APPS_URL="$base"

"$build/src/App/velmora" >"$home/velmora.log" 2>&1 &
velmora_pid=$!
status=0
if [[ -n "$steps" ]]; then
    shots="$PWD"
    [[ -n "$screenshot" ]] && shots="$(dirname "$screenshot")"
    python3 "$root/tools/demo/demo_steps.py" "$steps" --log "$home/fake-appstore.log" --shots "$shots" || status=$?
fi
if [[ -n "$screenshot" ]]; then
    [[ -n "$steps" ]] || sleep "$wait_seconds"
    import -window root "$screenshot"
    echo "demo.sh: screenshot saved to $screenshot"
fi
if [[ -n "$steps$screenshot" ]]; then
    exit "$status"
else
    wait "$velmora_pid" || true
    velmora_pid=""
fi
