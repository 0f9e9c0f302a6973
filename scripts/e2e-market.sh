#!/usr/bin/env bash
# End-to-end screenshots of the market screens, with no internet: under Xvfb, against the invented
# App Store of tools/demo (velmora-fake-appstore on 127.0.0.1), the real program `velmora` is driven
# from outside with xdotool, as a user would, in a throw-away HOME (setup and tour marked as done):
#   1. (at 1180x760) the sidebar's "Add App", "Search the App Store…", types "calm habit", Return, "Add" beside
#      Calm Habit Tracker; the toolbar's "Add Keywords", types five phrases, "Add 5 & Track"; waits
#      until they are measured; widens the window to 1440 and clicks the app in the sidebar;
#   2. the view modes "Your Space" (waits until the analysis is finished), "Competitors" (at the
#      default window width and at the narrowest the window allows), the gap sheet of the first
#      competitor (waits for its verified count), "App Rating";
#   3. the sidebar's "Categories", the category in the overview's first row, back.
# Waiting is done by looking: a step is finished when the window's picture has stopped changing
# (spinners move) and the fake store has answered no request for a while (it paces its reads).
#
# usage: scripts/e2e-market.sh [--build DIR] [--display N] [--keep-home] OUT
#   OUT           the folder the PNGs go to (made when missing).
#   --build DIR   the CMake build folder to use (default build/e2e, configured here RelWithDebInfo
#                 with tests on); an existing folder (e.g. a sanitizer build) works too.
#   --display N   the X display number for Xvfb (default: the first free one from 90).
#   --keep-home   keeps the temporary HOME (workspace database, settings, logs) and prints it.
#
# Output, in OUT: 01-app-picked, 02-your-space, 03-competitors, 04-competitors-narrow, 05-gap-sheet,
# 06-app-rating, 07-categories, 08-category, 09-categories-back, each as NAME.png (the whole
# 1600x1000 screen, sheets included). Logs: <home>/fake-appstore.log (one line per request),
# <home>/velmora.log. Exit status 0 only when every step was seen through.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="$(basename "$0")"
build="$root/build/e2e"
display=""
keep_home=0
out=""
while (($#)); do
    case "$1" in
    --build) build="${2:?--build needs a folder}"; shift ;;
    --display) display="${2:?--display needs a number}"; shift ;;
    --keep-home) keep_home=1 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "$name: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) [[ -z "$out" ]] || { echo "$name: one output folder only" >&2; exit 2; }; out="$1" ;;
    esac
    shift
done
[[ -n "$out" ]] || { echo "$name: give the folder for the PNGs (see --help)" >&2; exit 2; }
"$root/scripts/install-deps.sh" xvfb xdotool imagemagick x11-utils >/dev/null
for tool in Xvfb xdotool import xprop; do
    command -v "$tool" >/dev/null || { echo "$name: needs $tool" >&2; exit 2; }
done
source "$root/scripts/lib/fake-appstore.sh"
build_demo_targets "$root" "$build" velmora
mkdir -p "$out"
out="$(cd "$out" && pwd)"

if [[ -z "$display" ]]; then
    display=90
    while [[ -e "/tmp/.X11-unix/X$display" || -e "/tmp/.X$display-lock" ]]; do display=$((display + 1)); done
