// The depth-sorted polygon store for painter's-method surfaces: polygons are
// stored with a depth key, sorted once, and fetched from the farthest key
// down. Polygon blocks never move; only the order array is sorted.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "depth/index_sort.h"
#include "tordll.h"

namespace {

constexpr int32_t kDefaultCapacity = 10000;
constexpr int32_t kGrowth = 10000;
constexpr int32_t kFetchMax = 12;

struct PolygonStore {
  float** polygons;   // blocks: n + 0.5 as a float, then n (x, y) pairs
  int32_t* order;
  uint32_t* colours;  // the caller's float, bit for bit
  int32_t* extras;
  float* keys;
  int32_t capacity;
  int32_t count;
  int32_t default_points;
};

PolygonStore* g_store = nullptr;

void free_store(PolygonStore* s) {
  if (!s) return;
  if (s->polygons)
    for (int32_t i = 0; i < s->count; ++i) std::free(s->polygons[i]);
  std::free(s->polygons);
  std::free(s->order);
  std::free(s->colours);
  std::free(s->extras);
  std::free(s->keys);
  std::free(s);
}

PolygonStore* create_store(int32_t capacity, int32_t default_points) {
  PolygonStore* s = static_cast<PolygonStore*>(std::calloc(1, sizeof(PolygonStore)));
  if (!s) return nullptr;
  size_t n = static_cast<size_t>(capacity);
  s->polygons = static_cast<float**>(std::malloc(n * sizeof(float*)));
  s->order = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  s->colours = static_cast<uint32_t*>(std::malloc(n * sizeof(uint32_t)));
  s->extras = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  s->keys = static_cast<float*>(std::malloc(n * sizeof(float)));
  if (!s->polygons || !s->order || !s->colours || !s->extras || !s->keys) {
    free_store(s);
    return nullptr;
  }
  s->capacity = capacity;
  s->default_points = default_points;
  return s;
}

template <typename T>
bool grow_array(T*& array, int32_t capacity) {
  T* p = static_cast<T*>(std::realloc(array, static_cast<size_t>(capacity) * sizeof(T)));
  if (!p) return false;
  array = p;
  return true;
}

// Grows all five arrays together. A failure part way leaves some arrays
// larger than the capacity says, which is harmless.
bool grow_to(PolygonStore* s, int32_t capacity) {
  if (!grow_array(s->polygons, capacity) || !grow_array(s->order, capacity) ||
      !grow_array(s->colours, capacity) || !grow_array(s->extras, capacity) ||
      !grow_array(s->keys, capacity))
    return false;
  s->capacity = capacity;
  return true;
}

bool grow(PolygonStore* s) {
  // Steps of half the capacity keep a million appends linear; the fixed
  // step is the fallback when the larger block is not to be had.
  int64_t half = s->capacity / 2;
  int64_t limit = INT32_MAX;
  if (half > kGrowth && s->capacity + half <= limit && grow_to(s, static_cast<int32_t>(s->capacity + half)))
    return true;
  if (s->capacity + int64_t{kGrowth} > limit) return false;
  return grow_to(s, s->capacity + kGrowth);
}

int32_t append(const float* xs, const float* ys, int32_t n, const float* key, uint32_t colour, int32_t extra) {
  PolygonStore* s = g_store;
  if (!s) return 1;
  if (n < 0 || (n > 0 && (!xs || !ys))) n = 0;
  if (s->count >= s->capacity && !grow(s)) return 1;
  size_t bytes = 4 + 8 * static_cast<size_t>(n);
  if (static_cast<uint64_t>(n) > (SIZE_MAX - 4) / 8) return 1;
  float* block = static_cast<float*>(std::malloc(bytes));
  if (!block) return 1;
  block[0] = static_cast<float>(n) + 0.5f;
  for (int32_t i = 0; i < n; ++i) {
    std::memcpy(&block[1 + 2 * i], &xs[i], 4);
    std::memcpy(&block[2 + 2 * i], &ys[i], 4);
  }
  int32_t at = s->count;
  s->polygons[at] = block;
  s->keys[at] = key ? *key : 0.0f;
  s->colours[at] = colour;
  s->extras[at] = extra;
  // Until the next sort a new polygon sits at its own place in the order,
  // so that a fetch never meets an unset entry.
  s->order[at] = at;
  s->count = at + 1;
  return 0;
}

// Fetching reads the store through the order array; nothing is copied.
void fetch(float* xs, float* ys, int32_t k, float* colour, int32_t* extra, int32_t* n) {
  PolygonStore* s = g_store;
  if (!s || k < 0 || k >= s->count) {
    if (n) *n = 0;
    return;
  }
  const int32_t at = s->count - 1 - k;
  const int32_t p = s->order[at];
#if defined(__GNUC__)
  // Callers fetch k = 0, 1, 2, ...: what a few calls ahead will read.
  if (at >= 16) {
    const int32_t q = s->order[at - 16];
    __builtin_prefetch(s->polygons + q);
    __builtin_prefetch(s->colours + q);
    __builtin_prefetch(s->extras + q);
  }
  if (at >= 8) __builtin_prefetch(s->polygons[s->order[at - 8]]);
#endif
  const float* block = s->polygons[p];
  float stored = block[0];
  int32_t points = stored >= static_cast<float>(kFetchMax) ? kFetchMax : static_cast<int32_t>(stored);
  if (points < 0) points = 0;
  if (xs && ys) {
    for (int32_t i = 0; i < points; ++i) {
      std::memcpy(&xs[i], &block[1 + 2 * i], 4);
      std::memcpy(&ys[i], &block[2 + 2 * i], 4);
    }
  }
  if (colour) std::memcpy(colour, &s->colours[p], 4);
  if (extra) *extra = s->extras[p];
  if (n) *n = points;
}

// Read through the argument's address: a float argument copied through the
// x87 registers could lose a signalling NaN's payload.
uint32_t float_bits(const float& f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

TORAPI int TORCALL qqsini(int mode, int capacity, int* io) {
  switch (mode) {
    case 0: {
      free_store(g_store);
      g_store = nullptr;
      int32_t points = io ? *io : 0;
      if (points == 0) points = 4;
      int32_t cap = capacity > 0 ? capacity : kDefaultCapacity;
      g_store = create_store(cap, points);
      if (io) *io = g_store ? 0 : 1;
      break;
    }
    case 1:
      free_store(g_store);
      g_store = nullptr;
      if (io) *io = 0;
      break;
    case 2:
      if (g_store) {
        for (int32_t i = 0; i < g_store->count; ++i) g_store->order[i] = i;
        tor::index_sort(g_store->order, g_store->keys, g_store->count);
      }
      if (io) *io = 0;
      break;
    case 3:
      if (io) *io = g_store ? g_store->count : 0;
      break;
    default:
      break;
  }
  return 0;
}

TORAPI int TORCALL qqsput2(float* xs, float* ys, int n, float* key, float colour, int extra, int* status) {
  int32_t r = append(xs, ys, n, key, float_bits(colour), extra);
  if (status) *status = r;
  return 0;
}

TORAPI int TORCALL qqsput(float* xs, float* ys, float* key, float colour, int* io) {
  int32_t n = 4;
  if (g_store) n = g_store->default_points == 1 ? (io ? *io : 0) : g_store->default_points;
  int32_t r = append(xs, ys, n, key, float_bits(colour), 0);
  if (io) *io = r;
  return 0;
}

TORAPI int TORCALL qqsget2(float* xs, float* ys, int k, float* colour, int* extra, int* n) {
  fetch(xs, ys, k, colour, extra, n);
  return 0;
}

TORAPI int TORCALL qqsget(float* xs, float* ys, int k, float* colour, int* n) {
  fetch(xs, ys, k, colour, nullptr, n);
  return 0;
}
