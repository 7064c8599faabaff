#!/bin/sh
# Seed corpus for the fuzz targets, written by independent tools: FITS files
# from astropy (small images of every BITPIX, each extension kind, keywords
# of each kind, long strings). Usage: fuzz/make-corpus.sh <dir> [python]
# writes <dir>/fits/*.fits.
set -eu
out=${1:?usage: make-corpus.sh <corpus dir> [python]}
python=${2:-${TOR_PYTHON:-/usr/bin/python3}}
mkdir -p "$out/fits"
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
ls "$out/fits"
