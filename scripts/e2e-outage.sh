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
source "$(dirname "$0")/lib/road.sh"
run_road "$0" velmora-outage-road /tmp/e2e-outage "$@"
