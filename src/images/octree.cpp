// The octree colour quantiser. Pixels go into an eight-level tree of colour
// bits; whenever there are more than 256 leaves, the inner node created last
// on the deepest level is merged into one leaf. The leaves, walked in child
// order, are the palette.
#include "images/octree.h"

#include <cstdlib>
#include <cstring>

namespace tor::images {

namespace {

constexpr int kLevels = 8;
constexpr int kMaxColours = 256;

struct OctreeNode {
  uint32_t count;
  // 64-bit sums: a picture of more than 16 million pixels of one colour
  // would overflow 32 bits.
  uint64_t red_sum, green_sum, blue_sum;
  uint8_t level;
  uint8_t leaf;
  uint8_t palette_index;
  OctreeNode* children[8];
  OctreeNode* next_reducible;  // also the free-list link
};

// Nodes come from chunks and return to a free list: a tree holds at most
// some 2300 nodes at a time, but a picture makes and merges millions.
constexpr int kChunkNodes = 1024;
struct NodeChunk {
  NodeChunk* next;
  OctreeNode nodes[kChunkNodes];
};

struct Octree {
  OctreeNode* root = nullptr;
  uint32_t leaf_count = 0;
  OctreeNode* reducible[kLevels + 1] = {};
  OctreeNode* free_nodes = nullptr;
  NodeChunk* chunks = nullptr;
  int chunk_used = kChunkNodes;
  bool out_of_memory = false;

  ~Octree() {
    while (chunks) {
      NodeChunk* next = chunks->next;
      std::free(chunks);
      chunks = next;
    }
  }

  OctreeNode* new_node(int level) {
    OctreeNode* n;
    if (free_nodes) {
      n = free_nodes;
      free_nodes = n->next_reducible;
    } else {
      if (chunk_used == kChunkNodes) {
        NodeChunk* c = static_cast<NodeChunk*>(std::malloc(sizeof(NodeChunk)));
        if (!c) {
          out_of_memory = true;
          return nullptr;
        }
        c->next = chunks;
        chunks = c;
        chunk_used = 0;
      }
      n = &chunks->nodes[chunk_used++];
    }
    std::memset(n, 0, sizeof(*n));
    n->level = static_cast<uint8_t>(level);
    if (level == kLevels) {
      n->leaf = 1;
      ++leaf_count;
    } else {
      n->next_reducible = reducible[level];
      reducible[level] = n;
    }
    return n;
  }

