// The PNG writer: chunk order and contents on small pictures, the
// transparency chunk, the zlib stream, memory mode, and (Linux) pngcheck,
// PIL and ImageMagick reading back the pixels of the raster.
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>

#include "images/adler32.h"
#include "images/octree.h"
#include "writers_support.h"

using namespace writers_test;

namespace {

// One chunk as it stands in the file: `data` leaves out the length, type and CRC fields, and `crc`
// is the stored value, not a computed one.
struct Chunk {
  std::string type;
  Bytes data;
  uint32_t crc;
};

// Walks the file chunk by chunk; each takes 12 + n bytes: length, type, n bytes of data, CRC.
// Problems are recorded as test failures and whatever was parsed is still returned, possibly
// nothing, so callers check the chunk list before indexing it.
std::vector<Chunk> chunks_of(const Bytes& png) {
  static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<Chunk> out;
  EXPECT_GE(png.size(), 8u);
  if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) {
    ADD_FAILURE() << "no PNG signature";
    return out;
  }
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t n = be32(png, at);
    // A length that points past the end stops the walk with `at` short of the file size, so the
    // check after the loop reports truncation as well as trailing bytes.
    if (at + 12 + n > png.size()) break;
    Chunk c;
    c.type.assign(reinterpret_cast<const char*>(&png[at + 4]), 4);
    c.data.assign(png.begin() + static_cast<long>(at + 8), png.begin() + static_cast<long>(at + 8 + n));
    c.crc = be32(png, at + 8 + n);
    // zlib's own CRC over type and data.
    const uLong crc = crc32(0, &png[at + 4], 4 + n);
    EXPECT_EQ(c.crc, crc) << c.type;
    out.push_back(c);
    at += 12 + n;
  }
  EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
  return out;
}

// Joins the types with single spaces, so one string comparison settles both the number and the
// order of the chunks. The tests assert on it before they use fixed positions such as cs[2].
std::string types(const std::vector<Chunk>& cs) {
  std::string s;
  for (const auto& c : cs) s += (s.empty() ? "" : " ") + c.type;
  return s;
}

// The output buffer is fixed at 1 MiB: a picture whose filtered rows are larger would fail here
// with a zlib buffer error. The largest used in these tests is 300 rows of 1201 bytes. uncompress
// also verifies the Adler-32 at the end of the stream.
Bytes inflate_all(const Bytes& z) {
  Bytes out(1 << 20);
  uLongf n = out.size();
  EXPECT_EQ(uncompress(out.data(), &n, z.data(), z.size()), Z_OK);
  out.resize(n);
  return out;
}

// The signs carry the options: a negative device asks for a true-colour file, a negative width for
// transparency, and a negative height says the raster is true colour. With a negative count,
// target is a memory buffer and status passes its size in; otherwise target is a file name. The
// return value is whatever qqppng leaves in status.
int write_png(void* target, int device, int width, int height, const std::vector<int32_t>& table, int count,
              int status = 0) {
  int order = 1;
  qqppng(target, &device, &order, &width, &height, table.data(), &count, &status);
  return status;
}

}  // namespace

TEST(PngWriter, OnePixelPaletteLayout) {
  Raster r(1, 1, false);
  r.set_pixels({1});
  ASSERT_EQ(write_png(const_cast<char*>("one.png"), 101, 1, 1, r.table, 2), 0);
  const Bytes png = read_file("one.png");
  auto cs = chunks_of(png);
  ASSERT_EQ(types(cs), "IHDR PLTE IDAT IEND");
  // Width 1, height 1, bit depth 8, colour type 3 (palette), then zero for compression, filter and
  // interlace.
  EXPECT_EQ(hex(cs[0].data), "00000001000000010803000000");
  EXPECT_EQ(cs[1].data.size(), 6u);
  EXPECT_EQ(cs[1].data, through_table({0, 1}, r.table));
  // Each row starts with a filter byte, here 0 for no filter, followed by the pixel's index 1.
  EXPECT_EQ(inflate_all(cs[2].data), (Bytes{0, 1}));
  // IEND has no data, so its CRC covers just the four type letters and is the same in every PNG.
  EXPECT_EQ(cs[3].crc, 0xAE426082u);

  // A stream this small is exactly one Z_FINISH deflate at zlib's default level.
  const Bytes raw{0, 1};
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
  Bytes expect(64);
  z.next_in = const_cast<uint8_t*>(raw.data());
  z.avail_in = 2;
  z.next_out = expect.data();
  z.avail_out = 64;
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  expect.resize(z.total_out);
  deflateEnd(&z);
  EXPECT_EQ(cs[2].data, expect);
}

