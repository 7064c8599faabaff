#!/usr/bin/env bash
# Every Linux test program of a plain build (build-valgrind) run under
# valgrind's memcheck, with the environment and work directory ctest gives
# it: invalid reads and writes, uses of uninitialised values and definite
# leaks fail the program (--error-exitcode). Settings: BUILD, JOBS, and
# TESTS, test names separated by "|" (default all; then only those programs
# are built).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-valgrind}
jobs=${JOBS:-$(nproc)}
python=${TOR_PYTHON:-/usr/bin/python3}

cmake -S . -B "$build" -G Ninja -DTOR_BUILD_BENCH=OFF -DTOR_BUILD_DEMO=OFF >/dev/null
built=0
# shellcheck disable=SC2046
cmake --build "$build" -j "$jobs" ${TESTS:+--target $(echo "$TESTS" | tr '|' ' ')} -- -k 0 || built=$?
ctest --test-dir "$build" --show-only=json-v1 ${TESTS:+-R "$TESTS"} >"$build/tests.json"
"$python" - "$build" "$jobs" <<'PY'
import json, os, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor
build, jobs = sys.argv[1], int(sys.argv[2])
tests = json.load(open(os.path.join(build, 'tests.json')))['tests']
root = os.path.abspath(build)
suppressions = os.path.abspath(os.path.join('scripts', 'valgrind.supp'))

def run(t):
    cmd = t['command']
    props = {p['name']: p['value'] for p in t.get('properties', [])}
    if not os.path.abspath(cmd[0]).startswith(root):
        return t['name'], 'skipped (not a test program)', 0.0, ''
    env = dict(os.environ)
    for kv in props.get('ENVIRONMENT', []):
        k, _, v = kv.partition('=')
        env[k] = v
    log = os.path.join(root, t['name'] + '.valgrind.log')
    vg = ['valgrind', '--tool=memcheck', '--error-exitcode=99', '--leak-check=full',
          '--errors-for-leak-kinds=definite', '--show-leak-kinds=definite',
          '--suppressions=' + suppressions,
          '--log-file=' + log] + cmd
    start = time.time()
    p = subprocess.run(vg, cwd=props.get('WORKING_DIRECTORY', root), env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    took = time.time() - start
    result = 'ok' if p.returncode == 0 else ('memcheck errors, see ' + log if p.returncode == 99
                                            else 'failed (%d)' % p.returncode)
    return t['name'], result, took, p.stdout.decode(errors='replace')[-3000:] if p.returncode else ''

failed = False
with ThreadPoolExecutor(jobs) as pool:
    for name, result, took, out in pool.map(run, tests):
        print('%-28s %7.1f s  %s' % (name, took, result), flush=True)
        if result not in ('ok',) and not result.startswith('skipped'):
            failed = True
            print(out)
sys.exit(1 if failed else 0)
PY
[ "$built" -eq 0 ] || { echo "test-valgrind: some programs did not build" >&2; exit 1; }
