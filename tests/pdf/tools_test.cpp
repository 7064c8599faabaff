// Documents checked by independent tools: qpdf must find no fault in any of
// them, and pdftoppm must render the picture the calls describe.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cstdlib>
#include <string>
#include <vector>

#include "pdf_helpers.h"
#include "tordll.h"

using namespace pdftest;

namespace {

// Asks the shell whether the tool is on the path and discards its output, so a missing tool leads
// to a skip and not to a failure.
bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Runs a command; returns its exit status and fills `output` with what it printed.
int run(const std::string& command, std::string* output) {
  const std::string log = out_dir() + "/tool.log";
  // The error stream is redirected after the output, so both end up in the log. Callers only
  // compare the result with 0, since system returns a wait status and not the bare exit code.
  int rc = std::system((command + " >" + log + " 2>&1").c_str());
  *output = read_file(log);
  return rc;
}

struct Picture {
  int width = 0, height = 0;
  // Three bytes a pixel, rows from top to bottom.
  std::string rgb;
  // PDF coordinates (points, origin bottom left) at 72 dpi.
  const unsigned char* at(float x, float y) const {
    // At 72 dpi a point is one pixel. PDF counts y upwards and the picture counts rows downwards,
    // so with height 100 a y of 25 is row 74.
    int col = static_cast<int>(x), row = height - 1 - static_cast<int>(y);
    // A point outside the picture gives null, and so does every point of the empty picture left by
    // a failed rendering.
    if (col < 0 || row < 0 || col >= width || row >= height) return nullptr;
    return reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (static_cast<size_t>(row) * width + col);
  }
};

Picture render(const std::string& pdf, int page) {
  Picture p;
  std::string output, prefix = out_dir() + "/page";
  // With -singlefile the tool adds no page number to the name, so the result is always page.ppm.
  std::string command = "pdftoppm -r 72 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                        pdf + " " + prefix;
  if (run(command, &output) != 0) {
    ADD_FAILURE() << command << ": " << output;
    return p;
  }
  std::string ppm = read_file(prefix + ".ppm");
  int maxval = 0, consumed = 0;
  // %n does not count as a converted item, so three is the full result. It stores the length of
  // the header in consumed.
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &consumed) != 3 || maxval != 255) {
    ADD_FAILURE() << "not a PPM from " << command;
    return p;
  }
  // Exactly one white space byte separates the header from the pixels. Skipping more could swallow
  // pixel bytes that happen to look like spaces.
  p.rgb = ppm.substr(static_cast<size_t>(consumed) + 1);
  if (p.rgb.size() < static_cast<size_t>(p.width) * p.height * 3) ADD_FAILURE() << "short PPM";
  return p;
}

struct Probe {
  // Pages count from 1, and the point is in PDF coordinates.
  int page;
  float x, y;
  int r, g, b;
};

struct Scenario {
  const char* name;
  int width, height;
  // Run once for each mix of memory or file and plain or compressed, so it must set up everything
  // it needs itself.
  std::function<void()> draw;
  // Probes of one page should stand together, because a change of page causes a new rendering.
  std::vector<Probe> probes;
};

// The last argument chooses the colour: 1 for filling, 0 for stroking.
void fill_colour(int r, int g, int b) { qqpdf3(r, g, b, 1); }
void stroke_colour(int r, int g, int b) { qqpdf3(r, g, b, 0); }
void rect(float x, float y, float w, float h) { qqpdf4(&x, &y, &w, &h); }

void polygon(const std::vector<std::pair<float, float>>& points) {
  // Needs at least one point, which starts the path. Mode 5 then ends it as a filled shape.
  line(points[0].first, points[0].second, 3);
  for (size_t i = 1; i < points.size(); ++i) line(points[i].first, points[i].second, 2);
  mode(5);
}