TEST(PngWriter, TransparencyChunk) {
  struct Case {
    const char* what;
    int device, width;
    const char* chunks;
    // The expected tRNS data in hex. A palette file needs one alpha byte, 00 for entry 0, and
    // later entries default to opaque. True colour names the transparent colour as three 16-bit
    // samples, so white is 00ff three times.
    const char* trns;
    char colour_type;
  };
  const Case cases[] = {
      {"palette", 101, 1, "IHDR PLTE IDAT IEND", "", 3},
      {"palette, entry 0 transparent", 101, -1, "IHDR PLTE tRNS IDAT IEND", "00", 3},
      {"true colour", -101, 1, "IHDR IDAT IEND", "", 2},
      {"true colour, white transparent", -101, -1, "IHDR tRNS IDAT IEND", "00ff00ff00ff", 2},
  };
  Raster r(1, 1, false);
  r.set_pixels({1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(write_png(const_cast<char*>("trns.png"), c.device, c.width, 1, r.table, 2), 0);
    auto cs = chunks_of(read_file("trns.png"));
    EXPECT_EQ(types(cs), c.chunks);
    ASSERT_FALSE(cs.empty());
    // Byte 9 of IHDR is the colour type, after two 4-byte sizes and the bit depth. The case holds
    // it as a number, not as a digit character.
    EXPECT_EQ(cs[0].data.at(9), c.colour_type);
    for (const auto& k : cs) {
      if (k.type == "tRNS") {
        EXPECT_EQ(hex(k.data), c.trns);
      }
      if (k.type == "IDAT") {
        Bytes raw{0, 1};
        // Raster builds entry 1 as red 1 * 7, green 255 - 1 and blue 1 * 13; the leading 0 is the
        // filter byte.
        if (c.colour_type == 2) raw = {0, 7, 254, 13};  // table entry 1
        EXPECT_EQ(inflate_all(k.data), raw);
      }
    }
  }
}

TEST(PngWriter, TrueColourDeviceQuantisedToPalette) {
  // 257 colours: one palette entry fewer than colours, every index in range.
  Raster r(257, 1, true);
  Bytes rgb;
  // Pixels 0 to 255 run through the blues 0 to 255 on black and pixel 256 is pure red, so all 257
  // colours differ and at least two must share an entry.
  for (int i = 0; i < 257; ++i) {
    rgb.push_back(static_cast<uint8_t>(i < 256 ? 0 : 255));
    rgb.push_back(0);
    rgb.push_back(static_cast<uint8_t>(i < 256 ? i : 0));
  }
  r.set_pixels(rgb);
  ASSERT_EQ(write_png(const_cast<char*>("q.png"), 101, 257, -1, r.table, 256), 0);
  auto cs = chunks_of(read_file("q.png"));
  ASSERT_EQ(types(cs), "IHDR PLTE IDAT IEND");
  EXPECT_EQ(cs[1].data.size(), 768u);
  const Bytes raw = inflate_all(cs[2].data);
  ASSERT_EQ(raw.size(), 258u);
  EXPECT_EQ(raw[0], 0);
  // The filter byte shifts everything by one: raw[k + 1] is the index of pixel k, so these are
  // pixels 254 and 255, and raw[257] is the red one.
  EXPECT_EQ(raw[255], raw[256]) << "blues 254 and 255 share the merged entry";
  EXPECT_EQ(raw[257], 255) << "red is the last leaf";
}

TEST(PngWriter, MemoryModeSizeQueryExactAndTooSmall) {
  Raster r(23, 17, true);
  r.set_pixels(gradient_rgb(23, 17));
  // For both file kinds the file written first is the reference. The same picture then goes to
  // memory with count -256: size 0 returns the bytes needed, the exact size returns that number
  // again, and one byte less returns 0.
  for (int device : {101, -101}) {
    SCOPED_TRACE(device);
    ASSERT_EQ(write_png(const_cast<char*>("mem.png"), device, -23, -17, r.table, 256), 0);
    const Bytes file = read_file("mem.png");

    // The 0xCC filling serves as a marker. A PNG starts with 0x89, so an unchanged first byte
    // shows that the size query left the buffer alone.
    Bytes buffer(file.size() + 16, 0xCC);
    const int needed = write_png(buffer.data(), device, -23, -17, r.table, -256, 0);
    EXPECT_EQ(needed, static_cast<int>(file.size())) << "size query";
    EXPECT_EQ(buffer[0], 0xCC) << "a size query writes nothing";

    EXPECT_EQ(write_png(buffer.data(), device, -23, -17, r.table, -256, needed), needed);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + needed), file);
    EXPECT_EQ(buffer[static_cast<size_t>(needed)], 0xCC) << "nothing past the PNG";

    // The vector is 8 bytes longer than the size passed in, so a small overrun lands in memory the
    // test owns and shows up as a changed marker.
    Bytes small(static_cast<size_t>(needed - 1) + 8, 0xCC);
    EXPECT_EQ(write_png(small.data(), device, -23, -17, r.table, -256, needed - 1), 0) << "one byte short";
    EXPECT_EQ(small[static_cast<size_t>(needed - 1)], 0xCC) << "nothing written past the size";
  }
}

