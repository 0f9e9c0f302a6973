#!/usr/bin/env bash
# Installs the pinned MCP SDK (once per lock file) and runs the real-client check.
# Usage: run.sh <velmora> <velmora-mcp> <workspace maker> <golden-cases.json> <work folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$5"
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "node and npm are needed (scripts/install-deps.sh installs them)" >&2
    exit 1
fi
mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/package-lock.json" || [[ ! -d "$work/node_modules/@modelcontextprotocol/sdk" ]]; then
    cp "$here/package.json" "$here/package-lock.json" "$work/"
    (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
cp "$here/client.mjs" "$work/client.mjs"
exec node "$work/client.mjs" "$1" "$2" "$3" "$4"
