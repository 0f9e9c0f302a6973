#!/usr/bin/env bash
# Checks that clang accepts every source of the fuzz build (scripts/fuzz.sh builds it with the
# clang 14 it installs, the rest of the project is built with GCC 12): code that only GCC takes
# (parenthesised aggregate initialisation, say) breaks that build. Configures the fuzz build's
# folders without building anything (build/clang-syntax) and runs `clang++ -fsyntax-only` over its
# compile commands, as many at a time as there are cores. Prints the files clang refuses and fails
# when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh clang
build=build/clang-syntax
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_FUZZ=ON \
    -DVELMORA_BUILD_TESTS=OFF >/dev/null
python3 - "$build" "$(nproc)" <<'PY'
import concurrent.futures, json, os, shlex, subprocess, sys

build, jobs = sys.argv[1], int(sys.argv[2])
def command(entry):
    words = shlex.split(entry["command"])
    out = [words[0], "-fsyntax-only", "-w"]
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
            continue
        if word in ("-o", "-c"):
            skip = True  # the object file, and the source (given again below)
            continue
        # Instrumentation and warnings are the fuzz build's business: clang is asked what it refuses.
        if word.startswith("-fsanitize") or word.startswith("-W"):
            continue
        out.append(word)
    return out + [entry["file"]], entry["directory"]

# Each source once (the fuzz drivers are in every target); moc's generated files are not ours.
entries, seen = [], set()
for e in json.load(open(os.path.join(build, "compile_commands.json"))):
    if e["file"].endswith(".cpp") and "_autogen/" not in e["file"] and e["file"] not in seen:
        seen.add(e["file"])
        entries.append(e)
def check(entry):
    words, folder = command(entry)
    done = subprocess.run(words, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return entry["file"], done.returncode, done.stdout
failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for name, code, output in pool.map(check, entries):
        if code != 0:
            failed += 1
            print(f"clang-syntax: {name}\n{output}", end="")
print(f"clang-syntax: {len(entries)} sources, {failed} refused by clang")
sys.exit(1 if failed else 0)
PY