TEST(PngWriter, OutputRectangleUsesOnlyTheSigns) {
  Raster r(12, 9, true);
  r.set_pixels(gradient_rgb(12, 9));
  int x = 3, y = 2, w = 5, h = 4, on = 1;
  qqpclp(&x, &y, &w, &h, &on);
  // The picture takes its size from the 5 x 4 rectangle at (3, 2), not from the magnitudes 1000
  // and 1. The minus on the width still asks for the tRNS chunk, and a colour count of 0 is
  // accepted because the file has no palette.
  ASSERT_EQ(write_png(const_cast<char*>("rect.png"), -101, -1000, 1, r.table, 0), 0);
  // The rectangle is set by its own call rather than by the arguments of qqppng, so it has to be
  // switched off again before other pictures are written.
  on = 0;
  qqpclp(&x, &y, &w, &h, &on);
  auto cs = chunks_of(read_file("rect.png"));
  ASSERT_EQ(types(cs), "IHDR tRNS IDAT IEND");
  EXPECT_EQ(be32(cs[0].data, 0), 5u);
  EXPECT_EQ(be32(cs[0].data, 4), 4u);
  const Bytes raw = inflate_all(cs[2].data);
  const Bytes expect = r.rgb(3, 2, 5, 4);
  // Each row is 1 filter byte plus 5 * 3 colour bytes, 16 in all, while the expected pixels are
  // packed at 15 bytes a row.
  ASSERT_EQ(raw.size(), 4u * 16);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(raw[row * 16], 0);
    EXPECT_EQ(Bytes(raw.begin() + row * 16 + 1, raw.begin() + row * 16 + 16),
              Bytes(expect.begin() + row * 15, expect.begin() + row * 15 + 15));
  }
}

// Pictures of plots, in palette and true colour: the image data decode to
// the filtered rows, and the stream is no larger than zlib's at its
// default level (whichever compressor the build uses).
TEST(PngWriter, PlotPictureNoLargerThanZlibDefault) {
  const int w = 400, h = 300;
  Raster r(w, h, true);
  int white = 0x01FFFFFF;
  qqvfll(0, 0, w - 1, h - 1, white);
  // A top byte of 1 marks a direct colour with red in the lowest byte, so the bars keep red 200
  // while green climbs from 0 to 225. For k = 3 the bar starts at row 280 - 159 = 121.
  for (int k = 0; k < 10; ++k) qqvfll(20 + k * 37, 280 - (k * 53) % 200, 40 + k * 37, 279, 0x01000000 | (k * 25) << 8 | 200);
  for (int c = 0; c < 3; ++c) {
    qqvclr(0x01000000 | (60 * c + 40) << 16 | 30);
    for (int x = 10; x < 390; ++x) qqvdrw(x, 150 + static_cast<int>(100 * std::sin(x / (20.0 + 7 * c))), x == 10 ? 3 : 2);
  }
  qqvdrw(0, 0, 3);
  for (int device : {-101, 101}) {
    SCOPED_TRACE(device);
    ASSERT_EQ(write_png(const_cast<char*>("plot.png"), device, w, -h, r.table, 256), 0);
    auto cs = chunks_of(read_file("plot.png"));
    // A palette file has PLTE between IHDR and IDAT, which moves the image data from position 1 to
    // 2.
    const Chunk& idat = cs.at(device < 0 ? 1 : 2);
    ASSERT_EQ(idat.type, "IDAT");
    const Bytes raw = inflate_all(idat.data);
    const size_t row = static_cast<size_t>(w) * (device < 0 ? 3 : 1);
    // 300 * 1201 = 360300 bytes in true colour and 300 * 401 = 120300 with a palette.
    ASSERT_EQ(raw.size(), h * (row + 1));
    // Rows are compared with the raster in true colour alone; the palette pass checks the size of
    // the decoded data and of the stream.
    if (device < 0) {
      const Bytes expect = r.rgb(0, 0, w, h);
      for (int k = 0; k < h; ++k) {
        ASSERT_EQ(raw[k * (row + 1)], 0) << "row " << k;
        ASSERT_TRUE(std::equal(expect.begin() + k * row, expect.begin() + (k + 1) * row, raw.begin() + k * (row + 1) + 1))
            << "row " << k;
      }
    }
    // compressBound gives zlib's worst case for this length, so compress2 cannot run out of room.
    Bytes z(compressBound(static_cast<uLong>(raw.size())));
    uLongf zn = z.size();
    ASSERT_EQ(compress2(z.data(), &zn, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION), Z_OK);
    EXPECT_LE(idat.data.size(), zn);
  }
}

