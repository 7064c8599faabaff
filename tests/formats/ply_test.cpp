// PLY writer: the file as written, vertex merging against a plain search,
// refused polygons; assimp and a Python parse read the file on Linux.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tordll.h"

namespace {

#ifdef _WIN32
const char* const kLineEnd = "\r\n";  // the file is written in text mode
#else
const char* const kLineEnd = "\n";
#endif

// Colours are fractions from 0 to 1, which the writer turns into bytes from 0 to 255.
struct Corner {
  float x, y, z, r, g, b;
};

// Spreads the corners over the six parallel arrays qqply1 takes. The polygon joins a collection
// kept inside the library until write_ply is called, so a test that adds polygons must also write
// or discard them, or they turn up in the next test's file.
int add_polygon(const std::vector<Corner>& corners, int* returned = nullptr) {
  std::vector<float> x, y, z, r, g, b;
  for (const auto& c : corners) {
    x.push_back(c.x);
    y.push_back(c.y);
    z.push_back(c.z);
    r.push_back(c.r);
    g.push_back(c.g);
    b.push_back(c.b);
  }
  int n = static_cast<int>(corners.size()), status = -99;
  int rc = qqply1(x.data(), y.data(), z.data(), r.data(), g.data(), b.data(), &n, &status);
  if (returned) *returned = rc;
  return status;
}

// Mode 0 writes the collected mesh and mode 1 throws it away; either way the collection is empty
// afterwards.
int write_ply(const char* name, const char* object, int mode = 0) {
  int status = -99;
  qqply2(name, object, &mode, &status);
  return status;
}

// Binary mode, so that the line ends can be compared as written. A missing file reads as an empty
// string.
std::string slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text with every "\n" as the platform writes it.
std::string lines(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += kLineEnd;
    else out += c;
  }
  return out;
}

