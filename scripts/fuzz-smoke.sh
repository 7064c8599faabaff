#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) in build-fuzz, replays
# the kept inputs of tests/fuzz/regressions, and runs each target for a
# short time on its seed corpus, one after the other. Settings:
# FUZZ_SECONDS per target (default 30), FUZZ_TARGETS (default all),
# FUZZ_BUILD (default build-fuzz). Inputs that crash land in
# <build>/artifacts/<target>/; the script fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
build=${FUZZ_BUILD:-build-fuzz}
targets=${FUZZ_TARGETS:-"fits bmp png gif tiff tiff5 snapshot wsnapshot bdf ttf dialog window calls"}
# fontconfig's and Mesa's own blocks kept to the end are not the library's.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTOR_FUZZ=ON \
  -DTOR_BUILD_TESTS=ON -DTOR_BUILD_BENCH=OFF -DTOR_BUILD_DEMO=OFF >/dev/null
# The instrumented tree also links the library and the regression test,
# which replays every kept input under the sanitizers first.
# shellcheck disable=SC2046
cmake --build "$build" -j "${JOBS:-2}" --target tordll test_fuzz_regressions \
  $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)
(cd "$build/tests/fuzz" && TOR_SOFT_DISPLAY=headless ./test_fuzz_regressions --gtest_brief=1)
rm -rf "$build/corpus"
fuzz/make-corpus.sh "$build/corpus" >/dev/null 2>&1

failed=0
printf '%-9s %10s %8s %8s %7s %s\n' target runs exec/s cov ft result
for t in $targets; do
  work="$build/fuzz-work/$t" artifacts="$build/artifacts/$t"
  mkdir -p "$work" "$artifacts"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  log="$build/fuzz-work/$t.log"
  rc=0
  "$build/fuzz/fuzz_$t" "$work" "$build/corpus/$t" "${dict[@]}" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  result=ok
  if [ "$rc" -ne 0 ]; then
    result="FOUND (see $log)"
    failed=1
  fi
  printf '%-9s %10s %8s %8s %7s %s\n' "$t" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit "$failed"