// A true-colour file is fetched and compressed in strips of rows: every
// row of a tall rectangle must still arrive once, in order.
TEST(PngWriter, TallRectangleRowsArriveInOrder) {
  const int w = 1000, h = 130;
  Raster r(w, h, true);
  r.set_pixels(gradient_rgb(w, h));
  int x = 7, y = 5, bw = 900, bh = 121, on = 1;
  qqpclp(&x, &y, &bw, &bh, &on);
  ASSERT_EQ(write_png(const_cast<char*>("tall.png"), -101, 1, 1, r.table, 0), 0);
  on = 0;
  qqpclp(&x, &y, &bw, &bh, &on);
  auto cs = chunks_of(read_file("tall.png"));
  // However many strips the rows are compressed in, they must end up in a single IDAT chunk. The
  // positive width keeps tRNS out.
  ASSERT_EQ(types(cs), "IHDR IDAT IEND");
  const Bytes raw = inflate_all(cs[1].data);
  const Bytes expect = r.rgb(x, y, bw, bh);
  const size_t row = 3 * static_cast<size_t>(bw);
  ASSERT_EQ(raw.size(), static_cast<size_t>(bh) * (row + 1));
  for (int k = 0; k < bh; ++k) {
    ASSERT_EQ(raw[k * (row + 1)], 0) << "row " << k;
    ASSERT_TRUE(std::equal(expect.begin() + k * row, expect.begin() + (k + 1) * row, raw.begin() + k * (row + 1) + 1))
        << "row " << k;
  }
}

// The writer frames zlib's raw deflate data with its own Adler-32: it
// must agree with zlib's for any length, split and content, including the
// all-255 runs that come nearest to overflowing the sums.
TEST(PngWriter, Adler32AgreesWithZlib) {
  Bytes data(300000);
  uint32_t seed = 7;
  // A fixed seed gives the same bytes on each run. The top byte is taken because the low bits of
  // such a generator repeat after short periods.
  for (auto& v : data) v = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  // Bytes 100000 to 239999 become 255, so start 100000 with length 140000 sums a run of nothing
  // but 255.
  std::fill(data.begin() + 100000, data.begin() + 240000, 0xFF);
  // The lengths sit on both sides of likely block limits. 5552 is the longest run of 255s that
  // zlib can add up in 32 bits before it must reduce the sums.
  const size_t lengths[] = {0, 1, 15, 16, 17, 5552, 5553, 65535, 65536, 65537, 131072 + 33, 140000, 300000};
  for (size_t start : {size_t(0), size_t(3), size_t(100000)})
    for (size_t n : lengths) {
      // Skips pairs that would read past the data, such as start 3 with length 300000.
      if (start + n > data.size()) continue;
      const uint32_t want = static_cast<uint32_t>(adler32(1, data.data() + start, static_cast<uInt>(n)));
      EXPECT_EQ(tor::images::adler32_update(1, data.data() + start, n), want) << start << " " << n;
      // Continued from a sum part way.
      const size_t half = n / 3;
      const uint32_t part = tor::images::adler32_update(1, data.data() + start, half);
      EXPECT_EQ(tor::images::adler32_update(part, data.data() + start + half, n - half), want) << start << " " << n;
    }
}

