// Metafiles written by qqwmf1 ... qqwmf6 with window text are played back
// by other programs: the system's own PlayMetaFile (Windows build) and
// libwmf's wmf2gd (Linux), and the shapes land where they were drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "window_support.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

constexpr int kW = 400, kH = 300;  // the picture in logical units

// A blue rectangle, a green triangle, a red line (3 wide), a thick black line and a
// line of text in magenta, on a white page (the player's background).
void write_picture(const char* name, bool placeable) {
  qqwfree();
  int status = -1;
  ASSERT_EQ(qqwmf1b(name, kW, kH, placeable ? 1 : 0, &status), 0);
  ASSERT_EQ(status, 0);
  // The white page covers the whole box, so that players which fit the
  // drawing's extent to their picture see the box itself.
  qqwmf5(0, 0, kW, kH, 255, 255, 255);
  qqwmf5(20, 30, 100, 80, 0, 0, 255);  // blue: x 20..119, y 30..109
  qqwmf3(0, 200, 0);
  qqwmf6(3, 0, 1);
  qqwmf6(200, 40, 2);
  qqwmf6(360, 40, 2);
  qqwmf6(280, 160, 2);
  qqwmf6(0, 0, 9);  // green triangle, outlined in green
  qqwmf31(255, 0, 0, 3);
  qqwmf4(20, 200, 3);
  qqwmf4(380, 200, 2);  // red horizontal line at y 200
  qqwmf31(0, 0, 0, 9);
  qqwmf4(200, 230, 3);
  qqwmf4(200, 290, 2);  // thick black vertical line at x 200
  int widths[233], cs = 0;
  qqwfnt("Arial Bold", 40, 0, widths, &cs);
  ASSERT_EQ(cs, 0);
  qqwmf3(255, 0, 255);
  const char text[] = "WMF";
  int x = 260;
  for (const char* p = text; *p; ++p) {
    qqwcha(*p, x, 230, 0);
    x += widths[*p - 32] / 10;
  }
  qqwmf2();
  qqwfree();
}

struct Probe {
  int x, y;
  unsigned rgb;  // 0xRRGGBB
  const char* what;
};
const Probe kProbes[] = {
    {70, 70, 0x0000FF, "inside the blue rectangle"},
    {280, 80, 0x00C800, "inside the green triangle"},
    {150, 200, 0xFF0000, "on the red line"},
    {200, 260, 0x000000, "on the thick line"},
    {200, 255, 0x000000, "on the thick line, off its centre"},
    {150, 150, 0xFFFFFF, "the page"},
    {125, 70, 0xFFFFFF, "right of the rectangle"},
};

// Magenta pixels in the text's box.
int text_ink(const std::function<unsigned(int, int)>& pixel) {
  int n = 0;
  for (int y = 225; y < 290; ++y)
    for (int x = 255; x < 399; ++x) n += pixel(x, y) == 0xFF00FF;
  return n;
}

[[maybe_unused]] std::vector<uint8_t> read_file(const char* name) {
  std::vector<uint8_t> v;
  if (std::FILE* f = std::fopen(name, "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) v.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return v;
}

}  // namespace

#ifdef _WIN32

namespace {

// Plays a metafile on a white 32-bit picture of the window extent
// (kW + 20 by kH + 20), one logical unit per pixel.
std::vector<uint32_t> play(HMETAFILE mf) {
  const int w = kW + 20, h = kH + 20;
  std::vector<uint32_t> out;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) return out;
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, w, h, nullptr);
  SetViewportExtEx(dc, w, h, nullptr);
  if (PlayMetaFile(dc, mf)) {
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    out.assign(p, p + static_cast<size_t>(w) * h);
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return out;
}

void check(const std::vector<uint32_t>& picture) {
  ASSERT_FALSE(picture.empty());
  auto pixel = [&](int x, int y) { return static_cast<unsigned>(picture[static_cast<size_t>(y) * (kW + 20) + x] & 0xFFFFFF); };
  for (const Probe& p : kProbes) EXPECT_EQ(pixel(p.x, p.y), p.rgb) << p.what;
  EXPECT_GT(text_ink(pixel), 150) << "the text";
}

}  // namespace

TEST(Playback, SystemPlaysThePlainMetafile) {
  write_picture("plain.wmf", false);
  HMETAFILE mf = GetMetaFileA("plain.wmf");
  ASSERT_NE(mf, nullptr);
  check(play(mf));
  DeleteMetaFile(mf);
}

TEST(Playback, SystemPlaysThePlaceableMetafile) {
  write_picture("placed.wmf", true);
  const std::vector<uint8_t> v = read_file("placed.wmf");
  ASSERT_GT(v.size(), 22u + 18u);
  HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(v.size() - 22), v.data() + 22);
  ASSERT_NE(mf, nullptr);
  check(play(mf));
  DeleteMetaFile(mf);
}

#else

namespace {

bool tool(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

}  // namespace

// libwmf renders the placeable file at the size of its box (one unit per
// pixel at 1440 units per inch is asked for as a 400 x 300 picture).
TEST(Playback, LibwmfRendersThePlaceableMetafile) {
  const char* python = std::getenv("TOR_PYTHON");
  if (!tool("/usr/bin/wmf2gd") || !python || !*python) GTEST_SKIP() << "wmf2gd or TOR_PYTHON missing";
  write_picture("placed.wmf", true);
  std::remove("placed.png");
  const std::string render = "/usr/bin/wmf2gd -t png --maxwidth=" + std::to_string(kW) + " --maxheight=" +
                             std::to_string(kH) + " --maxpect -o placed.png placed.wmf > render.log 2>&1";
  ASSERT_EQ(std::system(render.c_str()), 0);
  const std::string dump = std::string(python) +
                           " -c \"from PIL import Image; im = Image.open('placed.png').convert('RGB');"
                           " print(*im.size); print(*[b for px in im.getdata() for b in px])\" > placed.txt";
  ASSERT_EQ(std::system(dump.c_str()), 0);
  std::FILE* f = std::fopen("placed.txt", "r");
  ASSERT_NE(f, nullptr);
  int w = 0, h = 0;
  ASSERT_EQ(std::fscanf(f, "%d %d", &w, &h), 2);
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (uint8_t& b : rgb) {
    unsigned v = 0;
    if (std::fscanf(f, "%u", &v) != 1) break;
    b = static_cast<uint8_t>(v);
  }
  std::fclose(f);
  std::printf("wmf2gd picture %d x %d\n", w, h);
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  // Picture units to the rendered pixels: the box (0, 0, kW, kH) fills it.
  auto pixel = [&](int x, int y) {
    const int px = x * w / kW, py = y * h / kH;
    if (px < 0 || py < 0 || px >= w || py >= h) return 0xFFFFFFFFu;
    const uint8_t* p = &rgb[(static_cast<size_t>(py) * w + px) * 3];
    return static_cast<unsigned>(p[0] << 16 | p[1] << 8 | p[2]);
  };
  for (const Probe& p : kProbes) EXPECT_EQ(pixel(p.x, p.y), p.rgb) << p.what;
  EXPECT_GT(text_ink(pixel), 50) << "the text";
}

#endif
