// The streamline seed grid: cell counts, the domain test, the distance
// test and the queue of source streamlines.
#include <gtest/gtest.h>

#include <vector>

#include "tordll.h"

namespace {

// Creates the grid in the constructor (mode 0) and releases it in the destructor (mode 1). The
// grid itself lives behind the qqseed calls, which take no handle, so add and test_seed work on
// whichever grid a test has in scope.
struct Grid {
  Grid(float lo, float hi, float d, int dimension = 2) {
    float zlo = lo, zhi = hi;
    int mode = 0, status = -1;
    // The same lo and hi serve as the x and the y range, so the domain is a square; the z range
    // copies them too.
    EXPECT_EQ(qqseed1(&lo, &hi, &lo, &hi, &zlo, &zhi, &d, &dimension, &mode, &status), 0);
    EXPECT_EQ(status, 0);
  }
  ~Grid() {
    float f = 0;
    int dim = 2, mode = 1, status = -1;
    qqseed1(&f, &f, &f, &f, &f, &f, &f, &dim, &mode, &status);
    EXPECT_EQ(status, 0);
  }
};

// The array length is not passed on: n1 + n2 must equal the number of points, as in {7, 8, 9} with
// 2 and 1.
int add(std::vector<float> xs, std::vector<float> ys, int n1, int n2, int first, std::vector<float> zs = {}) {
  if (zs.empty()) zs.assign(xs.size(), 0.0f);
  int status = -1;
  qqseed4(xs.data(), ys.data(), zs.data(), &n1, &n2, &first, &status);
  return status;
}

// Returns 0 for an accepted point and 1 for a rejected one. The least distance allowed is factor
// times the grid's d.
int test_seed(float x, float y, float factor, float z = 0) {
  int status = -1;
  qqseed3(&x, &y, &z, &factor, &status);
  return status;
}

}  // namespace

TEST(SeedGrid, DomainEdgesAndDistances) {
  Grid g(0, 10, 1);
  EXPECT_EQ(test_seed(0, 0, 0.5f), 0);      // x minimum accepted
  EXPECT_EQ(test_seed(10, 5, 0.5f), 1);     // x maximum rejected
  EXPECT_EQ(test_seed(-0.01f, 5, 0.5f), 1);
  ASSERT_EQ(add({5}, {5}, 1, 0, 0), 0);
  // With d = 1 and factor 0.5 the limit is 0.5: 5.6 lies 0.6 from the stored point and passes,
  // while 4.55 lies 0.45 away and fails.
  struct Case {
    float x, y;
    int status;
  } cases[] = {{5.6f, 5, 0}, {5.4f, 5, 1}, {5, 4.55f, 1}, {5, 5.7f, 0}, {9.9f, 9.9f, 0}};
  for (auto c : cases) EXPECT_EQ(test_seed(c.x, c.y, 0.5f), c.status) << c.x << ", " << c.y;
  // The eleventh column exists: 10 / 1 + 1.5 truncates to 11 cells.
  ASSERT_EQ(add({9.99f}, {0.2f}, 1, 0, 1), 0);
  EXPECT_EQ(test_seed(9.7f, 0.2f, 0.5f), 1);
}

TEST(SeedGrid, NeighbouringCellsAreSearched) {
  Grid g(0, 10, 1);
  // The two points are 0.1 apart in x and in y, about 0.14 in all: too close for a limit of 0.5,
  // far enough for 0.1.
  ASSERT_EQ(add({3.95f}, {6.05f}, 1, 0, 0), 0);
  EXPECT_EQ(test_seed(4.05f, 5.95f, 0.5f), 1);  // across a cell corner
  EXPECT_EQ(test_seed(4.05f, 5.95f, 0.1f), 0);
}

TEST(SeedGrid, QueueHandsBackTheLaterStreamlines) {
  Grid g(0, 10, 1);
  ASSERT_EQ(add({1, 2}, {1, 2}, 1, 1, 0), 0);
  ASSERT_EQ(add({7, 8, 9}, {3, 3, 3}, 2, 1, 1), 0);
  EXPECT_EQ(add({}, {}, 0, 0, 0), 0);  // nothing added, current unchanged
  float xs[8], ys[8], zs[8];
  int n1 = -1, n2 = -1, status = -1;
  EXPECT_EQ(qqseed2(xs, ys, zs, &n1, &n2, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(n2, 1);
  EXPECT_EQ(xs[2], 9.0f);
  EXPECT_EQ(ys[0], 3.0f);
  // The first fetch took the one queued streamline; the one added with first = 0 is never handed
  // back.
  EXPECT_EQ(qqseed2(xs, ys, zs, &n1, &n2, &status), 1);
  EXPECT_EQ(status, 1);
}

TEST(SeedGrid, EmptyQueueReportsNone) {
  Grid g(0, 10, 1);
  float xs[1], ys[1], zs[1];
  int n1, n2, status = -1;
  EXPECT_EQ(qqseed2(xs, ys, zs, &n1, &n2, &status), 1);
  EXPECT_EQ(status, 1);
}

TEST(SeedGrid, ThreeDimensions) {
  Grid g(0, 4, 1, 3);
  ASSERT_EQ(add({2}, {2}, 1, 0, 0, {2}), 0);
  EXPECT_EQ(test_seed(2, 2, 0.5f, 2.3f), 1);
  EXPECT_EQ(test_seed(2, 2, 0.5f, 2.7f), 0);
  // This point is 2 away from the stored one, so the rejection comes from the domain test.
  EXPECT_EQ(test_seed(2, 2, 0.5f, 4.0f), 1);  // z maximum
}

TEST(SeedGrid, BadGridIsNotCreated) {
  // The separation d is zero. The call is made directly because Grid's constructor expects
  // success.
  float lo = 0, hi = 10, d = 0, z = 0;
  int dim = 2, mode = 0, status = -1;
  EXPECT_EQ(qqseed1(&lo, &hi, &lo, &hi, &z, &z, &d, &dim, &mode, &status), 1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(test_seed(1, 1, 0.5f), 1);
}
