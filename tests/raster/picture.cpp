// Test-side helpers for the raster tests.
#include "picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tordll.h"

namespace rt {

// Gives each raster test a device of its own and reads the result back as pixel bytes, a list of
// drawn pixels or a PNG. The helpers share the global tor::g_device, so start must run before the
// others read it, and it first closes and frees a device that an earlier start left. Pixel access
// checks no bounds: callers keep x and y inside the raster.
void start(int w, int h, bool true_colour, bool white) {
  if (tor::g_device) {
    qqvfin();
    std::free(tor::g_device);
    tor::g_device = nullptr;
  }
  int width = w, height = h, status = white ? 1 : 0;
  qqvini(true_colour ? -100 : 100, 50, &width, &height, 1, &status);
  std::vector<int> table(256);
  for (int i = 0; i < 256; ++i) table[i] = i * 65536 + i * 256 + i;
  table[1] = 0xFFFFFF;
  // Table entries hold red in the high byte; the 0x01-prefixed colours given to qqvclr hold it in
  // the low one.
  table[2] = 0xFF0000;
  table[3] = 0x00FF00;
  table[4] = 0x0000FF;
  table[255] = 0x404040;  // white only at 1
  qqvvlt(1, table.data());
}

void stop() {
  if (!tor::g_device) return;
  qqvfin();
  std::free(tor::g_device);
  tor::g_device = nullptr;
}

tor::DeviceState* dev() { return tor::g_device; }

const uint8_t* px(int x, int y) {
  auto* d = dev();
  return d->raster + static_cast<intptr_t>(y) * d->row_stride + x * (d->true_colour ? 4 : 1);
}

bool lit(int x, int y) {
  auto* d = dev();
  const uint8_t* p = px(x, y);
  if (!d->true_colour) return *p != 0;
  const uint8_t bg = d->white_background ? 255 : 0;
  // A nonzero fourth byte marks a pixel as drawn even where its colour equals the background.
  return p[0] != bg || p[1] != bg || p[2] != bg || p[3] != 0;
}

std::vector<std::pair<int, int>> lit_pixels() {
  std::vector<std::pair<int, int>> out;
  // Row by row, so the first entry is the leftmost pixel of the topmost lit row; tests rely on
  // this order.
  for (int y = 0; y < dev()->height; ++y)
    for (int x = 0; x < dev()->width; ++x)
      if (lit(x, y)) out.push_back({x, y});
  return out;
}

std::string save_png(const std::string& name, int scale) {
#ifdef _WIN32
  (void)name;
  return "";
#else
  const char* py = std::getenv("TOR_PYTHON");
  if (!py || !*py) return "";
  auto* d = dev();
  std::string raw = name + ".rgba";
  std::FILE* f = std::fopen(raw.c_str(), "wb");
  if (!f) return "";
  for (int y = 0; y < d->height; ++y)
    for (int x = 0; x < d->width; ++x) {
      const uint8_t* p = px(x, y);
      uint8_t q[4];
      if (d->true_colour) {
        std::memcpy(q, p, 3);
      } else {
        q[0] = d->red[*p], q[1] = d->green[*p], q[2] = d->blue[*p];
      }
      // Fully opaque, since background pixels carry 0 in the fourth byte and would be transparent
      // in the PNG.
      q[3] = 255;
      std::fwrite(q, 1, 4, f);
    }
  std::fclose(f);
  std::string png = name + ".png";
  std::string cmd = std::string(py) + " -c \"from PIL import Image; Image.frombytes('RGBA',(" + std::to_string(d->width) +
                    "," + std::to_string(d->height) + "),open('" + raw + "','rb').read()).resize((" + std::to_string(d->width * scale) + "," +
                    std::to_string(d->height * scale) + "), Image.NEAREST).save('" + png + "')\"";
  if (std::system(cmd.c_str()) != 0) return "";
  std::remove(raw.c_str());
  return png;
#endif
}

}  // namespace rt
