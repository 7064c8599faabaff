// Page content: the operators each call writes, byte for byte, and the
// resources the page then lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pdf_helpers.h"
#include "tordll.h"

using namespace pdftest;

namespace {

// Draws on documents held in memory and compares the operators and objects that result with
// literal text. Each drawing function runs inside memory_document, and the document it returns is
// searched with page_text, object_text or content_streams. The library keeps the document between
// calls, so the drawing calls take no handle and TearDown frees it after each test. Object numbers
// follow the order in which objects are written, so an additional object would shift the expected
// ones.
struct PdfContent : ::testing::Test {
  void TearDown() override { qqpfree(); }
};

struct Case {
  const char* name;
  std::function<void()> draw;
  const char* expected;  // the page content after the opening attributes
};

// m holds a 2 × 2 matrix, the position 10, 20 and a width scale. The matrix reaches the output for
// 45 degrees, while 0 and 90 have fixed matrices of their own. The scale shows with negative
// codes, where 0.8 gives 80 Tz. font 0 is /F1, and a negative size is in tenths, so -105 means
// 10.5.
void character(int code, int angle = 0, int font = 0, int size = 12, float scale = 1.0f) {
  float m[7] = {0.5f, 0.25f, -0.25f, 0.5f, 10.0f, 20.0f, scale};
  qqpdf5(code, m, angle, font, size);
}

// qqpdf4 can write back through its pointers; here that reaches only these copies and is dropped.
void rect(float x, float y, float w, float h) { qqpdf4(&x, &y, &w, &h); }

}  // namespace

