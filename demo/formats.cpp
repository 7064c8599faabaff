// Demo piece: a coloured 3-D surface written as a PLY mesh, the way a
// plotting caller hands a shaded surface to 3-D viewers and printers.
#include <cmath>

#include "demo.h"
#include "tordll.h"

namespace {

// A damped ripple over [-1, 1]^2, coloured from blue (low) to red (high).
void surface(float u, float v, float* x, float* y, float* z, float* r, float* g, float* b) {
  const float d = std::sqrt(u * u + v * v);
  *x = u;
  *y = v;
  *z = 0.35f * std::cos(9.0f * d) * std::exp(-2.0f * d);
  const float t = (*z + 0.35f) / 0.7f;
  *r = t;
  *g = 0.3f + 0.5f * (1.0f - std::fabs(2.0f * t - 1.0f));
  *b = 1.0f - t;
}

void ply_surface(const std::string& out_dir) {
  const int cells = 60;
  int status = 0, four = 4;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      float x[4], y[4], z[4], r[4], g[4], b[4];
      const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
      for (int k = 0; k < 4; ++k)
        surface(-1.0f + 2.0f * (i + di[k]) / cells, -1.0f + 2.0f * (j + dj[k]) / cells, &x[k], &y[k], &z[k], &r[k],
                &g[k], &b[k]);
      qqply1(x, y, z, r, g, b, &four, &status);
      if (status != 0) break;
    }
  const std::string name = "ripple.ply";
  int mode = 0;
  qqply2(demo::path(out_dir, name).c_str(), "ripple surface", &mode, &status);
  if (status == 0) {
    demo::progress(name + ": 3721 vertices, 3600 coloured quadrilaterals");
    demo::gallery_file(name, "PLY mesh of a coloured ripple surface (ASCII PLY 1.0, shared corners merged)");
  } else {
    demo::progress(name + ": cannot be written");
  }
}

demo::Register piece(80, "formats: PLY surface", ply_surface);

}  // namespace
