"""The ratio table of run.sh: medians from the Google Benchmark JSON files."""
import json
import math
import os
import re
import sys

out = sys.argv[1]
runs = {}
for name in sorted(os.listdir(out)):
    if not name.endswith(".json"):
        continue
    with open(os.path.join(out, name)) as f:
        data = json.load(f)
    for b in data["benchmarks"]:
        if b.get("error_occurred") or b.get("run_type") == "aggregate":
            continue
        key = re.sub(r"/iterations:\d+", "", b.get("run_name", b["name"]))
        runs.setdefault(key, []).append(b)
median, best, counters, rounds = {}, {}, {}, {}
for key, rs in runs.items():
    times = sorted(r["real_time"] for r in rs)
    n = len(times)
    best[key] = times[0]
    median[key] = times[n // 2] if n % 2 else (times[n // 2 - 1] + times[n // 2]) / 2
    counters[key] = rs[0]
    rounds[key] = n

# (what, ours, peer, goal ratio)
rows = [
    ("W1 thin polylines", "BM_W1_Thin", "BM_W1_Thin_peer", 0.5, "cairo"),
    ("W2 antialiased polylines", "BM_W2_Antialiased", "BM_W2_Antialiased_peer", 0.5, "cairo"),
    ("W3 width 6, round join, square cap", "BM_W3_Width6RoundSquare", "BM_W3_Width6RoundSquare_peer", 0.5, "cairo"),
    ("W4 filled quadrilaterals", "BM_W4_Quadrilaterals", "BM_W4_Quadrilaterals_peer", 0.25, "cairo"),
    ("W5 symbol 21 (disc)", "BM_W5_Symbol21", "BM_W5_Symbol21_peer", 0.5, "cairo"),
    ("W6 symbol 15 (circle)", "BM_W6_Symbol15", "BM_W6_Symbol15_peer", 0.5, "cairo"),
    ("PNG encode (filter None, level -1)", "BM_Png/-101", "BM_Libpng/1", 0.65, "libpng"),
    ("GIF encode (peer quantises too)", "BM_Gif", "BM_Gif_quantise_peer", 1.0, "giflib"),
    ("GIF encode (peer given the indices)", "BM_Gif", "BM_Gif_peer", None, "giflib"),
    ("TIFF encode (RGB, none)", "BM_Tiff/-101/256", "BM_Tiff_peer", 1.0, "libtiff"),
    ("PNG decode", "BM_tordll_png", "BM_libpng", 0.7, "libpng"),
    ("GIF decode", "BM_tordll_gif", "BM_giflib", 1.0, "giflib"),
    ("TIFF LZW decode", "BM_tordll_tiff_lzw", "BM_libtiff_lzw", 1.0, "libtiff"),
    ("qqdlau 100,000 points", "BM_Delaunay/100000", "BM_Delaunay_peer/100000", 3.0, "qhull"),
    ("qqdlau 1,000,000 points", "BM_Delaunay/1000000", "BM_Delaunay_peer/1000000", None, "qhull"),
    ("PDF 1,000,000 segments", "BM_PdfSegments/compress:1/memory:0", "BM_PdfSegments_peer", 0.15, "cairo"),
    ("polygon store 1,000,000 quads", "BM_PolygonStore", "BM_PolygonStore_peer", 1.0, "std::sort"),
    ("plot to PNG file 853 x 603", "BM_PlotToPngFile/853/603", "BM_PlotToPngFile_peer/853/603", 0.3, "cairo"),
    ("plot to PNG file 3840 x 2160", "BM_PlotToPngFile/3840/2160", "BM_PlotToPngFile_peer/3840/2160", 0.3, "cairo"),
]

with open(os.path.join(out, "machine.txt")) as f:
    print(f.read().rstrip())
print()
# The verdict goes by the medians; the ratio of the best rounds is shown
# beside it, since a load that comes and goes on a shared machine lengthens
# single rounds of either side.
print("| workload | peer | ours ms | peer ms | ours/peer | best ours/peer | goal | holds |")
print("|---|---|---:|---:|---:|---:|---:|---|")
for what, ours, peer, goal, lib in rows:
    if ours not in median or peer not in median:
        print(f"| {what} | {lib} | {median.get(ours, float('nan')):.1f} | {median.get(peer, float('nan')):.1f} | missing | | | |")
        continue
    ratio = median[ours] / median[peer]
    holds = "" if goal is None else ("yes" if ratio <= goal else "no")
    g = "" if goal is None else f"<= {goal:g}"
    print(f"| {what} | {lib} | {median[ours]:.1f} | {median[peer]:.1f} | {ratio:.2f} | {best[ours] / best[peer]:.2f} | {g} | {holds} |")

extra = []
a, b = median.get("BM_Delaunay/100000"), median.get("BM_Delaunay/1000000")
if a and b:
    e = math.log(b / a) / math.log(10)
    extra.append(f"qqdlau growth 100k -> 1M: n^{e:.2f} (goal <= n^1.3: {'yes' if e <= 1.3 else 'no'})")
a, b = median.get("BM_Delaunay_peer/100000"), median.get("BM_Delaunay_peer/1000000")
if a and b:
    extra.append(f"qhull growth 100k -> 1M: n^{math.log(b / a) / math.log(10):.2f}")
# Cost per pixel from 853 x 603 to 3840 x 2160: an exponent of 1 is linear
# growth with the pixel count.
for who, key in (("ours", "BM_PlotToPngFile"), ("cairo", "BM_PlotToPngFile_peer")):
    a, b = median.get(key + "/853/603"), median.get(key + "/3840/2160")
    if a and b:
        e = math.log(b / a) / math.log(3840 * 2160 / (853 * 603))
        line = f"plot to PNG file growth 853 x 603 -> 3840 x 2160, {who}: pixels^{e:.2f}"
        if who == "ours":
            line += f" (goal <= pixels^1: {'yes' if e <= 1.0 else 'no'})"
        extra.append(line)
if "BM_PolygonStoreSortOnly_peer" in median:
    extra.append(f"std::sort of the 1,000,000 keys alone: {median['BM_PolygonStoreSortOnly_peer']:.1f} ms")
    if "BM_PolygonStoreSort" in median:
        extra.append(f"our sort of the same keys (qqsini mode 2): {median['BM_PolygonStoreSort']:.1f} ms "
                     f"({median['BM_PolygonStoreSort'] / median['BM_PolygonStoreSortOnly_peer']:.2f} of std::sort)")
ours_png, peer_png = counters.get("BM_Png/-101", {}).get("bytes"), counters.get("BM_Libpng/1", {}).get("bytes")
if ours_png and peer_png:
    extra.append(f"PNG bytes: ours {ours_png:.0f}, libpng {peer_png:.0f} (no larger: {'yes' if ours_png <= peer_png else 'no'})")
for k, lib in (("BM_Gif", "BM_Gif_peer"), ("BM_Tiff/-101/256", "BM_Tiff_peer")):
    x, y = counters.get(k, {}).get("bytes"), counters.get(lib, {}).get("bytes")
    if x and y:
        extra.append(f"{k} bytes: ours {x:.0f}, peer {y:.0f}")
pdf = counters.get("BM_PdfSegments/compress:1/memory:0", {}).get("document_bytes")
if pdf:
    extra.append(f"PDF bytes: ours {pdf:.0f}")
print()
for line in extra:
    print("- " + line)
