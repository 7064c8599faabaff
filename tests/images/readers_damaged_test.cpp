// Damaged input for every reader: each fixture cut at many lengths and
// mutated at random. Every call must return one of the reader's statuses,
// leave no loaded image behind on failure, and stay inside its buffers
// (the sanitizer build turns any stray access into a failure).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "readers_support.h"

using rt::Bytes;

namespace {

// Feeds damaged image files to the readers and checks that they fail in an orderly way. fixtures()
// builds small files in memory, each with its reader and the statuses it may return; the tests cut
// or alter them, and check_one writes the result to disk and reads it for two devices. A raster of
// 16 x 16 is set up before any such reading. The reader for five samples has another signature, so
// the last test drives it directly.
struct Fixture {
  const char* name;
  rt::Reader reader;
  Bytes file;
  std::set<int> statuses;
};

// A fixed pattern, the same in each run, so a failure can be repeated. Byte 9 is 279 ^ 1 = 278,
// cut to 22.
Bytes some_pixels(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 31) ^ (i >> 3));
  return b;
}

std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  // BMP, 24 bits and RLE8.
  {
    Bytes f = {'B', 'M'};
    rt::put32le(f, 54 + 4 * 12);
    rt::put32le(f, 0);
    rt::put32le(f, 54);
    rt::put32le(f, 40);
    rt::put32le(f, 4);
    rt::put32le(f, 4);
    rt::put16le(f, 1);
    rt::put16le(f, 24);
    // Six zero fields complete the 40-byte header, starting with compression, so the pixels begin
    // at 14 + 40 = 54.
    for (int i = 0; i < 6; ++i) rt::put32le(f, 0);
    // A row is 4 * 3 = 12 bytes, already a multiple of four, so BMP's row padding is not needed.
    const Bytes px = some_pixels(48);
    f.insert(f.end(), px.begin(), px.end());
    out.push_back({"bmp24", qqpibmp, f, {0, -2, -3}});
    Bytes r = Bytes(f.begin(), f.begin() + 54);
    r[28] = 8;
    r[30] = 1;
    for (int i = 0; i < 256; ++i) r.insert(r.end(), {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i), 0});
    // Mixes the kinds of RLE8 code: runs, a literal group of three padded to an even length, ends
    // of line, a skip (0, 2, 1, 1) and the end of the bitmap (0, 1).
    const Bytes rle = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 2, 200, 0, 0, 4, 9, 0, 1};
    r.insert(r.end(), rle.begin(), rle.end());
    out.push_back({"bmp rle8", qqpibmp, r, {0, -2, -3}});
  }
  // PNG, filtered RGB and interlaced palette.
  {
    const int w = 9, h = 7;
    const Bytes raw = some_pixels(w * h * 3);
    Bytes filtered, up(w * 3, 0);
    for (int y = 0; y < h; ++y) {
      Bytes row(raw.begin() + y * w * 3, raw.begin() + (y + 1) * w * 3);
      // With seven rows all five PNG filter types occur. Filters predict from the unfiltered row
      // above, so `up` takes `row` and not `f`, and starts as zeros for the first row.
      const Bytes f = rt::png_filter(y % 5, row, up, 3);
      filtered.insert(filtered.end(), f.begin(), f.end());
      up = row;
    }
    const std::set<int> png = {0, -2, -3, -4, -5, -6};
    out.push_back({"png rgb", qqpipng, rt::png_file(w, h, 8, 2, 0, filtered, {{"bKGD", {0, 1, 0, 2, 0, 3}}}), png});
    Bytes passes;
    for (int i = 0; i < 40; ++i) passes.push_back(i % 7 == 0 ? 0 : static_cast<uint8_t>(i * 13));
    // Twelve colours, although a 4-bit index can reach 15, so some indices can point past the
    // palette.
    const Bytes plte = some_pixels(12 * 3);
    out.push_back({"png palette interlaced", qqpipng,
                   rt::png_file(5, 5, 4, 3, 1, passes, {{"PLTE", plte}, {"tRNS", {1, 2, 3}}}), png});
  }
  // GIF, plain and interlaced.
  {
    rt::GifPicture s;
    s.width = 11;
    s.height = 9;
    s.indices = some_pixels(99);
    // Keeps the indices within the 16 colours of the 48-byte palette and within 4 bits.
    for (auto& v : s.indices) v %= 16;
    s.palette = some_pixels(48);
    s.min_code_size = 4;
    s.control_extension = true;
    out.push_back({"gif", qqpigif, rt::gif_file(s), {0, -2, -3}});
    s.interlace = true;
    s.local = true;
    out.push_back({"gif interlaced", qqpigif, rt::gif_file(s), {0, -2, -3}});
  }
  // TIFF: LZW with the predictor, PackBits, palette.
  {
    const int w = 6, h = 5;
    const Bytes raw = some_pixels(w * h * 3);
    std::vector<rt::TiffField> f = {{256, 3, {w}},  {257, 3, {h}},     {258, 3, {8, 8, 8}}, {259, 3, {5}},
                                    {262, 3, {2}},  {277, 3, {3}},     {278, 3, {2}},       {317, 3, {2}}};
    std::vector<Bytes> strips;
    for (int y = 0; y < h; y += 2) {
      // Strips hold two rows, so five rows make three strips; min() stops the last one after its
      // single row.
      strips.push_back(rt::lzw_encode(Bytes(raw.begin() + y * w * 3, raw.begin() + std::min(h, y + 2) * w * 3), 8, true));
    }
    const std::set<int> tif = {0, -2, -3, -5, -11, -12};
    out.push_back({"tiff lzw", qqpitif, rt::tiff_file(false, f, strips), tif});
    // Positions 3 and 7 are the compression and predictor fields of the list above, so its order
    // matters. 32773 selects PackBits and 1 means no predictor.
    f[3].values = {32773};
    f[7].values = {1};
    strips.clear();
    for (int y = 0; y < h; y += 2) {
      strips.push_back(rt::packbits_encode(Bytes(raw.begin() + y * w * 3, raw.begin() + std::min(h, y + 2) * w * 3)));
    }
    out.push_back({"tiff packbits", qqpitif, rt::tiff_file(true, f, strips), tif});
    std::vector<rt::TiffField> p = {{256, 3, {w}}, {257, 3, {h}}, {258, 3, {8}}, {262, 3, {3}}, {278, 3, {5}}};
    std::vector<uint32_t> map(3 * 8);
    // The largest entry is 23 * 2500 = 57500, which still fits the 16-bit field type.
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint32_t>(i * 2500);
    p.push_back({320, 3, map});
    out.push_back({"tiff palette", qqpitif, rt::tiff_file(true, p, {some_pixels(w * h)}), tif});
  }
  return out;
}