TEST(PngWriter, PaletteOfAnIndexedDeviceNeedsColours) {
  Raster r(4, 4, false);
  // A palette file from an indexed raster takes its colours from the table, so a count of 0 is
  // refused with -6 before a file appears. True-colour files accept the same count.
  EXPECT_EQ(write_png(const_cast<char*>("nocolours.png"), 101, 4, 4, r.table, 0), -6);
  EXPECT_FALSE(file_exists("nocolours.png"));
}

#ifndef _WIN32
TEST(PngWriter, IndependentDecodersReadTheRaster) {
  const bool pngcheck = have_program("pngcheck");
  const bool magick = have_program("convert");
  struct Case {
    const char* file;
    bool true_colour_device;
    int device;
  };
  // Direct true colour, direct indices, and true colour reduced to a palette. The last one loses
  // colours, so it cannot be compared with the raster's own pixels.
  const Case cases[] = {{"rgb.png", true, -101}, {"indexed.png", false, 101}, {"quantised.png", true, 101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const int w = 61, h = 37;
    Raster r(w, h, c.true_colour_device);
    r.set_pixels(c.true_colour_device ? gradient_rgb(w, h) : pattern_indices(w, h));
    ASSERT_EQ(write_png(const_cast<char*>(c.file), c.device, w, r.height_arg(), r.table, 256), 0);
    std::string out;
    if (pngcheck)
      EXPECT_EQ(run(std::string("pngcheck -v ") + c.file, &out), 0) << out;
    else
      std::printf("pngcheck not found: skipped\n");
    if (magick) {
      // The rgb: output is raw bytes without a header, 61 * 37 * 3 = 6771 of them, so it compares
      // directly with the raster.
      EXPECT_EQ(run(std::string("convert ") + c.file + " -depth 8 rgb:magick.rgb", &out), 0) << out;
      if (c.device < 0 || !c.true_colour_device) {
        EXPECT_EQ(read_file("magick.rgb"), r.rgb(0, 0, w, h));
      }
    } else {
      std::printf("ImageMagick not found: skipped\n");
    }
    Decoded d;
    std::string why;
    // GTEST_SKIP returns from the whole test, so without PIL the remaining cases are not run
    // either; the other two tools have seen just the first file by then.
    if (!pil_decode(c.file, &d, &why)) GTEST_SKIP() << why;
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    if (c.device < 0) {
      EXPECT_EQ(d.mode, "RGB");
      EXPECT_EQ(d.rgb, hex(r.rgb(0, 0, w, h)));
    } else if (!c.true_colour_device) {
      EXPECT_EQ(d.mode, "P");
      EXPECT_EQ(d.indices, hex(r.indices(0, 0, w, h)));
      EXPECT_EQ(d.rgb, hex(r.rgb(0, 0, w, h)));
    } else {
      // The octree's indices, and through its palette its leaf colours.
      EXPECT_EQ(d.mode, "P");
      const Bytes rgb = r.rgb(0, 0, w, h);
      Bytes indices(static_cast<size_t>(w) * h);
      tor::images::Palette palette;
      // Runs the quantiser again on the same pixels and expects the file to hold exactly its
      // indices and palette. This checks what the writer stored, not how close the colours are.
      ASSERT_EQ(tor::images::quantise(rgb.data(), indices.size(), indices.data(), &palette), 0);
      EXPECT_EQ(d.indices, hex(indices));
      Bytes through;
      for (uint8_t i : indices) through.insert(through.end(), {palette.red[i], palette.green[i], palette.blue[i]});
      EXPECT_EQ(d.rgb, hex(through));
    }
  }
}
#endif

TEST(PngWriter, ByteOrderFlagAndColourCountLimit) {
  Raster r(6, 4, false);
  r.set_pixels(pattern_indices(6, 4));
  // The count of 300 is above the limit and must be cut to 256 entries, 768 bytes of PLTE. The 99
  // in status must be replaced by 0, since a positive count means a file and not a buffer size.
  int device = 101, width = 6, height = 4, count = 300, status = 99;
  for (int order : {0, 1}) {
    qqppng(const_cast<char*>(order ? "order1.png" : "order0.png"), &device, &order, &width, &height, r.table.data(),
           &count, &status);
    EXPECT_EQ(status, 0);
  }
  const Bytes png = read_file("order0.png");
  // The order flag must make no difference: both files have to match byte for byte.
  EXPECT_EQ(png, read_file("order1.png"));
  auto cs = chunks_of(png);
  ASSERT_EQ(types(cs), "IHDR PLTE IDAT IEND");
  EXPECT_EQ(cs[1].data.size(), 768u) << "a palette holds at most 256 entries";
}
