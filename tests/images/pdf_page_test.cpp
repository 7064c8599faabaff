// The raster PDF page: the document the writer makes of a small picture,
// byte for byte where the layout is fixed, its statuses, and (Linux) qpdf
// and pdftoppm reading it back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tordll.h"

namespace {

// Checks the raster PDF writer from outside: a test paints a picture, has it saved as a PDF, reads
// the file back and compares bytes or searches for exact text. Picture opens the library's raster
// device and closes it when it goes out of scope, so write_pdf has to run while one is alive;
// without one it reports -6. Files go to the directory in TOR_TEST_OUT, or to the current one if
// that is unset. The stream helpers cut out and unpack object data, and the last test hands the
// result to external tools.
std::string out(const std::string& name) {
  const char* d = std::getenv("TOR_TEST_OUT");
  return std::string(d ? d : ".") + "/" + name;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so comparing
// with "" shows that no bytes were left behind.
std::string read_file(const std::string& name) {
  std::string data;
  if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
  }
  return data;
}

// A true-colour raster of w x h whose pixel (x, y) is colour(x, y).
struct Picture {
  int width, height;
  template <typename F>
  Picture(int w, int h, F colour) : width(w), height(h) {
    int status = 0;
    qqvini(-1, 1, &width, &height, 1, &status);
    // EXPECT rather than ASSERT, because ASSERT returns from the function on failure and a
    // constructor does not allow that.
    EXPECT_EQ(status, 0);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        unsigned rgb = colour(x, y);
        // Bytes go in as red, green, blue: 0x123456 becomes 12 34 56, the order the PDF stream is
        // expected to have.
        row[3 * x] = static_cast<unsigned char>(rgb >> 16);
        row[3 * x + 1] = static_cast<unsigned char>(rgb >> 8);
        row[3 * x + 2] = static_cast<unsigned char>(rgb);
      }
      // The same buffer is refilled for the next row, so the call must be done with the data when
      // it returns.
      qqvrow(row.data(), 0, y, -w);
    }
  }
  ~Picture() { qqvfin(); }
};

// Defaults let a test name just the fields it cares about. Designated initialisers must follow the
// order of declaration, so moving a field can break the callers.
struct Args {
  int device = 101, width, height, size_flag = 0, page_width = 0, page_height = 0;
  int offset_flag = 0, offset_x = 0, offset_y = 0, option = 0;
};

// Takes the arguments by value because the library wants addresses. Status starts at 99, a value
// no test expects, so a call that never sets it is noticed.
int write_pdf(const std::string& name, Args a) {
  int status = 99;
  qqppdf(name.c_str(), &a.device, &a.width, &a.height, &a.size_flag, &a.page_width, &a.page_height, &a.offset_flag,
         &a.offset_x, &a.offset_y, &a.option, &status);
  return status;
}

// The stream data of the object that starts with `head`.
std::string stream_after(const std::string& doc, const std::string& head) {
  size_t p = doc.find(head);
  if (p == std::string::npos) return "";
  // Skips the 7 characters of "stream\n" to land on the first data byte.
  size_t s = doc.find("stream\n", p) + 7;
  size_t e = doc.find("endstream\n", s);
  // No newline is trimmed before "endstream", so the length is exact for image data, which is
  // followed directly by that word.
  return doc.substr(s, e - s);
}

// Unpacks into a fixed buffer of 1 MiB. Here n goes in as the capacity and comes back as the real
// length; damaged data or a result too big for the buffer gives "".
std::string inflate_all(const std::string& data) {
  std::string out(1 << 20, '\0');
  uLongf n = static_cast<uLongf>(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK)
    return "";
  out.resize(n);
  return out;
}

