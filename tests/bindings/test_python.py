"""The generated Python module against the built library."""
import ctypes
import io
import os
import shutil
import subprocess
import sys
import unittest

import numpy as np

import tordll

RGB = 1 << 24


def rgb(r, g, b):
    return RGB + r + (g << 8) + (b << 16)


class Routines(unittest.TestCase):
    def test_every_routine_of_the_table_with_its_argument_count(self):
        with open(os.environ["TOR_EXPORTS"]) as fh:
            table = dict((n, int(c)) for n, c in (line.split() for line in fh if line.strip()))
        bound = {n: getattr(tordll, n) for n in tordll.__all__ if n in table}
        self.assertEqual(set(bound), set(table))
        for name, count in table.items():
            self.assertEqual(len(bound[name].argtypes), count, name)
            self.assertIs(bound[name].restype, ctypes.c_int, name)
        extras = set(tordll.__all__) - set(table)
        self.assertEqual(extras, {"TordllError", "Raster", "PdfDocument"})


class WrongCalls(unittest.TestCase):
    """Calls that would write through a wrong pointer are refused before the
    library sees them."""

    def test_refused(self):
        f32 = np.zeros(4, dtype=np.float32)
        readonly = np.zeros(16, dtype=np.uint8)
        readonly.flags.writeable = False
        n, status = ctypes.c_int(4), ctypes.c_int()
        cases = [
            ("a text for a number", tordll.qqvclr, ("red",)),
            ("a number for an int pointer", tordll.qqvini, (-2970, 2100, 5, ctypes.c_int(), 0, status)),
            ("an int pointer for a float pointer", tordll.qqvpol, ((ctypes.c_int * 4)(), f32, n, status)),
            ("bytes for an output text", tordll.qqgenv, (b"TORVEK", b"x" * 256)),
            ("float64 for float32", tordll.qqvpol, (np.zeros(4), f32, n, status)),
            ("int64 for int", tordll.qqvvlt, (1, np.zeros(256, dtype=np.int64))),
            ("a strided array", tordll.qqvpol, (np.zeros(8, dtype=np.float32)[::2], f32, n, status)),
            ("a read-only array for output", tordll.qqvrdr, (readonly, 0, 0, 4, 1)),
            ("bytes for an output buffer", tordll.qqpdf6, (b"x" * 16, ctypes.c_int(16), status)),
            ("a text with a NUL", tordll.qqwtit, ("a\0b",)),
            ("a list for a pointer", tordll.qqvftr, ([1, 2, 3], [1, 2, 3], 1)),
        ]
        for what, routine, args in cases:
            with self.subTest(what):
                with self.assertRaises(ctypes.ArgumentError):
                    routine(*args)

    def test_wrong_argument_count(self):
        with self.assertRaises(TypeError):
            tordll.qqvclr()
        with self.assertRaises(TypeError):
            tordll.qqvdrw(1, 2)

    def test_accepted_forms(self):
        value = ctypes.create_string_buffer(512)
        tordll.qqgenv("TORVEK", value)              # str in, ctypes buffer out
        self.assertTrue(os.path.isdir(value.value.decode()))
        parts = [ctypes.c_int() for _ in range(6)]
        tordll.qqtime(*parts)                       # ctypes scalars by reference
        self.assertGreaterEqual(parts[2].value, 2000)
        t = np.zeros(6, dtype=np.int32)
        tordll.qqtime(*[t[i:] for i in range(6)])   # contiguous numpy slices
        self.assertEqual(t[2], parts[2].value)


