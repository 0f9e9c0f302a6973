#!/usr/bin/env bash
# Installs what Velmora needs, builds it, installs it for the current user (program in ~/.local/bin,
# launcher entry and icon under ~/.local/share) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
prefix="${VELMORA_PREFIX:-$HOME/.local}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build build/release --target velmora velmora-mcp
# Stripped: the build keeps its debug information, the user's copy is a few tens of MB instead of hundreds.
cmake --install build/release --strip >/dev/null
exec "$prefix/bin/velmora" "$@"