// Follows the last startxref to the table and checks that each listed offset lands on the header
// of the object with that number.
bool xref_consistent(const std::string& doc) {
  size_t sx = doc.rfind("startxref\n");
  if (sx == std::string::npos) return false;
  size_t xref = std::strtoul(doc.c_str() + sx + 10, nullptr, 10);
  if (doc.compare(xref, 5, "xref\n") != 0) return false;
  char* end;
  // The first number of the subsection is read just to move `end` past it; the count of entries
  // comes next.
  std::strtol(doc.c_str() + xref + 5, &end, 10);
  long count = std::strtol(end, &end, 10);
  const char* entries = end + 1;
  // Entry 0 heads the list of free objects and has no body, so checking starts at 1. Entries are
  // 20 bytes long and begin with a ten-digit offset; base 10 keeps the leading zeros from being
  // read as octal.
  for (long k = 1; k < count; ++k) {
    long offset = std::strtol(entries + 20 * k, nullptr, 10);
    // The 7 is the length of " 0 obj\n", so for object 5 eight characters are compared.
    if (doc.compare(static_cast<size_t>(offset), std::to_string(k).size() + 7, std::to_string(k) + " 0 obj\n") != 0)
      return false;
  }
  return true;
}

}  // namespace

TEST(PdfPage, OnePixelPictureIsExact) {
  Picture p(1, 1, [](int, int) { return 0x123456u; });
  const std::string name = out("one.pdf");
  ASSERT_EQ(write_pdf(name, {.width = 1, .height = -1}), 0);
  std::string doc = read_file(name);
  ASSERT_TRUE(xref_consistent(doc));
  // 3 opening content, 4 its length, 5 image, 6 content, 7 its length, 8 page.
  EXPECT_NE(doc.find("5 0 obj\n<< /Type /XObject /Subtype /Image\n   /ColorSpace /DeviceRGB\n"
                     "   /Width 1 /Height 1 /BitsPerComponent 8\n   /Length 3\n>>\nstream\n\x12\x34\x56"
                     "endstream\nendobj\n"),
            std::string::npos);
  // Default page 3900 x 5600 units: 553 x 794 points; f = min(3900, 5600) = 3900.
  EXPECT_NE(doc.find("6 0 obj\n<< /Length 7 0 R >>\nstream\nq\n1 0 0 1 0.00 0.00 cm\n552.76 0 0 552.76 0 0 cm\n"
                     "/Image1 Do\nQ\nendstream\nendobj\n"),
            std::string::npos);
  // There are 508 units to the inch: 3900 * 72 / 508 = 552.76 and 5600 * 72 / 508 = 793.70. The
  // media box rounds these to whole points, while the content stream keeps two decimals.
  EXPECT_NE(doc.find("8 0 obj\n<<\n/Type /Page\n/MediaBox [0 0 553 794]\n/Parent 2 0 R\n"
                     "/Resources << /ProcSet [/PDF /ImageC]\n/XObject <<\n/Image1 5 0 R\n>>\n>>\n"
                     "/Contents [\n3 0 R\n6 0 R\n]\n>>\nendobj\n"),
            std::string::npos);
  // Size counts entry 0 as well as objects 1 to 9.
  EXPECT_NE(doc.find("trailer\n<< /Size 10 /Root 1 0 R /Info 9 0 R\n"), std::string::npos);
}