// A 4 x 2 image: red, green, blue, white on top; black, white, yellow, cyan below.
void image(float x, float y, float w, float h, int masked) {
  // 4 x 2 pixels at three bytes each are the 24 bytes sent below, top row first.
  const unsigned char pixels[24] = {255, 0,   0,   0, 255, 0,   0,   0,   255, 255, 255, 255,
                                    0,   0,   0,   255, 255, 255, 255, 255, 0,   0,   255, 255};
  // The calls depend on their order: the mask flag precedes the image, the bytes come between
  // modes 10 and 11, and position and size follow at the end.
  mode(15, static_cast<float>(masked));
  mode(10, 4, 2);
  qqpdf7(pixels, 24);
  mode(11);
  mode(12, x, y);
  mode(14, w, h);
}

void text(const char* s, float x, float y, int font, int size) {
  // Each character is placed on its own with a fixed advance of 0.6 times the size, 7.2 points at
  // size 12. A negative size moves to the left.
  for (; *s; ++s, x += 0.6f * static_cast<float>(size)) {
    float m[7] = {1, 0, 0, 1, x, y, 1};
    // The cast keeps character codes above 127 from turning negative.
    qqpdf5(static_cast<unsigned char>(*s), m, 0, font, size);
  }
}

std::vector<Scenario> scenarios() {
  return {
      {"shapes", 200, 100,
       [] {
         fill_colour(255, 0, 0);
         rect(10, 10, 40, 30);
         fill_colour(0, 0, 255);
         // At y 80 the triangle covers only x 135 to 145 and the line ends at 90, so the probe at
         // (105, 80) has to find white paper between them.
         polygon({{100, 10}, {180, 10}, {140, 90}});
         mode(6, 4);
         stroke_colour(0, 128, 0);
         line(10, 80, 3);
         line(90, 80, 2);
       },
       {{1, 30, 25, 255, 0, 0}, {1, 140, 30, 0, 0, 255}, {1, 50, 80, 0, 128, 0}, {1, 60, 50, 255, 255, 255},
        {1, 105, 80, 255, 255, 255}}},
      {"text", 300, 100,
       [] {
         text("Times (a) \\ b", 10, 70, 0, 14);
         text("Helvetica-Bold", 10, 45, 5, 14);
         text("Courier", 10, 20, 18, 14);
         text("abc", 200, 20, 34, -120);
         text("abc", 250, 20, 17, 12);
       },
       {{1, 290, 90, 255, 255, 255}}},
      {"images", 200, 100,
       [] {
         fill_colour(0, 255, 0);
         rect(100, 0, 100, 100);
         image(0, 0, 80, 40, 0);
         // The probe at (180, 80) is 70 points into the image, in the fourth column of the top
         // row: the white pixel that the mask makes transparent.
         image(110, 50, 80, 40, 1);
       },
       // Cells are 20 x 20 points; the white cell of the masked image shows the green below.
       {{1, 10, 30, 255, 0, 0}, {1, 50, 30, 0, 0, 255}, {1, 70, 30, 255, 255, 255}, {1, 10, 10, 0, 0, 0},
        {1, 120, 80, 255, 0, 0}, {1, 180, 80, 0, 255, 0}, {1, 160, 60, 255, 255, 0}}},
      {"clip", 200, 100,
       [] {
         mode(16, 50, 25);
         mode(17, 150, 75);
         // Modes 16 and 17 gave two opposite corners, and mode 18 with 0 switches the clip on. The
         // red fill of the whole page may then show only inside 50 to 150 by 25 to 75.
         mode(18, 0);
         fill_colour(255, 0, 0);
         rect(0, 0, 200, 100);
         // With 1 the clip is lifted, so the blue square in the corner outside it becomes visible.
         mode(18, 1);
         fill_colour(0, 0, 255);
         rect(0, 0, 20, 20);
       },
       {{1, 100, 50, 255, 0, 0}, {1, 30, 50, 255, 255, 255}, {1, 100, 90, 255, 255, 255}, {1, 10, 10, 0, 0, 255}}},
      {"clip over pages", 200, 100,
       [] {
         mode(16, 50, 25);
         mode(17, 150, 75);
         mode(18, 0);
         // A PDF page starts with a fresh graphics state, so the clip has to be written again for
         // page 2 to be cut as well.
         mode(4);
         fill_colour(255, 0, 0);
         rect(0, 0, 200, 100);
       },
       {{2, 100, 50, 255, 0, 0}, {2, 30, 50, 255, 255, 255}}},
      {"form", 300, 200,
       [] {
         std::string form = "0 0 1 rg\n0 0 50 20 re\nf\n1 0 0 rg\n0 0 10 10 re\nf\n";
         int length = static_cast<int>(form.size()), status = 0, compress = 1, rotate = 0;
         // The 50 x 20 form could grow by 100 / 50 = 2 and 80 / 20 = 4. The smaller factor is used
         // both ways to keep the shape, so the space above y 90 stays white.
         float x = 0, y = 0, w = 50, h = 20, px = 100, py = 50, tw = 100, th = 80;
         qqpdf8(form.data(), &length, &x, &y, &w, &h, &px, &py, &tw, &th, &compress, &rotate, &status);
         // Turned, the form is 20 wide and 50 high, with factors 5 and 1.6, so 1.6 decides. The
         // second copy is also left uncompressed, which puts both kinds into one document.
         rotate = 1;
         compress = 0;
         px = 10;
         py = 100;
         qqpdf8(form.data(), &length, &x, &y, &w, &h, &px, &py, &tw, &th, &compress, &rotate, &status);
       },
       // Scaled by 2 at (100, 50): blue 100 x 40 with a red 20 x 20 corner.
       {{1, 150, 70, 0, 0, 255}, {1, 105, 55, 255, 0, 0}, {1, 150, 100, 255, 255, 255},
        // Rotated, scaled by 1.6 at (10, 100): 32 wide, 80 high, red corner at the top left.
        {1, 30, 120, 0, 0, 255}, {1, 14, 176, 255, 0, 0}, {1, 60, 120, 255, 255, 255}}},
      {"bookmarks", 200, 100,
       [] {
         const char* titles[] = {"Plot (1)", "Axes \\ x", "Ticks", "Labels", "Fine", "Curves", "Two"};
         // Goes down through all five levels and then climbs back in two jumps, which closes
         // several open levels at once.
         const int levels[] = {0, 1, 2, 3, 4, 1, 0};
         for (int i = 0; i < 7; ++i) {
           int level = levels[i], status = 0;
           qqpdf9(titles[i], &level, &status);
           EXPECT_EQ(status, 0);
           // The page changes after the sixth bookmark, so Two and the blue square belong to page
           // 2 and page 1 stays empty.
           if (i == 5) mode(4);
         }
         fill_colour(0, 0, 255);
         rect(0, 0, 50, 50);
       },
       {{2, 25, 25, 0, 0, 255}, {1, 25, 25, 255, 255, 255}}},
      {"many pages", 200, 100,
       [] {
         for (int page = 0; page < 36; ++page) {
           if (page > 0) mode(4);
           // The green part marks the page: the 36th has 35 * 7 = 245, which the probe uses to
           // tell that the right page was rendered.
           fill_colour(0, (page * 7) % 256, 255);
           rect(0, 0, 20, 20);
           fill_colour(0, 0, 0);
           // The 36th page returns to font 0, so a font is used again long after its first page.
           text("Page", 30, 50, page % 35, 12);
         }
       },
       {{1, 10, 10, 0, 0, 255}, {36, 10, 10, 0, 245, 255}, {36, 150, 50, 255, 255, 255}}},
      {"many streams", 400, 300,
       [] {
         stroke_colour(255, 0, 0);
         mode(6, 1);
         // The segments add up to far more than the 300000 bytes of a piece, so the compressed
         // document needs several streams.
         for (int i = 0; i < 30000; ++i) {
           float y = 100.0f + static_cast<float>(i % 100) * 0.5f;
           line(10, y, 3);
           line(390, y, 2);
         }
         fill_colour(0, 0, 255);
         // Drawn last, so its probe fails if the final piece is lost or the pieces are out of
         // order.
         rect(10, 10, 50, 50);
       },
       {{1, 200, 120, 255, 0, 0}, {1, 30, 30, 0, 0, 255}, {1, 200, 250, 255, 255, 255}}},
  };
}

}  // namespace

