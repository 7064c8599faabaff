// The GIF writer: the file layout of both versions, the LZW codes of a
// one-pixel picture, code widths and the clear of a one-colour picture read
// by a plain decoder here, and (Linux) PIL and giflib reading the pixels.
#include <cstring>
#include <string>

#include "images/octree.h"
#include "writers_support.h"

using namespace writers_test;

namespace {

// Writes GIF files from a Raster and takes them apart again with a small parser and LZW decoder,
// so the tests can look at single codes and their widths as well as at the pixels. The usual path
// is write_gif, read_file, then parse, which cuts off the fixed-size header, joins the data blocks
// and decodes them. Expected pixels come from the Raster's input or, for RGB pictures, from
// running the quantiser again. Count is fixed at 256 and the byte-order flag at 1; the last test
// varies that flag by calling qqpgif itself.
int write_gif(const char* file, int device, int width, int height, const std::vector<int32_t>& table, int background,
              int version) {
  int order = 1, count = 256, status = 99;
  qqpgif(file, &device, &order, &width, &height, table.data(), &count, &background, &version, &status);
  return status;
}

struct Lzw {
  std::vector<std::pair<int, int>> codes;  // code and its width
  Bytes pixels;
  // Set only by code 257; data that just runs out leaves it false.
  bool ended = false;
};

// The image data sub-blocks from `at`, joined; `at` moves past the terminator.
Bytes sub_blocks(const Bytes& gif, size_t* at) {
  Bytes data;
  while (*at < gif.size()) {
    // Each block is a length byte and that many data bytes, at most 255; length 0 is the
    // terminator.
    const size_t n = gif[(*at)++];
    if (n == 0) break;
    data.insert(data.end(), gif.begin() + static_cast<long>(*at), gif.begin() + static_cast<long>(*at + n));
    *at += n;
  }
  return data;
}

// A textbook GIF LZW decoder: widths grow when the table reaches a power
// of two, the clear code starts over.
Lzw decode(const Bytes& data) {
  Lzw out;
  // A prefix of -1 marks the start of a string, which is where string_of stops. The 256 literals
  // keep it for good; entries from 258 on point to an earlier code.
  std::vector<int> prefix(4096, -1);
  std::vector<uint8_t> suffix(4096), first(4096);
  for (int i = 0; i < 256; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);
  size_t bit = 0;
  int size = 9, next = 258, prev = -1;
  auto string_of = [&](int code, Bytes* s) {
    s->clear();
    // Following the prefixes yields the string from its last pixel to its first, hence the
    // reversal.
    for (int c = code; c >= 0; c = prefix[c]) s->push_back(suffix[c]);
    std::reverse(s->begin(), s->end());
  };
  Bytes s;
  while (bit + size <= data.size() * 8) {
    int code = 0;
    // Codes are packed from the lowest bit up and may cross bytes. In 00 0b 04 04 the first nine
    // bits give 256, the next nine 5 and the next 257.
    for (int i = 0; i < size; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    out.codes.push_back({code, size});
    if (code == 256) {
      size = 9, next = 258, prev = -1;
      continue;
    }
    if (code == 257) {
      out.ended = true;
      break;
    }
    // The first code after a clear is a literal and adds no table entry, since there is no
    // previous string to extend.
    if (prev < 0) {
      out.pixels.push_back(static_cast<uint8_t>(code));
      prev = code;
      continue;
    }
    if (code < next) {
      string_of(code, &s);
    } else {
      // The code may be the very entry about to be made. Its string is then the previous one plus
      // that one's own first pixel: 9 followed by code 258 gives 9, then 9 9.
      string_of(prev, &s);
      s.push_back(first[prev]);
    }
    // A full table stays as it is until the next clear.
    if (next < 4096) {
      prefix[next] = prev;
      suffix[next] = s[0];
      first[next] = first[prev];
      ++next;
    }
    out.pixels.insert(out.pixels.end(), s.begin(), s.end());
    prev = code;
    // After code k of a run (k from 2), next is 257 + k. It reaches 512 after code 255, so code
    // 256 is the first read with 10 bits. Width stays at 12 from then on.
    if (next == 1 << size && size < 12) ++size;
  }
  return out;
}

struct Parsed {
  Bytes header;  // up to and including the minimum code size
  Lzw lzw;
  std::vector<size_t> block_sizes;
  Bytes tail;
};

Parsed parse(const Bytes& gif, bool version_89a) {
  Parsed p;
  // Signature, screen descriptor, 256 colours, the version 89a extension, image descriptor and
  // code size: 792 bytes for 87a, 800 for 89a.
  const size_t head = 6 + 7 + 768 + (version_89a ? 8 : 0) + 10 + 1;
  p.header.assign(gif.begin(), gif.begin() + static_cast<long>(head));
  size_t at = head;
  // Walks the blocks with its own index, so `at` still points to the first block for sub_blocks,
  // which then moves it to the tail.
  for (size_t k = at; k < gif.size() && gif[k] != 0; k += gif[k] + 1u) p.block_sizes.push_back(gif[k]);
  p.lzw = decode(sub_blocks(gif, &at));
  p.tail.assign(gif.begin() + static_cast<long>(at), gif.end());
  return p;
}

Bytes noise_indices(size_t n) {
  Bytes noise(n);
  uint32_t seed = 12345;
  // The fixed seed gives the same noise in every run, and unsigned arithmetic wraps as intended.
  // The top byte is taken because the low bits of such a generator repeat quickly.
  for (auto& v : noise) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  return noise;
}

}  // namespace

TEST(GifWriter, OnePixelLayoutBothVersions) {
  Raster r(1, 1, false);
  r.set_pixels({5});
  for (int version : {0, 1}) {
    SCOPED_TRACE(version);
    // Of the background 0x1207 only the low byte, 07, may reach the file, in the screen descriptor
    // and as the transparent index.
    ASSERT_EQ(write_gif("one.gif", 101, 1, 1, r.table, 0x1207, version), 0);
    const Bytes gif = read_file("one.gif");
    // 792 header bytes, a length byte, four data bytes, the terminator and the trailer make 799;
    // version 89a adds 8.
    ASSERT_EQ(gif.size(), version ? 807u : 799u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), version ? "GIF89a" : "GIF87a");
    EXPECT_EQ(hex(Bytes(gif.begin() + 6, gif.begin() + 13)), "01000100f70700");
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(Bytes(gif.begin() + 13, gif.begin() + 13 + 768), through_table(all, r.table));
    size_t at = 13 + 768;
    if (version) {
      EXPECT_EQ(hex(Bytes(gif.begin() + at, gif.begin() + at + 8)), "21f9040100000700") << "transparent = background";
      at += 8;
    }
    EXPECT_EQ(hex(Bytes(gif.begin() + at, gif.end())), "2c000000000100010000" "08" "04000b0404" "00" "3b")
        << "codes 256, 5, 257 of 9 bits: 27 bits in four bytes";
  }
}

