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
source "$(dirname "$0")/lib/road.sh"
run_road "$0" velmora-main-road /tmp/e2e-shots "$@"