class RasterArray(unittest.TestCase):
    def test_true_colour_is_a_view_in_place(self):
        with tordll.Raster(-2970, 2100) as r:
            a = r.array()
            self.assertEqual((a.shape, a.dtype), ((603, 853, 4), np.uint8))
            tordll.qqvwpx(10, 20, rgb(1, 2, 3))
            self.assertEqual(tuple(a[20, 10, :3]), (1, 2, 3))
            a[30, 40] = (200, 100, 50, 255)         # seen by the library
            seen = np.zeros(3, dtype=np.uint8)
            tordll.qqvrdr(seen, 40, 30, -1, 1)
            self.assertEqual(tuple(seen), (200, 100, 50))

    def test_pending_polyline_is_drawn_before_the_view(self):
        with tordll.Raster(-2970, 2100, white=True) as r:
            tordll.qqvclr(rgb(0, 0, 255))
            tordll.qqvdrw(0, 5, 3)
            tordll.qqvdrw(100, 5, 2)
            a = r.array()
            self.assertEqual(tuple(a[5, 50, :3]), (0, 0, 255))
            self.assertEqual(tuple(a[300, 400]), (255, 255, 255, 0))

    def test_indexed_is_a_copy_through_the_colour_table(self):
        table = np.zeros(256, dtype=np.int32)
        table[3] = 10 * 65536 + 20 * 256 + 30
        with tordll.Raster(2970, 2100) as r:
            tordll.qqvvlt(1, table)
            tordll.qqvpix(7, 8, 3)
            a = r.array()
            self.assertEqual(a.shape, (603, 853, 4))
            self.assertEqual(tuple(a[8, 7]), (10, 20, 30, 255))
            a[0, 0] = 99
            seen = ctypes.c_int()
            tordll.qqvrpx(0, 0, seen)
            self.assertEqual(seen.value, 0)

    def test_explicit_size_crop_and_release(self):
        with tordll.Raster(-100, 50, width=64, height=32) as r:
            self.assertEqual((r.width, r.height), (64, 32))
            self.assertEqual(r.array().shape, (32, 64, 4))
            tordll.qqvpix(12, 11, rgb(9, 8, 7))
            r.crop(10, 10, 20, 5)
            a = r.array()
            self.assertEqual(a.shape, (5, 20, 4))
            self.assertEqual(tuple(a[1, 2, :3]), (9, 8, 7))
            with self.assertRaises(tordll.TordllError) as e:
                r.crop(0, 0, 100, 100)
            self.assertEqual((e.exception.status, r.array().shape), (-3, (5, 20, 4)))
        with self.assertRaises(tordll.TordllError):
            r.array()


class MemoryWriters(unittest.TestCase):
    def test_png_bytes_decode_to_the_raster(self):
        from PIL import Image
        with tordll.Raster(-200, 100, width=40, height=30, white=True) as r:
            tordll.qqvfll(5, 5, 20, 12, rgb(255, 0, 0))
            data = r.png()
            expected = r.array()[:, :, :3].copy()
            clear = r.png(transparent=True)
        image = Image.open(io.BytesIO(data))
        self.assertEqual((image.size, image.mode), ((40, 30), "RGB"))
        self.assertTrue(np.array_equal(np.asarray(image), expected))
        self.assertIn(b"tRNS", clear)
        self.assertNotIn(b"tRNS", data)
        if shutil.which("pngcheck"):
            path = os.path.join(os.environ.get("TOR_TEST_OUT", "."), "memory.png")
            with open(path, "wb") as fh:
                fh.write(data)
            subprocess.run(["pngcheck", "-q", path], check=True)

    def test_pdf_document_bytes(self):
        with tordll.PdfDocument(200, 100) as doc:
            tordll.qqpdf3(255, 0, 0, 1)
            tordll.qqpdf4(ctypes.c_float(10), ctypes.c_float(10), ctypes.c_float(50), ctypes.c_float(20))
        self.assertTrue(doc.data.startswith(b"%PDF-1.3\n"))
        self.assertTrue(doc.data.rstrip().endswith(b"%%EOF"))
        if shutil.which("qpdf"):
            path = os.path.join(os.environ.get("TOR_TEST_OUT", "."), "memory.pdf")
            with open(path, "wb") as fh:
                fh.write(doc.data)
            subprocess.run(["qpdf", "--check", path], check=True, stdout=subprocess.DEVNULL)

    def test_pdf_document_released_after_an_error(self):
        with self.assertRaises(KeyError):
            with tordll.PdfDocument() as doc:
                raise KeyError("stop")
        self.assertIsNone(doc.data)
        with tordll.PdfDocument() as again:
            pass
        self.assertTrue(again.data.startswith(b"%PDF"))


class Loading(unittest.TestCase):
    def test_without_numpy(self):
        code = ("import sys; sys.modules['numpy'] = None\n"
                "import tordll\n"
                "with tordll.Raster(-200, 100, width=8, height=4) as r:\n"
                "    assert r.png().startswith(b'\\x89PNG')\n")
        p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stderr)

    def test_library_override_that_does_not_exist(self):
        env = dict(os.environ, TORDLL_LIBRARY="/nonexistent/libtordll.so.1")
        p = subprocess.run([sys.executable, "-c", "import tordll"], env=env,
                           capture_output=True, text=True)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn("/nonexistent/libtordll.so.1", p.stderr)


if __name__ == "__main__":
    unittest.main()