TEST(GifWriter, OneColourPictureGrowsCodesAndClearsAt4094) {
  // String k of a one-colour picture is k pixels long: 3837 codes (258 to
  // 4094) take 3837 × 3838 / 2 pixels; some more follow the clear.
  const int w = 2800, h = 2640;
  Raster r(w, h, false);
  r.set_pixels(Bytes(static_cast<size_t>(w) * h, 9));
  ASSERT_EQ(write_gif("flat.gif", 101, w, h, r.table, 0, 0), 0);
  const Parsed p = parse(read_file("flat.gif"), false);
  ASSERT_TRUE(p.lzw.ended);
  EXPECT_EQ(p.tail, (Bytes{0x3B})) << "terminator, then the trailer";
  EXPECT_EQ(p.lzw.pixels, Bytes(static_cast<size_t>(w) * h, 9));
  // Only the last block may be shorter than 255 bytes.
  for (size_t i = 0; i + 1 < p.block_sizes.size(); ++i) ASSERT_EQ(p.block_sizes[i], 255u);
  const auto& codes = p.lzw.codes;
  ASSERT_GT(codes.size(), 3840u);
  EXPECT_EQ(codes[0], std::make_pair(256, 9));
  // Emission k (from 1) assigns code 257 + k; the width grows after 512,
  // 1024 and 2048 are assigned.
  const struct {
    // Index 0 is the opening clear, so k is also the index into codes. Code 512 is assigned at k =
    // 512 - 257 = 255, which makes 256 the first 10-bit emission; 1024 and 2048 give 768 and 1792
    // in the same way.
    size_t k;
    int width;
  } widths[] = {{1, 9}, {255, 9}, {256, 10}, {767, 10}, {768, 11}, {1791, 11}, {1792, 12}, {3837, 12}};
  for (const auto& c : widths) EXPECT_EQ(codes[c.k].second, c.width) << "emission " << c.k;
  EXPECT_EQ(codes[3838], std::make_pair(256, 12)) << "clear once 4094 is assigned";
  EXPECT_EQ(codes[3839].second, 9);
  for (size_t i = 1; i < 3838; ++i) ASSERT_NE(codes[i].first, 256) << "no early clear at " << i;
}

