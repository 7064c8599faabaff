#!/usr/bin/python3
"""Keeps the code of docs/getting-started.md equal to the examples it shows.

A line `<!-- snippet: examples/c/first_plot.c -->` in the guide is followed by
a fenced code block; the block holds the lines of that file between its two
`[first-plot]` marker lines, dedented. --check reports a block that differs
(exit status 1), --update rewrites the guide.
"""
import difflib
import os
import re
import sys
import textwrap

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GUIDE = os.path.join(ROOT, "docs", "getting-started.md")
SNIPPET = re.compile(r"^<!-- snippet: (\S+) -->$")
MARKER = "[first-plot]"


def snippet(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as fh:
        lines = fh.read().split("\n")
    marks = [i for i, line in enumerate(lines) if MARKER in line]
    if len(marks) != 2:
        sys.exit(f"{path}: needs exactly two {MARKER} lines, has {len(marks)}")
    return textwrap.dedent("\n".join(lines[marks[0] + 1:marks[1]])).strip("\n").split("\n")


def rewrite(text):
    lines = text.split("\n")
    out, i, found = [], 0, 0
    while i < len(lines):
        out.append(lines[i])
        m = SNIPPET.match(lines[i])
        i += 1
        if not m:
            continue
        found += 1
        if i >= len(lines) or not lines[i].startswith("```"):
            sys.exit(f"{GUIDE}: no code block after the snippet line of {m.group(1)}")
        out.append(lines[i])
        end = i + 1
        while end < len(lines) and lines[end] != "```":
            end += 1
        if end == len(lines):
            sys.exit(f"{GUIDE}: the code block of {m.group(1)} does not end")
        out.extend(snippet(m.group(1)))
        out.append("```")
        i = end + 1
    if found == 0:
        sys.exit(f"{GUIDE}: no snippet lines")
    return "\n".join(out)


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "--check"
    with open(GUIDE, encoding="utf-8") as fh:
        text = fh.read()
    new = rewrite(text)
    if mode == "--update":
        if new != text:
            with open(GUIDE, "w", encoding="utf-8") as fh:
                fh.write(new)
        return 0
    if new != text:
        sys.stdout.writelines(difflib.unified_diff(
            text.splitlines(True), new.splitlines(True), "docs/getting-started.md", "from the examples"))
        print("\nrun scripts/getting-started.py --update (or the build target"
              " update-getting-started)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
