#!/usr/bin/env bash
# End-to-end screenshots of a first launch, with no internet: under Xvfb, from an empty HOME,
# against the invented App Store of tools/demo, velmora-first-run-road (src/App/tests/scenario)
# plays the guided setup (Continue, chooses United Kingdom, Continue, "Add My App"), adds
# "calm habit tracker" in the add-app sheet that follows, then pages the tour that appears with
# Return up to "Done" and checks that it does not come back. Then it opens the sidebar's "Trending"
# (the top charts of the chosen storefront), an app's keyword profile, the Keywords mode, and the
# workspace's "Trending" view mode with the ranking sheet of its first term.
#
# usage: scripts/e2e-first-run.sh [--build DIR] [--out DIR] [--keep-home]
#   options as scripts/e2e-screenshot.sh; PNGs go to /tmp/e2e-first-run by default.
#
# Output, in DIR: 0-setup-introduction, 1-setup-storefront, 2-setup-storefront-chosen,
# 3-setup-first-app, 4-add-app-sheet, 5-tour-step-1 … 5-tour-step-9, 6-workspace,
# 7-top-charts-apps, 8-top-charts-profile, 9-top-charts-keywords, 10-trending-view-mode,
# 11-term-ranking-sheet — each as
# NAME.png (the whole screen) and NAME-window.png (the workspace window alone).
set -euo pipefail
source "$(dirname "$0")/lib/road.sh"
run_road "$0" velmora-first-run-road /tmp/e2e-first-run "$@"