// In these cases line takes 3 for a move and 2 for a draw. An open path is stroked before an
// attribute change, text or a rectangle is written, and at the end of the page. BT likewise stays
// open over characters of one font and size, until a path or another font or size closes it with
// ET.
TEST_F(PdfContent, Operators) {
  // A line of no length becomes a dash reaching 0.354 to either side, so 10 gives 9.65 to 10.35,
  // and thin rectangles grow in the same way. Colours are limited to 0 to 255 and divided by 255:
  // 128 gives 0.502 and 300 gives 1. Join and cap are rounded, 1.4 to 1 and 1.6 to 2. Escapes are
  // octal, so code 41 is \51.
  const Case cases[] = {
      {"dot", [] { line(10, 20, 3); line(10, 20, 2); }, "9.65 20.00 m\n10.35 20.00 l\nS\n"},
      {"repeat point", [] { line(1, 2, 3); line(3, 4, 2); line(3, 4, 2); line(5, 6, 2); },
       "1.00 2.00 m\n3.00 4.00 l\n5.00 6.00 l\nS\n"},
      {"fill then line", [] { line(0, 0, 3); line(10, 0, 2); line(10, 10, 2); mode(5); line(20, 20, 3); line(30, 20, 2); },
       "0.00 0.00 m\n10.00 0.00 l\n10.00 10.00 l\nh\nf*\n20.00 20.00 m\n30.00 20.00 l\nS\n"},
      {"fill without path", [] { mode(5); }, ""},
      {"move strokes nothing", [] { line(1, 1, 3); line(2, 2, 3); line(3, 3, 2); }, "2.00 2.00 m\n3.00 3.00 l\nS\n"},
      {"stroke before attribute", [] { line(1, 1, 3); line(2, 2, 2); mode(6, 2.5f); line(4, 4, 2); },
       "1.00 1.00 m\n2.00 2.00 l\nS\n2.500 w\n2.00 2.00 m\n4.00 4.00 l\nS\n"},
      {"attributes", [] { mode(6, 0.25f); mode(7, 1.4f); mode(8, 1.6f); mode(9, 10); },
       "0.250 w\n1 j\n2 J\n10.000 M\n"},
      {"stroke colour", [] { qqpdf3(0, 128, 255, 0); }, "0 0.502 1 RG\n"},
      {"fill colour", [] { qqpdf3(1, 254, 255, 1); }, "0.004 0.996 1 rg\n"},
      {"colour out of range", [] { qqpdf3(-5, 300, 0, 1); }, "0 1 0 rg\n"},
      {"rectangle", [] { rect(1, 2, 3, 4); }, "1.00 2.00 3.00 4.00 re\nf\n"},
      {"thin rectangle", [] { rect(10, 20, 0, 0.005f); }, "9.65 19.65 0.71 0.71 re\nf\n"},
      {"rectangle strokes first", [] { line(1, 1, 3); line(2, 2, 2); rect(0, 0, 1, 1); },
       "1.00 1.00 m\n2.00 2.00 l\nS\n0.00 0.00 1.00 1.00 re\nf\n"},
      {"character", [] { character('A'); }, "BT\n/F1 12 Tf\n1 0 0 1 10.00 20.00 Tm\n(A) Tj\nET\n"},
      {"escaped", [] { character(41); character(40); character(92); },
       "BT\n/F1 12 Tf\n1 0 0 1 10.00 20.00 Tm\n(\\51) Tj\n1 0 0 1 10.00 20.00 Tm\n(\\50) Tj\n"
       "1 0 0 1 10.00 20.00 Tm\n(\\134) Tj\nET\n"},
      {"table", [] { character(133); character(127); character(187); },
       "BT\n/F1 12 Tf\n1 0 0 1 10.00 20.00 Tm\n(\\337) Tj\n1 0 0 1 10.00 20.00 Tm\n(\\304) Tj\n"
       "1 0 0 1 10.00 20.00 Tm\n(\\251) Tj\nET\n"},
      {"carriage return", [] { character(13); }, "BT\n/F1 12 Tf\n1 0 0 1 10.00 20.00 Tm\n(\\15) Tj\nET\n"},
      {"beyond the table", [] { character(200); }, "BT\n/F1 12 Tf\n1 0 0 1 10.00 20.00 Tm\n(\\40) Tj\nET\n"},
      {"tenths", [] { character('x', 0, 0, -105); }, "BT\n/F1 10.5 Tf\n1 0 0 1 10.00 20.00 Tm\n(x) Tj\nET\n"},
      {"scaling", [] { character(-'x', 0, 4, 9, 0.8f); character(-'y', 0, 4, 9, 0.5f); },
       "BT\n/F5 9 Tf\n80 Tz\n1 0 0 1 10.00 20.00 Tm\n(x) Tj\n1 0 0 1 10.00 20.00 Tm\n(y) Tj\nET\n"},
      {"angles", [] { character('a', 90); character('b', 45); },
       "BT\n/F1 12 Tf\n0 1 -1 0 10.00 20.00 Tm\n(a) Tj\n0.50 0.25 -0.25 0.50 10.00 20.00 Tm\n(b) Tj\nET\n"},
      {"font change", [] { character('a', 0, 0, 12); character('b', 0, 1, 12); character('c', 0, 1, -120); },
       "BT\n/F1 12 Tf\n1 0 0 1 10.00 20.00 Tm\n(a) Tj\nET\nBT\n/F2 12 Tf\n1 0 0 1 10.00 20.00 Tm\n(b) Tj\nET\n"
       "BT\n/F2 12.0 Tf\n1 0 0 1 10.00 20.00 Tm\n(c) Tj\nET\n"},
      {"text then path", [] { character('a'); line(1, 1, 3); line(2, 1, 2); },
       "BT\n/F1 12 Tf\n1 0 0 1 10.00 20.00 Tm\n(a) Tj\nET\n1.00 1.00 m\n2.00 1.00 l\nS\n"},
      {"path then text", [] { line(1, 1, 3); line(2, 1, 2); character('a'); },
       "1.00 1.00 m\n2.00 1.00 l\nS\nBT\n/F1 12 Tf\n1 0 0 1 10.00 20.00 Tm\n(a) Tj\nET\n"},
      {"bad font", [] { character('a', 0, 35); character('a', 0, -1); }, ""},
      {"clip", [] { mode(16, 10, 20); mode(17, 110, 70); mode(18, 0); line(0, 0, 3); line(1, 1, 2); mode(18, 1); },
       "q\n10.00 20.00 m\n110.00 20.00 l\n110.00 70.00 l\n10.00 70.00 l\nh W n\n0.00 0.00 m\n1.00 1.00 l\nS\nQ\n"},
      {"clip again", [] { qqpdf3(255, 0, 0, 1); mode(16, 1, 2); mode(17, 3, 4); mode(18, 0); mode(18, 0); },
       "1 0 0 rg\nq\n1.00 2.00 m\n3.00 2.00 l\n3.00 4.00 l\n1.00 4.00 l\nh W n\nQ\n1 0 0 RG\n"
       "q\n1.00 2.00 m\n3.00 2.00 l\n3.00 4.00 l\n1.00 4.00 l\nh W n\nQ\n"},
      {"clip again without colour", [] { mode(16); mode(17); mode(18, 0); mode(18, 0); },
       "q\n0.00 0.00 m\n0.00 0.00 l\n0.00 0.00 l\n0.00 0.00 l\nh W n\nQ\n"
       "q\n0.00 0.00 m\n0.00 0.00 l\n0.00 0.00 l\n0.00 0.00 l\nh W n\nQ\n"},
      {"transforms", [] { mode(12, 1.5f, -2); mode(13); }, "1 0 0 1 1.50 -2.00 cm\n0 1 -1 0 0 0 cm\n"},
      {"not a number", [] { float nan = std::nanf(""); line(nan, 1, 3); line(2, nan, 2); }, "0.00 1.00 m\n2.00 0.00 l\nS\n"},
  };
  for (const auto& c : cases) {
    std::string doc = memory_document(200, 100, false, c.draw);
    EXPECT_EQ(page_text(doc), c.expected) << c.name;
    EXPECT_TRUE(xref_consistent(doc)) << c.name;
  }
}

