#!/usr/bin/env bash
# Installs the Debian 12 packages Velmora needs to build, run and test. Safe to run again.
# Given package names, installs only those that are missing (scripts/fuzz.sh asks for clang).
set -euo pipefail

if [ $# -gt 0 ]; then
  packages=("$@")
else
  packages=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev qt6-l10n-tools
    qcoro-qt6-dev
    libsqlite3-dev libssl-dev libsecret-1-dev libicu-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    fonts-inter fonts-noto-color-emoji bootstrap-icons
    gnome-keyring dbus-bin dbus-daemon
    xvfb xauth
    python3
  )

  # The MCP real-client test runs the MCP SDK under node; Debian's packages only where none is installed.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
