#!/usr/bin/env bash
# The whole Linux test suite built with AddressSanitizer (leak checks
# included) and UndefinedBehaviorSanitizer, in build-asan. Any report fails
# the test that caused it. Settings: BUILD (default build-asan), JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-asan}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DTOR_SANITIZE=ON -DTOR_BUILD_BENCH=OFF -DTOR_BUILD_DEMO=OFF
# Keep going past a program that does not build, so that the others still
# run; the script fails for it at the end.
built=0
cmake --build "$build" -j "$jobs" -- -k 0 || built=$?
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
tested=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || tested=$?
[ "$built" -eq 0 ] || echo "test-sanitize: some programs did not build" >&2
[ "$built" -eq 0 ] && [ "$tested" -eq 0 ]