TEST(PdfTools, QpdfFindsNoFaultAndPagesRender) {
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm is not installed";
  for (const auto& sc : scenarios()) {
    for (int memory : {0, 1}) {
      for (bool compress : {false, true}) {
        std::string label = std::string(sc.name) + (memory ? " memory" : " file") + (compress ? " compressed" : "");
        std::string name = out_dir() + "/check.pdf";
        if (memory) {
          std::string doc = memory_document(sc.width, sc.height, compress, sc.draw);
          // The tools read files, so the memory document is written out unchanged before it goes
          // through the same checks.
          std::FILE* f = std::fopen(name.c_str(), "wb");
          ASSERT_TRUE(f);
          std::fwrite(doc.data(), 1, doc.size(), f);
          std::fclose(f);
        } else {
          file_document(name, sc.width, sc.height, compress, sc.draw);
        }
        EXPECT_TRUE(xref_consistent(read_file(name))) << label;
        std::string output;
        int rc = run("qpdf --check " + name, &output);
        EXPECT_EQ(rc, 0) << label << "\n" << output;
        // The exit code alone is not relied on: the success message must be there, and no warning
        // may be.
        EXPECT_NE(output.find("No syntax or stream encoding errors"), std::string::npos) << label << "\n" << output;
        EXPECT_EQ(output.find("WARNING"), std::string::npos) << label << "\n" << output;
        // No page has number 0, so the first probe of every document renders anew and never sees
        // the picture of the previous one.
        int last_page = 0;
        Picture picture;
        for (const auto& probe : sc.probes) {
          // The assignment inside the call records the page, so further probes on it reuse the
          // picture.
          if (probe.page != last_page) picture = render(name, last_page = probe.page);
          const unsigned char* px = picture.at(probe.x, probe.y);
          ASSERT_TRUE(px) << label;
          // A difference of 8 in 255 leaves room for rounding in the renderer, yet still tells the
          // probed colours apart.
          EXPECT_NEAR(px[0], probe.r, 8) << label << " page " << probe.page << " at " << probe.x << "," << probe.y;
          EXPECT_NEAR(px[1], probe.g, 8) << label << " page " << probe.page << " at " << probe.x << "," << probe.y;
          EXPECT_NEAR(px[2], probe.b, 8) << label << " page " << probe.page << " at " << probe.x << "," << probe.y;
        }
      }
    }
    // These tests have no fixture, so the library is freed by hand after each scenario.
    qqpfree();
  }
}

TEST(PdfTools, HostileCallSequencesPassQpdf) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::string name = out_dir() + "/hostile.pdf";
    // Even seeds are compressed and odd ones plain, so both ways are covered without running each
    // seed twice.
    file_document(name, 300, 200, seed % 2 == 0, [seed] { random_calls(seed, 400); });
    std::string output;
    EXPECT_EQ(run("qpdf --check " + name, &output), 0) << "seed " << seed << "\n" << output;
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << "seed " << seed << "\n" << output;
  }
  qqpfree();
}

TEST(PdfTools, TextRendersInk) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  std::string name = out_dir() + "/text.pdf";
  // Four letters of size 30 advance by 18 points each, so they start at x 10, 28, 46 and 64 on a
  // baseline at y 20.
  file_document(name, 200, 60, true, [] { text("HHHH", 10, 20, 5, 30); });
  Picture p = render(name, 1);
  int dark = 0;
  for (int y = 20; y < 40; ++y)
    for (int x = 10; x < 80; ++x)
      if (const unsigned char* px = p.at(static_cast<float>(x), static_cast<float>(y)); px && px[0] < 100) ++dark;
  EXPECT_GT(dark, 100);
  qqpfree();
}

#endif  // _WIN32
