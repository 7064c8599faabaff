#!/usr/bin/env bash
# Our benchmarks and the peer programs on the same machine in the same run,
# then one table of ratios (ours / peer, lower is better) from the medians.
#   bench/compare/run.sh [build-dir]      REPEATS=3 rounds by default
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$root/build-compare}")
repeats=${REPEATS:-3}
jobs=${JOBS:-2}

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$jobs" --target bench_raster bench_pdf bench_depth bench_image_writers bench_image_readers bench_peers

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$out"

run() {  # program filter name round
  echo "round $4: $1 ($2)" >&2
  "$build/$1" --benchmark_filter="$2" --benchmark_out="$out/$3.$4.json" --benchmark_out_format=json >/dev/null
}

# Rounds of every program, ours and the peers one after the other, so that
# the load of a shared machine weighs on both sides alike; the table takes
# the median of the rounds.
for round in $(seq 1 "$repeats"); do
  run bench/bench_raster 'BM_W' raster "$round"
  run bench/bench_image_writers 'BM_Png/-101|BM_Libpng/1|BM_Gif$|BM_Tiff/-101|BM_PlotToPngFile' writers "$round"
  run bench/bench_image_readers 'BM_tordll_(png|gif|tiff_lzw)$|BM_lib|BM_giflib' readers "$round"
  run bench/bench_depth 'BM_Delaunay/(100000|1000000)|BM_PolygonStore' depth "$round"
  run bench/bench_pdf 'compress:1/memory:0' pdf "$round"
  run bench/compare/bench_peers '.' peers "$round"
done

{
  echo "machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1), load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "date: $(date -u "+%Y-%m-%d %H:%M UTC"), medians of $repeats rounds"
} >"$out/machine.txt"
/usr/bin/python3 "$here/table.py" "$out"
