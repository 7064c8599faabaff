#!/usr/bin/python3
"""Writes the Fortran module and the Python module of tordll from the export
table. Run by configuration (cmake/TorBindings.cmake); either output can also
be asked for by hand:

    tor_bindings.py TABLE_DIR OUT_DIR --stdcall 0|1 --library FILE --library-rel PATH \
        --python-extras FILE

A target is described by two facts: whether the routines are stdcall with
decorated names (32-bit Windows), and the library's file name. tor_addr is
intptr_t on every target, so its width follows the compiler on both sides.
"""

import argparse
import os
import re
import sys

LINE = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)[ \t]+([0-9]+)[ \t]*(.*)$")
ARG = re.compile(r"^(.*?)([A-Za-z_][A-Za-z0-9_]*)$")

# C type (spaces normalised) -> (Fortran declaration, by value?) and the
# Python argument type. A type missing here stops configuration, so a new
# kind of argument in the table is bound on purpose, never by accident.
FORTRAN = {
    "int": ("integer(c_int), value", None),
    "float": ("real(c_float), value", None),
    "tor_addr": ("integer(c_intptr_t), value", None),
    "int*": ("integer(c_int)", None),
    "const int*": ("integer(c_int), intent(in)", None),
    "float*": ("real(c_float)", None),
    "const float*": ("real(c_float), intent(in)", None),
    "unsigned char*": ("integer(c_int8_t)", None),
    "const unsigned char*": ("integer(c_int8_t), intent(in)", None),
    "unsigned short*": ("integer(c_int16_t)", None),
    "tor_addr*": ("integer(c_intptr_t)", None),
    "char*": ("character(kind=c_char)", "(*)"),
    "const char*": ("character(kind=c_char), intent(in)", "(*)"),
    "void*": ("type(*)", "(*)"),
    "const void*": ("type(*), intent(in)", "(*)"),
}

PYTHON = {
    "int": "_c_int",
    "float": "_c_float",
    "tor_addr": "_c_addr",
    "int*": "_IntOut",
    "const int*": "_IntIn",
    "float*": "_FloatOut",
    "const float*": "_FloatIn",
    "unsigned char*": "_ByteOut",
    "const unsigned char*": "_ByteIn",
    "unsigned short*": "_ShortOut",
    "tor_addr*": "_AddrOut",
    "char*": "_TextOut",
    "const char*": "_Text",
    "void*": "_BufferOut",
    "const void*": "_BufferIn",
}


def read_table(table_dir):
    """Returns [(name, [(ctype, argname)], comment-before)] in table order."""
    routines = []
    seen = set()
    for file in sorted(f for f in os.listdir(table_dir) if f.endswith(".tbl")):
        path = os.path.join(table_dir, file)
        comment = None
        with open(path, encoding="utf-8") as fh:
            for raw in fh:
                line = raw.strip()
                if not line:
                    continue
                if line.startswith("#"):
                    comment = line[1:].strip()
                    continue
                m = LINE.match(line)
                if not m:
                    sys.exit(f"{path}: cannot read line: {line}")
                name, count, args = m.group(1), int(m.group(2)), m.group(3).strip()
                if name in seen:
                    sys.exit(f"{path}: {name} is listed twice")
                seen.add(name)
                params = []
                if args not in ("", "void"):
                    for a in args.split(","):
                        am = ARG.match(a.strip())
                        if not am or not am.group(1).strip():
                            sys.exit(f"{path}: {name}: cannot read argument '{a.strip()}'")
                        ctype = re.sub(r"\s*\*\s*", "*", am.group(1).strip())
                        ctype = re.sub(r"\s+", " ", ctype)
                        if ctype not in FORTRAN:
                            sys.exit(f"{path}: {name}: no binding for argument type '{ctype}'")
                        params.append((ctype, am.group(2)))
                if len(params) != count:
                    sys.exit(f"{path}: {name} says {count} arguments but lists {len(params)}")
                routines.append((name, params, comment))
                comment = None
    return routines


