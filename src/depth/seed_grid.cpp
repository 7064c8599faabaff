// The streamline seed grid: cells of the separating distance over the
// domain remember every streamline point, so that a candidate seed is tested
// against the 3 x 3 (x 3) cells around it only; a queue hands the stored
// streamlines back one by one as sources of new seeds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tordll.h"

#include "depth/fp.h"

namespace {

// This is both the queue's first size and its fixed growth step, so create must store the same
// figure in capacity that it allocates.
constexpr int32_t kQueueStep = 100;

// A zeroed cell is a valid empty one, which lets create build the whole grid with calloc. Points
// are packed without gaps, so point p starts at float p * per_point.
struct Cell {
  float* points;
  int32_t count;
  int32_t room;  // points the block can hold
};

// The block holds n1 + n2 points, and both counts stay readable after the points are freed.
struct Streamline {
  float* points;  // packed (x, y[, z]); null once handed back
  int32_t n1, n2;
};

// Every point inside the grid is held twice, in its streamline's queue block and in its cell.
// Freeing a queue block therefore takes nothing away from seed_test.
struct SeedGrid {
  float xmin, xmax, ymin, ymax, zmin, zmax;
  float d;
  int32_t dimension;
  int32_t nx, ny, nz;
  int32_t count;
  int32_t capacity;
  // Index of the streamline now serving as seed source. It starts at 0, so unless add_streamline
  // moves it, the first next_streamline call hands back entry 1.
  int32_t current;
  Cell* cells;
  Streamline* queue;
  // Set when a point did not fit into its cell. The add itself still returns 0, and the failure
  // shows only in the status when the grid is released.
  uint8_t memory_failed;
};

SeedGrid* g_grid = nullptr;

inline bool three_d(const SeedGrid* g) { return g->dimension == 3; }
inline int per_point(const SeedGrid* g) { return three_d(g) ? 3 : 2; }

// trunc((max - min) / d + 1.5), or -1 when it is no usable cell count.
int32_t cell_count(float lo, float hi, float d) {
  float span = (hi - lo) / d;
  // The extra 1.5 leaves a cell for the upper end: a span of 10 with d = 3 gives 3.33 + 1.5 =
  // 4.83, so 4 cells, numbered 0 to 3.
  double c = static_cast<double>(span) + 1.5;
  // The negated test also catches NaN, and the upper bound keeps the cast within int32_t.
  if (!(c >= 1.0) || c > 1e9) return -1;
  return static_cast<int32_t>(c);
}

// trunc((v - min) / d), or a value outside every cell range when it cannot
// be formed.
int32_t cell_of(float v, float lo, float d) {
  float q = (v - lo) / d;
  // Truncation goes towards zero, so q = -0.5 still lands in cell 0, while q = -1.5 gives -1,
  // which callers reject.
  if (!(q > -2.0f && q < 2e9f)) return -2;
  return static_cast<int32_t>(q);
}

void release(SeedGrid* g) {
  int64_t cells = static_cast<int64_t>(g->nx) * g->ny * g->nz;
  if (g->cells)
    for (int64_t i = 0; i < cells; ++i) std::free(g->cells[i].points);
  if (g->queue)
    for (int32_t i = 0; i < g->count; ++i) std::free(g->queue[i].points);
  std::free(g->cells);
  std::free(g->queue);
  std::free(g);
}

// The old grid goes before the new arguments are checked, so a refused creation leaves no grid at
// all.
int create(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax, float d, int32_t dimension) {
  if (g_grid) {
    release(g_grid);
    g_grid = nullptr;
  }
  int32_t nx = cell_count(xmin, xmax, d), ny = cell_count(ymin, ymax, d);
  int32_t nz = dimension == 3 ? cell_count(zmin, zmax, d) : 1;
  // d needs its own test: a reversed range with a negative d, such as 10 to 0 with d = -1, would
  // still give a positive count.
  if (!(d > 0) || nx < 0 || ny < 0 || nz < 0) return 1;
  int64_t cells = static_cast<int64_t>(nx) * ny * nz;
  if (cells > INT32_MAX || static_cast<uint64_t>(cells) > SIZE_MAX / sizeof(Cell)) return 1;
  SeedGrid* g = static_cast<SeedGrid*>(std::calloc(1, sizeof(SeedGrid)));
  if (!g) return 1;
  g->cells = static_cast<Cell*>(std::calloc(static_cast<size_t>(cells), sizeof(Cell)));
  g->queue = static_cast<Streamline*>(std::calloc(kQueueStep, sizeof(Streamline)));
  g->nx = nx;
  g->ny = ny;
  g->nz = nz;
  if (!g->cells || !g->queue) {
    // The stored count is still 0 and the cells are zeroed, so release copes with a half-built
    // grid.
    release(g);
    return 1;
  }
  g->xmin = xmin; g->xmax = xmax;
  g->ymin = ymin; g->ymax = ymax;
  g->zmin = zmin; g->zmax = zmax;
  g->d = d;
  g->dimension = dimension;
  g->capacity = kQueueStep;
  g_grid = g;
  return 0;
}

bool add_to_cell(SeedGrid* g, Cell& c, const float* p) {
  int k = per_point(g);
  // A new cell has count and room both 0, so its first point allocates; room then runs 4, 8, 16.
  // If growth fails, the cell keeps its old block and points.
  if (c.count == c.room) {
    // Doubling instead of one point at a time: the same cells, fewer copies.
    int64_t room = c.room ? 2 * static_cast<int64_t>(c.room) : 4;
    if (room > INT32_MAX / 3) return false;
    float* grown = static_cast<float*>(std::realloc(c.points, static_cast<size_t>(room) * k * sizeof(float)));
    if (!grown) return false;
    c.points = grown;
    c.room = static_cast<int32_t>(room);
  }
  std::memcpy(c.points + static_cast<size_t>(c.count) * k, p, k * sizeof(float));
  ++c.count;
  return true;
}

int add_streamline(const float* xs, const float* ys, const float* zs, int32_t n1, int32_t n2, int32_t first) {
  SeedGrid* g = g_grid;
  if (!g) return 1;
  if (n1 < 0) n1 = 0;
  if (n2 < 0) n2 = 0;
  int64_t n = static_cast<int64_t>(n1) + n2;
  // An empty streamline is accepted without being queued, so its first flag has no effect.
  if (n == 0) return 0;
  bool z = three_d(g);
  if (!xs || !ys || (z && !zs)) return 1;
  int k = per_point(g);
  // This bound also keeps n1 + n2 and the i * k products in next_streamline within int32_t.
  if (n > INT32_MAX / 3) return 1;
  if (g->count == g->capacity) {
    int64_t cap = static_cast<int64_t>(g->capacity) + kQueueStep;
    if (cap > INT32_MAX) return 1;
    Streamline* q = static_cast<Streamline*>(std::realloc(g->queue, static_cast<size_t>(cap) * sizeof(Streamline)));
    if (!q) return 1;
    g->queue = q;
    g->capacity = static_cast<int32_t>(cap);
  }
  float* block = static_cast<float*>(std::malloc(static_cast<size_t>(n) * k * sizeof(float)));
  if (!block) return 1;
  for (int64_t i = 0; i < n; ++i) {
    block[i * k] = xs[i];
    block[i * k + 1] = ys[i];
    if (z) block[i * k + 2] = zs[i];
  }
  g->queue[g->count] = Streamline{block, n1, n2};
  if (first == 0) g->current = g->count;
  ++g->count;
  for (int64_t i = 0; i < n; ++i) {
    const float* p = block + i * k;
    int32_t ix = cell_of(p[0], g->xmin, g->d), iy = cell_of(p[1], g->ymin, g->d);
    int32_t iz = z ? cell_of(p[2], g->zmin, g->d) : 0;
    // A point outside the grid stays in the queued streamline but is not seen by seed_test.
    if (ix < 0 || ix >= g->nx || iy < 0 || iy >= g->ny || iz < 0 || iz >= g->nz) continue;
    // z varies fastest, then y: with ny = 4 and nz = 5, cell (2, 1, 3) is (2 * 4 + 1) * 5 + 3 =
    // 48. seed_test must use the same formula.
    int64_t index = z ? (static_cast<int64_t>(ix) * g->ny + iy) * g->nz + iz : static_cast<int64_t>(ix) * g->ny + iy;
    if (!add_to_cell(g, g->cells[index], p)) g->memory_failed = 1;
  }
  return 0;
}

int next_streamline(float* xs, float* ys, float* zs, int* n1, int* n2) {
  SeedGrid* g = g_grid;
  if (!g || g->count == 0) return 1;
  Streamline& cur = g->queue[g->current];
  std::free(cur.points);
  cur.points = nullptr;
  // At the end current stays on the last entry, so a streamline added later is still reached by
  // the next call.
  if (g->current >= g->count - 1) return 1;
  ++g->current;
  Streamline& s = g->queue[g->current];
  if (n1) *n1 = s.n1;
  if (n2) *n2 = s.n2;
  int32_t n = s.n1 + s.n2;
  int k = per_point(g);
  if (!s.points) return 0;
  for (int32_t i = 0; i < n; ++i) {
    if (xs) xs[i] = s.points[i * k];
    if (ys) ys[i] = s.points[i * k + 1];
    if (k == 3 && zs) zs[i] = s.points[i * k + 2];
  }
  return 0;
}

// 0 when the candidate is far enough from every stored point, else 1.
int seed_test(float x, float y, float z, float factor) {
  SeedGrid* g = g_grid;
  if (!g) return 1;
  bool three = three_d(g);
  // The upper bounds are exclusive, and a NaN coordinate fails the comparison and is refused.
  if (!(g->xmin <= x && x < g->xmax && g->ymin <= y && y < g->ymax)) return 1;
  if (three && !(g->zmin <= z && z < g->zmax)) return 1;
  int32_t ix = cell_of(x, g->xmin, g->d), iy = cell_of(y, g->ymin, g->d);
  int32_t iz = three ? cell_of(z, g->zmin, g->d) : 0;
  if (ix < 0 || ix >= g->nx || iy < 0 || iy >= g->ny || iz < 0 || iz >= g->nz) return 1;
  // The cells searched reach one d around the candidate, which covers the limit for factors up to
  // 1.
  float limit = g->d * factor;
  // Squared distances clearly away from the limit decide without the root;
  // the root rounded to float is within 2^-24 of the exact one.
  const bool quick = limit > 1e-30f && limit < 1e30f;
  // For a limit of 2 the bounds are 3.999996 and 4.000004, and only sums between them need the
  // root. Outside the quick range, -1 and infinity send every finite sum to the root.
  const double near2 = quick ? static_cast<double>(limit) * limit * (1 - 1e-6) : -1.0;
  const double far2 = quick ? static_cast<double>(limit) * limit * (1 + 1e-6) : INFINITY;
  int64_t cells = static_cast<int64_t>(g->nx) * g->ny * g->nz;
  int k = per_point(g);
  for (int32_t i = ix - 1; i <= ix + 1; ++i)
    for (int32_t j = iy - 1; j <= iy + 1; ++j)
      for (int32_t l = three ? iz - 1 : 0; l <= (three ? iz + 1 : 0); ++l) {
        // An index formed with j (or l) out of range names a cell of the
        // neighbouring column; it is looked at all the same.
        int64_t index = three ? (static_cast<int64_t>(i) * g->ny + j) * g->nz + l : static_cast<int64_t>(i) * g->ny + j;
        // This is the only guard on the array access. With ny = 1 a cell can be visited twice,
        // which does not change the answer.
        if (index < 0 || index >= cells) continue;
        const Cell& c = g->cells[index];
        for (int32_t p = 0; p < c.count; ++p) {
          const float* q = c.points + static_cast<size_t>(p) * k;
          float dx = x - q[0], dy = y - q[1];
          double sum = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
          if (three) {
            float dz = z - q[2];
            sum += static_cast<double>(dz) * dz;
          }
          if (sum >= far2) continue;
          if (sum < near2) return 1;
          float dist = static_cast<float>(std::sqrt(sum));
          // A distance exactly equal to the limit counts as far enough.
          if (dist < limit) return 1;
        }
      }
  return 0;
}

}  // namespace

