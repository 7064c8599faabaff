#!/usr/bin/env python3
"""Runs the demo into a fresh directory and opens every file of the gallery
in an independent viewer: pngcheck and PIL for PNG, PIL for GIF, BMP and
PPM, tiffinfo and PIL for TIFF, Ghostscript for PostScript, qpdf and
pdftoppm for PDF, assimp for PLY, wmf2svg for metafiles, and the library's
own snapshot loader (compared with an independent decoding of the file and
with the PNG of the same picture) for "!Bitmap" snapshots. Also checks that
index.html references every file and nothing else. One line per file; a
missing tool is skipped with its reason.

usage: check_gallery.py tordll_demo demo_snapshot_loader work_dir
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:  # the python3 first on PATH may lack PIL
    Image = None

failures = []


def say(status, name, text):
    print(f"{status:4} {name}: {text}", flush=True)
    if status == "FAIL":
        failures.append(name)


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace", timeout=300, **kw)


def tool(name):
    return shutil.which(name)


class Skip(Exception):
    pass


def need(name):
    path = tool(name)
    if not path:
        raise Skip(f"{name} is not installed")
    return path


def pil_open(path, frames=False):
    """Decodes the whole image with PIL; returns a short description."""
    if Image is None:
        raise Skip("PIL is not available to this Python")
    with Image.open(path) as im:
        n = getattr(im, "n_frames", 1) if frames else 1
        for k in range(n):
            im.seek(k)
            im.load()
        rgb = im.convert("RGB")
        lo, hi = zip(*rgb.getextrema())
        if lo == hi:
            raise ValueError(f"the picture is one flat colour {lo}")
        return f"{im.format} {im.size[0]} x {im.size[1]} {im.mode}" + (f", {n} frames" if n > 1 else "")


def with_pil(path, notes, frames=False):
    try:
        notes.append("PIL " + pil_open(path, frames))
    except Skip as e:
        notes.append(f"PIL skipped ({e})")


def check_png(path):
    notes = []
    if tool("pngcheck"):
        r = run([tool("pngcheck"), "-q", path])
        if r.returncode != 0:
            raise ValueError("pngcheck: " + r.stdout.strip().splitlines()[-1])
        notes.append("pngcheck ok")
    else:
        notes.append("pngcheck skipped (not installed)")
    with_pil(path, notes)
    return "; ".join(notes)


def check_pil_only(path, frames=False):
    notes = []
    with_pil(path, notes, frames)
    if all("skipped" in n for n in notes):
        raise Skip(notes[0])
    return "; ".join(notes)


def check_tiff(path):
    notes = []
    if tool("tiffinfo"):
        r = run([tool("tiffinfo"), path])
        if r.returncode != 0 or re.search(r"\bError\b|Cannot|Bogus", r.stdout):
            raise ValueError("tiffinfo: " + r.stdout.strip()[-300:])
        m = re.search(r"Image Width: (\d+) Image Length: (\d+)", r.stdout)
        notes.append("tiffinfo " + (f"{m.group(1)} x {m.group(2)}" if m else "ok"))
    else:
        notes.append("tiffinfo skipped (not installed)")
    with_pil(path, notes)
    return "; ".join(notes)


def not_blank(png, what):
    if Image is None:
        return
    with Image.open(png) as im:
        lo, hi = zip(*im.convert("RGB").getextrema())
        if lo == hi:
            raise ValueError(f"{what} renders as one flat colour")


def check_ps(path):
    gs = need("gs")
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "page.png")
        r = run([gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r20",
                 "-sOutputFile=" + page, path])
        if r.returncode != 0 or "Error" in r.stdout:
            raise ValueError(f"Ghostscript exit status {r.returncode}: " + r.stdout.strip()[-300:])
        if not os.path.exists(page):
            raise ValueError("Ghostscript renders no page")
        not_blank(page, "the page")
    return "Ghostscript renders the page"


def check_pdf(path):
    qpdf = need("qpdf")
    r = run([qpdf, "--check", path])
    # 0: clean, 3: warnings only, 2: errors.
    if r.returncode not in (0, 3):
        raise ValueError("qpdf --check: " + r.stdout.strip()[-300:])
    notes = ["qpdf --check ok" + (" (with warnings)" if r.returncode == 3 else "")]
    pages = run([qpdf, "--show-npages", path]).stdout.strip()
    if tool("pdftoppm"):
        with tempfile.TemporaryDirectory() as tmp:
            r = run([tool("pdftoppm"), "-r", "20", "-png", path, os.path.join(tmp, "p")])
            rendered = sorted(f for f in os.listdir(tmp) if f.endswith(".png"))
            if r.returncode != 0 or not rendered or str(len(rendered)) != pages:
                raise ValueError(f"pdftoppm rendered {len(rendered)} of {pages} pages: {r.stdout.strip()[-300:]}")
            for f in rendered:
                not_blank(os.path.join(tmp, f), "page " + f)
        notes.append(f"pdftoppm renders {pages} page(s)")
    else:
        notes.append("pdftoppm skipped (not installed)")
    return "; ".join(notes)


def check_ply(path):
    assimp = need("assimp")
    r = run([assimp, "info", path])
    if r.returncode != 0:
        raise ValueError("assimp info: " + r.stdout.strip()[-300:])
    counts = {k: re.search(k + r":\s+(\d+)", r.stdout) for k in ("Vertices", "Faces")}
    if not all(counts.values()) or int(counts["Faces"].group(1)) == 0:
        raise ValueError("assimp finds no mesh: " + r.stdout.strip()[-300:])
    return f"assimp: {counts['Vertices'].group(1)} vertices, {counts['Faces'].group(1)} faces"


def check_wmf(path):
    wmf2svg = need("wmf2svg")
    with tempfile.TemporaryDirectory() as tmp:
        svg = os.path.join(tmp, "out.svg")
        r = run([wmf2svg, "-o", svg, path])
        if r.returncode != 0 or not os.path.exists(svg) or os.path.getsize(svg) == 0:
            raise ValueError("wmf2svg: " + r.stdout.strip()[-300:])
        notes = ["wmf2svg converts it"]
        if tool("wmf2gd"):
            png = os.path.join(tmp, "out.png")
            r = run([tool("wmf2gd"), "-t", "png", "--maxpect", "--maxwidth=400", "--maxheight=400", "-o", png, path])
            if r.returncode != 0 or not os.path.exists(png):
                raise ValueError("wmf2gd cannot render it")
            not_blank(png, "the picture")
            notes.append("wmf2gd renders it")
    return "; ".join(notes)


def snapshot_rgb(path):
    """Decodes a 24-bit "!Bitmap" snapshot from its header and rows."""
    data = open(path, "rb").read()
    fields = data[20:73].split()
    if len(fields) != 9:
        raise ValueError("header does not hold nine integers")
    width, rows, bits, per_row, read_bits = (int(v) for v in fields[:5])
    if len(data) != 80 + rows * per_row:
        raise ValueError(f"{len(data)} bytes, the header promises {80 + rows * per_row}")
    if bits != 24 or read_bits != 24 or per_row < 3 * width:
        raise Skip(f"{bits}-bit snapshots are only loaded, not decoded here")
    pixels = b"".join(data[80 + y * per_row: 80 + y * per_row + 3 * width] for y in range(rows))
    return width, rows, pixels


def check_snapshot(path, loader):
    width, rows = (int(v) for v in open(path, "rb").read(80)[20:73].split()[:2])
    notes = [f"{width} x {rows}"]
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "loaded.ppm")
        r = run([loader, path, str(width), str(rows), ppm])
        if r.returncode != 0:
            raise ValueError("qqvfil load: " + r.stdout.strip())
        notes.append("qqvfil loads it")
        if Image is None:
            notes.append("comparison skipped (PIL is not available)")
            return "; ".join(notes)
        loaded = Image.open(ppm).convert("RGB")
        try:
            w, h, pixels = snapshot_rgb(path)
            if Image.frombytes("RGB", (w, h), pixels).tobytes() != loaded.tobytes():
                raise ValueError("the loaded picture differs from the file's rows")
            notes.append("rows decode to the loaded picture")
        except Skip as e:
            notes.append(str(e))
        png = os.path.splitext(path)[0] + ".png"
        if os.path.exists(png):
            with Image.open(png) as im:
                if im.convert("RGB").tobytes() != loaded.tobytes():
                    raise ValueError("the loaded picture differs from " + os.path.basename(png))
            notes.append("equals " + os.path.basename(png))
    return "; ".join(notes)


def kind_of(path):
    head = open(path, "rb").read(16)
    if head.startswith(b"\x89PNG\r\n\x1a\n"):
        return "PNG"
    if head[:6] in (b"GIF87a", b"GIF89a"):
        return "GIF"
    if head[:2] == b"BM":
        return "BMP"
    if head[:2] in (b"P3", b"P6"):
        return "PPM"
    if head[:4] in (b"II*\0", b"MM\0*"):
        return "TIFF"
    if head.startswith(b"%!PS"):
        return "PostScript"
    if head.startswith(b"%PDF-"):
        return "PDF"
    if head.startswith(b"ply"):
        return "PLY"
    if head[:4] == b"\xd7\xcd\xc6\x9a" or head[:6] in (b"\x01\x00\x09\x00\x00\x03", b"\x02\x00\x09\x00\x00\x03"):
        return "WMF"
    if head.startswith(b"!Bitmap TORVEK"):
        return "snapshot"
    return None


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    demo, loader, work = sys.argv[1:]
    out = os.path.join(work, "gallery")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    r = run([demo, out], cwd=work)
    lines = r.stdout.splitlines()
    print(f"demo: exit status {r.returncode}, {len(lines)} lines of progress", flush=True)
    if r.returncode != 0:
        print(r.stdout)
        say("FAIL", "demo", "the demo did not finish")
        return 1

    names = sorted(f for f in os.listdir(out) if f != "index.html")
    index = os.path.join(out, "index.html")
    if not os.path.exists(index):
        say("FAIL", "index.html", "not written")
        return 1
    html = open(index, encoding="utf-8").read()
    refs = set(re.findall(r'(?:href|src)="([^"]+)"', html))
    missing = [n for n in names if n not in refs]
    dangling = sorted(ref for ref in refs if ref not in names)
    if missing or dangling:
        say("FAIL", "index.html", f"files not on the page: {missing}; links to no file: {dangling}")
    else:
        say("PASS", "index.html", f"references all {len(names)} files")

    checkers = {
        "PNG": check_png,
        "GIF": lambda p: check_pil_only(p, frames=True),
        "BMP": check_pil_only,
        "PPM": check_pil_only,
        "TIFF": check_tiff,
        "PostScript": check_ps,
        "PDF": check_pdf,
        "PLY": check_ply,
        "WMF": check_wmf,
        "snapshot": lambda p: check_snapshot(p, loader),
    }
    for name in names:
        path = os.path.join(out, name)
        kind = kind_of(path)
        if kind is None:
            say("FAIL", name, "not a file type of the gallery")
            continue
        try:
            say("PASS", name, f"{kind}: " + checkers[kind](path))
        except Skip as e:
            say("SKIP", name, f"{kind}: {e}")
        except (ValueError, OSError, subprocess.TimeoutExpired) as e:
            say("FAIL", name, f"{kind}: {e}")
        except Exception as e:  # a viewer that cannot open the file at all
            say("FAIL", name, f"{kind}: {type(e).__name__}: {e}")
    print(f"{len(names)} files, {len(failures)} failed" + (": " + ", ".join(failures) if failures else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
