// The readers against files made by independent tools: PIL and ImageMagick
// write PNG of every colour type, bit depth and interlacing, GIF with and
// without interlacing and BMP of 1, 4, 8 and 24 bits with RLE; libtiff's
// tiffcp writes TIFF with LZW, PackBits, the predictor, several strips and
// both byte orders. Each file is decoded here and compared with what PIL
// (libtiff for TIFF) decodes. Linux only: the tools are not there under Wine.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "readers_support.h"

namespace {

// Runs inside the directory given as its argument. For each fixture, expect() writes the pixels
// PIL decodes to <name>.rgb, the opacity if any to <name>.a, and adds a manifest line: name,
// reader, width, height, opacity flag, note. 16-bit grey is cut to its high byte. A PNG with
// opacity and a bKGD chunk is composed over that colour and listed as opaque. The random seed is
// fixed, so the base pictures are the same on each run. The manifest is written last, after every
// tool has succeeded.
const char* kScript = R"PY(
import os, subprocess, sys
import numpy as np
from PIL import Image

os.chdir(sys.argv[1])
IM = '/usr/bin/convert'
rng = np.random.default_rng(7)
W, H = 61, 37
y, x = np.mgrid[0:H, 0:W]
noise = rng.integers(0, 256, (H, W))
rgb = np.dstack([(x * 4) % 256, (y * 7) % 256, ((x + y) * 3) ^ (noise & 15)]).astype(np.uint8)
alpha = ((x * 9 + y * 5) % 256).astype(np.uint8)
Image.fromarray(rgb, 'RGB').save('base.png')
Image.fromarray(np.dstack([rgb, alpha]), 'RGBA').save('base_rgba.png')
big = np.dstack([(x * 0 + rng.integers(0, 256, (H, W))) for _ in range(3)]).astype(np.uint8)
manifest = []

def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def png_header(name):
    b = open(name, 'rb').read(29)
    return 'type %d depth %d interlace %d' % (b[25], b[24], b[28])

def png_background(name, im):
    data = open(name, 'rb').read()
    depth, ctype, pos = data[24], data[25], 8
    while pos + 8 <= len(data):
        n = int.from_bytes(data[pos:pos + 4], 'big')
        t, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if t == b'bKGD':
            if ctype == 3:
                return im.getpalette()[body[0] * 3:body[0] * 3 + 3]
            k = 0 if depth == 16 else 1
            if ctype in (0, 4):
                return [body[k]] * 3
            return [body[k], body[2 + k], body[4 + k]]
        if t == b'IDAT':
            return None
        pos += 12 + n
    return None

def expect(name, reader, note=''):
    im = Image.open(name)
    im.load()
    mode = im.mode
    has_alpha = False
    if mode in ('I;16', 'I;16B', 'I;16L', 'I'):
        a = np.array(im).astype(np.uint32) >> 8
        out = np.dstack([a, a, a]).astype(np.uint8)
    else:
        has_alpha = reader == 'png' and (mode in ('RGBA', 'LA', 'PA') or 'transparency' in im.info)
        back = png_background(name, im) if has_alpha else None
        c = np.array(im.convert('RGBA'))
        out = c[:, :, :3]
        if back is not None:
            # Composed over the file's own background, then opaque.
            a = c[:, :, 3:4].astype(np.float64) / 255.0
            out = np.trunc(out * a + (1 - a) * np.array(back, dtype=np.float64) + 0.5).astype(np.uint8)
            has_alpha = False  # the opacity is no longer used
            note += ' bKGD'
        if has_alpha:
            open(name + '.a', 'wb').write(c[:, :, 3].tobytes())
    open(name + '.rgb', 'wb').write(np.ascontiguousarray(out).tobytes())
    manifest.append('%s %s %d %d %d %s' % (name, reader, im.size[0], im.size[1], has_alpha, note))

# PNG from PIL: 1-bit, 8-bit and 16-bit grey, palettes of 1 to 8 bits,
# RGB, RGBA, grey + alpha, and tRNS for grey, RGB and palette.
base = Image.open('base.png')
base.convert('1').save('pil_g1.png')
base.convert('L').save('pil_g8.png')
Image.fromarray((np.array(base.convert('L')).astype(np.uint16) * 257 + (noise.astype(np.uint16))), 'I;16').save('pil_g16.png')
for bits in (1, 2, 4, 8):
    base.quantize(2 ** bits).save('pil_p%d.png' % bits, bits=bits)
base.save('pil_rgb8.png')
Image.open('base_rgba.png').save('pil_rgba8.png')
Image.open('base_rgba.png').convert('LA').save('pil_la8.png')
base.convert('L').save('pil_g8_trns.png', transparency=int(np.array(base.convert('L'))[3, 3]))
base.save('pil_rgb8_trns.png', transparency=tuple(int(v) for v in rgb[5, 5]))
q = base.quantize(16)
q.info['transparency'] = bytes([0, 128, 255, 30])
q.save('pil_p4_trns.png', bits=4, transparency=bytes([0, 128, 255, 30]))
# PNG from ImageMagick: 2- and 4-bit grey, 16-bit RGB, RGBA and grey +
# alpha, and Adam7 interlacing of every colour type.
run(IM, 'base.png', '-colorspace', 'Gray', '-depth', '2', '-define', 'png:color-type=0', '-define', 'png:bit-depth=2', 'im_g2.png')
run(IM, 'base.png', '-colorspace', 'Gray', '-depth', '4', '-define', 'png:color-type=0', '-define', 'png:bit-depth=4', 'im_g4.png')
for src, ctype, out in (('base.png', 2, 'im_rgb16.png'), ('base_rgba.png', 6, 'im_rgba16.png')):
    run(IM, src, '-depth', '16', '-define', 'png:bit-depth=16', '-define', 'png:color-type=%d' % ctype, out)
run(IM, 'base_rgba.png', '-colorspace', 'Gray', '-depth', '16', '-define', 'png:bit-depth=16',
    '-define', 'png:color-type=4', 'im_la16.png')
for src in ('pil_g1', 'im_g2', 'im_g4', 'pil_g8', 'pil_g16', 'pil_p1', 'pil_p2', 'pil_p4', 'pil_p8',
            'pil_rgb8', 'im_rgb16', 'pil_la8', 'im_la16', 'pil_rgba8', 'im_rgba16'):
    head = open(src + '.png', 'rb').read(26)
    run(IM, src + '.png', '-interlace', 'PNG', '-define', 'png:bit-depth=%d' % head[24],
        '-define', 'png:color-type=%d' % head[25], src + '_adam7.png')
for name in sorted(n for n in os.listdir('.') if n.endswith('.png') and not n.startswith('base')):
    expect(name, 'png', png_header(name))

# GIF: PIL interlaced (its default) and not, ImageMagick interlaced and not,
# and a noisy 256-colour picture large enough to fill the code table.
q256 = base.quantize(256)
q256.save('pil_plain.gif', interlace=False)
q256.save('pil_interlaced.gif', interlace=True)
run(IM, 'base.png', '-interlace', 'none', 'im_plain.gif')
run(IM, 'base.png', '-interlace', 'GIF', 'im_interlaced.gif')
Image.fromarray(np.tile(big, (5, 5, 1)), 'RGB').quantize(256).save('pil_noisy.gif', interlace=False)
for name in ('pil_plain.gif', 'pil_interlaced.gif', 'im_plain.gif', 'im_interlaced.gif', 'pil_noisy.gif'):
    expect(name, 'gif')

# BMP: PIL 1, 8 and 24 bits; ImageMagick 4 bits, RLE8 and RLE4 (version 5
# headers), and a 24-bit file from ImageMagick.
base.convert('1').save('pil_1.bmp')
base.quantize(256).save('pil_8.bmp')
base.save('pil_24.bmp')
run(IM, 'base.png', '-colors', '16', '-type', 'Palette', 'BMP3:im_4.bmp')
run(IM, 'base.png', '-colors', '200', '-compress', 'RLE', 'BMP3:im_rle8.bmp')
run(IM, 'base.png', '-colors', '12', '-compress', 'RLE', 'BMP3:im_rle_16.bmp')
run(IM, 'base.png', '-colors', '16', '-type', 'Palette', 'im_4_v5.bmp')
run(IM, 'base.png', 'im_24_v5.bmp')
for name in ('pil_1.bmp', 'pil_8.bmp', 'pil_24.bmp', 'im_4.bmp', 'im_rle8.bmp', 'im_rle_16.bmp', 'im_4_v5.bmp', 'im_24_v5.bmp'):
    b = open(name, 'rb').read(34)
    expect(name, 'bmp', 'bits %d compression %d header %d' % (b[28], b[30], b[14]))

# TIFF through tiffcp: every compression, the predictor, strips of 5 rows
# and both byte orders, for RGB, grey, 16-bit grey, palette and bilevel.
base.save('src_rgb.tif')
base.convert('L').save('src_grey.tif')
Image.fromarray((np.array(base.convert('L')).astype(np.uint16) * 257), 'I;16').save('src_grey16.tif')
base.quantize(64).save('src_palette.tif')
base.convert('1').save('src_bilevel.tif')
for src in ('rgb', 'grey', 'grey16', 'palette', 'bilevel'):
    for comp in ('none', 'lzw', 'lzw:2', 'packbits'):
        if comp == 'lzw:2' and src in ('grey16', 'palette', 'bilevel'):
            continue
        for order in ('-B', '-L'):
            name = 'tc_%s_%s_%s.tif' % (src, comp.replace(':', 'p'), order[1])
            run('/usr/bin/tiffcp', '-c', comp, '-r', '5', order, 'src_%s.tif' % src, name)
            expect(name, 'tif', comp + ' ' + order)
run('/usr/bin/tiffcp', '-t', '-c', 'lzw', 'src_rgb.tif', 'tc_tiled.tif')
open('manifest.txt', 'w').write('\n'.join(manifest) + '\n')
)PY";

