#!/usr/bin/env bash
# Every source file and every header compiles on its own, without the
# precompiled headers and unity batches that the normal build uses (both can
# supply an include a file forgot, which a developer's per-file build then
# meets). Each is only checked (-fsyntax-only), not compiled to code: as
# strong for missing includes at a fraction of a build's time.
#
#   scripts/check-includes.sh [FOLDER]   the build folder it configures
#                                        (default build-includes/)
#   ONLY=src/shell scripts/check-includes.sh   only the files under a path
# Prints each file that does not compile with the compiler's first error,
# and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-build-includes}"

# Configured only (no build): the compile commands of every program, test,
# benchmark and fuzz target, one per source file. Qt's generated files are
# made by the autogen targets, which the sources' own includes do not need.
cmake -S . -B "$folder" -G Ninja -DCMAKE_UNITY_BUILD=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTOLVI_TESTS=ON -DTOLVI_BENCH=ON >/dev/null

python3 - "$folder/compile_commands.json" "$(nproc)" <<'PY'
import json, os, shlex, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

commands_file, jobs = sys.argv[1], int(sys.argv[2])
root = os.getcwd()
entries = json.load(open(commands_file))

def arguments(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    # The compiler, its flags and include paths; not the output or the file itself.
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = a != "-c"
            continue
        if a in ("-MD", "-MMD") or a == entry["file"]:
            continue
        kept.append(a)
    return kept

sources = {}
flags_by_folder = {}
for entry in entries:
    path = os.path.relpath(entry["file"], root)
    if path.startswith("..") or "_autogen" in path or not path.endswith(".cpp"):
        continue
    args = arguments(entry)
    sources[path] = (entry["directory"], args)
    # A header is checked with the flags of a source file of its own folder.
    flags_by_folder.setdefault(os.path.dirname(path), (entry["directory"], args))

headers = []
for top in ("src", "ui", "cli", "pdf", "sim", "tests/support", "bench"):
    for folder, _, files in os.walk(top):
        for name in files:
            if name.endswith(".h"):
                headers.append(os.path.join(folder, name))

def flags_for_header(path):
    folder = os.path.dirname(path)
    while folder and folder not in flags_by_folder:
        folder = os.path.dirname(folder)
    return flags_by_folder.get(folder)

def check(job):
    path, (directory, args), text = job
    if text is None:
        command = args + ["-fsyntax-only", os.path.join(root, path)]
        done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    else:
        command = args + ["-fsyntax-only", "-x", "c++", "-"]
        done = subprocess.run(command, cwd=directory, input=text, capture_output=True, text=True)
    if done.returncode == 0:
        return None
    first = next((line for line in done.stderr.splitlines() if "error" in line), done.stderr.strip()[:300])
    return f"{path}: {first}"

only = os.environ.get("ONLY", "")
jobs_list = [(path, flags, None) for path, flags in sorted(sources.items())]
for header in sorted(headers):
    flags = flags_for_header(header)
    if flags:
        jobs_list.append((header, flags, f'#include "{os.path.join(root, header)}"\n'))

failures = []
jobs_list = [job for job in jobs_list if job[0].startswith(only)]
with ThreadPoolExecutor(max_workers=jobs) as pool:
    for failure in pool.map(check, jobs_list):
        if failure:
            print(failure, flush=True)
            failures.append(failure)
print(f"{len(jobs_list)} files checked on their own: {len(failures)} did not compile", file=sys.stderr)
sys.exit(1 if failures else 0)
PY
