// The depth-sorted polygon store: order by key with the stable tie-break,
// growth, point counts and fetching past the end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "depth/index_sort.h"
#include "tordll.h"

namespace {

// Opens the polygon store for the length of a test: mode 0 of qqsini creates it and mode 1
// releases it. No handle is passed around, so the store is state shared by the calls below, and a
// test keeps one Store alive at a time. The io argument carries the default point count in and the
// status out, 0 for success.
struct Store {
  explicit Store(int points = 0, int capacity = 0) {
    int io = points;
    qqsini(0, capacity, &io);
    EXPECT_EQ(io, 0);
  }
  ~Store() {
    int io = -1;
    qqsini(1, 0, &io);
  }
};

// Point i is (key + i, -key - i), so fetched coordinates tell which polygon they came from: key 1
// with four points gives x 1, 2, 3, 4. The ASSERT leaves only this helper, not the calling test.
void put(float key, float colour, int extra, int n = 4) {
  std::vector<float> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    xs[i] = key + i;
    ys[i] = -key - i;
  }
  // Starts at a value that is not success, so a call that never writes the status fails the check.
  int status = -1;
  qqsput2(xs.data(), ys.data(), n, &key, colour, extra, &status);
  ASSERT_EQ(status, 0);
}

// Mode 2 sorts what has been put so far; later puts need another call.
void sort_store() {
  int io = -1;
  qqsini(2, 0, &io);
  EXPECT_EQ(io, 0);
}

// The arrays hold twelve points because a fetch delivers at most that many, however long the
// stored polygon is.
struct Fetched {
  float colour;
  int extra, n;
  float xs[12], ys[12];
};

Fetched get(int k) {
  Fetched f{};
  // A fetch out of range must write 0, which -1 keeps apart from a count left untouched.
  f.n = -1;
  qqsget2(f.xs, f.ys, k, &f.colour, &f.extra, &f.n);
  return f;
}

}  // namespace

TEST(PolygonStore, FetchRunsFromTheLargestKeyDown) {
  Store s;
  put(1.0f, 10, 1);
  put(3.0f, 30, 2);
  put(2.0f, 20, 3);
  sort_store();
  // Keys 3, 2, 1 were stored with extras 2, 3, 1, so that is the order expected back.
  const int extras[] = {2, 3, 1};
  const float colours[] = {30, 20, 10};
  for (int k = 0; k < 3; ++k) {
    Fetched f = get(k);
    EXPECT_EQ(f.extra, extras[k]) << k;
    EXPECT_EQ(f.colour, colours[k]) << k;
    EXPECT_EQ(f.n, 4);
  }
  EXPECT_EQ(get(3).n, 0);
  EXPECT_EQ(get(-1).n, 0);
}

TEST(PolygonStore, EqualKeysComeBackInStoredOrder) {
  Store s;
  // The 14 multiples of 3 share key 5 and the other 26 share key 1, so the tie-break alone settles
  // the order inside each group.
  for (int i = 0; i < 40; ++i) put(i % 3 == 0 ? 5.0f : 1.0f, 0, i);
  sort_store();
  std::vector<int> got;
  for (int k = 0; k < 40; ++k) got.push_back(get(k).extra);
  std::vector<int> want;
  for (int i = 0; i < 40; ++i) if (i % 3 == 0) want.push_back(i);
  for (int i = 0; i < 40; ++i) if (i % 3 != 0) want.push_back(i);
  EXPECT_EQ(got, want);
}

