// A radix sort on the keys' ordered bits where it gives the same order, else
// quicksort with an explicit stack for the large ranges, then one insertion
// pass behind a sentinel. The tie-break makes the order total for keys that
// are numbers, so that result does not depend on the pivots; keys that are
// not numbers (NaN) compare with nothing, and their order is the one these
// quicksort and insertion steps give.
#include "depth/index_sort.h"

#include <cstdlib>
#include <cstring>

namespace tor {

namespace {

struct Entry {
  float key;
  int32_t index;
};

inline bool before(const Entry& a, const Entry& b) {
  return a.key < b.key || (a.key == b.key && a.index > b.index);
}

// Ranges below this many entries (last - first < 12) are left to the
// insertion pass.
constexpr int32_t kSmall = 12;

template <typename E, typename Before>
void sort_entries(E* e, int32_t count, Before before) {
  if (count < 2) return;
  // The part carried on is never the larger one, so 64 levels hold any
  // 32-bit count; past that the insertion pass still finishes the job.
  int32_t stack[2 * 64];
  int depth = 0;
  int32_t lo = 0, hi = count - 1;
  for (;;) {
    if (hi - lo >= kSmall) {
      int32_t mid = lo + (hi - lo) / 2;
      E pivot = e[mid];
      int32_t i = lo, j = hi;
      for (;;) {
        // Each scan stops at the pivot or at an entry swapped behind it
        // (the comparison is irreflexive), so the cursors stay in range.
        while (before(e[i], pivot)) ++i;
        while (before(pivot, e[j])) --j;
        if (i < j - 1) {
          E t = e[i]; e[i] = e[j]; e[j] = t;
          ++i; --j;
          continue;
        }
        if (i <= j) {
          if (i != j) { E t = e[i]; e[i] = e[j]; e[j] = t; }
          ++i; --j;
        }
        break;
      }
      if (j >= mid) {
        if (depth < 64) { stack[2 * depth] = lo; stack[2 * depth + 1] = j; ++depth; }
        lo = i;
      } else {
        if (depth < 64) { stack[2 * depth] = i; stack[2 * depth + 1] = hi; ++depth; }
        hi = j;
      }
      continue;
    }
    if (depth == 0) break;
    --depth;
    lo = stack[2 * depth];
    hi = stack[2 * depth + 1];
  }
  int32_t first = count < kSmall ? count : kSmall;
  int32_t best = 0;
  for (int32_t i = 1; i < first; ++i)
    if (before(e[i], e[best])) best = i;
  if (best != 0) { E t = e[0]; e[0] = e[best]; e[best] = t; }
  for (int32_t i = 1; i < count; ++i) {
    E v = e[i];
    int32_t j = i;
    // j > 0 only matters for keys that are not numbers (NaN), where the
    // sentinel cannot be trusted.
    while (j > 0 && before(v, e[j - 1])) { e[j] = e[j - 1]; --j; }
    e[j] = v;
  }
}

// Keys as unsigned integers in the order of the floats: -0 becomes +0
// (the two compare equal), a negative float has every bit flipped, any
// other its sign bit set. A NaN has no place in that order: false.
inline bool ordered_bits(const float& f, uint32_t* out) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  if ((u & 0x7FFFFFFFu) > 0x7F800000u) return false;
  if (u == 0x80000000u) u = 0;
  *out = (u & 0x80000000u) ? ~u : u | 0x80000000u;
  return true;
}

// Least significant digit first radix sort in three passes of 11, 11 and 10
// bits. Each pass is stable and the entries go in with the higher index
// first, so equal keys keep the higher index first: the comparison's order
// exactly, without comparing. Only for order[i] = i without NaN keys, and
// given the memory; false leaves order untouched.
bool radix_sort(int32_t* order, const float* keys, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (order[i] != i) return false;
  struct Item {
    uint32_t key;
    int32_t index;
  };
  Item* from = static_cast<Item*>(std::malloc(2 * sizeof(Item) * static_cast<size_t>(count)));
  if (!from) return false;
  Item* to = from + count;
  constexpr int kPasses = 3, kBits = 11, kBuckets = 1 << kBits;
  uint32_t* counts = static_cast<uint32_t*>(std::calloc(kPasses * kBuckets, sizeof(uint32_t)));
  if (!counts) {
    std::free(from);
    return false;
  }
  for (int32_t j = 0; j < count; ++j) {
    const int32_t index = count - 1 - j;
    uint32_t k;
    if (!ordered_bits(keys[index], &k)) {
      std::free(counts);
      std::free(from);
      return false;
    }
    from[j] = Item{k, index};
    ++counts[k & (kBuckets - 1)];
    ++counts[kBuckets + ((k >> kBits) & (kBuckets - 1))];
    ++counts[2 * kBuckets + (k >> (2 * kBits))];
  }
  for (int pass = 0; pass < kPasses; ++pass) {
    uint32_t* c = counts + pass * kBuckets;
    const int shift = pass * kBits;
    // A digit that every key shares leaves the order as it is.
    if (c[(from[0].key >> shift) & (kBuckets - 1)] == static_cast<uint32_t>(count)) continue;
    uint32_t sum = 0;
    for (int b = 0; b < kBuckets; ++b) {
      const uint32_t n = c[b];
      c[b] = sum;
      sum += n;
    }
    for (int32_t j = 0; j < count; ++j) to[c[(from[j].key >> shift) & (kBuckets - 1)]++] = from[j];
    Item* t = from;
    from = to;
    to = t;
  }
  for (int32_t i = 0; i < count; ++i) order[i] = from[i].index;
  std::free(counts);
  std::free(from < to ? from : to);
  return true;
}

}  // namespace

void index_sort(int32_t* order, const float* keys, int32_t count) {
  if (count < 2) return;
  if (radix_sort(order, keys, count)) return;
  // Sorting (key, index) pairs keeps the keys beside the indices; the
  // comparison and so the result are the same as sorting the indices.
  Entry* e = static_cast<Entry*>(std::malloc(sizeof(Entry) * static_cast<size_t>(count)));
  if (e) {
    for (int32_t i = 0; i < count; ++i) e[i] = Entry{keys[order[i]], order[i]};
    sort_entries(e, count, [](const Entry& a, const Entry& b) { return before(a, b); });
    for (int32_t i = 0; i < count; ++i) order[i] = e[i].index;
    std::free(e);
    return;
  }
  index_sort_in_place(order, keys, count);
}

void index_sort_in_place(int32_t* order, const float* keys, int32_t count) {
  if (count < 2) return;
  sort_entries(order, count, [keys](int32_t a, int32_t b) { return before(Entry{keys[a], a}, Entry{keys[b], b}); });
}

}  // namespace tor