fi
home="$(make_demo_home)"
xvfb_pid=""
velmora_pid=""
cleanup() {
    [[ -n "$velmora_pid" ]] && kill "$velmora_pid" 2>/dev/null && wait "$velmora_pid" 2>/dev/null
    stop_fake_appstore
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    if ((keep_home)); then echo "$name: kept $home"; else rm -rf "$home"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$home/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

start_fake_appstore "$build" "$home"
echo "$name: fake App Store at $fake_base (process $fake_pid), display :$display"
use_fake_appstore "$home" "$fake_base"
# The guided setup and the tour are a road of their own (e2e-first-run.sh).
mkdir -p "$home/config/Velmora"
printf '[General]\nonboarding.completed=true\ntutorial.seen=true\nsettings.analyticsEnabled=false\n' \
    >"$home/config/Velmora/Velmora.conf"
export QT_QPA_PLATFORM=xcb ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
"$build/src/App/velmora" >"$home/velmora.log" 2>&1 &
velmora_pid=$!

fail() {
    echo "$name: FAILED at: $1" >&2
    import -window root "$out/failed.png" 2>/dev/null || true
    exit 1
}
note() { echo "$name: $1"; }

window=""
for _ in $(seq 600); do
    window="$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] && break
    kill -0 "$velmora_pid" 2>/dev/null || fail "velmora ended early (see $home/velmora.log)"
    sleep 0.1
done
[[ -n "$window" ]] || fail "the workspace window did not open"
xdotool windowmove "$window" 0 0 windowsize "$window" 1180 760
sleep 1

# Points are the window's own (its top left corner is 0,0 of the screen).
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.6}"; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.4; }
type_text() { xdotool type --delay 40 "$1"; }
shot() { import -window root "$out/$1.png"; note "saved $1.png"; }
# Moves the pointer off the page, so no hover look is in the picture.
park() { xdotool mousemove 1590 990; }

# Waits until the window has looked the same for four looks three seconds apart (every spinner,
# progress bar and growing list moves while something loads); at most $2 seconds.
settle() {
    local step="$1" limit="$2" start last="" same=0 digest
    park
    start=$SECONDS
    while ((SECONDS - start < limit)); do
        sleep 3
        kill -0 "$velmora_pid" 2>/dev/null || fail "$step: velmora ended (see $home/velmora.log)"
        digest="$(import -window root rgb:- 2>/dev/null | md5sum)"
        if [[ "$digest" == "$last" ]]; then same=$((same + 1)); else same=0; last="$digest"; fi
        if ((same >= 3)); then
            note "$step: settled after $((SECONDS - start)) s"
            return 0
        fi
    done
    fail "$step (still changing after $limit s)"
}

# The view-mode menu in the toolbar, then one of its items (Keywords, Ranking For, Your Space,
# Competitors, Trending, App Rating from the top).
view_mode() {
    local row
    case "$1" in
    "Your Space") row=119 ;;
    Competitors) row=143 ;;
    "App Rating") row=191 ;;
    *) fail "no view mode $1" ;;
    esac
    click 358 43 1
    click 376 "$row" 1.5
}

# 1. The demo app through the add-app sheet, then five phrases through the add-keywords sheet.
click 60 728 1                      # the sidebar's "Add App"
click 340 668 1.5                   # "Search the App Store…"
type_text "calm habit"
key Return
sleep 6
click 792 232 4                     # "Add" beside the first result, Calm Habit Tracker
click 712 43 1.5                    # the toolbar's "Add Keywords"
type_text "habit tracker, daily planner, morning routine, streak counter, sleep sounds"
sleep 1
click 777 586 2                     # "Add 5 & Track"
settle "the five phrases are measured" 900
# The market screens at 1440 wide: the sidebar grows to 270 and the page holds the whole table.
xdotool windowsize "$window" 1440 760
sleep 2
click 120 210 2                     # the app in the sidebar
settle "the app's keywords" 120
shot 01-app-picked

# 2. The app's market screens.
view_mode "Your Space"
settle "Your Space is finished" 1200
shot 02-your-space
view_mode Competitors
settle "the competitors are found" 900
shot 03-competitors
# The narrowest window the program allows: the table keeps its columns and scrolls sideways.
least="$(xprop -id "$window" WM_NORMAL_HINTS | sed -n 's/.*minimum size: \([0-9]*\) by.*/\1/p')"
xdotool windowsize "$window" "${least:-1191}" 760
sleep 2
settle "the narrow competitors table" 60
shot 04-competitors-narrow
xdotool windowsize "$window" 1440 760
sleep 2
click 1285 169 2                    # "Keywords" of the first competitor
settle "the gap sheet is finished" 1200
shot 05-gap-sheet
key Escape
view_mode "App Rating"
settle "the listing report" 600
shot 06-app-rating

# 3. The categories page, one category, back.
click 83 86 2                       # the sidebar's "Categories"
settle "the categories" 900
shot 07-categories
click 363 127 2                     # the first category of the overview
settle "the category" 900
shot 08-category
click 297 47 2                      # the explorer's back button
settle "back to the categories" 120
shot 09-categories-back
note "done"
