#!/bin/sh
# Seed corpora for the fuzz targets, written by independent tools, never
# downloaded and never committed: FITS files from astropy; BMP, PNG, GIF and
# TIFF images from PIL, ImageMagick and libtiff's tiffcp and raw2tiff (every
# colour type, depth, compression and layout the readers take, small so that
# the fuzzers run fast); "!Bitmap" snapshots written by Python; BDF fonts of
# the project (whole and cut to a few glyphs); TrueType fonts from
# /usr/share/fonts cut by fontTools' subsetter to a few glyphs; for the
# dialog, window and call-sequence targets, random inputs and the tests'
# scenarios (fuzz/scenario_seeds.py).
# Usage: fuzz/make-corpus.sh <dir> [python]   writes <dir>/<target>/*
set -eu
out=${1:?usage: make-corpus.sh <corpus dir> [python]}
python=${2:-${TOR_PYTHON:-/usr/bin/python3}}
root=$(cd "$(dirname "$0")/.." && pwd)
for t in fits bmp png gif tiff tiff5 snapshot wsnapshot bdf ttf dialog window calls; do mkdir -p "$out/$t"; done

"$python" - "$out/fits" <<'PY'
import sys, os
import numpy as np
from astropy.io import fits

out = sys.argv[1]
def save(name, hdul):
    hdul.writeto(os.path.join(out, name), overwrite=True)

for bitpix, dtype in [(8, np.uint8), (16, '>i2'), (32, '>i4'), (-32, '>f4'), (-64, '>f8')]:
    data = (np.arange(24).reshape(2, 3, 4) % 7).astype(dtype)
    save('image%d.fits' % (bitpix + 100), fits.HDUList([fits.PrimaryHDU(data)]))

hdr = fits.Header()
hdr['OBJECT'] = "it's M31"
hdr['EXPTIME'] = 1.5e3
hdr['INTK'] = -42
hdr['TRUEK'] = True
hdr['FALSEK'] = False
hdr['CPLX'] = complex(1.5, -2.0)
hdr['EMPTY'] = ''
hdr['LONGSTR'] = 'a long string value that goes on ' * 4
hdr['COMMENT'] = 'a comment card'
save('keywords.fits', fits.HDUList([fits.PrimaryHDU(np.zeros((2, 2), '>i2'), header=hdr)]))

img = fits.ImageHDU(np.arange(6, dtype='>i4').reshape(2, 3))
tab = fits.TableHDU.from_columns([fits.Column(name='a', format='I4', array=np.arange(3))])
bintab = fits.BinTableHDU.from_columns([fits.Column(name='x', format='E', array=np.arange(3, dtype='f4'))])
save('units.fits', fits.HDUList([fits.PrimaryHDU(), img, tab, bintab]))
save('empty.fits', fits.HDUList([fits.PrimaryHDU()]))
PY

# Images from PIL: a small picture with gradients, edges and a transparent
# corner, in every mode each writer takes.
"$python" - "$out" <<'PY'
import sys, os
from PIL import Image
out = sys.argv[1]
def picture(w, h):
    im = Image.new('RGBA', (w, h))
    im.putdata([((x * 40) % 256, (y * 50) % 256, ((x + y) * 30) % 256, 0 if x + y < 3 else 255)
                for y in range(h) for x in range(w)])
    return im
im = picture(13, 7)
rgb = im.convert('RGB')
modes = {'1': rgb.convert('1'), 'L': rgb.convert('L'), 'P': rgb.quantize(16), 'RGB': rgb}
for m, img in modes.items():
    img.save(os.path.join(out, 'bmp', 'pil_%s.bmp' % m))
rgb.resize((1, 1)).save(os.path.join(out, 'bmp', 'pil_1x1.bmp'))
png = dict(modes, LA=im.convert('LA'), RGBA=im, I16=rgb.convert('L').convert('I').point(lambda v: v * 256).convert('I;16'))
for m, img in png.items():
    img.save(os.path.join(out, 'png', 'pil_%s.png' % m))
p = rgb.quantize(4)
p.info['transparency'] = 1
p.save(os.path.join(out, 'png', 'pil_P_trns.png'), transparency=1, bits=2)
rgb.save(os.path.join(out, 'png', 'pil_RGB_trns.png'), transparency=(0, 0, 0))
modes['L'].save(os.path.join(out, 'png', 'pil_L_trns.png'), transparency=0)
rgb.save(os.path.join(out, 'gif', 'pil.gif'))
rgb.save(os.path.join(out, 'gif', 'pil_interlaced.gif'), interlace=True)
modes['P'].save(os.path.join(out, 'gif', 'pil_P_trns.gif'), transparency=2, comment=b'seed')
frames = [rgb, rgb.transpose(Image.FLIP_LEFT_RIGHT)]
frames[0].save(os.path.join(out, 'gif', 'pil_anim.gif'), save_all=True, append_images=frames[1:], duration=50, loop=0)
big = picture(40, 30).convert('RGB')
big.save(os.path.join(out, 'gif', 'pil_40x30.gif'))
for c in ['raw', 'tiff_lzw', 'packbits']:
    for m, img in modes.items():
        img.save(os.path.join(out, 'tiff', 'pil_%s_%s.tif' % (m, c)), compression=c)