// The sort against a reference order on many keys with repeats: large enough
// for the quicksort ranges, with the tie-break deciding most places.
TEST(PolygonStore, SortMatchesTheReferenceOrder) {
  std::mt19937 rng(7);
  for (int count : {0, 1, 2, 12, 13, 14, 100, 5000}) {
    std::vector<float> keys(count);
    // Fifty possible values in steps of 0.25, all exact in a float, so repeats are truly equal.
    // With 5000 keys each value occurs about a hundred times.
    for (auto& k : keys) k = static_cast<float>(rng() % 50) * 0.25f;
    std::vector<int32_t> order(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    tor::index_sort(order.data(), keys.data(), count);
    for (int i = 1; i < count; ++i) {
      int a = order[i - 1], b = order[i];
      // Keys ascend, but equal keys have the higher index first. Fetches run from the end of the
      // order backwards, which turns this into stored order: keys {1, 1} sort to {1, 0} and are
      // fetched as 0, 1. An index appearing twice in a row also fails here.
      ASSERT_TRUE(keys[a] < keys[b] || (keys[a] == keys[b] && a > b)) << count << " at " << i;
    }
    std::vector<int32_t> same(count);
    for (int i = 0; i < count; ++i) same[i] = i;
    tor::index_sort_in_place(same.data(), keys.data(), count);
    EXPECT_EQ(same, order) << count;
  }
}

// Keys of every kind of float: the order is the comparison sort's exactly,
// with -0 and +0 equal (the tie-break decides), infinities, subnormals,
// arbitrary bit patterns, and keys that are not numbers.
TEST(PolygonStore, SortGivesTheComparisonOrderForEveryKind) {
  std::mt19937 rng(11);
  // Only a NaN differs from itself.
  auto is_nan = [](float f) { return f != f; };
  struct Case {
    const char* what;
    int count;
    // A plain function pointer, which the lambdas without captures convert to. The index lets a
    // case place its NaNs at fixed positions.
    float (*key)(std::mt19937&, int);
  };
  const Case cases[] = {
      {"signed zeros and small integers", 3000,
       [](std::mt19937& r, int) { const float v[] = {0.0f, -0.0f, 1.0f, -1.0f, -2.0f}; return v[r() % 5]; }},
      {"infinities and subnormals", 3000,
       [](std::mt19937& r, int) {
         const float v[] = {INFINITY, -INFINITY, 1e-45f, -1e-45f, 1e-40f, 0.0f, 3.0f};
         return v[r() % 7];
       }},
      {"plot depths", 200000, [](std::mt19937& r, int) { return static_cast<float>(r() % 100000) * 1e-4f - 3.0f; }},
      {"random bit patterns", 50000,
       [](std::mt19937& r, int) {
         uint32_t u = r();
         // An exponent of all ones means infinity or NaN. Clearing it and the top fraction bit
         // leaves a zero or a subnormal, for example 0x7FC00001 becomes 0x00000001, so the
         // pairwise check still applies to this case.
         if ((u & 0x7F800000u) == 0x7F800000u) u &= ~0x00400000u & ~0x7F800000u;  // numbers only
         float f;
         std::memcpy(&f, &u, 4);
         return f;
       }},
      {"one NaN among numbers", 500, [](std::mt19937& r, int i) { return i == 250 ? NAN : static_cast<float>(r() % 9); }},
      {"many NaNs", 5000, [](std::mt19937& r, int i) { return i % 5 == 0 ? NAN : static_cast<float>(r() % 40) - 20.0f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> keys(c.count);
    for (int i = 0; i < c.count; ++i) keys[i] = c.key(rng, i);
    std::vector<int32_t> order(c.count), want(c.count);
    for (int i = 0; i < c.count; ++i) order[i] = want[i] = i;
    tor::index_sort(order.data(), keys.data(), c.count);
    tor::index_sort_in_place(want.data(), keys.data(), c.count);
    EXPECT_EQ(order, want);
    bool nan = false;
    for (float k : keys) nan |= is_nan(k);
    // Comparisons with a NaN are false, so the pairwise check would fail on it. Those cases rest
    // on both sorts agreeing.
    if (!nan) {
      for (int i = 1; i < c.count; ++i) {
        const int a = order[i - 1], b = order[i];
        ASSERT_TRUE(keys[a] < keys[b] || (keys[a] == keys[b] && a > b)) << " at " << i;
      }
    }
  }
}

// No order is expected here, only that the result is still a permutation of 0 to 299.
TEST(PolygonStore, NotANumberKeysStayInBounds) {
  std::vector<float> keys(300);
  for (int i = 0; i < 300; ++i) keys[i] = i % 7 == 0 ? NAN : static_cast<float>((i * 37) % 101);
  std::vector<int32_t> order(300);
  for (int i = 0; i < 300; ++i) order[i] = i;
  tor::index_sort(order.data(), keys.data(), 300);
  std::vector<int> seen(300, 0);
  for (int v : order) {
    // The range is asserted before the count, since a bad index would write outside seen.
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 300);
    ++seen[v];
  }
  for (int c : seen) EXPECT_EQ(c, 1);
}

TEST(PolygonStore, LongPolygonsAreFetchedWithTwelvePoints) {
  Store s;
  put(1.0f, 0, 0, 15);
  put(2.0f, 0, 0, 3);
  sort_store();
  // Key 2 sorts in front, so the 15-point polygon is at place 1. Its first twelve points are the
  // ones kept.
  Fetched f = get(1);
  EXPECT_EQ(f.n, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f.xs[i], 1.0f + i);
  EXPECT_EQ(get(0).n, 3);
}

TEST(PolygonStore, GrowsPastItsCapacityWithoutLoss) {
  Store s;
  for (int i = 0; i < 10001; ++i) put(static_cast<float>(i), 0, i, 1);
  // Mode 3 reports the number of stored polygons through io.
  int io = -1;
  qqsini(3, 0, &io);
  EXPECT_EQ(io, 10001);
  sort_store();
  // Key and extra are both i, so place k must hold 10000 - k.
  for (int k : {0, 1, 5000, 10000}) EXPECT_EQ(get(k).extra, 10000 - k);
}

TEST(PolygonStore, CountAndFetchBeyondIt) {
  Store s;
  for (int i = 0; i < 5; ++i) put(1.0f, 0, i);
  int io = -1;
  qqsini(3, 0, &io);
  EXPECT_EQ(io, 5);
  sort_store();
  EXPECT_EQ(get(5).n, 0);
}

TEST(PolygonStore, DefaultCountOneTakesTheCountFromIo) {
  Store s(1);
  float xs[3] = {1, 2, 3}, ys[3] = {4, 5, 6}, key = 1;
  // With a default count of 1, io brings in the number of points and takes the status back.
  int io = 3;
  qqsput(xs, ys, &key, 7.5f, &io);
  EXPECT_EQ(io, 0);
  float fx[12], fy[12], colour = 0;
  int n = -1;
  qqsget(fx, fy, 0, &colour, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(fy[2], 6.0f);
  EXPECT_EQ(colour, 7.5f);
}

TEST(PolygonStore, DefaultCountIsFourAndColoursKeepTheirBits) {
  Store s;
  float xs[4] = {1, 2, 3, 4}, ys[4] = {5, 6, 7, 8}, key = 2;
  uint32_t bits = 0x7fc12345u;  // a NaN with a payload
  float colour;
  std::memcpy(&colour, &bits, 4);
  // With the default count of 0, this value is not taken as a point count: four points are stored.
  int io = 99;
  qqsput(xs, ys, &key, colour, &io);
  EXPECT_EQ(io, 0);
  Fetched f = get(0);  // unsorted fetches still find the polygon
  EXPECT_EQ(f.n, 4);
  // Compared as bits, because a NaN is unequal even to itself.
  uint32_t got;
  std::memcpy(&got, &f.colour, 4);
  EXPECT_EQ(got, bits);
}

TEST(PolygonStore, WithoutAStoreNothingIsStored) {
  int io = 0;
  // Releases the store first, so that the put meets none and reports 1.
  qqsini(1, 0, &io);
  float xs[4] = {}, ys[4] = {}, key = 0;
  io = 0;
  qqsput(xs, ys, &key, 0, &io);
  EXPECT_EQ(io, 1);
  qqsini(3, 0, &io);
  EXPECT_EQ(io, 0);
  EXPECT_EQ(get(0).n, 0);
}

TEST(PolygonStore, AppendAfterASortThenSortAgain) {
  Store s;
  put(2.0f, 0, 0);
  put(1.0f, 0, 1);
  sort_store();
  put(3.0f, 0, 2);
  // Unsorted since the last put: the new polygon sits at the end of the
  // order, so it comes first; the sorted ones follow.
  EXPECT_EQ(get(0).extra, 2);
  EXPECT_EQ(get(1).extra, 0);
  EXPECT_EQ(get(2).extra, 1);
  put(2.0f, 0, 3);
  sort_store();
  // Key 3 leads, the two polygons of key 2 follow in stored order (0, then 3), and key 1 is last.
  const int want[] = {2, 0, 3, 1};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(get(k).extra, want[k]) << k;
}
