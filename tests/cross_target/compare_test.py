"""The comparator must pass what only the deflate library, the date or the
text-mode line ends change, and fail on every other difference."""
import importlib.util
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else None
loader_spec = importlib.util.spec_from_file_location("compare", SCRIPT)
compare = importlib.util.module_from_spec(loader_spec)
loader_spec.loader.exec_module(compare)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(rows, level, text=b"", split=False):
    raw = b"".join(b"\0" + r for r in rows)
    data = zlib.compress(raw, level)
    head = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]) // 3, len(rows), 8, 2, 0, 0, 0))
    if text:
        head += chunk(b"tEXt", text)
    idat = chunk(b"IDAT", data[:5]) + chunk(b"IDAT", data[5:]) if split else chunk(b"IDAT", data)
    return head + idat + chunk(b"IEND", b"")


def pdf(content, date, level, title=b"(a)"):
    objects = [
        b"<< /Length %d\n/Filter /FlateDecode\n>>\nstream\n" % len(zlib.compress(content, level))
        + zlib.compress(content, level) + b"\nendstream",
        b"<< /Title " + title + b" >>",
        b"<< /CreationDate (D:" + date + b")\n/Producer (x) >>",
    ]
    out, offsets = b"%PDF-1.3\n", []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    return out + b"trailer\n<< /Size 4 /Info 3 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref


ROWS = [bytes(range(i, i + 12)) for i in range(4)]
CONTENT = b"0 0 m 100 100 l S\n" * 40


class Verdicts(unittest.TestCase):
    def test_same_after_what_the_targets_may_change(self):
        cases = [
            ("a.png", png(ROWS, 9), png(ROWS, 1, split=True)),
            ("a.pdf", pdf(CONTENT, b"20270104120000", 9), pdf(CONTENT, b"20270104120059", 1)),
            ("a.ply", b"ply\n1 2 3\n", b"ply\r\n1 2 3\r\n"),
            ("a.ps", b"%!PS\n", b"%!PS\r\n"),
            ("a.bmp", b"BM\n\0\1", b"BM\n\0\1"),
        ]
        for name, linux, target in cases:
            self.assertIsNone(compare.compare(name, linux, target), name)

    def test_every_other_difference_is_found(self):
        other_rows = ROWS[:3] + [ROWS[3][:-1] + b"\xff"]
        cases = [
            ("a.png", png(ROWS, 6), png(other_rows, 6)),                    # one sample
            ("b.png", png(ROWS, 6, b"k\0v"), png(ROWS, 6, b"k\0w")),        # another chunk
            ("c.png", png(ROWS, 6), png(ROWS, 6)[:-12]),                    # no IEND
            ("a.pdf", pdf(CONTENT, b"1", 6), pdf(CONTENT + b"f\n", b"1", 6)),  # stream content
            ("b.pdf", pdf(CONTENT, b"1", 6), pdf(CONTENT, b"1", 6, b"(b)")),   # a dictionary
            ("a.ply", b"ply\n1 2 3\n", b"ply\n1 2 3\r\n"),                   # a bare line feed
            ("b.ply", b"ply\n1 2 3\n", b"ply\r\n1 2 4\r\n"),
            ("a.bmp", b"BM\n\0\1", b"BM\r\n\0\1"),                           # binary: no line ends
            ("a.wmf", b"\1\2\3", b"\1\2\3\0"),
        ]
        for name, linux, target in cases:
            self.assertIsNotNone(compare.compare(name, linux, target), name)

    def test_allowed_list_and_missing_files(self):
        with tempfile.TemporaryDirectory() as d:
            lin, win = os.path.join(d, "lin"), os.path.join(d, "win")
            os.mkdir(lin)
            os.mkdir(win)
            for side, data in ((lin, b"1"), (win, b"2")):
                with open(os.path.join(side, "plot.wmf"), "wb") as f:
                    f.write(data)
            allowed = os.path.join(d, "allowed.txt")

            def run(entries):
                with open(allowed, "w") as f:
                    f.write("# comment\n" + "".join(e + "  why\n" for e in entries))
                return subprocess.run([sys.executable, SCRIPT, allowed, lin, win, "win"],
                                      capture_output=True, text=True)

            self.assertEqual(run([]).returncode, 1)
            self.assertEqual(run(["plot.wmf"]).returncode, 0)
            with open(os.path.join(lin, "only.png"), "wb") as f:
                f.write(b"x")
            result = run(["plot.wmf"])
            self.assertEqual(result.returncode, 1)
            self.assertIn("only.png: DIFFERS: only on Linux", result.stdout)


if __name__ == "__main__":
    unittest.main()