def fortran_module(routines, stdcall):
    out = [
        "! tordll: Fortran interface of tordll, generated from the export table;",
        "! do not edit. Texts are character strings ending in c_null_char; an",
        "! array of integers or reals is passed as its first element, e.g. xs(1);",
        "! a byte buffer (void * in C) takes an array or a string of any type.",
        "module tordll",
        "  use, intrinsic :: iso_c_binding",
        "  implicit none",
        "  ! The kinds of iso_c_binding (c_int, c_null_char, ...) come with the",
        "  ! module. Kind of an argument that carries an address:",
        "  integer, parameter, public :: tor_addr = c_intptr_t",
        "  interface",
    ]
    for name, params, comment in routines:
        if comment:
            out.append(f"    ! {comment}")
        names = [p for _, p in params]
        head = f"    function {name}("
        tail = f") bind(c, name='{name}')"
        # Free form lines stay well below 132 characters.
        lines, cur = [], head
        for i, p in enumerate(names):
            piece = p + (", " if i < len(names) - 1 else "")
            if len(cur) + len(piece) > 90:
                lines.append(cur.rstrip() + " &")
                cur = "        " + piece
            else:
                cur += piece
        lines.append(cur + tail)
        out.extend(lines)
        out.append("      import")
        if stdcall:
            out.append(f"      !GCC$ ATTRIBUTES STDCALL :: {name}")
        out.append(f"      integer(c_int) :: {name}")
        for ctype, p in params:
            decl, dim = FORTRAN[ctype]
            out.append(f"      {decl} :: {p}{dim or ''}")
        out.append(f"    end function {name}")
    out += ["  end interface", "end module tordll", ""]
    return "\n".join(out)


PY_HEAD = '''"""tordll: the device layer of the TORVEK plotting library, from Python.

Generated from the export table; do not edit. Every routine of the library is
here under its own name with its argument types set: integers and floats by
value are Python numbers, pointer arguments take ctypes objects (byref(c_int()),
ctypes arrays), numpy arrays of the exact element type, or bytes and str for
input texts; anything else is refused before the call.

The library is found next to this module's installed place, or where the
environment variable TORDLL_LIBRARY says.
"""

import ctypes as _ct
import os as _os
import sys as _sys

_LIBRARY_FILE = @LIBRARY_FILE@
_LIBRARY_REL = @LIBRARY_REL@
_STDCALL = @STDCALL@


def _load():
    path = _os.environ.get("TORDLL_LIBRARY")
    loader = _ct.WinDLL if _STDCALL else _ct.CDLL
    if path:
        return loader(path)
    here = _os.path.dirname(_os.path.abspath(__file__))
    beside = _os.path.normpath(_os.path.join(here, _LIBRARY_REL))
    if _os.path.exists(beside):
        return loader(beside)
    return loader(_LIBRARY_FILE)


_lib = _load()

_c_int = _ct.c_int
_c_float = _ct.c_float
_c_addr = _ct.c_ssize_t


def _pointer(ctype, typestr, writable):
    """An argument type for a pointer to ctype elements."""
    ptr = _ct.POINTER(ctype)
    size = _ct.sizeof(ctype)

    class Arg:
        @classmethod
        def from_param(cls, obj):
            if obj is None:
                return None
            if isinstance(obj, (_ct.Array, _ct._Pointer)) and obj._type_ is ctype:
                return obj
            if isinstance(obj, ctype):
                return _ct.byref(obj)
            if type(obj).__name__ == "CArgObject":
                return ptr.from_param(obj)
            face = getattr(obj, "__array_interface__", None)
            if face is not None:
                if face["typestr"][1:] != typestr[1:] or face["typestr"][0] not in ("|", "=", typestr[0]):
                    raise TypeError(f"array of {face['typestr']} where {typestr} is needed")
                if face.get("strides") is not None:
                    raise TypeError("array must be C-contiguous")
                address, readonly = face["data"]
                if writable and readonly:
                    raise TypeError("array is read-only")
                p = _ct.cast(address, ptr)
                p._keep = obj
                return p
            if isinstance(obj, bytearray) and len(obj) % size == 0:
                return (ctype * (len(obj) // size)).from_buffer(obj)
            if not writable and isinstance(obj, bytes) and len(obj) % size == 0:
                p = _ct.cast(_ct.c_char_p(obj), ptr)
                p._keep = obj
                return p
            raise TypeError(f"{type(obj).__name__} cannot be passed as a pointer to {ctype.__name__}")

    Arg.__name__ = ("" if writable else "const ") + ctype.__name__ + "*"
    return Arg


_byteorder = "<" if _sys.byteorder == "little" else ">"
_IntOut = _pointer(_ct.c_int, _byteorder + "i4", True)
_IntIn = _pointer(_ct.c_int, _byteorder + "i4", False)
_FloatOut = _pointer(_ct.c_float, _byteorder + "f4", True)
_FloatIn = _pointer(_ct.c_float, _byteorder + "f4", False)
_ByteOut = _pointer(_ct.c_ubyte, "|u1", True)
_ByteIn = _pointer(_ct.c_ubyte, "|u1", False)
_ShortOut = _pointer(_ct.c_ushort, _byteorder + "u2", True)
_AddrOut = _pointer(_ct.c_ssize_t, _byteorder + "i%d" % _ct.sizeof(_ct.c_ssize_t), True)
_TextOut = _pointer(_ct.c_char, "|S1", True)


class _Text:
    """An input text: bytes, or str (UTF-8); a NUL inside would cut it short."""

    @classmethod
    def from_param(cls, obj):
        if isinstance(obj, str):
            obj = obj.encode("utf-8")
        if isinstance(obj, bytes):
            if b"\\0" in obj:
                raise ValueError("text contains a NUL byte")
            return obj
        if obj is None or (isinstance(obj, _ct.Array) and obj._type_ is _ct.c_char):
            return obj
        raise TypeError(f"{type(obj).__name__} cannot be passed as a text")


def _buffer(writable):
    """An argument type for a block of bytes of any element type."""

    class Arg:
        @classmethod
        def from_param(cls, obj):
            if obj is None or (not writable and isinstance(obj, bytes)):
                return obj
            if isinstance(obj, (_ct.Array, _ct.Structure, _ct._SimpleCData)):
                return _ct.byref(obj)
            if isinstance(obj, bytearray):
                return (_ct.c_char * len(obj)).from_buffer(obj)
            face = getattr(obj, "__array_interface__", None)
            if face is not None and face.get("strides") is None and not (writable and face["data"][1]):
                p = _ct.c_void_p(face["data"][0])
                p._keep = obj
                return p
            raise TypeError(f"{type(obj).__name__} cannot be passed as a "
                            + ("writable " if writable else "") + "byte buffer")

    Arg.__name__ = "void*" if writable else "const void*"
    return Arg


_BufferIn = _buffer(False)
_BufferOut = _buffer(True)


def _export(name, count):
    if _STDCALL:
        return _lib["_%s@%d" % (name, 4 * count)]
    return _lib[name]


def _bind(name, argtypes):
    f = _export(name, len(argtypes))
    f.argtypes = argtypes
    f.restype = _ct.c_int
    f.__name__ = name
    return f


'''


