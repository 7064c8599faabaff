// The raster PostScript writer: one page holding the block of the current
// device as an RGB image in hexadecimal text, scaled to fit the page and
// turned by 90 degrees when it is wider than high. Written in text mode.
#include <cstdlib>
#include <cstring>

#include "frame/text.h"
#include "images/output_frame.h"
#include "tordll.h"

namespace tor::images {

namespace {

constexpr int kLineLimit = 200;
constexpr int kHexPerLine = 80;

// Builds one line by chained appends. Each append passes kLineLimit, one less than the array size,
// which leaves a byte for the terminating zero.
struct Line {
  char text[kLineLimit + 1] = "";
  Line& add(const char* s) {
    append_bounded(text, s, kLineLimit);
    return *this;
  }
  // The value is narrowed to float before formatting, so only about seven significant digits are
  // meaningful.
  Line& number(double v, int decimals) {
    append_float(text, static_cast<float>(v), decimals, kLineLimit);
    return *this;
  }
  Line& integer(int32_t v) {
    append_int(text, v, kLineLimit);
    return *this;
  }
};

void put_line(Output& out, const char* text) {
  out.put(text, std::strlen(text));
  out.put_byte('\n');
}

void put_line(Output& out, const Line& line) { put_line(out, line.text); }

// Two upper-case digits per byte, 80 digits a line, a shorter last line.
void put_hex(Output& out, const uint8_t* data, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  // The fill is tested after each input byte, which adds at most two digits and a line feed: 8191
  // + 3 = 8194 still fits in the spare room.
  char chunk[8192 + 64];
  size_t fill = 0;
  int column = 0;
  for (size_t i = 0; i < n; ++i) {
    chunk[fill++] = digits[data[i] >> 4];
    chunk[fill++] = digits[data[i] & 15];
    column += 2;
    if (column == kHexPerLine) {
      chunk[fill++] = '\n';
      column = 0;
    }
    if (fill >= 8192) {
      out.put(chunk, fill);
      fill = 0;
    }
  }
  // Ends a partly filled line only: 100 bytes give 200 digits, two lines of 80 and one of 40 that
  // is closed here.
  if (column) chunk[fill++] = '\n';
  out.put(chunk, fill);
}

// The page setup goes out before the pixels are fetched, so a failed fetch returns its status with
// the page already begun.
int write_ps(Output& out, int32_t device_code, const Block& b, const PageGeometry& g) {
  const double s = kPointsPerUnit;
  const int32_t w = b.width, h = b.height;
  const bool landscape = w > h;
  const double f = page_fit(g, w, h);

  put_line(out, "%!PS-Adobe-2.0");
  // The casts truncate, so 1.0 is added to the upper right corner to keep the box from cutting the
  // page: 595.3 becomes 596.
  put_line(out, Line()
                    .add("%%BoundingBox: ")
                    .integer(static_cast<int32_t>(g.offset_x * s))
                    .integer(static_cast<int32_t>(g.offset_y * s))
                    .integer(static_cast<int32_t>((g.width + g.offset_x) * s + 1.0))
                    .integer(static_cast<int32_t>((g.height + g.offset_y) * s + 1.0)));
  char version[16];
  format_float(10.3f, 1, version, sizeof version, 4);
  put_line(out, Line().add("%%Creator: TORVEK ").add(" ").add(version));
  put_line(out, Line().number(g.offset_x * s, 3).number(g.offset_y * s, 3).add(" translate "));
  put_line(out, "/DeviceRGB setcolorspace");
  // Turning by 90 degrees makes the y axis point left, so the origin first moves right by the page
  // width. The shift must come before the rotation, or it would run along the turned axes.
  put_line(out, Line().add("gsave").number(landscape ? g.width * s : 0.0, 3).number(0.0, 3).add(" translate "));
  if (landscape) put_line(out, "90 rotate");
  // PostScript paints an image into the unit square, and this stretches that square to the fitted
  // size in points.
  put_line(out, Line().number(w * f * s, 3).number(h * f * s, 3).add(" scale "));
  put_line(out, "<<");
  put_line(out, "/ImageType 1");
  put_line(out, Line().add("/Width").integer(w));
  put_line(out, Line().add("/Height").integer(h));
  put_line(out, "/BitsPerComponent 8");
  put_line(out, "/Decode [0 1 0 1 0 1]");
  char width_text[16];
  format_int(w, width_text, sizeof width_text, 0, 0);
  // The negative height flips the picture, as the rows arrive top first: with h = 480, y = 1 maps
  // to row 0 and y = 0 to row 480.
  put_line(out, Line().add("/ImageMatrix [").add(width_text).add(" 0 0").integer(-h).add(" 0").integer(h).add("] "));
  // The image data is read from the file itself, so the digits must directly follow the image
  // operator.
  put_line(out, "/DataSource currentfile /ASCIIHexDecode filter");
  put_line(out, ">> image");

  uint8_t* pixels = nullptr;
  const int status = fetch_block(device_code, b, true, &pixels);
  if (status != kStatusOk) return status;
  put_hex(out, pixels, static_cast<size_t>(b.pixels()) * 3);
  std::free(pixels);
  put_line(out, "");
  // The > is the end mark of the hexadecimal filter; grestore then undoes the shift, turn and
  // scale made since gsave.
  put_line(out, "> grestore showpage");
  return kStatusOk;
}

}  // namespace

}  // namespace tor::images

using namespace tor::images;

TORAPI int TORCALL qqpps(const char* name, const int* device, const int* width, const int* height,
                         const int* size_flag, const int* page_width, const int* page_height, const int* offset_flag,
                         const int* offset_x, const int* offset_y, int* status) {
  if (!status) return 0;
  // All nine pointers are read further down, so a single null one refuses the call before the file
  // is opened.
  if (!device || !width || !height || !size_flag || !page_width || !page_height || !offset_flag || !offset_x ||
      !offset_y) {
    *status = kStatusNoPicture;
    return 0;
  }
  const Block b = block_for(*width, *height);
  const int s = check_block(*device, b);
  if (s != kStatusOk) {
    *status = s;
    return 0;
  }
  const PageGeometry g = page_geometry(*size_flag, *page_width, *page_height, *offset_flag, *offset_x, *offset_y);
  Output out;
  if (!open_file(&out, name, "w")) {
    *status = kStatusCannotCreate;
    return 0;
  }
  *status = close_file(&out, write_ps(out, *device, b, g));
  return 0;
}
