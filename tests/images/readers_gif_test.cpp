// The GIF reader on files built here: LZW with growing codes, clear codes
// and a full table kept without clearing, colour tables, extensions,
// interlaced row order and the statuses of bad data.
#include <gtest/gtest.h>

#include "readers_support.h"

using rt::Bytes;

namespace {

Bytes grey_palette(int n) {
  Bytes p;
  for (int i = 0; i < n; ++i) p.insert(p.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7});
  return p;
}

Bytes expected_rgb(const Bytes& indices, const Bytes& palette) {
  Bytes out;
  for (uint8_t i : indices) out.insert(out.end(), palette.begin() + i * 3, palette.begin() + i * 3 + 3);
  return out;
}

// Indices with long repeats and noise, so that the table fills.
Bytes noisy(int n, int colours) {
  Bytes b(n);
  uint32_t s = 12345;
  for (int i = 0; i < n; ++i) {
    s = s * 1103515245 + 12345;
    b[i] = static_cast<uint8_t>((i / 50) % 3 == 0 ? (i / 500) % colours : (s >> 16) % colours);
  }
  return b;
}

}  // namespace

TEST(Gif, DecodesLzwWithClearsAndWithAFullTable) {
  struct Case {
    int w, h, colours, min_size;
    bool clear_when_full, local, extension;
  } cases[] = {
      {300, 200, 256, 8, true, false, false},   // clears when the table is full
      {300, 200, 256, 8, false, false, true},   // 12-bit codes on a full table
      {7, 5, 4, 2, true, true, false},          // smallest code size, local table
      {64, 64, 16, 4, false, false, true},
  };
  for (const Case& c : cases) {
    rt::GifPicture s;
    s.width = c.w;
    s.height = c.h;
    s.indices = noisy(c.w * c.h, c.colours);
    s.palette = grey_palette(c.colours);
    s.min_code_size = c.min_size;
    s.clear_when_full = c.clear_when_full;
    s.local = c.local;
    s.control_extension = c.extension;
    rt::write_file("a.gif", rt::gif_file(s));
    const rt::Decoded d = rt::decode(qqpigif, "a.gif");
    ASSERT_EQ(d.status, 0) << c.w << "x" << c.h;
    EXPECT_EQ(d.rgb, expected_rgb(s.indices, s.palette)) << c.w << "x" << c.h;
  }
}

TEST(Gif, InterlacedRowsComeInPassOrder) {
  rt::GifPicture s;
  s.width = 2;
  s.height = 10;
  for (int r = 0; r < 10; ++r) s.indices.insert(s.indices.end(), {static_cast<uint8_t>(r), static_cast<uint8_t>(r)});
  s.palette = grey_palette(16);
  s.min_code_size = 4;
  s.interlace = true;
  rt::write_file("i.gif", rt::gif_file(s));
  const rt::Decoded d = rt::decode(qqpigif, "i.gif");
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.rgb, expected_rgb(s.indices, s.palette));
  // The order rows arrive in: drawn one at a time, a row stored later
  // covers nothing else; the stream itself holds rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  rt::raster(2, 10, 200, 200, 200);
  ASSERT_EQ(rt::draw(qqpigif, "i.gif", 0, 0, 2, 10), 0);
  EXPECT_EQ(rt::raster_rgb(2, 10), d.rgb);
}

TEST(Gif, CommentHoldingTheSeparatorByteIsSkipped) {
  rt::GifPicture s;
  s.width = 3;
  s.height = 2;
  s.indices = {0, 1, 2, 3, 2, 1};
  s.palette = grey_palette(4);
  s.min_code_size = 2;
  Bytes file = rt::gif_file(s);
  const Bytes comment = {0x21, 0xFE, 5, 'a', ',', 0x2C, 'b', 'c', 2, 0x2C, 0x2C, 0};
  file.insert(file.begin() + 13 + 12, comment.begin(), comment.end());
  rt::write_file("comment.gif", file);
  const rt::Decoded d = rt::decode(qqpigif, "comment.gif");
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.rgb, expected_rgb(s.indices, s.palette));
}

TEST(Gif, IndicesPastTheTableAreBlack) {
  rt::GifPicture s;
  s.width = 4;
  s.height = 1;
  s.indices = {0, 1, 5, 3};
  s.palette = grey_palette(4);
  s.min_code_size = 3;
  rt::write_file("past.gif", rt::gif_file(s));
  const rt::Decoded d = rt::decode(qqpigif, "past.gif");
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.rgb, (Bytes{0, 255, 7, 1, 254, 7, 0, 0, 0, 3, 252, 7}));
}

TEST(Gif, StatusesOfBadFiles) {
  rt::GifPicture s;
  s.width = 20;
  s.height = 20;
  s.indices = noisy(400, 16);
  s.palette = grey_palette(16);
  s.min_code_size = 4;
  const Bytes good = rt::gif_file(s);
  const size_t data_at = 13 + 48 + 10;  // header, table, descriptor
  ASSERT_EQ(good[data_at], 4);

  Bytes size12 = good;
  size12[data_at] = 12;
  Bytes no_image(good.begin(), good.begin() + 13 + 48);
  Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size()) - 30);
  Bytes no_terminator = good;
  no_terminator[no_terminator.size() - 2] = 0x2C;
  // The first code after the clear names an entry that does not exist.
  Bytes past_table = good;
  past_table[data_at + 2] = 0xF0 | (past_table[data_at + 2] & 0x0F);
  past_table[data_at + 3] = 0xFF;
  Bytes huge = good;
  huge[13 + 48 + 5] = 0xFF, huge[13 + 48 + 6] = 0xFF, huge[13 + 48 + 7] = 0xFF, huge[13 + 48 + 8] = 0xFF;
  struct Case {
    const char* what;
    Bytes file;
    int status;
  } cases[] = {
      {"minimum code size 12", size12, -3},
      {"no image separator", no_image, -3},
      {"cut in the image data", cut, -3},
      {"no block terminator", no_terminator, -3},
      {"code past the table", past_table, -3},
      {"logical screen 0 x 0 loaded", Bytes{'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0, 0, 0, 0x2C}, -3},
  };
  for (const Case& c : cases) {
    rt::write_file("bad.gif", c.file);
    EXPECT_EQ(rt::decode(qqpigif, "bad.gif").status, c.status) << c.what;
    EXPECT_EQ(tor::g_loaded_image, nullptr) << c.what;
  }
  // A code size of 12 draws nothing.
  rt::write_file("bad.gif", size12);
  rt::raster(20, 20, 5, 5, 5);
  EXPECT_EQ(rt::draw(qqpigif, "bad.gif", 0, 0, 20, 20), -3);
  EXPECT_EQ(rt::raster_rgb(20, 20), Bytes(1200, 5));
  // An image of 65535 x 65535 in a small file: refused before allocating.
  rt::write_file("huge.gif", huge);
  EXPECT_EQ(rt::draw(qqpigif, "huge.gif", 0, 0, 20, 20), -2);
  EXPECT_EQ(rt::decode(qqpigif, "no such file.gif").status, -1);
}
