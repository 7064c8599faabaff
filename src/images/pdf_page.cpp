// The raster PDF writer: a one-page PDF document holding the block of the
// current device as one RGB image XObject, scaled to fit the page and turned
// by 90 degrees when it is wider than high. Written by the PDF document
// writer with a state of its own, so a vector document may be open meanwhile.
#include <cstdlib>

#include "images/output_frame.h"
#include "pdf/pdf_state.h"
#include "tordll.h"

namespace tor::images {

namespace {

// The image stream's length is a 32-bit number.
constexpr int64_t kMaxImageBytes = 0x7fffffff - 4096;

int write_pdf_page(pdf::PdfState& s, const char* name, int32_t device_code, const Block& b, const PageGeometry& g,
                   bool compress) {
  const double pts = kPointsPerUnit;
  const int32_t w = b.width, h = b.height;
  const bool landscape = w > h;
  const int32_t page_w = static_cast<int32_t>(g.width * pts + 0.5);
  const int32_t page_h = static_cast<int32_t>(g.height * pts + 0.5);

  int status = pdf::open_document(s, name, page_w, page_h, compress ? 1 : 0, landscape);
  if (status != kStatusOk) return status;

  uint8_t* pixels = nullptr;
  status = fetch_block(device_code, b, true, &pixels);
  if (status != kStatusOk) return status;  // the state's release removes the file
  pdf::end_content(s);
  s.image_width = w;
  s.image_height = h;
  s.mask = 0;
  pdf::begin_image(s);
  pdf::write(s, pixels, b.pixels() * 3);
  std::free(pixels);
  pdf::end_image(s);
  pdf::begin_content(s);

  const double f = page_fit(g, w, h);
  using pdf::Line;
  pdf::write(s, "q\n");
  pdf::write(s, Line().str("1 0 0 1").num(static_cast<float>(landscape ? g.width * pts : 0.0), 2).num(0.0f, 2).str(" cm\n"));
  if (landscape) pdf::write(s, "0 1 -1 0 0 0 cm\n");
  pdf::write(s, Line()
                    .num(static_cast<float>(w * f * pts), 2)
                    .str(" 0 0")
                    .num(static_cast<float>(h * f * pts), 2)
                    .str(" 0 0 cm\n"));
  pdf::write(s, "/Image1 Do\n");
  pdf::write(s, "Q\n");
  // Ends the stream, writes the page and the rest of the document, closes the file.
  return pdf::close_document(s) ? kStatusOk : kStatusWriteFailed;
}

}  // namespace

}  // namespace tor::images

using namespace tor::images;

TORAPI int TORCALL qqppdf(const char* name, const int* device, const int* width, const int* height,
                          const int* size_flag, const int* page_width, const int* page_height, const int* offset_flag,
                          const int* offset_x, const int* offset_y, const int* option, int* status) {
  if (!status) return 0;
  if (!device || !width || !height || !size_flag || !page_width || !page_height || !offset_flag || !offset_x ||
      !offset_y || !option) {
    *status = kStatusNoPicture;
    return 0;
  }
  const Block b = block_for(*width, *height);
  int s = check_block(*device, b);
  if (s == kStatusOk && b.pixels() * 3 > kMaxImageBytes) s = kStatusNoPicture;
  if (s != kStatusOk) {
    *status = s;
    return 0;
  }
  // The offsets are read and have no effect on a PDF page.
  const PageGeometry g = page_geometry(*size_flag, *page_width, *page_height, *offset_flag, *offset_x, *offset_y);
  tor::pdf::PdfState* state = tor::pdf::create_state();
  if (!state) {
    *status = kStatusNoMemory;
    return 0;
  }
  *status = write_pdf_page(*state, name, *device, b, g, *option == 1);
  tor::pdf::destroy_state(state);
  return 0;
}