// ASSERT leaves just this function, so callers have to test HasFatalFailure() to stop at the first
// bad file.
void check_one(const Fixture& f, const Bytes& file, const char* what) {
  rt::write_file("damaged.bin", file);
  for (int device : {0, 101}) {
    // Set afresh for each device because the reader gets addresses. An x of -3 puts the image
    // partly off the left edge, and -99 is in no fixture's set, so an unset status fails.
    int dev = device, dw = 16, dh = 16, x = -3, y = 2, status = -99;
    f.reader("damaged.bin", &dev, 0, &dw, &dh, &x, &y, &status);
    ASSERT_TRUE(f.statuses.count(status)) << f.name << " " << what << ": status " << status;
    if (device == 0) {
      if (status != 0) {
        ASSERT_EQ(tor::g_loaded_image, nullptr) << f.name << " " << what;
      }
      // Done after success too, so the next call starts with no image loaded and the null check
      // above stays meaningful.
      tor::unload_image();
    }
  }
}

}  // namespace

TEST(Damaged, EveryFixtureIsReadIntact) {
  rt::raster(16, 16, 0, 0, 0);
  for (const Fixture& f : fixtures()) {
    rt::write_file("intact.bin", f.file);
    const rt::Decoded d = rt::decode(f.reader, "intact.bin");
    // Accepting -5 as well as 0 means this does not prove that every fixture yields pixels, just
    // that none ends in another status.
    EXPECT_TRUE(d.status == 0 || d.status == -5) << f.name << ": " << d.status;
  }
}

TEST(Damaged, CutAtEveryLength) {
  rt::raster(16, 16, 0, 0, 0);
  for (const Fixture& f : fixtures()) {
    // Starts with an empty file and stops one byte short of the whole. Status 0 is still allowed,
    // as a cut may lose nothing the reader needs.
    for (size_t n = 0; n < f.file.size(); ++n) {
      check_one(f, Bytes(f.file.begin(), f.file.begin() + n), "cut");
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Damaged, RandomBytesChanged) {
  rt::raster(16, 16, 0, 0, 0);
  uint32_t seed = 2024;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after very few steps, so the lowest eight are
    // dropped. The fixed seed makes each run try the same files.
    return seed >> 8;
  };
  const uint8_t extremes[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
  // TOR_READER_FUZZ_ROUNDS runs a longer search by hand.
  const char* env = std::getenv("TOR_READER_FUZZ_ROUNDS");
  // Text that is not a number, zero and negative values all fall back to 600 rounds.
  const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : 600;
  for (const Fixture& f : fixtures()) {
    for (int round = 0; round < rounds; ++round) {
      Bytes file = f.file;
      const int changes = 1 + next() % 4;
      for (int c = 0; c < changes; ++c) {
        const size_t at = next() % file.size();
        // About one change in three uses a boundary value, which is likelier to upset sizes and
        // counts than a random byte. A change may hit the same place twice or leave the byte as it
        // was.
        file[at] = next() % 3 == 0 ? extremes[next() % 5] : static_cast<uint8_t>(next());
      }
      check_one(f, file, "mutated");
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Damaged, FiveSampleReaderSurvivesDamage) {
  std::vector<rt::TiffField> f = {{256, 3, {2}}, {257, 3, {2}}, {258, 3, {16, 16, 16, 16, 16}},
                                  {259, 3, {1}}, {262, 3, {1}}, {277, 3, {5}}, {278, 3, {1}}};
  // A row is 2 pixels * 5 samples * 2 bytes = 20 bytes, and with one row per strip there are two
  // strips.
  const Bytes good = rt::tiff_file(true, f, {some_pixels(20), some_pixels(20)});
  std::vector<unsigned short> a(64);
  uint32_t seed = 7;
  for (int round = 0; round < 2000; ++round) {
    Bytes file = good;
    // The first rounds cut the file at each length from 0 up; the remaining ones change a single
    // byte of the whole file.
    if (round < static_cast<int>(good.size())) {
      file.resize(round);
    } else {
      seed = seed * 1664525u + 1013904223u;
      file[(seed >> 8) % file.size()] = static_cast<uint8_t>(seed >> 24);
    }
    rt::write_file("five.bin", file);
    for (int mode : {-1, 0, 1, 5}) {
      int capacity = 64, m = mode, status = -99;
      qqpltif("five.bin", a.data(), &capacity, &m, &status);
      ASSERT_TRUE(status >= 0 || status == -1 || status == -2 || status == -3 || status == -11 || status == -12)
          << status;
      // The array has room for 64 values, so a larger result would mean the capacity was ignored.
      ASSERT_LE(status, 64);
    }
  }
}
