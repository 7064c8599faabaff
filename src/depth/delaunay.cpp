// Delaunay triangulation by incremental insertion in order of increasing x
// (Bowyer-Watson). The cavity of each point is found by walking to the
// triangle that holds it and growing over neighbours, instead of testing
// every triangle; the triangle array is kept exactly as the scan that tests
// every open triangle would leave it, so that callers get the same
// triangles in the same order and the same status codes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "depth/index_sort.h"
#include "tordll.h"

#include "depth/fp.h"

namespace {

constexpr double kTiny = 1e-35;
// Coordinates at least this large have neighbouring floats more than 1e-35
// apart, so "within 1e-35" means equal.
constexpr double kNormal = 1e-27;

enum Status { kOk = 0, kCapacity = 1, kNoMemory = 2, kEdgeOverflow = 3, kDegenerate = 4 };

struct Triangle {
  int32_t v[3];   // vertex numbers, 1-based
  int32_t nb[3];  // neighbour across edge v[e] -> v[e + 1], -1 outside
  double cx, cy, r2;
  uint8_t degenerate;  // |det| < 1e-35: no circle
  uint8_t closed;      // found complete at its first test: never removed
  uint8_t in_cavity;
  uint8_t untested;    // made by the last insertion
  uint8_t alive;
  int32_t pos;         // place in the caller's order
};

struct Edge {
  int32_t a, b;
  int32_t outer;    // triangle beyond the edge, -1 none
  int32_t removed;  // triangle of the cavity the edge came from
};

struct Work {
  // Coordinates in insertion order (vertex k + 1 is the k-th point by x),
  // so that neighbouring vertices lie side by side in memory.
  const double* x;
  const double* y;
  const int32_t* point_of;  // rank -> the caller's point number - 1
  int32_t n;
  std::vector<Triangle> tri;  // by stable id
  std::vector<int32_t> at;    // position -> id: the caller's triangle order
  std::vector<int32_t> free_ids;
  std::vector<int32_t> fresh;  // made by the last insertion, not yet tested
  std::vector<int32_t> cavity, stack, removal;
  std::vector<Edge> edges;
  std::vector<int32_t> starts, ends;  // vertex -> new triangle, for linking
  int32_t ntri = 0;
  int64_t edge_limit = 0;
  int32_t last = -1;
  // Walk starts: a coarse grid over the points remembering a vertex
  // inserted in each cell, and for every vertex a triangle that has it.
  // Points arrive sorted by x but not by y, so the last triangle alone
  // would be far away.
  std::vector<int32_t> hint;
  std::vector<int32_t> vertex_triangle;
  int32_t hint_nx = 0, hint_ny = 0;
  double hint_x0 = 0, hint_y0 = 0, hint_sx = 0, hint_sy = 0;
};

int32_t hint_cell(const Work& w, double px, double py) {
  double fx = (px - w.hint_x0) * w.hint_sx, fy = (py - w.hint_y0) * w.hint_sy;
  if (!(fx >= 0) || !(fy >= 0)) return -1;
  int32_t ix = fx < w.hint_nx ? static_cast<int32_t>(fx) : w.hint_nx - 1;
  int32_t iy = fy < w.hint_ny ? static_cast<int32_t>(fy) : w.hint_ny - 1;
  return iy * w.hint_nx + ix;
}

void make_circle(Work& w, Triangle& t) {
  double x1 = w.x[t.v[0] - 1], y1 = w.y[t.v[0] - 1];
  double x2 = w.x[t.v[1] - 1], y2 = w.y[t.v[1] - 1];
  double x3 = w.x[t.v[2] - 1], y3 = w.y[t.v[2] - 1];
  double a = x2 - x1, b = y2 - y1, c = x3 - x1, e = y3 - y1;
  double det = a * e - b * c;
  t.degenerate = std::fabs(det) < kTiny;
  if (t.degenerate) {
    t.cx = t.cy = t.r2 = 0;
    return;
  }
  double f = 0.5 / det;
  double s = a * a + b * b, q = c * c + e * e;
  double u = (s * e - q * b) * f, v = (a * q - c * s) * f;
  t.r2 = u * u + v * v;
  t.cx = x1 + u;
  t.cy = y1 + v;
}

// The complete test: no later point (larger x) can fall in the circle.
inline bool complete_at(const Triangle& t, double px) {
  double dx = t.cx - px;
  return dx * dx >= t.r2;
}

inline bool inside(const Triangle& t, double px, double py) {
  if (t.closed || t.degenerate) return false;
  double dx = t.cx - px;
  double dx2 = dx * dx;
  if (dx2 >= t.r2) return false;
  double dy = t.cy - py;
  return dx2 + dy * dy < t.r2;
}

int32_t new_triangle(Work& w, int32_t a, int32_t b, int32_t c) {
  int32_t id;
  if (!w.free_ids.empty()) {
    id = w.free_ids.back();
    w.free_ids.pop_back();
  } else {
    id = static_cast<int32_t>(w.tri.size());
    w.tri.push_back(Triangle{});
  }
  Triangle& t = w.tri[id];
  t.v[0] = a; t.v[1] = b; t.v[2] = c;
  t.nb[0] = t.nb[1] = t.nb[2] = -1;
  t.closed = 0;
  t.in_cavity = 0;
  t.untested = 1;
  t.alive = 1;
  make_circle(w, t);
  w.at[w.ntri] = id;
  t.pos = w.ntri;
  ++w.ntri;
  return id;
}

// Removes the triangle at position p the way the scan does: the last one
// takes its place.
inline void remove_at(Work& w, int32_t p) {
  int32_t last = w.ntri - 1;
  if (p != last) {
    w.at[p] = w.at[last];
    w.tri[w.at[p]].pos = p;
  }
  --w.ntri;
}

double orient(const Work& w, int32_t a, int32_t b, double px, double py) {
  double ax = w.x[a - 1], ay = w.y[a - 1];
  double bx = w.x[b - 1], by = w.y[b - 1];
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Walks from the last new triangle towards the point; -1 when the walk does
// not arrive (only for coordinates that are not numbers).
int32_t locate(const Work& w, double px, double py) {
  int32_t t = w.last;
  int32_t cell = hint_cell(w, px, py);
  if (cell >= 0) {
    // This cell, else the ones to its left, which the sweep has passed.
    for (int k = 0; k < 3 && cell - k >= 0; ++k) {
      int32_t v = w.hint[cell - k];
      if (v < 0) continue;
      int32_t h = w.vertex_triangle[v];
      if (h >= 0 && w.tri[h].alive && (w.tri[h].v[0] == v || w.tri[h].v[1] == v || w.tri[h].v[2] == v)) {
        t = h;
        break;
      }
    }
  }
  if (t < 0) return -1;
  int64_t limit = 4 * static_cast<int64_t>(w.ntri) + 64;
  uint32_t turn = 0;
  for (int64_t step = 0; step < limit; ++step) {
    const Triangle& tr = w.tri[t];
    int32_t next = -1;
    bool outside_all = false;
    for (int k = 0; k < 3; ++k) {
      int e = static_cast<int>((k + turn) % 3);
      if (orient(w, tr.v[e], tr.v[(e + 1) % 3], px, py) < 0) {
        next = tr.nb[e];
        outside_all = next < 0;
        break;
      }
    }
    if (outside_all) return -1;
    if (next < 0) return t;
    t = next;
    ++turn;
  }
  return -1;
}

// The scan over every triangle, used when a degenerate triangle waits for
// its first test: it decides between the two failures in scan order.
int scan_to_failure(Work& w, double px, double py) {
  int64_t held = 0;
  for (int32_t p = 0; p < w.ntri;) {
    Triangle& t = w.tri[w.at[p]];
    bool fresh = t.untested;
    if (fresh && t.degenerate) return kDegenerate;
    bool in = fresh ? (!complete_at(t, px) && inside(t, px, py)) : inside(t, px, py);
    if (!in) {
      ++p;
      continue;
    }
    if (held + 3 >= w.edge_limit) return kEdgeOverflow;
    held += 3;
    remove_at(w, p);
  }
  return kOk;
}

int insert(Work& w, int32_t point) {
  double px = w.x[point], py = w.y[point];
  int32_t vertex = point + 1;

  // First test of the triangles made by the previous insertion. Only this
  // test can find a triangle complete while the point is still left of its
  // circle's centre; every later finding has the point past the circle,
  // where the circle test fails anyway. So this is the one to record.
  for (int32_t id : w.fresh)
    if (w.tri[id].degenerate) return scan_to_failure(w, px, py);
  for (int32_t id : w.fresh) {
    w.tri[id].closed = complete_at(w.tri[id], px);
    w.tri[id].untested = 0;
  }
  w.fresh.clear();

  // The cavity: every triangle whose circle holds the point.
  w.cavity.clear();
  int32_t seed = locate(w, px, py);
  if (seed >= 0 && !inside(w.tri[seed], px, py)) {
    int32_t found = -1;
    for (int e = 0; e < 3 && found < 0; ++e) {
      int32_t nb = w.tri[seed].nb[e];
      if (nb >= 0 && inside(w.tri[nb], px, py)) found = nb;
    }
    seed = found;
  }
  if (seed >= 0) {
    w.stack.clear();
    w.stack.push_back(seed);
    w.tri[seed].in_cavity = 1;
    while (!w.stack.empty()) {
      int32_t id = w.stack.back();
      w.stack.pop_back();
      w.cavity.push_back(id);
      for (int e = 0; e < 3; ++e) {
        int32_t nb = w.tri[id].nb[e];
        if (nb >= 0 && !w.tri[nb].in_cavity && inside(w.tri[nb], px, py)) {
          w.tri[nb].in_cavity = 1;
          w.stack.push_back(nb);
        }
      }
    }
  } else {
    // Rounding left the walk without a triangle: test them all.
    for (int32_t p = 0; p < w.ntri; ++p) {
      int32_t id = w.at[p];
      if (inside(w.tri[id], px, py)) {
        w.tri[id].in_cavity = 1;
        w.cavity.push_back(id);
      }
    }
  }
  if (w.cavity.empty()) return kOk;
  if (3 * static_cast<int64_t>(w.cavity.size()) >= w.edge_limit) {
    for (int32_t id : w.cavity) w.tri[id].in_cavity = 0;
    return kEdgeOverflow;
  }

  // Removal in scan order: positions ascending, each hole filled by the
  // last triangle, which is examined in its new place.
  std::vector<int32_t>& places = w.stack;
  places.clear();
  for (int32_t id : w.cavity) places.push_back(w.tri[id].pos);
  std::sort(places.begin(), places.end());
  w.removal.clear();
  for (int32_t p : places) {
    while (p < w.ntri && w.tri[w.at[p]].in_cavity) {
      w.removal.push_back(w.at[p]);
      remove_at(w, p);
    }
  }

  // The cavity's outline: edges whose reverse is not in the cavity, in the
  // order the removed triangles gave them.
  w.edges.clear();
  for (int32_t id : w.removal) {
    const Triangle& t = w.tri[id];
    for (int e = 0; e < 3; ++e) {
      int32_t nb = t.nb[e];
      if (nb < 0 || !w.tri[nb].in_cavity) w.edges.push_back(Edge{t.v[e], t.v[(e + 1) % 3], nb, id});
    }
  }
  for (int32_t id : w.removal) {
    w.tri[id].in_cavity = 0;
    w.tri[id].alive = 0;
  }

  // One new triangle per outline edge, linked to the outside and to each
  // other around the point.
  if (w.ntri + static_cast<int64_t>(w.edges.size()) > static_cast<int64_t>(w.at.size()))
    return kEdgeOverflow;  // only an outline broken by rounding gets here
  for (const Edge& e : w.edges) {
    int32_t id = new_triangle(w, e.a, e.b, vertex);
    w.fresh.push_back(id);
    Triangle& t = w.tri[id];
    t.nb[0] = e.outer;
    if (e.outer >= 0) {
      Triangle& o = w.tri[e.outer];
      for (int f = 0; f < 3; ++f)
        if (o.nb[f] == e.removed) o.nb[f] = id;
    }
    w.starts[e.a] = id;
    w.ends[e.b] = id;
    w.vertex_triangle[e.a] = id;
    w.vertex_triangle[e.b] = id;
    w.vertex_triangle[vertex] = id;
  }
  for (int32_t id : w.fresh) {
    Triangle& t = w.tri[id];
    t.nb[1] = w.starts[t.v[1]];  // edge b -> point: the triangle starting at b
    t.nb[2] = w.ends[t.v[0]];    // edge point -> a: the triangle ending at a
  }
  for (int32_t id : w.fresh) {
    w.starts[w.tri[id].v[0]] = -1;
    w.ends[w.tri[id].v[1]] = -1;
  }
  // Ids of the cavity are reused only now: while linking, an id must name
  // one triangle.
  for (int32_t id : w.removal) w.free_ids.push_back(id);
  if (!w.fresh.empty()) {
    w.last = w.fresh.back();
    int32_t cell = hint_cell(w, px, py);
    if (cell >= 0) w.hint[cell] = vertex;
  }
  return kOk;
}

void write_triangles(const Work& w, int* tri1, int* tri2, int* tri3, int m) {
  int32_t count = w.ntri < m ? w.ntri : m;
  for (int32_t p = 0; p < count; ++p) {
    const Triangle& t = w.tri[w.at[p]];
    const int32_t* v = t.v;
    auto caller = [&](int32_t k) { return k <= w.n ? w.point_of[k - 1] + 1 : k; };
    tri1[p] = caller(v[0]);
    tri2[p] = caller(v[1]);
    tri3[p] = caller(v[2]);
  }
}

int triangulate(float* x, float* y, int32_t n, int* tri1, int* tri2, int* tri3, int m, int* ntri) {
  Work w;
  w.n = n;
  std::vector<int32_t> order;
  std::vector<double> sx, sy;
  std::vector<int32_t> inserted;
  try {
    size_t cap = 2 * static_cast<size_t>(n) + 8;
    w.tri.reserve(cap);
    w.at.assign(cap, 0);
    w.starts.assign(static_cast<size_t>(n) + 4, -1);
    w.ends.assign(static_cast<size_t>(n) + 4, -1);
    w.vertex_triangle.assign(static_cast<size_t>(n) + 4, -1);
    order.resize(static_cast<size_t>(n));
    sx.resize(static_cast<size_t>(n) + 3);
    sy.resize(static_cast<size_t>(n) + 3);
    inserted.reserve(static_cast<size_t>(n));
  } catch (...) {
    return kNoMemory;
  }
  w.edge_limit = n > 100 ? n : 100;
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  tor::index_sort(order.data(), x, n);

  float xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
  for (int32_t i = 1; i < n; ++i) {
    if (x[i] < xmin) xmin = x[i];
    if (x[i] > xmax) xmax = x[i];
    if (y[i] < ymin) ymin = y[i];
    if (y[i] > ymax) ymax = y[i];
  }
  float dx = xmax - xmin, dy = ymax - ymin;
  float dm = 3.0f * (dx > dy ? dx : dy);
  float xmid = (xmin + xmax) / 2.0f, ymid = (ymin + ymax) / 2.0f;
  x[n] = static_cast<float>(xmid - 0.866 * dm);
  y[n] = static_cast<float>(ymid - 0.5 * dm);
  x[n + 1] = static_cast<float>(xmid + 0.866 * dm);
  y[n + 1] = static_cast<float>(ymid - 0.5 * dm);
  x[n + 2] = xmid;
  y[n + 2] = static_cast<float>(ymid + dm);

  // About eight points per hint cell: finer cells are more often still
  // empty when the sweep reaches them.
  {
    double side = std::sqrt(static_cast<double>(n) / 8.0);
    w.hint_nx = w.hint_ny = side < 1 ? 1 : static_cast<int32_t>(side > 4096 ? 4096 : side);
    w.hint_x0 = xmin;
    w.hint_y0 = ymin;
    w.hint_sx = dx > 0 ? w.hint_nx / static_cast<double>(dx) : 0;
    w.hint_sy = dy > 0 ? w.hint_ny / static_cast<double>(dy) : 0;
    if (!(w.hint_sx < 1e300)) w.hint_sx = 0;
    if (!(w.hint_sy < 1e300)) w.hint_sy = 0;
  }
  for (int32_t k = 0; k < n; ++k) {
    sx[k] = x[order[k]];
    sy[k] = y[order[k]];
  }
  for (int32_t k = n; k < n + 3; ++k) {
    sx[k] = x[k];
    sy[k] = y[k];
  }
  w.x = sx.data();
  w.y = sy.data();
  w.point_of = order.data();
  int status = kOk;
  try {
    w.hint.assign(static_cast<size_t>(w.hint_nx) * w.hint_ny, -1);
    w.last = new_triangle(w, n + 1, n + 2, n + 3);
    w.fresh.push_back(w.last);
    // Points of one x share a run; a long run is checked for repeats by
    // hashing instead of looking back over all of it.
    std::unordered_set<uint64_t> run;
    size_t run_start = 0;
    double run_x = 0;
    auto bits = [](double v) {
      float f = static_cast<float>(v);  // exact: every value came from a float
      uint32_t u;
      std::memcpy(&u, &f, 4);
      return u;
    };
    for (int32_t k = 0; k < n && status == kOk; ++k) {
      const double px = sx[k], py = sy[k];
      if (inserted.empty() || px != run_x) {
        run.clear();
        run_start = inserted.size();
        run_x = px;
      }
      bool repeat = false;
      bool exact = std::fabs(px) >= kNormal && std::fabs(py) >= kNormal;
      uint64_t key = (static_cast<uint64_t>(bits(px)) << 32) | bits(py);
      if (exact && inserted.size() - run_start > 16) {
        if (run.empty())
          for (size_t i = run_start; i < inserted.size(); ++i) {
            int32_t q = inserted[i];
            run.insert((static_cast<uint64_t>(bits(sx[q])) << 32) | bits(sy[q]));
          }
        repeat = run.count(key) != 0;
      } else {
        for (size_t i = inserted.size(); i-- > 0;) {
          int32_t q = inserted[i];
          if (!(std::fabs(sx[q] - px) < kTiny)) break;
          if (std::fabs(sy[q] - py) < kTiny) {
            repeat = true;
            break;
          }
        }
      }
      if (repeat) continue;
      status = insert(w, k);
      if (status == kOk) {
        inserted.push_back(k);
        if (!run.empty()) run.insert(key);
      }
    }
  } catch (...) {
    return kNoMemory;
  }
  if (status != kOk) {
    write_triangles(w, tri1, tri2, tri3, m);
    return status;
  }

  // Drop the triangles on the enclosing corners, in the scan's way.
  for (int32_t p = 0; p < w.ntri;) {
    const Triangle& t = w.tri[w.at[p]];
    if (t.v[0] > n || t.v[1] > n || t.v[2] > n)
      remove_at(w, p);
    else
      ++p;
  }
  write_triangles(w, tri1, tri2, tri3, m);
  *ntri = w.ntri;
  return kOk;
}

}  // namespace

TORAPI int TORCALL qqdlau(float* x, float* y, int n, int* tri1, int* tri2, int* tri3, int m, int* ntri,
                          int* status) {
  if (ntri) *ntri = 0;
  int s = kOk;
  if (static_cast<int64_t>(m) < 2 * static_cast<int64_t>(n) + 1) {
    s = kCapacity;
  } else if (n > 0) {
    if (!x || !y || !tri1 || !tri2 || !tri3) {
      s = kCapacity;
    } else {
      int32_t count = 0;
      s = triangulate(x, y, n, tri1, tri2, tri3, m, &count);
      if (s == kOk && ntri) *ntri = count;
    }
  }
  if (status) *status = s;
  return 0;
}