// The names are those the script passes to expect(). Anything unknown falls through to the TIFF
// reader, so a new format needs its own line here as well as in the script.
rt::Reader reader_named(const std::string& name) {
  if (name == "png") return qqpipng;
  if (name == "gif") return qqpigif;
  if (name == "bmp") return qqpibmp;
  return qqpitif;
}

}  // namespace

// The script creates the fixtures and the expected pixels, then the manifest drives the loop: each
// line names a file, the reader to use and the size to expect, and the decoded image is compared
// with the raw dumps beside the file. Adding a fixture therefore takes a change of the script
// alone, as long as its format has a reader in reader_named. All paths are relative to the working
// directory of the test, where the directory `tools` stays behind after the run.
TEST(Tools, FilesOfIndependentWritersDecodeAsPilDecodesThem) {
  const char* python = std::getenv("TOR_PYTHON");
  // An empty variable counts as unset. The skip also returns from the test, so `python` is not
  // null when the command is built.
  if (!python || !*python) GTEST_SKIP() << "TOR_PYTHON not set";
  // The shell returns 0 only if both programs exist and are executable. The paths must agree with
  // those written in the script, which calls the tools by absolute path.
  if (std::system("test -x /usr/bin/convert && test -x /usr/bin/tiffcp") != 0) {
    GTEST_SKIP() << "ImageMagick or tiffcp missing";
  }
  // With -p a directory left by an earlier run is no error; its files are overwritten by the
  // script.
  std::system("mkdir -p tools");
  {
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the script before Python opens it.
    std::ofstream("tools/make.py") << kScript;
  }
  // The first path is opened from the current directory; the second `tools` is the argument the
  // script changes into before it writes.
  const std::string cmd = std::string(python) + " tools/make.py tools";
  // The script runs its tools with check=True, so one failing command raises and ends it with a
  // nonzero status. Stopping here matters: a manifest of an earlier run could still be in the
  // directory and would be read as if it were new.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "fixture script failed";
  std::ifstream manifest("tools/manifest.txt");
  std::string line;
  int files = 0;
  while (std::getline(manifest, line)) {
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string name, reader;
    int w = 0, h = 0, has_alpha = 0;
    in >> name >> reader >> w >> h >> has_alpha;
    std::string note;
    // The note may contain spaces, as in "type 3 depth 4 interlace 1", so it is last on the line
    // and taken whole. Its leading blank remains and separates it from the name in the messages.
    std::getline(in, note);
    const std::string path = "tools/" + name;
    const rt::Decoded d = rt::decode(reader_named(reader), path);
    // Counted before the checks, so a file that fails to decode still counts towards the total
    // below and is reported once, by its status.
    ++files;
    EXPECT_EQ(d.status, 0) << name << note;
    // Without an image the size and pixel checks would only repeat the failure; the loop goes on
    // with the next file.
    if (d.status != 0) continue;
    EXPECT_EQ(d.width, w) << name;
    EXPECT_EQ(d.height, h) << name;
    const rt::Bytes rgb = rt::read_file(path + ".rgb");
    // Comparing inside EXPECT_TRUE keeps the contents of both vectors out of the failure message;
    // the note tells which variant differs.
    EXPECT_TRUE(d.rgb == rgb) << name << note << ": pixels differ from PIL's";
    // An image without opacity leaves d.alpha empty, which fails here if the manifest announces
    // some. With the flag at 0, as for a PNG composed over its bKGD colour, the opacity is not
    // looked at.
    if (has_alpha) {
      EXPECT_TRUE(d.alpha == rt::read_file(path + ".a")) << name << note << ": opacity differs";
    }
  }
  // The script lists exactly 80 files: 33 PNG (18 and 15 interlaced copies), 5 GIF, 8 BMP and 34
  // TIFF. The bound catches a manifest that is missing or cut short, which would otherwise pass
  // with few or no comparisons. Lower it when a fixture is removed. The tiled TIFF is not in the
  // manifest and not in this count.
  EXPECT_GE(files, 80);
  // Tiles instead of strips are not read.
  EXPECT_EQ(rt::decode(qqpitif, "tools/tc_tiled.tif").status, -11);
  std::printf("decoded %d files of PIL, ImageMagick and tiffcp\n", files);
}

#endif
