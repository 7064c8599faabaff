// The PPM writer: the block of the current device as a binary portable
// pixmap (P6, maximum value 255), always in red-green-blue.
#include <cstdlib>
#include <cstring>

#include "frame/text.h"
#include "images/output_frame.h"
#include "tordll.h"

namespace tor::images {

namespace {

// The pixels are fetched before the header is put, so a failed fetch returns with nothing written
// to out from here. The buffer handed back through pixels is freed here once it has been written.
int write_ppm(Output& out, int32_t device_code, const Block& b) {
  uint8_t* pixels = nullptr;
  const int status = fetch_block(device_code, b, true, &pixels);
  if (status != kStatusOk) return status;
  char header[64] = "P6\n";
  char number[16];
  format_int(b.width, number, sizeof number, 0, 0);
  // Two ten-digit sizes make 3 + 10 + 1 + 10 + 5 = 29 characters, so the limit of 60 cuts nothing
  // off and stays within the 64 bytes.
  append_bounded(header, number, 60);
  append_bounded(header, " ", 60);
  format_int(b.height, number, sizeof number, 0, 0);
  append_bounded(header, number, 60);
  append_bounded(header, "\n255\n", 60);
  out.put(header, std::strlen(header));
  out.put(pixels, static_cast<size_t>(b.pixels()) * 3);
  std::free(pixels);
  return kStatusOk;
}

}  // namespace

}  // namespace tor::images

using namespace tor::images;

TORAPI int TORCALL qqpppm(const char* name, const int* device, const int* width, const int* height,
                          const int* unused, int* status) {
  (void)unused;
  if (!status) return 0;
  if (!device || !width || !height) {
    *status = kStatusNoPicture;
    return 0;
  }
  // The block is checked before open_file is called, so a refused request never gets as far as the
  // file.
  const Block b = block_for(*width, *height);
  const int s = check_block(*device, b);
  if (s != kStatusOk) {
    *status = s;
    return 0;
  }
  Output out;
  if (!open_file(&out, name, "wb")) {
    *status = kStatusCannotCreate;
    return 0;
  }
  *status = close_file(&out, write_ppm(out, *device, b));
  return 0;
}