png['I16'].save(os.path.join(out, 'tiff', 'pil_I16.tif'))
big.save(os.path.join(out, 'tiff', 'pil_40x30_strips.tif'), compression='tiff_lzw')
PY

# ImageMagick: RLE8 BMP, the BMP 3 and 4 headers, 16-bit BMP, interlaced and
# 16-bit PNG, PNG with bKGD, depths 2 and 4, interlaced GIF.
src="$out/bmp/pil_RGB.bmp"
convert "$src" -colors 16 -compress RLE bmp3:"$out/bmp/im_rle8.bmp"
convert "$src" -colors 16 -depth 4 bmp3:"$out/bmp/im_4bit.bmp"
convert "$src" bmp2:"$out/bmp/im_bmp2.bmp"
convert "$src" -define bmp:subtype=RGB555 bmp:"$out/bmp/im_16bit.bmp"
convert "$src" -alpha set bmp:"$out/bmp/im_32bit.bmp"
convert "$src" -interlace PNG "$out/png/im_interlaced.png"
convert "$src" -depth 16 png48:"$out/png/im_48.png"
convert "$out/png/pil_RGBA.png" -depth 16 png64:"$out/png/im_64.png"
convert "$out/png/pil_RGBA.png" -background '#204060' -interlace PNG png32:"$out/png/im_rgba_interlaced.png"
convert "$src" -colorspace Gray -depth 2 png:"$out/png/im_grey2.png"
convert "$src" -colorspace Gray -depth 4 png:"$out/png/im_grey4.png"
convert "$src" -colors 8 png8:"$out/png/im_png8.png"
convert "$src" -interlace GIF "$out/gif/im_interlaced.gif"
convert "$src" -colors 2 "$out/gif/im_2colours.gif"

# libtiff: big-endian, predictor, planar, rows per strip, 16-bit, bilevel,
# five 16-bit samples (raw2tiff) for the five-sample reader.
t="$out/tiff/pil_RGB_raw.tif"
tiffcp -B -c none "$t" "$out/tiff/tc_big.tif"
tiffcp -c lzw:2 "$t" "$out/tiff/tc_lzw_predictor.tif"
tiffcp -c zip "$t" "$out/tiff/tc_zip.tif"
tiffcp -p separate "$t" "$out/tiff/tc_planar.tif"
tiffcp -r 2 -c packbits "$t" "$out/tiff/tc_rows2.tif"
tiffcp -t -w 16 -l 16 "$t" "$out/tiff/tc_tiled.tif"
tiffcp -B -c lzw "$out/tiff/pil_I16.tif" "$out/tiff/tc_I16_big_lzw.tif"
tiffcp -c none "$out/tiff/pil_1_raw.tif" "$out/tiff/tc_bilevel.tif"
"$python" -c "
import sys
w, h = 6, 4
data = bytearray()
for p in range(w * h):
    for s in range(5):
        data += ((p * 2000 + s * 9000) % 65536).to_bytes(2, sys.byteorder)
open(sys.argv[1], 'wb').write(data)" "$out/tiff5/raw"
raw2tiff -w 6 -l 4 -b 5 -d short -c none -p minisblack "$out/tiff5/raw" "$out/tiff5/rt_5x16.tif"
raw2tiff -w 6 -l 4 -b 5 -d short -c none -r 1 -p minisblack "$out/tiff5/raw" "$out/tiff5/rt_5x16_rows1.tif"
tiffcp -B "$out/tiff5/rt_5x16.tif" "$out/tiff5/tc_5x16_big.tif"
rm "$out/tiff5/raw"
cp "$out/tiff/tc_big.tif" "$out/tiff/pil_RGB_raw.tif" "$out/tiff5/"

# Snapshots: the 80-byte header and rows of every layout the loader takes,
# sized for the rasters of the target (40 x 30) and smaller.
"$python" - "$out/snapshot" "$out/wsnapshot" <<'PY'
import sys, os
out, window_out = sys.argv[1], sys.argv[2]
def snap(name, word, w, h, stored, bpr, bits, layout, palette, pixel, folder=out):
    head = '!Bitmap TORVEK ' + word + ' '.join('%5d' % v for v in
           (w, h, stored, bpr, bits, 32, 0, layout, palette)) + ' ' * 7
    assert len(head) == 80
    rows = b''.join(bytes(pixel(x, y) for x in range(bpr)) for y in range(h))
    open(os.path.join(folder, name), 'wb').write(head.encode() + rows)