  void free_node(OctreeNode* n) {
    n->next_reducible = free_nodes;
    free_nodes = n;
  }
};

inline int child_code(int level, uint8_t r, uint8_t g, uint8_t b) {
  const int shift = 7 - level;
  return (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
}

// Adds one pixel; returns the leaf it reached, null when memory ran out.
OctreeNode* insert(Octree& t, uint8_t r, uint8_t g, uint8_t b) {
  OctreeNode** slot = &t.root;
  for (int level = 0;; ++level) {
    if (!*slot && !(*slot = t.new_node(level))) return nullptr;
    OctreeNode* n = *slot;
    if (n->leaf) {
      ++n->count;
      n->red_sum += r, n->green_sum += g, n->blue_sum += b;
      return n;
    }
    slot = &n->children[child_code(level, r, g, b)];
  }
}

// Merges the head of the deepest non-empty reducible list; level 0 when no
// list of levels 7 to 1 has a node. Children of that node are all leaves,
// since every deeper inner node was merged before.
bool reduce(Octree& t) {
  int level = kLevels - 1;
  while (level > 0 && !t.reducible[level]) --level;
  OctreeNode* n = t.reducible[level];
  if (!n) return false;
  t.reducible[level] = n->next_reducible;
  n->next_reducible = nullptr;
  for (OctreeNode*& child : n->children) {
    if (!child) continue;
    n->count += child->count;
    n->red_sum += child->red_sum, n->green_sum += child->green_sum, n->blue_sum += child->blue_sum;
    t.free_node(child);
    child = nullptr;
    --t.leaf_count;
  }
  n->leaf = 1;
  ++t.leaf_count;
  return true;
}

void build_palette(OctreeNode* n, Palette* p, int* next) {
  if (!n) return;
  if (n->leaf) {
    const int i = *next < kMaxColours ? *next : kMaxColours - 1;
    n->palette_index = static_cast<uint8_t>(i);
    const uint64_t c = n->count ? n->count : 1;
    p->red[i] = static_cast<uint8_t>(n->red_sum / c);
    p->green[i] = static_cast<uint8_t>(n->green_sum / c);
    p->blue[i] = static_cast<uint8_t>(n->blue_sum / c);
    ++*next;
    return;
  }
  for (OctreeNode* child : n->children) build_palette(child, p, next);
}

uint8_t map_pixel(const OctreeNode* n, uint8_t r, uint8_t g, uint8_t b) {
  for (int level = 0; n && !n->leaf && level < kLevels; ++level) {
    const OctreeNode* child = n->children[child_code(level, r, g, b)];
    if (!child) break;
    n = child;
  }
  return n ? n->palette_index : 0;
}

// A picture of at most 256 colours never merges: every colour is a leaf
// of its own, and the walk in child order lists them by their bits
// interleaved red, green, blue from the top bit down. The same palette and
// indices come from a table of the colours sorted by that key, without the
// tree. False when the picture has more colours (nothing written then).
constexpr int kHashSlots = 1024;  // a power of two, four times the colours

inline uint32_t tree_order(uint32_t colour) {
  uint32_t key = 0;
  for (int level = 0; level < kLevels; ++level) {
    const int shift = 7 - level;
    key = key << 3 | ((colour >> (16 + shift)) & 1) << 2 | ((colour >> (8 + shift)) & 1) << 1 | ((colour >> shift) & 1);
  }
  return key;
}

inline uint32_t slot_of(uint32_t colour) { return (colour * 2654435761u) >> 22; }

bool quantise_few(const uint8_t* rgb, size_t pixels, uint8_t* indices, Palette* palette) {
  // Slots hold colour + 1, 0 when empty. The first pass numbers the colours
  // in the order they appear; the second turns those numbers into palette
  // indices.
  uint32_t slots[kHashSlots] = {};
  uint8_t slot_number[kHashSlots];
  uint32_t colours[kMaxColours];
  int count = 0;
  uint32_t last = 0xFFFFFFFFu;
  uint8_t number = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = rgb + 3 * i;
    const uint32_t colour = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    if (colour != last) {
      last = colour;
      uint32_t h = slot_of(colour);
      while (slots[h] && slots[h] != colour + 1) h = (h + 1) & (kHashSlots - 1);
      if (!slots[h]) {
        if (count == kMaxColours) return false;
        slots[h] = colour + 1;
        slot_number[h] = static_cast<uint8_t>(count);
        colours[count++] = colour;
      }
      number = slot_number[h];
    }
    indices[i] = number;
  }
  // Insertion sort by tree order: at most 256 keys.
  uint32_t keys[kMaxColours];
  uint8_t order[kMaxColours];
  for (int i = 0; i < count; ++i) {
    const uint32_t k = tree_order(colours[i]);
    int j = i;
    for (; j > 0 && keys[j - 1] > k; --j) keys[j] = keys[j - 1], order[j] = order[j - 1];
    keys[j] = k, order[j] = static_cast<uint8_t>(i);
  }
  uint8_t index_of[kMaxColours] = {};
  for (int i = 0; i < count; ++i) {
    const uint32_t c = colours[order[i]];
    palette->red[i] = static_cast<uint8_t>(c >> 16);
    palette->green[i] = static_cast<uint8_t>(c >> 8);
    palette->blue[i] = static_cast<uint8_t>(c);
    index_of[order[i]] = static_cast<uint8_t>(i);
  }
  palette->count = count;
  for (size_t i = 0; i < pixels; ++i) indices[i] = index_of[indices[i]];
  return true;
}

}  // namespace

int quantise(const uint8_t* rgb, size_t pixels, uint8_t* indices, Palette* palette) {
  std::memset(palette, 0, sizeof(*palette));
  if (quantise_few(rgb, pixels, indices, palette)) return kStatusOk;
  Octree t;
  // A run of one colour reaches the same leaf until a merge changes the tree.
  OctreeNode* last = nullptr;
  uint32_t last_colour = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = rgb + 3 * i;
    const uint32_t colour = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    if (last && colour == last_colour) {
      ++last->count;
      last->red_sum += p[0], last->green_sum += p[1], last->blue_sum += p[2];
      continue;
    }
    last = insert(t, p[0], p[1], p[2]);
    if (!last) return kStatusNoMemory;
    last_colour = colour;
    if (t.leaf_count > kMaxColours) {
      while (t.leaf_count > kMaxColours && reduce(t)) {
      }
      last = nullptr;
    }
  }

  int next = 0;
  build_palette(t.root, palette, &next);
  palette->count = next;

  last_colour = 0;
  bool have_last = false;
  uint8_t last_index = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = rgb + 3 * i;
    const uint32_t colour = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    if (!have_last || colour != last_colour) {
      last_index = map_pixel(t.root, p[0], p[1], p[2]);
      last_colour = colour;
      have_last = true;
    }
    indices[i] = last_index;
  }
  return kStatusOk;
}

}  // namespace tor::images
