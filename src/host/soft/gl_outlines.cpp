// Soft host: wglUseFontOutlinesA, display lists of glyph outlines. Each glyph
// of the context's font is read from FreeType unscaled, flattened, and filled
// through the GLU tessellator, in units of the em square (1.0); each list
// ends with the move by the glyph's advance, as the system's lists do.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "host/host.h"
#include "host/soft/internal.h"

namespace host::soft::detail {

namespace {

struct Point {
  double x, y;
};
using Contour = std::vector<Point>;

// Outline walk in em units, curves cut into chords no farther than the
// deviation from the curve.
struct Flattener {
  // For a font of 2048 units per em this is 1/2048, so a coordinate of 1024 becomes 0.5.
  double scale;      // em per font unit
  double deviation;  // em
  std::vector<Contour> contours;
  // The end of the previous segment. FreeType passes a curve's control and end points only, so the
  // curve functions take their start from here.
  Point last{0, 0};

  Point em(const FT_Vector* v) const { return {v->x * scale, v->y * scale}; }
  void add(Point p) {
    if (contours.empty()) contours.emplace_back();
    contours.back().push_back(p);
    last = p;
  }
  // The number of chords grows with the square root of the bend. A bend of 0.4 at a deviation of
  // 0.002 gives 0.4 / 0.016 = 25, so 5 chords. A straight curve has no bend and still gets one,
  // and 64 is the limit. The deviation must not be zero.
  int pieces(double bend) const {
    const double n = std::ceil(std::sqrt(bend / (8 * deviation)));
    return int(std::clamp(n, 1.0, 64.0));
  }
};

// Starts a new contour. Like the other outline callbacks it returns 0, as any other value makes
// FreeType stop the walk.
int move_to(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->contours.emplace_back();
  f->add(f->em(to));
  return 0;
}

int line_to(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->add(f->em(to));
  return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  const Point p0 = f->last, p1 = f->em(control), p2 = f->em(to);
  const int n = f->pieces(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y));
  // Starts at 1 because the curve's first point is already in the contour; at i = n the weights
  // leave exactly the end point.
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    f->add({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
  }
  return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  const Point p0 = f->last, p1 = f->em(c1), p2 = f->em(c2), p3 = f->em(to);
  // A cubic has two second differences, one for each end, and the larger decides how finely the
  // whole curve is cut.
  const double bend = 1.5 * std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                     std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
  const int n = f->pieces(bend);
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    f->add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
  return 0;
}

// Vertices handed to the tessellator live until the glyph is done.
struct TessData {
  // A deque, because adding to its end leaves earlier elements where they are. The tessellator
  // holds pointers to them, which a growing vector would break.
  std::deque<std::array<double, 3>> store;
  bool failed = false;
};

void HOST_CALLBACK tess_begin(GLenum type) { glBegin(type); }
// Receives the data pointer that was given to gluTessVertex, or the one tess_combine returned;
// both lead to three doubles.
void HOST_CALLBACK tess_vertex(void* v) {
  const double* p = static_cast<const double*>(v);
  glVertex3d(p[0], p[1], p[2]);
}
void HOST_CALLBACK tess_end() { glEnd(); }
void HOST_CALLBACK tess_error(GLenum, void* data) { static_cast<TessData*>(data)->failed = true; }
// Called where contours cross or touch and a new vertex is needed. It carries only a position, so
// the neighbours and their weights are ignored.
void HOST_CALLBACK tess_combine(const double coords[3], void*[4], const float[4], void** out, void* data) {
  auto* d = static_cast<TessData*>(data);
  d->store.push_back({coords[0], coords[1], coords[2]});
  *out = d->store.back().data();
}

// The filled face of the glyph at depth z.
void fill_face(GLUtesselator* tess, const std::vector<Contour>& contours, double z, TessData* data) {
  gluTessBeginPolygon(tess, data);
  for (const Contour& c : contours) {
    // Fewer than three points enclose no area.
    if (c.size() < 3) continue;
    gluTessBeginContour(tess);
    for (const Point& p : c) {
      data->store.push_back({p.x, p.y, z});
      // The pointer is passed twice: once as the position to tessellate and once as the data
      // handed back to tess_vertex.
      gluTessVertex(tess, data->store.back().data(), data->store.back().data());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
}

void outline_loops(const std::vector<Contour>& contours, double z) {
  for (const Contour& c : contours) {
    glBegin(GL_LINE_LOOP);
    for (const Point& p : c) glVertex3d(p.x, p.y, z);
    glEnd();
  }
}

// The sides of an extruded glyph, from z = 0 back to z = -depth.
void sides(const std::vector<Contour>& contours, double depth) {
  for (const Contour& c : contours) {
    if (c.size() < 2) continue;
    glBegin(GL_QUAD_STRIP);
    // Runs one step past the last point and wraps to the first, which closes the band. A triangle
    // gives 8 vertices and so 3 quads.
    for (size_t i = 0; i <= c.size(); ++i) {
      const Point& p = c[i % c.size()];
      glVertex3d(p.x, p.y, 0.0);
      glVertex3d(p.x, p.y, -depth);
    }
    glEnd();
  }
}

}  // namespace

}  // namespace host::soft::detail

namespace host {

using namespace soft::detail;

BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD list_base, FLOAT deviation, FLOAT extrusion,
                         int format, GLYPHMETRICSFLOAT* metrics) {
  Dc* d = find_as<Dc>(dc, Kind::dc);
  if (!d || !wglGetCurrentContext()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The range of codes must end at 0xFFFF. First is tested before the subtraction, so that cannot
  // wrap: from 0xFFF0 at most 16 glyphs are allowed.
  if ((format != int(WGL_FONT_LINES) && format != int(WGL_FONT_POLYGONS)) || deviation < 0 || extrusion < 0 ||
      first > 0xFFFF || count > 0x10000 - first) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto face = static_cast<FT_Face>(outline_face(dc_font(d)));
  if (!face || face->units_per_EM == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Also tells the two modes apart below: null means lines.
  GLUtesselator* tess = format == int(WGL_FONT_POLYGONS) ? gluNewTess() : nullptr;
  if (format == int(WGL_FONT_POLYGONS) && !tess) {
    SetLastError(8);  // ERROR_NOT_ENOUGH_MEMORY
    return FALSE;
  }
  if (tess) {
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<GLUtessCallback>(tess_begin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<GLUtessCallback>(tess_vertex));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<GLUtessCallback>(tess_end));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<GLUtessCallback>(tess_error));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<GLUtessCallback>(tess_combine));
    // TrueType fills by the non-zero rule.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // With the normal given, the tessellator does not have to work out the plane from the
    // vertices; glyphs lie flat in x and y.
    gluTessNormal(tess, 0, 0, 1);
  }
  FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  const double scale = 1.0 / face->units_per_EM;
  BOOL ok = TRUE;
  try {
    for (DWORD i = 0; i < count; ++i) {
      const DWORD code = first + i;
      // Codes below 256 are ANSI characters and need converting; higher ones are used as the
      // character itself.
      const char32_t c = code < 256 ? ansi_char(static_cast<unsigned char>(code)) : char32_t(code);
      const FT_Int32 load = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
      // A character the font lacks gets its missing-glyph shape.
      if (FT_Load_Char(face, c, load) && FT_Load_Glyph(face, 0, load)) {
        // Lists compiled for earlier glyphs remain; only the result tells the caller that the run
        // stopped.
        ok = FALSE;
        break;
      }
      FT_GlyphSlot g = face->glyph;
      // A deviation of 0 falls back to 0.002 em, which also keeps the division in pieces()
      // defined.
      Flattener f{scale, deviation > 0 ? double(deviation) : 0.002, {}, {0, 0}};
      // A glyph that is not an outline leaves no contours, so its list holds little more than the
      // advance.
      if (g->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Decompose(&g->outline, &funcs, &f);
      const double advance = g->advance.x * scale;
      glNewList(list_base + i, GL_COMPILE);
      if (tess) {
        // Shared by the front and back faces, and freed with the glyph once both polygons have
        // been ended.
        TessData data;
        glNormal3f(0, 0, 1);
        fill_face(tess, f.contours, 0.0, &data);
        if (extrusion > 0) {
          glNormal3f(0, 0, -1);
          fill_face(tess, f.contours, -double(extrusion), &data);
          sides(f.contours, extrusion);
        }
      } else {
        outline_loops(f.contours, 0.0);
        if (extrusion > 0) {
          outline_loops(f.contours, -double(extrusion));
          sides(f.contours, extrusion);
        }
      }
      // Recorded inside the list, so that calling several lists in a row sets the glyphs side by
      // side.
      glTranslated(advance, 0, 0);
      glEndList();
      if (metrics) {
        // This box also encloses control points off the curve, so it can be larger than the
        // visible shape. It stays zero for glyphs without an outline.
        FT_BBox box{0, 0, 0, 0};
        if (g->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Get_CBox(&g->outline, &box);
        GLYPHMETRICSFLOAT& m = metrics[i];
        m.gmfBlackBoxX = FLOAT((box.xMax - box.xMin) * scale);
        m.gmfBlackBoxY = FLOAT((box.yMax - box.yMin) * scale);
        // The origin is the upper left corner of the box, hence the largest y.
        m.gmfptGlyphOrigin = POINTFLOAT{FLOAT(box.xMin * scale), FLOAT(box.yMax * scale)};
        m.gmfCellIncX = FLOAT(advance);
        m.gmfCellIncY = 0;
      }
    }
  } catch (const std::bad_alloc&) {
    SetLastError(8);
    ok = FALSE;
  }
  // Reached after a normal end, a failed glyph and an allocation failure alike, so the tessellator
  // is released in each case.
  if (tess) gluDeleteTess(tess);
  return ok;
}

}  // namespace host
