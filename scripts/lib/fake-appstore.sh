# Shared by demo.sh and the end-to-end scripts: a throw-away HOME and the invented App Store of tools/demo
# (velmora-fake-appstore) on 127.0.0.1, with Velmora pointed at it. Source it; it defines functions only.

# Builds velmora-fake-appstore plus the given targets in BUILD (configured RelWithDebInfo with the
# tests, whose build holds the fake store, when it is not configured yet).
build_demo_targets() {
    local root="$1" build="$2"
    shift 2
    if [[ ! -f "$build/CMakeCache.txt" ]]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=ON >/dev/null
    fi
    cmake --build "$build" --target velmora-fake-appstore "$@"
}

# Makes a temporary HOME with its own XDG folders and prints its path.
make_demo_home() {
    local home
    home="$(mktemp -d "${TMPDIR:-/tmp}/velmora-demo.XXXXXX")"
    mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    echo "$home"
}

# Starts the fake store from BUILD with moving ranks (each new search of a term moves the demo app a
# few places, so a refresh builds a history); sets fake_pid and fake_base. Logs: HOME/fake-appstore.log.
start_fake_appstore() {
    local build="$1" home="$2"
    "$build/tools/demo/velmora-fake-appstore" --moving-ranks >"$home/fake-appstore.url" 2>"$home/fake-appstore.log" &
    fake_pid=$!
    fake_base=""
    for _ in $(seq 50); do
        fake_base="$(head -n 1 "$home/fake-appstore.url")"
        [[ -n "$fake_base" ]] && return 0
        kill -0 "$fake_pid" 2>/dev/null || { cat "$home/fake-appstore.log" >&2; return 1; }
        sleep 0.1
    done
    echo "the fake App Store did not start" >&2
    return 1
}

# Points Velmora at the fake store, with HOME's folders and the cache service off.
use_fake_appstore() {
    local home="$1" base="$2"
    unset VELMORA_CACHE_URL
    export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
        VELMORA_ITUNES_URL="$base" VELMORA_HINTS_URL="$base" VELMORA_APPS_URL="$base"
}

stop_fake_appstore() {
    if [[ -n "${fake_pid:-}" ]]; then
        kill "$fake_pid" 2>/dev/null || true
        wait "$fake_pid" 2>/dev/null || true
    fi
}
