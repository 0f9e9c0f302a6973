#!/bin/sh
# Screenshot of the real program under Xvfb with a fixture workspace of two tracked apps, plus the
# tray panel and the keyword detail card rendered offscreen.
# usage: screenshot.sh <build-dir> <output-dir>   (build the targets velmora, velmora-fixture-workspace
# and velmora-shell-gallery first)
set -eu
build=${1:?build dir}
out=${2:?output dir}
mkdir -p "$out"
home=$(mktemp -d)
mkdir -p "$home/data" "$home/config" "$home/runtime"
chmod 700 "$home/runtime"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
export ASAN_OPTIONS=detect_leaks=0
# The keyword workspace measures stale keywords when it appears: every App Store service points
# at a closed local port so nothing leaves the machine (the keywords stay unmeasured).
export VELMORA_ITUNES_URL=http://127.0.0.1:9 VELMORA_HINTS_URL=http://127.0.0.1:9 VELMORA_APPS_URL=http://127.0.0.1:9
unset VELMORA_CACHE_URL
"$build/src/App/velmora-fixture-workspace"
xvfb-run -a -s "-screen 0 1280x800x24" sh -c "
    '$build/src/App/velmora' > '$home/velmora.log' 2>&1 &
    pid=\$!
    sleep 6
    import -window root '$out/workspace.png'
    kill \$pid
    wait \$pid 2>/dev/null || true
"
QT_QPA_PLATFORM=offscreen "$build/src/App/velmora-shell-gallery" "$out"
echo "screenshot: $out/workspace.png (log: $home/velmora.log)"
