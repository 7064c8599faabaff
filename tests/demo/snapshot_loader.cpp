// Loads a "!Bitmap" snapshot with the library's own qqvfil into a fresh
// true-colour raster of the given size and writes the picture as a binary
// PPM, so that the gallery check can compare it with the gallery's PNG.
// Usage: demo_snapshot_loader snapshot width height out.ppm
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tordll.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s snapshot width height out.ppm\n", argv[0]);
    return 2;
  }
  int w = std::atoi(argv[2]), h = std::atoi(argv[3]), status = 1;
  if (w <= 0 || h <= 0 || w > 20000 || h > 20000) return 2;
  qqvini(-1, 0, &w, &h, 1, &status);
  if (status != 0) {
    std::printf("qqvini status %d\n", status);
    return 1;
  }
  qqvfil(argv[1], 1, &status);
  std::printf("qqvfil load status %d\n", status);
  if (status != 0) return 1;
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  qqvrdr(rgb.data(), 0, 0, -w, h);
  qqvfin();
  std::FILE* f = std::fopen(argv[4], "wb");
  if (!f) return 1;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