def python_module(routines, stdcall, library, library_rel, extras):
    head = (PY_HEAD.replace("@LIBRARY_FILE@", repr(library))
            .replace("@LIBRARY_REL@", repr(library_rel))
            .replace("@STDCALL@", "True" if stdcall else "False"))
    out = [head.rstrip("\n"), ""]
    for name, params, comment in routines:
        if comment:
            out.append(f"# {comment}")
        types = ", ".join(PYTHON[c] for c, _ in params)
        if len(params) == 1:
            types += ","
        sig = ", ".join(p for _, p in params)
        out.append(f"{name} = _bind({name!r}, ({types}))")
        out.append(f"{name}.__doc__ = {name + '(' + sig + ')'!r}")
    out.append("")
    out.append("__all__ = [%s]" % ", ".join(repr(n) for n, _, _ in routines))
    out.append("")
    out.append("")
    out.append(extras.rstrip("\n"))
    out.append("")
    return "\n".join(out)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("table_dir")
    ap.add_argument("out_dir")
    ap.add_argument("--stdcall", type=int, choices=(0, 1), required=True)
    ap.add_argument("--library", required=True, help="the library's file name")
    ap.add_argument("--python-extras", required=True,
                    help="hand-written conveniences appended to the Python module")
    ap.add_argument("--library-rel", required=True,
                    help="the installed library relative to the installed Python module")
    a = ap.parse_args()
    routines = read_table(a.table_dir)
    with open(a.python_extras, encoding="utf-8") as fh:
        extras = fh.read()
    os.makedirs(os.path.join(a.out_dir, "python"), exist_ok=True)
    write_if_changed(os.path.join(a.out_dir, "tordll.f90"), fortran_module(routines, a.stdcall))
    write_if_changed(os.path.join(a.out_dir, "python", "tordll.py"),
                     python_module(routines, a.stdcall, a.library, a.library_rel, extras))


if __name__ == "__main__":
    main()