// A side that is too thin grows to 0.708 around its position, and the caller sees the change: x
// moves to 10 - 0.354 = 9.646. A height of 5 is large enough, so y and h stay.
TEST_F(PdfContent, ThinRectangleIsStoredBack) {
  memory_document(100, 100, false, [] {
    float x = 10, y = 20, w = 0.001f, h = 5;
    qqpdf4(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(x, 9.646f);
    EXPECT_FLOAT_EQ(w, 0.708f);
    EXPECT_FLOAT_EQ(y, 20);
    EXPECT_FLOAT_EQ(h, 5);
  });
}

TEST_F(PdfContent, TextResourcesListEveryFont) {
  std::string doc = memory_document(200, 100, false, [] {
    character('a', 0, 4);
    character('b', 0, 34);
  });
  // Content 3, length 4, fonts 5 (Helvetica) and 6 (Symbol), page 7.
  EXPECT_NE(object_text(doc, 5).find("/BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n"), std::string::npos);
  // Symbol has its own built-in encoding; comparing the whole object shows that no /Encoding line
  // is written.
  EXPECT_EQ(object_text(doc, 6), "6 0 obj\n<< /Type /Font\n/Subtype /Type1\n/BaseFont /Symbol\n>>\nendobj\n");
  // Resource names count from 1, so font 4 appears as /F5 and font 34 as /F35.
  EXPECT_NE(object_text(doc, 7).find("/Resources << /ProcSet [/PDF /Text]\n/Font <<\n/F5 5 0 R\n/F35 6 0 R\n>>\n>>\n"
                                     "/Contents 3 0 R\n"),
            std::string::npos);
}

// mode(15) sets masking, mode(10) begins an image of 2 × 1 pixels, qqpdf7 supplies the RGB bytes,
// mode(11) ends the image and mode(14) draws it at the given size. The shift made by mode(12) in
// between lies inside the q and Q pair, so it ends with the image.
TEST_F(PdfContent, ImageSequence) {
  for (bool compress : {false, true}) {
    for (int masked : {0, 1}) {
      std::string doc = memory_document(200, 100, compress, [&] {
        mode(15, static_cast<float>(masked));
        mode(10, 2, 1);
        const unsigned char pixels[6] = {255, 0, 0, 0, 0, 255};
        qqpdf7(pixels, 6);
        mode(11);
        mode(12, 10, 20);
        mode(14, 40, 20);
      });
      EXPECT_TRUE(xref_consistent(doc));
      // Content 3, length 4 (uncompressed), image next.
      const int image = compress ? 4 : 5;
      std::string object = object_text(doc, image);
      // The mask gives a lowest and a highest value for each of three components; 255 six times
      // makes only pure white transparent.
      EXPECT_EQ(object.find(std::to_string(image) + " 0 obj\n<< /Type /XObject /Subtype /Image\n   /ColorSpace /DeviceRGB\n" +
                            (masked ? "   /Mask [255 255 255 255 255 255]\n" : "") +
                            "   /Width 2 /Height 1 /BitsPerComponent 8\n   /Length "),
                0u)
          << object;
      // Uncompressed data takes 2 × 1 × 3 = 6 bytes. The compressed length is not compared, as it
      // depends on zlib.
      if (!compress) EXPECT_NE(object.find("   /Length 6\n>>\nstream\n"), std::string::npos);
      else EXPECT_NE(object.find("   /Filter /FlateDecode\n>>\nstream\n"), std::string::npos);
      EXPECT_EQ(page_text(doc), "q\n1 0 0 1 10.00 20.00 cm\n40.00 0 0 20.00 0 0 cm\n/Image1 Do\nQ\n");
      EXPECT_NE(doc.find("/Resources << /ProcSet [/PDF /ImageC]\n/XObject <<\n/Image1 " + std::to_string(image) +
                         " 0 R\n>>\n>>\n/Contents [\n"),
                std::string::npos);
    }
  }
}

// A 4 × 4 RGB image takes 48 bytes. Of the 100 bytes given first, 52 are dropped; the 3 given
// second are followed by 45 bytes of 0xFF. Otherwise the stream would not fit the stated width and
// height.
TEST_F(PdfContent, ImageDataIsKeptToItsSize) {
  for (bool compress : {false, true}) {
    std::string doc = memory_document(100, 100, compress, [] {
      mode(10, 4, 4);
      std::string too_much(100, 'x');
      qqpdf7(too_much.data(), 100);  // 48 bytes expected
      mode(11);
      mode(14, 10, 10);
      mode(10, 4, 4);
      qqpdf7("abc", 3);  // too little: the rest is white
      mode(11);
      mode(14, 10, 10);
    });
    EXPECT_TRUE(xref_consistent(doc)) << compress;
    EXPECT_EQ(page_text(doc).find('x'), std::string::npos);
    if (!compress) {
      EXPECT_NE(doc.find("stream\n" + std::string(48, 'x') + "endstream\n"), std::string::npos);
      EXPECT_NE(doc.find("stream\nabc" + std::string(45, '\xff') + "endstream\n"), std::string::npos);
    }
  }
}

// One image has no width, the other would need 100000 × 100000 × 3 = 30000000000 bytes, more than
// 32 bits can count. Neither is kept, yet mode(14) still writes its matrix and Q, so the graphics
// state stays balanced.
TEST_F(PdfContent, ImpossibleImageIsDropped) {
  std::string doc = memory_document(100, 100, false, [] {
    mode(10, 0, 5);
    qqpdf7("data", 4);
    mode(11);
    mode(14, 1, 1);
    mode(10, 100000, 100000);
    mode(11);
    mode(14, 1, 1);
  });
  EXPECT_TRUE(xref_consistent(doc));
  EXPECT_EQ(doc.find("/Image"), std::string::npos);
  EXPECT_EQ(page_text(doc), "q\n1.00 0 0 1.00 0 0 cm\nQ\nq\n1.00 0 0 1.00 0 0 cm\nQ\n");
}

// mode(4) starts a new page, and the finished image stays with the page before. The second
// mode(14) therefore finds nothing to draw, and the new page lists no /XObject.
TEST_F(PdfContent, ImageOfAnEarlierPageIsNotDrawn) {
  std::string doc = memory_document(100, 100, false, [] {
    mode(10, 1, 1);
    qqpdf7("\1\2\3", 3);
    mode(11);
    mode(14, 5, 5);
    mode(4);
    mode(14, 5, 5);
  });
  EXPECT_EQ(count_of(doc, "/Image1 Do\n"), 1);
  EXPECT_EQ(count_of(doc, "/XObject <<"), 1);
}

TEST_F(PdfContent, Form) {
  for (int compress : {0, 1}) {
    for (int rotate : {0, 1}) {
      std::string form = "0 0 1 rg\n0 0 50 20 re\nf\n";
      std::string doc = memory_document(300, 200, false, [&] {
        // This pending line must be stroked before the form is drawn. The form object splits the
        // page content into objects 3 and 6, which is why /Contents is an array.
        line(1, 1, 3);
        line(2, 2, 2);
        int length = static_cast<int>(form.size()), status = -9;
        // Turned, the form's width of 50 runs downwards and covers 50 × 1.6 = 80, so the origin
        // moves up to 50 + 80 = 130 for the form to end at y = 50. Unturned it starts at 100, 50.
        float x = 0, y = 0, w = 50, h = 20, px = 100, py = 50, tw = 100, th = 80;
        qqpdf8(form.data(), &length, &x, &y, &w, &h, &px, &py, &tw, &th, &compress, &rotate, &status);
        EXPECT_EQ(status, 0);
      });
      EXPECT_TRUE(xref_consistent(doc));
      // Content 3, length 4, form 5, content 6, length 7, page 8.
      std::string object = object_text(doc, 5);
      EXPECT_EQ(object.find("5 0 obj\n<< /Type /XObject /Subtype /Form\n   /FormType 1\n   /BBox [0 0 50 20]\n"
                            "   /Matrix [1 0 0 1 0 0]\n   /Resources << /ProcSet [/PDF] >>\n   /Length "),
                0u);
      if (compress) {
        // 10 is the length of the text searched for, so s is the first byte of the stream, which
        // runs up to endstream without a newline.
        size_t s = object.find(">>\nstream\n") + 10;
        EXPECT_NE(object.find("   /Filter /FlateDecode\n>>\nstream\n"), std::string::npos);
        EXPECT_EQ(inflate_all(object.substr(s, object.find("endstream\n") - s)), form);
      } else {
        EXPECT_NE(object.find("   /Length 24\n>>\nstream\n" + form + "endstream\nendobj\n"), std::string::npos);
      }
      // Not rotated: scale min(100/50, 80/20) = 2; rotated: min(100/20, 80/50) = 1.6.
      EXPECT_EQ(page_text(doc), rotate ? "1.00 1.00 m\n2.00 2.00 l\nS\nq\n1 0 0 1 100.00 130.00 cm\n0 -1 1 0 0 0 cm\n"
                                         "1.60 0 0 1.60 0 0 cm\n/Form1 Do\nQ\n"
                                       : "1.00 1.00 m\n2.00 2.00 l\nS\nq\n1 0 0 1 100.00 50.00 cm\n1 0 0 1 0 0 cm\n"
                                         "2.00 0 0 2.00 0 0 cm\n/Form1 Do\nQ\n");
      EXPECT_NE(object_text(doc, 8).find("/XObject <<\n/Form1 5 0 R\n>>\n>>\n/Contents [\n3 0 R\n6 0 R\n]\n"),
                std::string::npos);
    }
  }
}

// One argument is wrong at a time, first a negative length and then a null pointer with a valid
// length. Both are reported as status 1.
TEST_F(PdfContent, FormWithBadArguments) {
  memory_document(100, 100, false, [] {
    int length = -1, status = -9, flag = 0;
    float v = 1;
    qqpdf8("x", &length, &v, &v, &v, &v, &v, &v, &v, &v, &flag, &flag, &status);
    EXPECT_EQ(status, 1);
    length = 1;
    qqpdf8(nullptr, &length, &v, &v, &v, &v, &v, &v, &v, &v, &flag, &flag, &status);
    EXPECT_EQ(status, 1);
  });
}

// A PDF page starts with a fresh graphics state, so the active clip is closed with Q on the first
// page and written again at the top of the second, where mode(18, 1) ends it. q and Q thus balance
// within each page.
TEST_F(PdfContent, ClipCarriesOverToTheNextPage) {
  std::string doc = memory_document(100, 100, false, [] {
    mode(16, 1, 2);
    mode(17, 3, 4);
    mode(18, 0);
    mode(4);
    mode(18, 1);
  });
  const std::string clip = "q\n1.00 2.00 m\n3.00 2.00 l\n3.00 4.00 l\n1.00 4.00 l\nh W n\n";
  auto streams = content_streams(doc);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0], "0.709 w\n2 J\n2 j\n" + clip + "Q\n");
  EXPECT_EQ(streams[1], clip + "Q\n");
}

// The calls before qqpdf6 pass if they return at all, with null pointers among their arguments.
// qqpdf6 has a status to report and gives -2.
TEST_F(PdfContent, CallsWithoutADocumentDoNothing) {
  float m[7] = {1, 0, 0, 1, 0, 0, 1};
  line(1, 1, 3);
  line(2, 2, 2);
  mode(1);
  qqpdf3(1, 2, 3, 1);
  rect(1, 1, 1, 1);
  qqpdf5('a', m, 0, 0, 12);
  qqpdf7("abc", 3);
  qqpdf2(nullptr, nullptr, 4);
  int size = 0, status = 0;
  qqpdf6(nullptr, &size, &status);
  EXPECT_EQ(status, -2);
}
