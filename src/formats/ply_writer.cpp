// PLY writer: coloured polygons collected in memory, corners that are equal
// in position and colour stored once, then written as one ASCII PLY 1.0
// file. Equal corners are found through a hash of their exact values, so a
// mesh of millions of corners is collected in linear time; the index given
// is that of the first stored equal vertex, as a search from 0 would find.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/text.h"
#include "tordll.h"

namespace {

constexpr int kVertexStep = 10000;
constexpr int kFaceStep = 40000;
// The face header declares the corner count as "uchar".
constexpr int kMaxCorners = 255;

struct PlyCollection {
  float* x = nullptr;
  float* y = nullptr;
  float* z = nullptr;
  uint8_t* red = nullptr;
  uint8_t* green = nullptr;
  uint8_t* blue = nullptr;
  int vertex_count = 0;
  int vertex_capacity = 0;
  int32_t* faces = nullptr;  // per face: n, then n vertex indices
  int face_length = 0;
  int face_capacity = 0;
  int face_count = 0;
  // Open addressing: vertex index + 1 per slot, 0 for an empty slot; at
  // most half full.
  uint32_t* slots = nullptr;
  uint32_t slot_mask = 0;
};

PlyCollection* g_ply = nullptr;

void free_collection() {
  if (!g_ply) return;
  std::free(g_ply->x);
  std::free(g_ply->y);
  std::free(g_ply->z);
  std::free(g_ply->red);
  std::free(g_ply->green);
  std::free(g_ply->blue);
  std::free(g_ply->faces);
  std::free(g_ply->slots);
  std::free(g_ply);
  g_ply = nullptr;
}

// Grows one array to `count` elements; on failure the old block stays.
template <typename T>
bool grow(T*& array, int64_t count) {
  void* p = std::realloc(array, sizeof(T) * static_cast<size_t>(count));
  if (!p) return false;
  array = static_cast<T*>(p);
  return true;
}

// The next capacity that holds `needed`: at least one step more, and half
// again the current one so that a large mesh is not copied step by step.
int64_t next_capacity(int64_t capacity, int64_t needed, int step) {
  while (capacity < needed) capacity += capacity / 2 > step ? capacity / 2 : step;
  return capacity;
}

uint32_t float_bits(float v) {
  v += 0.0f;  // -0 and +0 compare equal, so they must hash alike
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

uint32_t vertex_hash(float x, float y, float z, uint8_t r, uint8_t g, uint8_t b) {
  uint64_t h = float_bits(x);
  h = h * 0x9E3779B97F4A7C15ull ^ float_bits(y);
  h = h * 0x9E3779B97F4A7C15ull ^ float_bits(z);
  h = h * 0x9E3779B97F4A7C15ull ^ (uint64_t{r} << 16 | uint64_t{g} << 8 | b);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

void insert_slot(PlyCollection& c, int index) {
  uint32_t i = vertex_hash(c.x[index], c.y[index], c.z[index], c.red[index], c.green[index], c.blue[index]) & c.slot_mask;
  while (c.slots[i] != 0) i = (i + 1) & c.slot_mask;
  c.slots[i] = static_cast<uint32_t>(index) + 1;
}

// Room for `corners` more vertices and their face entry; false leaves the
// collection as it was (arrays may have grown, counts are untouched).
bool make_room(PlyCollection& c, int corners) {
  const int64_t vertices = int64_t{c.vertex_count} + corners;
  const int64_t entries = int64_t{c.face_length} + corners + 1;
  if (vertices > INT32_MAX / 2 || entries > INT32_MAX / 2) return false;

  if (vertices > c.vertex_capacity) {
    const int64_t cap = next_capacity(c.vertex_capacity, vertices, kVertexStep);
    if (!grow(c.x, cap) || !grow(c.y, cap) || !grow(c.z, cap) || !grow(c.red, cap) || !grow(c.green, cap) ||
        !grow(c.blue, cap))
      return false;
    c.vertex_capacity = static_cast<int>(cap);
  }
  if (entries > c.face_capacity) {
    const int64_t cap = next_capacity(c.face_capacity, entries, kFaceStep);
    if (!grow(c.faces, cap)) return false;
    c.face_capacity = static_cast<int>(cap);
  }
  if (2 * vertices > int64_t{c.slot_mask} + 1) {
    uint64_t count = uint64_t{c.slot_mask} + 1;
    while (static_cast<int64_t>(count) < 2 * vertices) count *= 2;
    uint32_t* slots = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    if (!slots) return false;
    std::free(c.slots);
    c.slots = slots;
    c.slot_mask = static_cast<uint32_t>(count - 1);
    for (int i = 0; i < c.vertex_count; ++i) insert_slot(c, i);
  }
  return true;
}

PlyCollection* create_collection() {
  auto* c = static_cast<PlyCollection*>(std::calloc(1, sizeof(PlyCollection)));
  if (!c) return nullptr;
  g_ply = c;
  if (!grow(c->x, kVertexStep) || !grow(c->y, kVertexStep) || !grow(c->z, kVertexStep) ||
      !grow(c->red, kVertexStep) || !grow(c->green, kVertexStep) || !grow(c->blue, kVertexStep) ||
      !grow(c->faces, kFaceStep)) {
    free_collection();
    return nullptr;
  }
  c->vertex_capacity = kVertexStep;
  c->face_capacity = kFaceStep;
  return c;
}

// trunc(c * 255 + 0.5), the product in single precision; out-of-range
// components are held to the byte.
uint8_t colour_byte(float c) {
  const double v = static_cast<double>(c * 255.0f) + 0.5;
  if (!(v >= 1.0)) return 0;  // also NaN
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v);
}

// The index of the stored vertex equal to slot `fresh`, or `fresh` itself
// after storing it.
int merge_vertex(PlyCollection& c, int fresh) {
  uint32_t i = vertex_hash(c.x[fresh], c.y[fresh], c.z[fresh], c.red[fresh], c.green[fresh], c.blue[fresh]) & c.slot_mask;
  for (; c.slots[i] != 0; i = (i + 1) & c.slot_mask) {
    const int k = static_cast<int>(c.slots[i] - 1);
    if (c.x[k] == c.x[fresh] && c.y[k] == c.y[fresh] && c.z[k] == c.z[fresh] && c.red[k] == c.red[fresh] &&
        c.green[k] == c.green[fresh] && c.blue[k] == c.blue[fresh])
      return k;
  }
  c.slots[i] = static_cast<uint32_t>(fresh) + 1;
  ++c.vertex_count;
  return fresh;
}

// Buffered output of the file's lines; remembers any failed write.
struct LineWriter {
  std::FILE* file;
  char buffer[1 << 16];
  int used = 0;
  bool failed = false;

  void flush() {
    if (used > 0 && std::fwrite(buffer, 1, static_cast<size_t>(used), file) != static_cast<size_t>(used)) failed = true;
    used = 0;
  }
  void text(const char* s, int n) {
    while (n > 0) {
      if (used == static_cast<int>(sizeof buffer)) flush();
      int part = static_cast<int>(sizeof buffer) - used;
      if (part > n) part = n;
      std::memcpy(buffer + used, s, static_cast<size_t>(part));
      used += part;
      s += part;
      n -= part;
    }
  }
  void text(const char* s) { text(s, static_cast<int>(std::strlen(s))); }
  void integer(int v) {
    char number[16];
    text(number, tor::format_int(v, number, sizeof number, 0, 0));
  }
  void real(float v) {
    char number[128];
    text(number, tor::format_float(v, 6, number, sizeof number, 0));
  }
};

// The object name goes into a header comment: a line break in it would end
// the comment and let the name write header lines of its own.
void object_comment(LineWriter& out, const char* object) {
  out.text("comment object: ");
  for (const char* p = object ? object : ""; *p != '\0'; ++p) {
    const char c = (*p == '\n' || *p == '\r') ? ' ' : *p;
    out.text(&c, 1);
  }
  out.text("\n");
}

bool write_file(const char* name, const char* object, const PlyCollection* c) {
  std::FILE* f = std::fopen(name, "w");  // text mode: the platform's line ends
  if (!f) return false;
  auto* out = static_cast<LineWriter*>(std::malloc(sizeof(LineWriter)));
  if (!out) {
    std::fclose(f);
    return false;
  }
  out->file = f;
  out->used = 0;
  out->failed = false;

  const int vertices = c ? c->vertex_count : 0;
  const int faces = c ? c->face_count : 0;
  out->text("ply\nformat ascii 1.0\ncomment author: Torvek\n");
  object_comment(*out, object);
  out->text("element vertex ");
  out->integer(vertices);
  out->text("\nproperty float x\nproperty float y\nproperty float z\n"
            "property uchar red\nproperty uchar green\nproperty uchar blue\n"
            "element face ");
  out->integer(faces);
  out->text("\nproperty list uchar int vertex_indices\nend_header\n");
  for (int i = 0; i < vertices; ++i) {
    out->real(c->x[i]);
    out->text(" ");
    out->real(c->y[i]);
    out->text(" ");
    out->real(c->z[i]);
    out->text(" ");
    out->integer(c->red[i]);
    out->text(" ");
    out->integer(c->green[i]);
    out->text(" ");
    out->integer(c->blue[i]);
    out->text("\n");
  }
  for (int at = 0; c && at < c->face_length;) {
    const int n = c->faces[at++];
    out->integer(n);
    for (int k = 0; k < n; ++k) {
      out->text(" ");
      out->integer(c->faces[at++]);
    }
    out->text("\n");
  }
  out->flush();
  bool ok = !out->failed;
  std::free(out);
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace

TORAPI int TORCALL qqply1(const float* x, const float* y, const float* z, const float* red, const float* green,
                          const float* blue, int* n, int* status) {
  const int corners = *n;
  // A polygon the file cannot hold is not stored: more corners than the
  // "uchar" count allows, or a coordinate that is not a number.
  bool storable = corners >= 0 && corners <= kMaxCorners &&
                  (corners == 0 || (x && y && z && red && green && blue));
  for (int i = 0; storable && i < corners; ++i)
    storable = std::isfinite(x[i]) && std::isfinite(y[i]) && std::isfinite(z[i]);
  PlyCollection* c = g_ply;
  if (storable && !c) c = create_collection();
  if (!storable || !c || !make_room(*c, corners)) {
    *status = 1;
    return 1;
  }

  c->faces[c->face_length++] = corners;
  for (int i = 0; i < corners; ++i) {
    const int fresh = c->vertex_count;
    c->x[fresh] = x[i];
    c->y[fresh] = y[i];
    c->z[fresh] = z[i];
    c->red[fresh] = colour_byte(red[i]);
    c->green[fresh] = colour_byte(green[i]);
    c->blue[fresh] = colour_byte(blue[i]);
    c->faces[c->face_length++] = merge_vertex(*c, fresh);
  }
  ++c->face_count;
  *status = 0;
  return 0;
}

TORAPI int TORCALL qqply2(const char* name, const char* object, int* mode, int* status) {
  *status = 0;
  if (*mode == 0 && !(name && write_file(name, object, g_ply))) *status = 1;
  free_collection();
  return 0;
}
