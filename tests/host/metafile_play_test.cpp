// The system itself plays the records that the metafile contexts write (the
// records test shows both hosts write exactly these): the picture's blue
// rectangle, green triangle and red line land where they were drawn.
#include <windows.h>

#include <gtest/gtest.h>

#include "metafile_records.h"

TEST(MetafilePlayback, SystemPlaysTheRecords) {
  const std::vector<uint8_t> bytes = hosttest::wmf_bytes(hosttest::picture_records());
  HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(mf, nullptr);

  const int w = 820, h = 620;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // One logical unit per pixel: the picture sets a window extent of 820 x 620.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, w, h, nullptr);
  SetViewportExtEx(dc, w, h, nullptr);
  EXPECT_TRUE(PlayMetaFile(dc, mf));
  GdiFlush();

  auto pixel = [&](int x, int y) { return static_cast<const uint32_t*>(bits)[y * w + x] & 0xFFFFFF; };
  EXPECT_EQ(pixel(100, 110), 0x0000FFu) << "blue rectangle (BGRX)";
  EXPECT_EQ(pixel(450, 440), 0x00FF00u) << "green triangle";
  EXPECT_EQ(pixel(5, 5), 0xFFFFFFu) << "background";
  // The red line from (10, 20) to (300, 400) passes (155, 210).
  bool red = false;
  for (int dx = -1; dx <= 1; ++dx) red = red || pixel(155 + dx, 210) == 0xFF0000u;
  EXPECT_TRUE(red) << "red line";

  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  DeleteMetaFile(mf);
}
