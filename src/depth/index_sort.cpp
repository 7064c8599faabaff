// Quicksort with an explicit stack for the large ranges, then one insertion
// pass behind a sentinel. The tie-break makes the order total, so the result
// does not depend on the pivots.
#include "depth/index_sort.h"

#include <cstdlib>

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

}  // namespace

void index_sort(int32_t* order, const float* keys, int32_t count) {
  if (count < 2) return;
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