snap('virt24.bmp', 'VIRT ', 40, 30, 24, 120, 24, 5, 0, lambda x, y: (x * 7 + y) % 256)
snap('virt8.bmp', 'VIRT ', 40, 30, 8, 40, 8, 1, 0, lambda x, y: (x + y) % 256)
snap('win32.bmp', 'WIN  ', 12, 5, 32, 48, 32, 4, 0, lambda x, y: (x * 3 + y) % 256)
snap('gl24.bmp', 'GL   ', 9, 4, 24, 27, 24, 5, 0, lambda x, y: x * 9 % 256)
snap('palette.bmp', 'WIN  ', 40, 30, 8, 40, 8, 0, 10, lambda x, y: 10 + (x + y) % 20)
snap('palette_small.bmp', 'WIN  ', 11, 3, 8, 12, 8, 0, 10, lambda x, y: 10 + x % 20)
snap('rgb32.bmp', 'X11  ', 7, 3, 32, 28, 32, 6, 0, lambda x, y: x % 256)
# The window target's window is 37 x 23: headers of that size too.
snap('win32_37.bmp', 'WIN  ', 37, 23, 32, 148, 32, 4, 0, lambda x, y: (x * 5 + y) % 256, window_out)
snap('win24_37.bmp', 'WIN  ', 37, 23, 24, 112, 24, 5, 0, lambda x, y: (x + 3 * y) % 256, window_out)
snap('virt8_37.bmp', 'VIRT ', 37, 23, 8, 37, 8, 1, 0, lambda x, y: (x * y) % 256, window_out)
PY
cp "$out/snapshot/"* "$out/wsnapshot/"

# BDF: two of the project's fonts whole, and each cut after a few glyphs
# (kept a valid file with its ENDFONT), so that most inputs are small.
for f in helve12 complx10; do
  cp "$root/data/fonts/$f.bdf" "$out/bdf/$f.bdf"
  awk -v keep=6 '/^STARTCHAR/ { n++ } n > keep && !/^ENDFONT/ { next } { print }' \
    "$root/data/fonts/$f.bdf" > "$out/bdf/${f}_cut.bdf"
done
awk -v keep=40 '/^STARTCHAR/ { n++ } n > keep && !/^ENDFONT/ { next } { print }' \
  "$root/data/fonts/simplx8.bdf" > "$out/bdf/simplx8_40.bdf"

# TrueType: system fonts subset by fontTools to a few glyphs (capital A,
# curves, a composite accented letter), without hinting.
"$python" - "$out/ttf" <<'PY'
import sys, os
from fontTools import subset
from fontTools.ttLib import TTFont
out = sys.argv[1]
fonts = ['/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
         '/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf',
         '/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf',
         '/usr/share/fonts/truetype/liberation/LiberationMono-Italic.ttf']
for k, path in enumerate(fonts):
    if not os.path.exists(path):
        continue
    for n, text in enumerate(['AoB', 'A\u00c5\u00e9g%', 'Aa0@\u0141\u017c']):
        opts = subset.Options()
        opts.hinting = False
        opts.drop_tables += ['GSUB', 'GPOS', 'GDEF', 'kern', 'name', 'post', 'DSIG']
        opts.desubroutinize = True
        font = TTFont(path)
        s = subset.Subsetter(opts)
        s.populate(text=text)
        s.subset(font)
        font.save(os.path.join(out, 'font%d_%d.ttf' % (k, n)))
PY
# The dialog, window and call-sequence targets decode any bytes into
# choices: inputs of a fixed random source, of the lengths that build a
# dialog of many widgets and leave events for it, or a few dozen calls.
"$python" - "$out" <<'PY'
import os, random, sys
out = sys.argv[1]
rng = random.Random(25)
for target, lengths in (('dialog', (64, 200, 600, 1500)), ('window', (32, 120, 400, 1000)),
                        ('calls', (16, 80, 300, 900))):
    for n in range(24):
        size = lengths[n % 4] + rng.randrange(16)
        open(os.path.join(out, target, 'random%02d' % n), 'wb').write(bytes(rng.randrange(256) for _ in range(size)))
PY
# Beside them, the scenarios of the widget, window, raster, depth and PDF
# tests in the same encodings.
"$python" "$root/fuzz/scenario_seeds.py" "$out" "$root/src/exports/table"
for t in fits bmp png gif tiff tiff5 snapshot wsnapshot bdf ttf dialog window calls; do
  echo "$t: $(ls "$out/$t" | wc -l) files, $(du -sk "$out/$t" | cut -f1) KiB"
done
