// The index sort shared by the polygon store and the triangulation: ascending
// keys, and among equal keys the higher index first, so that fetching from
// the end returns equal-key polygons in the order they were stored.
#pragma once

#include <cstdint>

namespace tor {

// Sorts order[0..count) (entries are indices into keys) by the rule above.
void index_sort(int32_t* order, const float* keys, int32_t count);

// The same sort without working memory, reading keys through the indices;
// index_sort falls back on it when memory runs out.
void index_sort_in_place(int32_t* order, const float* keys, int32_t count);

}  // namespace tor