TEST(PdfPage, LandscapeIsTurnedAndSizedFromTheCaller) {
  Picture p(40, 20, [](int x, int) { return x < 20 ? 0xff0000u : 0x0000ffu; });
  const std::string name = out("landscape.pdf");
  // A4 in tenths of a millimetre: 4200 x 5940 units, 595 x 842 points.
  ASSERT_EQ(write_pdf(name, {.width = 40, .height = -20, .size_flag = 1, .page_width = 2100, .page_height = 2970,
                             .offset_flag = 1, .offset_x = 500, .offset_y = 500, .option = 1}),
            0);
  std::string doc = read_file(name);
  ASSERT_TRUE(xref_consistent(doc));
  // The sheet itself stays portrait; the viewer's clockwise quarter turn makes it landscape.
  EXPECT_NE(doc.find("/MediaBox [0 0 595 842]\n/Parent 2 0 R\n/Rotate 90\n"), std::string::npos);
  // f = min(5940 / 40, 4200 / 20) = 148.5.
  // Compressed: 3 opening content, 4 image, 5 content.
  std::string content = inflate_all(stream_after(doc, "\n5 0 obj\n"));
  // The matrix 0 1 -1 0 turns the picture anticlockwise to cancel /Rotate, and the shift by the
  // page width, 595.28, brings it back onto the sheet. The sizes are 40 * 148.5 = 5940 units, or
  // 841.89 points, and 20 * 148.5 = 2970, or 420.94.
  EXPECT_EQ(content, "q\n1 0 0 1 595.28 0.00 cm\n0 1 -1 0 0 0 cm\n841.89 0 0 420.94 0 0 cm\n/Image1 Do\nQ\n");
  std::string image = inflate_all(stream_after(doc, "/Subtype /Image"));
  ASSERT_EQ(image.size(), 40u * 20 * 3);
  // The explicit length is needed because the zero bytes would otherwise end the string early.
  EXPECT_EQ(image.substr(0, 3), std::string("\xff\x00\x00", 3));
  EXPECT_EQ(image.substr(3 * 39, 3), std::string("\x00\x00\xff", 3));
}

TEST(PdfPage, OutputRectangleIsWritten) {
  Picture p(10, 10, [](int x, int y) { return static_cast<unsigned>(x << 16 | y << 8); });
  int x = 2, y = 3, w = 4, h = 2, on = 1;
  qqpclp(&x, &y, &w, &h, &on);
  const std::string name = out("rect.pdf");
  EXPECT_EQ(write_pdf(name, {.width = 10, .height = -10}), 0);
  // The rectangle is switched off again so that it does not carry over into later tests.
  on = 0;
  qqpclp(&x, &y, &w, &h, &on);
  std::string doc = read_file(name);
  std::string image = stream_after(doc, "/Subtype /Image");
  ASSERT_EQ(image.size(), 4u * 2 * 3);
  // The first pixel is the rectangle's corner (2, 3). The last, eighth pixel starts at byte 21 and
  // is (5, 4).
  EXPECT_EQ(image.substr(0, 3), std::string("\x02\x03\x00", 3));
  EXPECT_EQ(image.substr(21, 3), std::string("\x05\x04\x00", 3));
  // The picture is square, but the 4 x 2 rectangle is wider than high, so it is the rectangle that
  // decides the turn.
  EXPECT_NE(doc.find("/Rotate 90\n"), std::string::npos);
}

TEST(PdfPage, Statuses) {
  {
    Picture p(4, 4, [](int, int) { return 0u; });
    EXPECT_EQ(write_pdf(out("no/such/dir/x.pdf"), {.width = 4, .height = -4}), -1);
    EXPECT_EQ(write_pdf(out("big.pdf"), {.width = 5, .height = -4}), -6) << "block outside the picture";
    EXPECT_EQ(read_file(out("big.pdf")), "");
  }
  // The Picture above has gone out of scope, so no raster is open here.
  EXPECT_EQ(write_pdf(out("none.pdf"), {.width = 4, .height = -4}), -6) << "no raster device";
  int status = 99;
  qqppdf(out("null.pdf").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, &status);
  EXPECT_EQ(status, -6);
}

TEST(PdfPage, VectorDocumentOpenMeanwhileIsUntouched) {
  int status = 0;
  qqpdf1("", 100, 100, 2, &status);
  ASSERT_EQ(status, 0);
  float x = 1, y = 2;
  // The path is begun before the raster page is written and continued after it, so any state
  // shared between the two writers would show in the text.
  qqpdf2(&x, &y, 3);
  {
    Picture p(2, 2, [](int, int) { return 0xffffffu; });
    EXPECT_EQ(write_pdf(out("meanwhile.pdf"), {.width = 2, .height = -2}), 0);
  }
  x = 3;
  qqpdf2(&x, &y, 2);
  qqpdf2(&x, &y, 1);
  int size = 0;
  // With no buffer the call reports the needed length in status; the second call then fills a
  // buffer of that size.
  qqpdf6(nullptr, &size, &status);
  std::string doc(static_cast<size_t>(status), '\0');
  size = status;
  qqpdf6(doc.data(), &size, &status);
  EXPECT_NE(doc.find("0.709 w\n2 J\n2 j\n1.00 2.00 m\n3.00 2.00 l\nS\nendstream"), std::string::npos);
  EXPECT_EQ(doc.find("/Image"), std::string::npos);
  qqpfree();
}

