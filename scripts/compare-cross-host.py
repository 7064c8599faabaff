"""Compares the soft host's and Wine's pictures of the cross-host probe."""
import fnmatch
import os
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 3)
    w, h = map(int, parts[1].split())
    return w, h, parts[3]


def allowed_cases(path):
    """Case name patterns and why each may differ."""
    allowed = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, _, why = line.partition(" ")
                allowed[name] = why.strip()
    return allowed


def main():
    out, allowed_path = sys.argv[1], sys.argv[2]
    diffs = "--diffs" in sys.argv
    allowed = allowed_cases(allowed_path)
    names = sorted(n[:-4] for n in os.listdir(os.path.join(out, "soft")) if n.endswith(".ppm"))
    wine_names = {n[:-4] for n in os.listdir(os.path.join(out, "wine")) if n.endswith(".ppm")}
    failed = passed = listed = 0
    for name in names:
        if name not in wine_names:
            print(f"FAIL {name}: no Wine picture")
            failed += 1
            continue
        w, h, a = read_ppm(os.path.join(out, "soft", name + ".ppm"))
        _, _, b = read_ppm(os.path.join(out, "wine", name + ".ppm"))
        count = sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
        if diffs and count:
            # Red: soft host only, green: Wine only, yellow: both but different.
            img = bytearray(len(a))
            for i in range(0, len(a), 3):
                pa, pb = any(a[i:i + 3]), any(b[i:i + 3])
                if a[i:i + 3] != b[i:i + 3]:
                    img[i:i + 3] = bytes((255, 255, 0)) if pa and pb else bytes((255, 0, 0)) if pa else bytes((0, 255, 0))
                elif pa:
                    img[i:i + 3] = b"\x50\x50\x50"
            with open(os.path.join(out, name + ".diff.ppm"), "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(img))
        if count == 0:
            passed += 1
        elif any(fnmatch.fnmatchcase(name, pat) for pat in allowed):
            listed += 1
            why = next(allowed[pat] for pat in allowed if fnmatch.fnmatchcase(name, pat))
            print(f"listed {name}: {count} pixels differ ({why})")
        else:
            failed += 1
            print(f"FAIL {name}: {count} pixels differ")
    print(f"cross-host: {passed + listed} passed, {failed} failed ({listed} listed differences)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