TORAPI int TORCALL qqseed1(float* xmin, float* xmax, float* ymin, float* ymax, float* zmin, float* zmax, float* d,
                           int* dimension, int* mode, int* status) {
  int m = mode ? *mode : -1;
  if (m == 0) {
    // The z bounds must be supplied even for a two-dimensional grid.
    if (!xmin || !xmax || !ymin || !ymax || !zmin || !zmax || !d || !dimension) {
      if (status) *status = 1;
      return 1;
    }
    int r = create(*xmin, *xmax, *ymin, *ymax, *zmin, *zmax, *d, *dimension);
    if (status) *status = r;
    return r;
  }
  if (m == 1) {
    int r = 0;
    if (g_grid) {
      // The flag lives in the grid, so it is read before the release.
      r = g_grid->memory_failed ? 1 : 0;
      release(g_grid);
      g_grid = nullptr;
    }
    if (status) *status = r;
  }
  return 0;
}

TORAPI int TORCALL qqseed2(float* xs, float* ys, float* zs, int* n1, int* n2, int* status) {
  int r = next_streamline(xs, ys, zs, n1, n2);
  if (status) *status = r;
  return r;
}

TORAPI int TORCALL qqseed3(float* x, float* y, float* z, float* factor, int* status) {
  // Missing arguments refuse the candidate. The answer travels only through status, as the return
  // value is 0 either way.
  int r = 1;
  if (x && y && factor) {
    float zv = z ? *z : 0.0f;
    r = seed_test(*x, *y, zv, *factor);
  }
  if (status) *status = r;
  return 0;
}

TORAPI int TORCALL qqseed4(float* xs, float* ys, float* zs, int* n1, int* n2, int* first, int* status) {
  // A missing first flag is passed as 1, which leaves the current source alone.
  int r = add_streamline(xs, ys, zs, n1 ? *n1 : 0, n2 ? *n2 : 0, first ? *first : 1);
  if (status) *status = r;
  return r;
}