#ifndef _WIN32
TEST(PdfPage, ToolsReadItBack) {
  if (std::system("command -v qpdf >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "qpdf or pdftoppm is not installed";
  // Quadrants: red top left, green top right, blue bottom left, white bottom right.
  auto quadrants = [](int w, int h) {
    // Width and height are captured by copy, since the inner lambda outlives the call that made
    // it.
    return [w, h](int x, int y) {
      bool right = x >= w / 2, bottom = y >= h / 2;
      return bottom ? (right ? 0xffffffu : 0x0000ffu) : (right ? 0x00ff00u : 0xff0000u);
    };
  };
  struct Case {
    int w, h, option;
  } cases[] = {{60, 80, 0}, {60, 80, 1}, {80, 60, 0}, {80, 60, 1}};
  for (const auto& c : cases) {
    Picture p(c.w, c.h, quadrants(c.w, c.h));
    const std::string name = out("tools.pdf");
    ASSERT_EQ(write_pdf(name, {.width = c.w, .height = -c.h, .option = c.option}), 0);
    const std::string log = out("tools.log");
    EXPECT_EQ(std::system(("qpdf --check " + name + " >" + log + " 2>&1").c_str()), 0) << read_file(log);
    EXPECT_EQ(read_file(log).find("WARNING"), std::string::npos) << read_file(log);
    // At 72 dots per inch one pixel is one point, so the image has the size of the media box. With
    // -singlefile no page number is added to the name.
    ASSERT_EQ(std::system(("pdftoppm -r 72 -singlefile " + name + " " + out("tools") + " >" + log + " 2>&1").c_str()), 0);
    std::string ppm = read_file(out("tools.ppm"));
    int width = 0, height = 0, maxval = 0, consumed = 0;
    // %n is not counted in the result of sscanf, hence 3. A single whitespace byte separates the
    // header from the pixels, which explains the + 1 below.
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed), 3);
    const unsigned char* px = reinterpret_cast<const unsigned char*>(ppm.data()) + consumed + 1;
    // The picture as displayed: upright, from the top left corner of the page view.
    const bool landscape = c.w > c.h;
    EXPECT_EQ(width, landscape ? 794 : 553);
    EXPECT_EQ(height, landscape ? 553 : 794);
    const double shown_w = landscape ? 80 * 70 * 72.0 / 508 : 552.76, shown_h = landscape ? 60 * 70 * 72.0 / 508 : 80 * 65 * 72.0 / 508;
    // PDF coordinates start at the bottom left, so a portrait picture leaves its gap at the top:
    // 794 - 737.01 is about 57 rows.
    const double top = landscape ? 0 : height - shown_h;
    struct Probe {
      double fx, fy;
      unsigned rgb;
    } probes[] = {{0.25, 0.25, 0xff0000u}, {0.75, 0.25, 0x00ff00u}, {0.25, 0.75, 0x0000ffu}, {0.75, 0.75, 0xffffffu}};
    // The probes sit in the middle of the quadrants, away from edges where rounding or smoothing
    // could mix colours. In portrait the first one reads column 138, row 241.
    for (const auto& pr : probes) {
      int col = static_cast<int>(pr.fx * shown_w), row = static_cast<int>(top + pr.fy * shown_h);
      const unsigned char* q = px + 3 * (static_cast<size_t>(row) * width + col);
      unsigned got = static_cast<unsigned>(q[0] << 16 | q[1] << 8 | q[2]);
      EXPECT_EQ(got, pr.rgb) << c.w << "x" << c.h << " option " << c.option << " at " << col << "," << row;
    }
  }
}
#endif
