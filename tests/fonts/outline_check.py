"""Compares glyph outlines dumped by the TrueType test with fontTools.

Usage: outline_check.py font.ttf dump.txt
Each dump line: code status point_count contour_count size steps counts... | x y x y ...
fontTools decodes the glyph (components decomposed with their transforms);
the expected polygon is built from its segments: every on-curve point, the
implied midpoints, steps - 1 points per quadratic piece, and each contour
closed on its start (by a copy of the start unless a curve ends there).
Exit status 0 when every glyph matches.
"""
import sys

from fontTools.pens.basePen import DecomposingPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont


class Decomposer(DecomposingPen, RecordingPen):
    def __init__(self, glyph_set):
        DecomposingPen.__init__(self, glyph_set)
        RecordingPen.__init__(self)


class GlyfSet:
    """glyf glyphs drawn without the hmtx offset, as stored."""

    def __init__(self, font):
        self.glyf = font["glyf"]

    def __getitem__(self, name):
        glyf = self.glyf

        class G:
            def draw(self, pen):
                glyf[name].draw(pen, glyf, 0)

        return G()

    def __contains__(self, name):
        return name in self.glyf


def expected_polygons(font, name, steps, factor):
    pen = Decomposer(GlyfSet(font))
    GlyfSet(font)[name].draw(pen)
    contours, current, start, pos, last_curve = [], [], None, None, False

    def emit(p):
        current.append((p[0] * factor, p[1] * factor))

    def piece(l, c, e):
        n = steps - 1
        for k in range(1, n + 1):
            t = k / n
            u = 1 - t
            emit((u * u * l[0] + 2 * t * u * c[0] + t * t * e[0], u * u * l[1] + 2 * t * u * c[1] + t * t * e[1]))

    for op, args in pen.value:
        if op == "moveTo":
            start = pos = args[0]
            emit(pos)
            last_curve = False
        elif op == "lineTo":
            pos = args[0]
            emit(pos)
            last_curve = False
        elif op == "qCurveTo":
            pts = list(args)
            if pts[-1] is None:  # no on-curve point: starts at the implied midpoint
                offs = pts[:-1]
                start = pos = ((offs[-1][0] + offs[0][0]) / 2, (offs[-1][1] + offs[0][1]) / 2)
                emit(pos)
                pts = offs + [start]
            offs, end = pts[:-1], pts[-1]
            for i, c in enumerate(offs):
                e = end if i == len(offs) - 1 else ((c[0] + offs[i + 1][0]) / 2, (c[1] + offs[i + 1][1]) / 2)
                piece(pos, c, e)
                pos = e
            last_curve = True
        elif op in ("closePath", "endPath"):
            if not (last_curve and pos == start):
                emit(start)  # the closing line back to the start
            contours.append(current)
            current = []
        else:
            raise SystemExit(f"{name}: unexpected pen operation {op}")
    return contours


def main():
    font = TTFont(sys.argv[1])
    cmap = font["cmap"].getcmap(3, 1).cmap
    order = font.getGlyphOrder()
    cap = font["glyf"][cmap[65]].yMax
    failures = 0
    glyphs = 0
    composites = 0
    for line in open(sys.argv[2]):
        head, _, coords = line.partition("|")
        fields = [int(v) for v in head.split()]
        code, status, np_, nc, size, steps = fields[:6]
        counts = fields[6:]
        values = [float(v) for v in coords.split()]
        points = list(zip(values[0::2], values[1::2]))
        name = cmap.get(code, order[0])
        want = expected_polygons(font, name, steps, size / cap)
        glyphs += 1
        composites += font["glyf"][name].isComposite()
        problem = None
        if status != 0:
            problem = f"status {status}"
        elif nc != len(want) or counts != [len(c) for c in want]:
            problem = f"contours {counts} expected {[len(c) for c in want]}"
        else:
            flat = [p for c in want for p in c]
            if np_ != len(flat) or len(points) != len(flat):
                problem = f"{np_} points, expected {len(flat)}"
            else:
                for i, (p, q) in enumerate(zip(points, flat)):
                    if abs(p[0] - q[0]) > 0.01 or abs(p[1] - q[1]) > 0.01:
                        problem = f"point {i} is {p}, expected {q}"
                        break
        if problem:
            failures += 1
            if failures <= 10:
                print(f"{sys.argv[1]}: code {code} ({name}): {problem}")
    print(f"{sys.argv[1]}: {glyphs} glyphs ({composites} composite), {failures} differ")
    return 1 if failures or glyphs == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