// The complete header with plain "\n" line ends; pass it through lines() before comparing it with
// a file.
std::string header(int vertices, int faces, const char* object = "surface") {
  return "ply\nformat ascii 1.0\ncomment author: Torvek\ncomment object: " + std::string(object) +
         "\nelement vertex " + std::to_string(vertices) +
         "\nproperty float x\nproperty float y\nproperty float z\n"
         "property uchar red\nproperty uchar green\nproperty uchar blue\nelement face " +
         std::to_string(faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
}

// The text after end_header, split into lines.
std::vector<std::string> body_lines(const std::string& file) {
  std::vector<std::string> out;
  // The line end in front matters: an object name that contains "end_header" stands in the middle
  // of a comment line and must not be taken for the end of the header.
  const std::string marker = std::string(kLineEnd) + "end_header" + kLineEnd;
  size_t at = file.find(marker);
  if (at == std::string::npos) return out;
  std::istringstream in(file.substr(at + marker.size()));
  std::string line;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a Windows line end in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

}  // namespace

// The triangles share a and c, so six corners become four vertices, numbered in the order they
// first appear.
TEST(PlyWriter, TwoTrianglesSharingAnEdge) {
  // In d, the colour 0.5 gives 127.5 and rounds up to 128, and the tiny negative z is written as
  // 0.000000 without a minus sign.
  const Corner a{0, 0, 0, 1, 0, 0}, b{1, 0, 0, 0, 1, 0}, c{1, 1, 0.25f, 0, 0, 1}, d{-1.5f, 1, -0.0000004f, 0.5f, 1, 1};
  ASSERT_EQ(add_polygon({a, b, c}), 0);
  ASSERT_EQ(add_polygon({a, c, d}), 0);
  ASSERT_EQ(write_ply("two.ply", "surface"), 0);
  EXPECT_EQ(slurp("two.ply"), lines(header(4, 2) +
                                    "0.000000 0.000000 0.000000 255 0 0\n"
                                    "1.000000 0.000000 0.000000 0 255 0\n"
                                    "1.000000 1.000000 0.250000 0 0 255\n"
                                    "-1.500000 1.000000 0.000000 128 255 255\n"
                                    "3 0 1 2\n"
                                    "3 0 2 3\n"));
}

TEST(PlyWriter, ColoursSplitCornersAndAreHeldToAByte) {
  // The same corner in another colour is another vertex; -0 equals +0.
  ASSERT_EQ(add_polygon({{0, 0, 0, 0.5f, 0, 0}, {0, 0, 0, 0.5f, 0, 1.0f / 255}, {-0.0f, 0, 0, 0.5f, 0, 0},
                         {1, 0, 0, 2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()},
                         {1, 0, 0, 1.0f, 0.001f, 0.0f}}),
            0);
  ASSERT_EQ(write_ply("colours.ply", "c"), 0);
  std::vector<std::string> body = body_lines(slurp("colours.ply"));
  // Corner 3 equals corner 1, so its index is 0 again. In corner 4, the colours 2.0, -1.0 and NaN
  // become 255, 0 and 0. In corner 5, 0.001 * 255 rounds to 0, which makes it the same vertex:
  // colours are compared as bytes, after rounding and limiting.
  std::vector<std::string> want = {"0.000000 0.000000 0.000000 128 0 0", "0.000000 0.000000 0.000000 128 0 1",
                                   "1.000000 0.000000 0.000000 255 0 0", "5 0 1 0 2 2"};
  EXPECT_EQ(body, want);
}

TEST(PlyWriter, ModesAndRefusedInput) {
  ASSERT_EQ(add_polygon({{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}), 0);
  // Removes what an earlier run may have left, so that the empty read below can only mean that
  // nothing was written.
  std::remove("discarded.ply");
  EXPECT_EQ(write_ply("discarded.ply", "x", 1), 0);
  EXPECT_EQ(slurp("discarded.ply"), "") << "mode 1 writes nothing";

  // Nothing collected: an empty mesh.
  EXPECT_EQ(write_ply("empty.ply", "none"), 0);
  EXPECT_EQ(slurp("empty.ply"), lines(header(0, 0, "none")));

  // A corner that is not a number and a polygon beyond the "uchar" count
  // are refused, the collection stays as it was.
  ASSERT_EQ(add_polygon({{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}), 0);
  int rc = 0;
  // The bad corner comes second, so the good one before it must not stay behind as a vertex. The
  // count of 4 checked below shows that it did not.
  EXPECT_EQ(add_polygon({{0, 0, 0, 0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 0}}, &rc), 1);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(add_polygon({{7, 0, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}}), 1);
  EXPECT_EQ(add_polygon(std::vector<Corner>(256, Corner{2, 2, 2, 0, 0, 0})), 1);
  // 255 is the largest count a uchar can hold. The corners are all equal, so this adds a single
  // vertex, with index 3.
  EXPECT_EQ(add_polygon(std::vector<Corner>(255, Corner{2, 2, 2, 0, 0, 0})), 0);
  // The count is refused before the null arrays are looked at.
  int n = -1, status = -99;
  EXPECT_EQ(qqply1(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &n, &status), 1);
  EXPECT_EQ(status, 1);

  // A line break in the object name would end the comment line.
  ASSERT_EQ(write_ply("refused.ply", "two\nlines\r\nend_header"), 0);
  const std::string file = slurp("refused.ply");
  // Each line break character becomes one blank, so "\r\n" leaves two. The 4 vertices are the
  // triangle's three and the one at (2, 2, 2).
  const std::string want = lines(header(4, 2, "two lines  end_header"));
  EXPECT_EQ(file.substr(0, want.size()), want);
  std::vector<std::string> body = body_lines(file);
  // Four vertex lines and two faces.
  ASSERT_EQ(body.size(), 6u);
  EXPECT_EQ(body[3], "2.000000 2.000000 2.000000 0 0 0");
  EXPECT_EQ(body[5].substr(0, 10), "255 3 3 3 ");

  ASSERT_EQ(add_polygon({{0, 0, 0, 0, 0, 0}}), 0);
  EXPECT_EQ(write_ply("no-such-dir/x.ply", "x"), 1) << "the file cannot be created";
  EXPECT_EQ(write_ply("after.ply", "x"), 0);
  EXPECT_EQ(body_lines(slurp("after.ply")).size(), 0u) << "the collection was discarded with the failed write";
}

// The hash finds exactly the vertex the plain search from index 0 finds.
TEST(PlyWriter, MergingMatchesTheFirstEqualVertex) {
  // A fixed seed gives the same meshes on every run. The unsigned arithmetic wraps at 32 bits, and
  // the shift drops the low bits, which repeat soonest in a generator of this form.
  uint32_t seed = 99;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  struct V {
    float x, y, z;
    int r, g, b;
  };
  std::vector<V> stored;
  std::vector<int> expected_faces;
  // Colours here lie between 0 and 1, so rounding is enough and no limits are needed: 0.5 gives
  // 128 and 0.2 gives 51.
  auto byte = [](float c) { return static_cast<int>(c * 255.0f + 0.5); };
  // At most 12 * 12 * 3 = 432 different vertices can arise from some 12000 corners, so the plain
  // search stays short and nearly every corner is a merge.
  for (int face = 0; face < 3000; ++face) {
    const int n = 3 + static_cast<int>(next() % 3);
    std::vector<Corner> corners;
    expected_faces.push_back(n);
    for (int k = 0; k < n; ++k) {
      // A coarse grid and few colours make many corners equal.
      Corner c{static_cast<float>(next() % 12) * 0.5f, static_cast<float>(next() % 12) * 0.25f,
               next() % 7 == 0 ? -0.0f : 0.0f, (next() % 3) * 0.5f, 0.2f, 1.0f};
      corners.push_back(c);
      V v{c.x, c.y, c.z, byte(c.r), byte(c.g), byte(c.b)};
      int index = -1;
      // Stops at the first match. Comparing floats with == makes -0 and +0 equal, as the writer
      // must.
      for (size_t i = 0; i < stored.size() && index < 0; ++i)
        if (stored[i].x == v.x && stored[i].y == v.y && stored[i].z == v.z && stored[i].r == v.r &&
            stored[i].g == v.g && stored[i].b == v.b)
          index = static_cast<int>(i);
      if (index < 0) {
        index = static_cast<int>(stored.size());
        stored.push_back(v);
      }
      // Faces are kept flat, as a count followed by its indices, the same sequence that reading
      // the face lines number by number gives.
      expected_faces.push_back(index);
    }
    ASSERT_EQ(add_polygon(corners), 0);
  }
  ASSERT_EQ(write_ply("merge.ply", "grid"), 0);
  std::vector<std::string> body = body_lines(slurp("merge.ply"));
  // One line per distinct vertex and one per face; a missed or a false merge changes the total.
  ASSERT_EQ(body.size(), stored.size() + 3000);
  std::vector<int> faces;
  for (size_t i = stored.size(); i < body.size(); ++i) {
    std::istringstream in(body[i]);
    int v;
    while (in >> v) faces.push_back(v);
  }
  EXPECT_EQ(faces, expected_faces);
}

#ifndef _WIN32
namespace {

// Returns what the command prints, errors included, and ignores its exit status, so callers judge
// by the text. It is empty if the command cannot be started.
std::string run(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Takes the number after the first occurrence of the label; atoi skips the blanks between. -1
// means the label is not there and cannot be mistaken for a count.
int field(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

}  // namespace

// An independent reader gets the same mesh: assimp counts vertices and
// faces, a small Python parse checks the colours.
TEST(PlyWriter, ReadByAssimpAndPython) {
  const int n = 20;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Position and colour follow from the grid indices alone, so squares that meet at a point
      // produce identical floats there and the corners merge.
      auto corner = [&](int a, int b) {
        float x = a / float(n), y = b / float(n);
        return Corner{x, y, x * y, x, y, 1.0f - x};
      };
      ASSERT_EQ(add_polygon({corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)}), 0);
      ASSERT_EQ(add_polygon({corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)}), 0);
    }
  ASSERT_EQ(write_ply("grid.ply", "grid"), 0);
  // 21 * 21 = 441 vertices and 800 triangles; without merging there would be 2400 vertices.
  const int vertices = (n + 1) * (n + 1), faces = 2 * n * n;

  // The shell prints nothing for a command it does not find. The skip also leaves out the colour
  // check below.
  if (run("command -v assimp").empty()) {
    GTEST_SKIP() << "assimp not installed";
  }
  const std::string info = run("assimp info grid.ply");
  EXPECT_EQ(field(info, "Vertices:"), vertices) << info;
  EXPECT_EQ(field(info, "Faces:"), faces) << info;

  const char* py = std::getenv("TOR_PYTHON");
  if (!py || !*py) GTEST_SKIP() << "TOR_PYTHON not set";
  // The script works from coordinates rounded to six decimals, so it allows a difference of 1: at
  // x = 0.1 the colour is 25.5, where a tiny error decides between 25 and 26.
  std::ofstream("check.py") << R"PY(
lines = open('grid.ply').read().split('\n')
end = lines.index('end_header')
nv = int([l for l in lines if l.startswith('element vertex')][0].split()[2])
bad = 0
for l in lines[end + 1:end + 1 + nv]:
    x, y, z, r, g, b = l.split()
    x, y = float(x), float(y)
    want = (int(x * 255 + 0.5), int(y * 255 + 0.5), int((1 - x) * 255 + 0.5))
    if any(abs(int(v) - w) > 1 for v, w in zip((r, g, b), want)):
        bad += 1
print('vertices', nv, 'bad', bad)
)PY";
  // The whole output has to match, so a Python error message fails the test as well.
  const std::string out = run(std::string(py) + " check.py");
  EXPECT_EQ(out, "vertices " + std::to_string(vertices) + " bad 0\n");
}
#endif
