"""The interface generator on small tables: what it writes per argument kind
and target, and the tables it refuses."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["TOR_SOURCE"]
SCRIPT = os.path.join(SOURCE, "cmake", "tor_bindings.py")
EXTRAS = os.path.join(SOURCE, "src", "python", "conveniences.py")


def generate(table, stdcall=0):
    """Runs the generator on one table file; returns (rc, stderr, f90, py)."""
    with tempfile.TemporaryDirectory() as tmp:
        tdir = os.path.join(tmp, "table")
        os.mkdir(tdir)
        with open(os.path.join(tdir, "10_t.tbl"), "w") as fh:
            fh.write(table)
        p = subprocess.run([sys.executable, SCRIPT, tdir, os.path.join(tmp, "out"),
                            "--stdcall", str(stdcall), "--library", "libt.so.1",
                            "--library-rel", "../libt.so.1", "--python-extras", EXTRAS],
                           capture_output=True, text=True)
        if p.returncode != 0:
            return p.returncode, p.stderr, None, None
        with open(os.path.join(tmp, "out", "tordll.f90")) as fh:
            f90 = fh.read()
        with open(os.path.join(tmp, "out", "python", "tordll.py")) as fh:
            py = fh.read()
        return 0, "", f90, py


TABLE = """# Some routines
qqone  6  int n, float *xs, const char *name, char *text, tor_addr callback, const int *mode
qqnone 0
qqbuf  2  void *buffer, const void *bytes
"""


class Generator(unittest.TestCase):
    def test_argument_kinds(self):
        rc, err, f90, py = generate(TABLE)
        self.assertEqual(rc, 0, err)
        for line in ["function qqone(n, xs, name, text, callback, mode) bind(c, name='qqone')",
                     "integer(c_int), value :: n",
                     "real(c_float) :: xs",
                     "character(kind=c_char), intent(in) :: name(*)",
                     "character(kind=c_char) :: text(*)",
                     "integer(c_intptr_t), value :: callback",
                     "integer(c_int), intent(in) :: mode",
                     "function qqnone() bind(c, name='qqnone')",
                     "type(*) :: buffer(*)",
                     "type(*), intent(in) :: bytes(*)",
                     "! Some routines"]:
            self.assertIn(line, f90)
        self.assertNotIn("STDCALL", f90)
        self.assertIn("qqone = _bind('qqone', (_c_int, _FloatOut, _Text, _TextOut, _c_addr, _IntIn))", py)
        self.assertIn("qqnone = _bind('qqnone', ())", py)
        self.assertIn("_STDCALL = False", py)

    def test_stdcall_target(self):
        rc, err, f90, py = generate(TABLE, stdcall=1)
        self.assertEqual(rc, 0, err)
        self.assertIn("!GCC$ ATTRIBUTES STDCALL :: qqone", f90)
        self.assertIn("!GCC$ ATTRIBUTES STDCALL :: qqnone", f90)
        self.assertIn("_STDCALL = True", py)

    def test_module_compiles(self):
        if not shutil.which("gfortran"):
            self.skipTest("no gfortran")
        rc, err, f90, _ = generate(TABLE + "qqlong 12 " + ", ".join(
            f"int *argument_number_{i}" for i in range(12)) + "\n")
        self.assertEqual(rc, 0, err)
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "t.f90"), "w") as fh:
                fh.write(f90)
            p = subprocess.run(["gfortran", "-std=f2018", "-Wall", "-Werror", "-c", "t.f90"],
                               cwd=tmp, capture_output=True, text=True)
            self.assertEqual(p.returncode, 0, p.stderr)

    def test_refused_tables(self):
        cases = [
            ("unknown type", "qqa 1 double x\n", "no binding for argument type 'double'"),
            ("wrong count", "qqa 2 int x\n", "says 2 arguments but lists 1"),
            ("listed twice", "qqa 0\nqqa 0\n", "qqa is listed twice"),
            ("no name", "qqa 1 int *\n", "cannot read argument"),
            ("bad line", "qq-a 0\n", "cannot read line"),
        ]
        for what, table, message in cases:
            with self.subTest(what):
                rc, err, _, _ = generate(table)
                self.assertNotEqual(rc, 0)
                self.assertIn(message, err)


class FortranModule(unittest.TestCase):
    """The module generated for this build refuses wrong calls at compile time."""

    @classmethod
    def setUpClass(cls):
        if not shutil.which("gfortran"):
            raise unittest.SkipTest("no gfortran")
        cls.tmp = tempfile.mkdtemp()
        p = subprocess.run(["gfortran", "-std=f2018", "-Wall", "-Werror", "-c",
                            os.environ["TOR_FORTRAN_MODULE"]], cwd=cls.tmp,
                           capture_output=True, text=True)
        assert p.returncode == 0, p.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def compiles(self, call):
        with open(os.path.join(self.tmp, "p.f90"), "w") as fh:
            fh.write("program p\n  use tordll\n  integer(c_int) :: i, w, h, s, n\n"
                     "  real(c_float) :: r, xs(3), ys(3)\n"
                     f"  i = {call}\nend program p\n")
        return subprocess.run(["gfortran", "-c", "p.f90"], cwd=self.tmp,
                              capture_output=True, text=True).returncode == 0

    def test_calls(self):
        cases = [
            ("right types", "qqvini(-2970, 2100, w, h, 0, s)", True),
            ("an array by its first element", "qqvpol(xs(1), ys(1), n, s)", True),
            ("a text", "qqwtit('title' // c_null_char)", True),
            ("a real by value for an integer", "qqvclr(1.5)", False),
            ("a real variable for an integer pointer", "qqvini(-2970, 2100, r, h, 0, s)", False),
            ("an integer for a text", "qqwtit(5)", False),
            ("an argument missing", "qqvdrw(1, 2)", False),
            ("a whole array for a scalar", "qqvpol(xs, ys, n, s)", False),
        ]
        for what, call, ok in cases:
            with self.subTest(what):
                self.assertEqual(self.compiles(call), ok, call)


if __name__ == "__main__":
    unittest.main()