TEST(GifWriter, NoisyPictureAndQuantisedPictureDecode) {
  // Noise emits a code every pixel or two: many clears in a small picture.
  const int w = 211, h = 97;
  Raster r(w, h, false);
  const Bytes noise = noise_indices(static_cast<size_t>(w) * h);
  r.set_pixels(noise);
  ASSERT_EQ(write_gif("noise.gif", 101, w, h, r.table, 3, 1), 0);
  Parsed p = parse(read_file("noise.gif"), true);
  EXPECT_TRUE(p.lzw.ended);
  EXPECT_EQ(p.lzw.pixels, noise);
  int clears = 0;
  for (const auto& c : p.lzw.codes) clears += c.first == 256;
  // The opening clear is counted too. With at most two pixels a code, a round of 3837 codes covers
  // no more than 7674 of the 20467 pixels, so at least two more clears follow.
  EXPECT_GE(clears, 3);

  Raster t(w, h, true);
  const Bytes rgb = gradient_rgb(w, h);
  t.set_pixels(rgb);
  ASSERT_EQ(write_gif("quantised.gif", -101, w, -h, t.table, 0, 0), 0) << "a negative code still gives a GIF";
  const Bytes gif = read_file("quantised.gif");
  p = parse(gif, false);
  Bytes indices(static_cast<size_t>(w) * h);
  tor::images::Palette palette;
  // The picture decoded from the file must equal this separate run index for index, and the file's
  // colour table must hold the same palette as red, green, blue.
  ASSERT_EQ(tor::images::quantise(rgb.data(), indices.size(), indices.data(), &palette), 0);
  EXPECT_EQ(p.lzw.pixels, indices);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(gif[13 + 3 * i], palette.red[i]);
    EXPECT_EQ(gif[14 + 3 * i], palette.green[i]);
    EXPECT_EQ(gif[15 + 3 * i], palette.blue[i]);
  }
}

#ifndef _WIN32
TEST(GifWriter, IndependentDecodersReadTheRaster) {
  const int w = 173, h = 59;
  Raster r(w, h, false);
  r.set_pixels(pattern_indices(w, h));
  ASSERT_EQ(write_gif("pattern.gif", 101, w, h, r.table, 0, 1), 0);
  std::string out;
  if (have_program("giftext")) {
    EXPECT_EQ(run("giftext pattern.gif", &out), 0) << out;
    EXPECT_NE(out.find("Width = 173"), std::string::npos) << out;
  } else {
    // Printed instead of skipped, so the PIL half still runs without giftext.
    std::printf("giftext not found: skipped\n");
  }
  Decoded d;
  std::string why;
  if (!pil_decode("pattern.gif", &d, &why)) GTEST_SKIP() << why;
  EXPECT_EQ(d.mode, "P");
  EXPECT_EQ(d.width, w);
  EXPECT_EQ(d.height, h);
  EXPECT_EQ(d.indices, hex(r.indices(0, 0, w, h)));
  const Bytes noise = noise_indices(static_cast<size_t>(w) * h);
  r.set_pixels(noise);
  ASSERT_EQ(write_gif("noise2.gif", 101, w, h, r.table, 0, 0), 0);
  if (!pil_decode("noise2.gif", &d, &why)) GTEST_SKIP() << why;
  EXPECT_EQ(d.indices, hex(noise)) << "a picture with many clear codes";
  EXPECT_EQ(d.mode, "P");
}
#endif

TEST(GifWriter, SixteenBitSidesAndByteOrderFlag) {
  {
    // 65535 is the largest side a 16-bit field can hold. One more must be refused before the file
    // is created, while a block narrower than the raster is fine. The scope ends this raster
    // before the next one is made.
    Raster r(65536, 1, false);
    std::remove("wide.gif");
    EXPECT_EQ(write_gif("wide.gif", 101, 65536, 1, r.table, 0, 0), -6) << "wider than the 16-bit field";
    EXPECT_FALSE(file_exists("wide.gif"));
    EXPECT_EQ(write_gif("wide.gif", 101, 65535, 1, r.table, 0, 0), 0);
    const Bytes gif = read_file("wide.gif");
    EXPECT_EQ(le16(gif, 6), 65535u);
  }
  Raster r(7, 5, false);
  r.set_pixels(pattern_indices(7, 5));
  int device = 101, width = 7, height = 5, count = 256, bg = 4, version = 1, status = 99;
  for (int order : {0, 1}) {
    qqpgif(order ? "order1.gif" : "order0.gif", &device, &order, &width, &height, r.table.data(), &count, &bg,
           &version, &status);
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(read_file("order0.gif"), read_file("order1.gif")) << "fields are written little-endian on any host";
}
