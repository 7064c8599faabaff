#!/usr/bin/python3
"""Compares the gallery one target drew with the one Linux drew from the same
calls, file by file.

PNG files are compared chunk by chunk with the image data inflated, PDF files
object by object with Flate streams inflated and stream lengths, cross-reference
offsets and dates left out (the targets may use different deflate libraries
and run at different times). Text-mode files must be the Linux file with every
line end written as CRLF; every other file must match byte for byte.

usage: cross-target-compare.py ALLOWED LINUX_DIR TARGET_DIR [TARGET_NAME]
Exits 1 when a difference is not on the ALLOWED list.
"""
import os
import re
import sys
import zlib

# Written in text mode on Windows: the PostScript and PLY writers, and the
# demo's own page.
TEXT_MODE = (".ps", ".ply", ".html")


def inflate(data):
    try:
        return zlib.decompress(data)
    except zlib.error:
        return None


def png_parts(data):
    """The chunks in order, the IDAT run as one chunk of inflated data."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    parts, idat, pos = [], None, 8
    while pos + 12 <= len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        crc = data[pos + 8 + n:pos + 12 + n]
        pos += 12 + n
        if kind == b"IDAT":
            if idat is None:
                idat = bytearray()
                parts.append(("IDAT", idat))
            idat += body
        else:
            parts.append((kind.decode("latin-1"), body + crc))
    if pos != len(data):
        parts.append(("trailing bytes", data[pos:]))
    return [(k, bytes(inflate(bytes(v)) or b"raw:" + v) if k == "IDAT" else v) for k, v in parts]


OBJ = re.compile(rb"(\d+) (\d+) obj\b")
STREAM = re.compile(rb"stream\r?\n")
END_STREAM = re.compile(rb"\r?\n?endstream\s*endobj")
LENGTH = re.compile(rb"/Length\s+(\d+)(\s+\d+\s+R)?")
DATES = re.compile(rb"/(CreationDate|ModDate)\s*\([^)]*\)")


def pdf_parts(data):
    """The header, each object (dictionary with lengths and dates masked,
    stream inflated when it is Flate-encoded) and the trailer dictionary."""
    parts, pos, length_objects = [], 0, set()
    first = OBJ.search(data)
    if not data.startswith(b"%PDF") or not first:
        return None
    parts.append(("header", data[:first.start()]))
    pos = first.start()
    while True:
        m = OBJ.match(data, pos)
        if not m:
            break
        label = m.group(0).decode()
        end = data.find(b"endobj", m.end())
        s = STREAM.search(data, m.end())
        if end < 0:
            parts.append((label, b"unterminated"))
            return parts
        if s and s.start() < end:
            head = data[m.end():s.start()]
            e = END_STREAM.search(data, s.end())
            if not e:
                parts.append((label, b"unterminated stream"))
                return parts
            body = data[s.end():e.start()]
            if b"/FlateDecode" in head:
                plain = inflate(body)
                body = b"inflated:" + plain if plain is not None else b"raw:" + body
            pos = e.end()
        else:
            head, body = data[m.end():end], b""
            pos = end + len(b"endobj")
        for ref in LENGTH.finditer(head):
            if ref.group(2):
                length_objects.add(ref.group(2).split()[0].decode())
        head = DATES.sub(rb"/\1 (date)", LENGTH.sub(b"/Length (length)", head))
        parts.append((label, head + b"\0" + body))
        while pos < len(data) and data[pos:pos + 1] in b" \r\n":
            pos += 1
    # A length kept in an object of its own differs with the compressor.
    parts = [(k, b"(length)" if k.split()[0] in length_objects else v) for k, v in parts]
    rest = data[pos:]
    t, x = rest.find(b"trailer"), rest.find(b"startxref")
    parts.append(("trailer", rest[t:x] if 0 <= t < x else rest))
    if not rest.startswith(b"xref") or not rest.rstrip().endswith(b"%%EOF"):
        parts.append(("cross-reference table", rest[:4] + rest[-6:]))
    return parts


def first_difference(a, b):
    """Where two part lists differ, in words."""
    for (ka, va), (kb, vb) in zip(a, b):
        if ka != kb:
            return f"part '{ka}' against '{kb}'"
        if va != vb:
            at = next((i for i, (x, y) in enumerate(zip(va, vb)) if x != y), min(len(va), len(vb)))
            return f"{ka} differs at byte {at} (sizes {len(va)}, {len(vb)})"
    if len(a) != len(b):
        return f"{len(a)} parts against {len(b)}"
    return None


def compare(name, linux, target):
    """None when the target's file matches the Linux one, else why not."""
    ext = os.path.splitext(name)[1].lower()
    if ext in TEXT_MODE:
        linux = linux.replace(b"\n", b"\r\n")
    if linux == target:
        return None
    if ext == ".png":
        a, b = png_parts(linux), png_parts(target)
        if a is not None and b is not None:
            return first_difference(a, b)
    if ext == ".pdf":
        a, b = pdf_parts(linux), pdf_parts(target)
        if a is not None and b is not None:
            return first_difference(a, b)
    return first_difference([("file", linux)], [("file", target)])


def read_allowed(path):
    allowed = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                name, _, why = line.partition(" ")
                allowed[name] = why.strip()
    return allowed


def main(argv):
    if len(argv) < 4:
        print("usage: cross-target-compare.py ALLOWED LINUX_DIR TARGET_DIR [TARGET_NAME]", file=sys.stderr)
        return 2
    allowed = read_allowed(argv[1])
    linux_dir, target_dir = argv[2], argv[3]
    target = argv[4] if len(argv) > 4 else target_dir
    names = sorted(set(os.listdir(linux_dir)) | set(os.listdir(target_dir)))
    failed = same = 0
    for name in names:
        pa, pb = os.path.join(linux_dir, name), os.path.join(target_dir, name)
        if not os.path.isfile(pa) or not os.path.isfile(pb):
            why = "only on " + ("Linux" if os.path.isfile(pa) else target)
        else:
            with open(pa, "rb") as fa, open(pb, "rb") as fb:
                why = compare(name, fa.read(), fb.read())
        if why is None:
            same += 1
            if name in allowed:
                print(f"  {name}: identical, though on the allowed list")
        elif name in allowed:
            print(f"  {name}: differs, allowed ({allowed[name]}): {why}")
        else:
            print(f"  {name}: DIFFERS: {why}")
            failed += 1
    print(f"{target}: {same} of {len(names)} files identical to Linux, {failed} unexpected difference(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
