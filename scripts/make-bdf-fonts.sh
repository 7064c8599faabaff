#!/usr/bin/env bash
# Regenerates the twelve BDF fonts of data/fonts from free outline fonts that
# Debian packages (fonts-dejavu-core, fonts-liberation), rendered by otf2bdf
# at 72 dpi so that a font's size is its em in pixels:
#   complx* (serif)            DejaVu Serif
#   simplx* (plain sans)       DejaVu Sans
#   helve*  (Helvetica-like)   Liberation Sans
# Code points 32 to 382 (ASCII, Latin-1, Latin Extended-A) are rendered; 32
# blank glyphs for the control codes 0 to 31 come first, so that the glyph
# at position 32, drawn for characters a font lacks, is the space.
# Usage: scripts/make-bdf-fonts.sh [output directory, default data/fonts]
set -euo pipefail

out="${1:-$(cd "$(dirname "$0")/.." && pwd)/data/fonts}"
dejavu=/usr/share/fonts/truetype/dejavu
liberation=/usr/share/fonts/truetype/liberation

command -v otf2bdf >/dev/null || { echo "otf2bdf is missing (apt-get install otf2bdf)" >&2; exit 1; }
mkdir -p "$out"

# name  size  outline font  family name written into the BDF
fonts=(
  "complx10 10 $dejavu/DejaVuSerif.ttf Complex"
  "complx12 12 $dejavu/DejaVuSerif.ttf Complex"
  "complx14 14 $dejavu/DejaVuSerif.ttf Complex"
  "complx18 18 $dejavu/DejaVuSerif.ttf Complex"
  "simplx8 8 $dejavu/DejaVuSans.ttf Simplex"
  "simplx10 10 $dejavu/DejaVuSans.ttf Simplex"
  "simplx12 12 $dejavu/DejaVuSans.ttf Simplex"
  "simplx14 14 $dejavu/DejaVuSans.ttf Simplex"
  "helve10 10 $liberation/LiberationSans-Regular.ttf Helve"
  "helve12 12 $liberation/LiberationSans-Regular.ttf Helve"
  "helve14 14 $liberation/LiberationSans-Regular.ttf Helve"
  "helve18 18 $liberation/LiberationSans-Regular.ttf Helve"
)

tmp="$(mktemp)"
trap 'rm -f "$tmp"' EXIT

for entry in "${fonts[@]}"; do
  read -r name size source family <<<"$entry"
  [ -r "$source" ] || { echo "missing $source (apt-get install fonts-dejavu-core fonts-liberation)" >&2; exit 1; }
  # otf2bdf's exit status is not reliable; the output is checked instead.
  otf2bdf -p "$size" -r 72 -l "32_382" -f tordll -t "$family" -o "$tmp" "$source" || true
  grep -q '^ENDFONT' "$tmp" || { echo "otf2bdf failed on $source" >&2; exit 1; }
  # The outline font's own names go (its licence asks modified versions not
  # to carry them); its copyright stays. Then the blank control glyphs.
  awk -v source="$(basename "$source")" -v name="$name" '
    /^_OTF_FONTFILE / || /^_OTF_PSNAME / { dropped++; next }
    /^STARTPROPERTIES / { print "STARTPROPERTIES " $2 - 2; next }
    /^COMMENT Converted from/ {
      print "COMMENT " name ": rendered from " source " by scripts/make-bdf-fonts.sh (otf2bdf, 72 dpi)"
      next
    }
    /^CHARS / {
      print "CHARS " $2 + 32
      for (c = 0; c < 32; c++) {
        printf "STARTCHAR C%04X\nENCODING %d\nSWIDTH 0 0\nDWIDTH 0 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n", c, c
      }
      next
    }
    { print }
  ' "$tmp" >"$out/$name.bdf"
  echo "$out/$name.bdf: $(grep -c '^STARTCHAR' "$out/$name.bdf") glyphs"
done
