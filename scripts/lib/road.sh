# Shared by the end-to-end scripts (e2e-screenshot.sh, e2e-outage.sh): parses their options, builds
# the scenario program, re-runs the script under Xvfb, then plays the scenario in the real window
# against the invented App Store in a throw-away HOME. Source it; it defines one function.

# run_road SCRIPT TARGET DEFAULT_OUT ARGS...
#   SCRIPT       the calling script's path ("$0"), re-run under xvfb-run and named in messages
#   TARGET       the scenario program (src/App/tests/scenario), e.g. velmora-main-road
#   DEFAULT_OUT  where the PNGs go without --out
# Options: --build DIR, --out DIR, --keep-home, --help (prints the calling script's header).
run_road() {
    local script="$1" target="$2" out="$3"
    shift 3
    local name root build keep_home=0
    name="$(basename "$script")"
    root="$(cd "$(dirname "$script")/.." && pwd)"
    build="$root/build/e2e"
    while (($#)); do
        case "$1" in
        --build) build="${2:?--build needs a folder}"; shift ;;
        --out) out="${2:?--out needs a folder}"; shift ;;
        --keep-home) keep_home=1 ;;
        -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$script" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "$name: unknown option $1 (see --help)" >&2; exit 2 ;;
        esac
        shift
    done
    command -v xvfb-run >/dev/null || { echo "$name: needs xvfb-run" >&2; exit 2; }
    source "$root/scripts/lib/fake-appstore.sh"

    if [[ "${VELMORA_E2E_STAGE:-}" != run ]]; then
        build_demo_targets "$root" "$build" "$target"
        local args=(--build "$build" --out "$out")
        ((keep_home)) && args+=(--keep-home)
        VELMORA_E2E_STAGE=run exec xvfb-run -a -s "-screen 0 1440x900x24" "$script" "${args[@]}"
    fi

    mkdir -p "$out"
    out="$(cd "$out" && pwd)"
    road_home="$(make_demo_home)"
    road_name="$name"
    road_keep_home="$keep_home"
    road_cleanup() {
        stop_fake_appstore
        if ((road_keep_home)); then echo "$road_name: kept $road_home"; else rm -rf "$road_home"; fi
    }
    trap road_cleanup EXIT
    trap 'exit 130' INT TERM

    start_fake_appstore "$build" "$road_home"
    echo "$name: fake App Store at $fake_base (process $fake_pid)"
    use_fake_appstore "$road_home" "$fake_base"
    # The outage road stops the fake store itself, so it is told the process.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" VELMORA_FAKE_APPSTORE_PID="$fake_pid"
    "$build/src/App/$target" "$out"
    echo "$name: screenshots in $out"
}
