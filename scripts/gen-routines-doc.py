#!/usr/bin/env python3
"""Writes docs/routines.md, the exported routines by family, from the export
table (src/exports/table/*.tbl). Run again after changing a table."""
import pathlib
import re

root = pathlib.Path(__file__).resolve().parent.parent
out = ["# The exported routines, by family", "",
       "Generated from the export table by `scripts/gen-routines-doc.py`.",
       "Every routine returns 0 unless its family's notes say otherwise; statuses",
       "come back through the pointer arguments. On Windows each is exported as",
       "`_name@N` with N = 4 × the number of arguments.", ""]
count = 0
for table in sorted((root / "src/exports/table").glob("*.tbl")):
    for line in table.read_text().splitlines():
        line = line.strip()
        if not line:
            continue
        if line.startswith("#"):
            out += ["", "## " + line[1:].strip(), "", "| routine | arguments |", "|---|---|"]
            continue
        m = re.match(r"^(\w+)\s+(\d+)\s*(.*)$", line)
        name, n, args = m.group(1), int(m.group(2)), m.group(3).strip() or "(none)"
        out.append(f"| `{name}` (`_{name}@{4 * n}`) | `{args}` |")
        count += 1
out += ["", f"{count} routines in all.", ""]
(root / "docs/routines.md").write_text("\n".join(out))
print(f"docs/routines.md: {count} routines")
