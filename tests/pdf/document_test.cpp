// The document layer: exact bytes of a small document, object numbering and
// the cross-reference table, content split into pieces, memory and file
// output, bookmarks, and the statuses of every failure.
#include <gtest/gtest.h>

#include <string>

#include "pdf_helpers.h"
#include "tordll.h"

using namespace pdftest;

namespace {

// The library keeps its current document behind free functions, so the tests share one
// process-wide state. Freeing it after each test, also when an ASSERT has ended the test early,
// keeps an unfinished document from reaching the next one.
struct PdfDocument : ::testing::Test {
  void TearDown() override { qqpfree(); }
};

// Builds the table from offsets given in object order, starting with object 1. The count in the
// header is one higher because entry 0, the head of the free list, is counted too: six offsets
// give "0 7".
std::string offsets_table(const std::vector<size_t>& offsets) {
  std::string t = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    // An entry is 20 characters, and even a 20-digit offset gives only 30 plus the terminator, so
    // 32 is enough.
    char e[32];
    std::snprintf(e, sizeof e, "%010zu 00000 n \n", o);
    t += e;
  }
  return t;
}

}  // namespace

TEST_F(PdfDocument, EmptyPageIsExact) {
  // The 16 in object 4 is the content length, final newline included: 8 for the width line and 4
  // each for the cap and join lines. It is an object of its own, written after the stream it
  // measures.
  std::string doc = mask_date(memory_document(200, 100, false, nullptr));
  // Objects in the order written: 3 content, 4 its length, 5 page, 2 tree, 1 catalog, 6 info.
  std::vector<std::string> parts = {
      "%PDF-1.3\n",
      "3 0 obj\n<< /Length 4 0 R >>\nstream\n0.709 w\n2 J\n2 j\nendstream\nendobj\n",
      "4 0 obj\n16\nendobj\n",
      "5 0 obj\n<<\n/Type /Page\n/MediaBox [0 0 200 100]\n/Parent 2 0 R\n/Resources << /ProcSet [/PDF]\n>>\n"
      "/Contents 3 0 R\n>>\nendobj\n",
      "2 0 obj\n<< /Type /Pages /Kids [\n5 0 R\n] /Count 1\n>>\nendobj\n",
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R\n>>\nendobj\n",
      "6 0 obj\n<< /CreationDate (D:00000000000000)\n/Producer (TORVEK 10.5)\n>>\nendobj\n",
  };
  std::string expected;
  // Indexed by object number. Slot 0 takes the offset of the file header and is left out of the
  // table.
  std::vector<size_t> at(7);
  // The object number of each element of parts, with 0 for the header. A change in the writing
  // order has to be made in both arrays.
  const int order[] = {0, 3, 4, 5, 2, 1, 6};
  for (size_t i = 0; i < parts.size(); ++i) {
    // The offset is the length before the part is added: the header is 9 bytes, so object 3 starts
    // at 9.
    at[static_cast<size_t>(order[i])] = expected.size();
    expected += parts[i];
  }
  // Taken before the table is appended, because startxref must give the place of the word xref
  // itself.
  const size_t xref = expected.size();
  expected += offsets_table({at[1], at[2], at[3], at[4], at[5], at[6]});
  expected += "trailer\n<< /Size 7 /Root 1 0 R /Info 6 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  EXPECT_EQ(doc, expected);
}

TEST_F(PdfDocument, CreationDateIsLocalTime) {
  int day, month, year, hour, minute, second;
  qqtime(&day, &month, &year, &hour, &minute, &second);
  std::string doc = memory_document(10, 10, false, nullptr);
  size_t p = doc.find("/CreationDate (D:");
  ASSERT_NE(p, std::string::npos);
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04d%02d%02d", year, month, day);
  // The searched key is 17 characters long, so the date digits start at p + 17. Only year, month
  // and day are compared, since the clock is read at two different moments.
  EXPECT_EQ(doc.substr(p + 17, 8), prefix);
  // Eight date digits and six time digits end at 17 + 14 = 31, where the string must close with no
  // zone suffix.
  EXPECT_EQ(doc.substr(p + 31, 2), ")\n");
}

TEST_F(PdfDocument, FileAndMemoryHoldTheSameBytes) {
  // Mode 3 moves and mode 2 draws to a point. Mode 4 starts a second page, so the comparison also
  // covers a page change after a colour change.
  auto draw = [] {
    line(10, 10, 3);
    line(90, 40, 2);
    qqpdf3(255, 0, 0, 1);
    mode(4);
    line(5, 5, 3);
    line(50, 5, 2);
  };
  for (bool compress : {false, true}) {
    std::string name = out_dir() + "/same.pdf";
    // Both dates are masked because the clock may move on between the two runs. The file is read
    // back before the next round writes to the same name.
    std::string file = mask_date(file_document(name, 100, 50, compress, draw));
    std::string memory = mask_date(memory_document(100, 50, compress, draw));
    EXPECT_EQ(file, memory) << "compress " << compress;
    EXPECT_TRUE(xref_consistent(file));
  }
}

TEST_F(PdfDocument, RotatedPagesAndMediaBox) {
  // The rotation flag goes in through the status argument. The media box keeps the unrotated 595 x
  // 842, and the turn is expressed by /Rotate alone.
  std::string doc = memory_document(595, 842, false, nullptr, 1);
  EXPECT_NE(doc.find("/MediaBox [0 0 595 842]\n/Parent 2 0 R\n/Rotate 90\n"), std::string::npos);
  // Only the low byte of the status argument is the flag.
  doc = memory_document(595, 842, false, nullptr, 0x100);
  EXPECT_EQ(doc.find("/Rotate"), std::string::npos);
}

TEST_F(PdfDocument, LargePageIsSplitIntoCompressedPieces) {
  // Each segment is about 28 bytes of content: 20000 make two pieces.
  auto draw = [] {
    // 20000 segments of 28 bytes are about 560000 bytes, more than one piece of at most 300000 can
    // hold.
    for (int i = 0; i < 20000; ++i) {
      line(F(i % 500), F(i % 300), 3);
      line(F(i % 500 + 100.25), F(i % 300 + 50.5), 2);
    }
  };
  std::string packed = memory_document(600, 400, true, draw);
  EXPECT_TRUE(xref_consistent(packed));
  auto streams = content_streams(packed);
  ASSERT_GE(streams.size(), 2u);
  // The sizes are those after inflating, so the limit applies to the content and not to its packed
  // form.
  for (const auto& s : streams) EXPECT_LE(s.size(), 300000u);
  size_t contents = packed.find("/Contents [\n");
  ASSERT_NE(contents, std::string::npos);
  // The pieces have consecutive numbers: a compressed stream carries its length in its own
  // dictionary, while an uncompressed one uses the next object for it.
  EXPECT_NE(packed.find("3 0 R\n4 0 R\n", contents), std::string::npos);
  // The pieces together are what the uncompressed document holds in one.
  std::string plain = memory_document(600, 400, false, draw);
  EXPECT_EQ(content_streams(plain).size(), 1u);
  EXPECT_EQ(page_text(packed), page_text(plain));
}

TEST_F(PdfDocument, RawWriteLargerThanAPieceStaysWhole) {
  // Spaces and a final newline are plain white space in a content stream, so the page stays valid
  // while one write exceeds the 300000 bytes of a piece.
  std::string big(400000, ' ');
  big.back() = '\n';
  std::string doc = memory_document(100, 100, true, [&] {
    qqpdf7("% before\n", -1);
    qqpdf7(big.data(), static_cast<int>(big.size()));
  });
  auto streams = content_streams(doc);
  // The line attributes and the short comment are already waiting when the big write arrives. They
  // must go out as a stream of their own, with the big block neither cut nor mixed with them.
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[1], big);
  EXPECT_TRUE(xref_consistent(doc));
}

TEST_F(PdfDocument, ManyPagesGrowTheObjectTable) {
  std::string doc = memory_document(100, 100, false, [] {
    // 79 page changes after the first page make 80 pages. Fonts 0 to 34 each come up at least
    // twice, which would show a font object written a second time.
    for (int p = 0; p < 79; ++p) {
      int font = p % 35;
      float m[7] = {1, 0, 0, 1, 10, 10, 1};
      qqpdf5('A', m, 0, font, 12);
      mode(4);
    }
  });
  EXPECT_TRUE(xref_consistent(doc));
  EXPECT_NE(doc.find("] /Count 80\n"), std::string::npos);
  // Each font is written once, before the page that first uses it.
  EXPECT_EQ(count_of(doc, "/BaseFont /Symbol\n"), 1);
  // 35 fonts less Symbol and ZapfDingbats, which have their own built-in encoding and get no
  // /Encoding entry.
  EXPECT_EQ(count_of(doc, "/Encoding /WinAnsiEncoding\n"), 33);
  EXPECT_NE(doc.find("/BaseFont /ZapfDingbats\n>>\n"), std::string::npos);
  EXPECT_NE(doc.find("/BaseFont /Palatino-BoldItalic\n/Encoding /WinAnsiEncoding\n>>\n"), std::string::npos);
}

TEST_F(PdfDocument, MemoryFetchStatuses) {
  int status = 0;
  qqpdf1("", 100, 100, 2, &status);
  ASSERT_EQ(status, 0);
  int size = 0;
  // A null destination asks for the length, which comes back in status.
  qqpdf6(nullptr, &size, &status);
  EXPECT_EQ(status, -2) << "a document still being written is not handed over";
  mode(1);
  qqpdf6(nullptr, &size, &status);
  // Saved because every later call overwrites status.
  const int length = status;
  ASSERT_GT(length, 0);
  // One byte short is the tightest case that must be refused with -3.
  std::string small(static_cast<size_t>(length - 1), '\0');
  size = length - 1;
  qqpdf6(small.data(), &size, &status);
  EXPECT_EQ(status, -3);
  std::string whole(static_cast<size_t>(length), '\0');
  size = length;
  qqpdf6(whole.data(), &size, &status);
  EXPECT_EQ(status, length) << "the buffer is kept after a too small destination";
  EXPECT_EQ(whole.compare(0, 9, "%PDF-1.3\n"), 0);
  qqpdf6(whole.data(), &size, &status);
  EXPECT_EQ(status, -2) << "handed over once";
}

TEST_F(PdfDocument, FileThatCannotBeCreated) {
  int status = 0;
  std::string name = out_dir() + "/no/such/dir/x.pdf";
  qqpdf1(name.c_str(), 100, 100, 0, &status);
  EXPECT_EQ(status, -1);
  // Nothing is open: drawing and closing do nothing.
  line(1, 1, 3);
  line(5, 5, 2);
  mode(1);
  int size = 0;
  qqpdf6(nullptr, &size, &status);
  // status still held -1 from the failed open, so a 0 here was written by the fetch. It differs
  // from the -2 given for a document that is unfinished or already handed over.
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(file_exists(name));
}

TEST_F(PdfDocument, AbandonedFileIsRemoved) {
  std::string name = out_dir() + "/abandoned.pdf";
  int status = 0;
  qqpdf1(name.c_str(), 100, 100, 0, &status);
  ASSERT_EQ(status, 0);
  line(1, 1, 3);
  line(5, 5, 2);
  // Freed without mode 1, so the document was never finished. TearDown then frees a second time,
  // with nothing open.
  qqpfree();
  EXPECT_FALSE(file_exists(name));
}

TEST_F(PdfDocument, OpeningAgainFinishesTheOpenDocument) {
  std::string first = out_dir() + "/first.pdf";
  int status = 0;
  qqpdf1(first.c_str(), 100, 100, 0, &status);
  line(1, 1, 3);
  line(5, 5, 2);
  // Opens a memory document while the first file is still open. The first must then be on disk
  // with its table and trailer, although nobody closed it.
  std::string second = memory_document(50, 50, false, nullptr);
  std::string doc = read_file(first);
  EXPECT_TRUE(xref_consistent(doc));
  // The path had not been stroked when the second document was opened, so finishing the first must
  // also add the S.
  EXPECT_NE(doc.find("1.00 1.00 m\n5.00 5.00 l\nS\n"), std::string::npos);
  EXPECT_TRUE(xref_consistent(second));
}

// --- Bookmarks ---------------------------------------------------------------

struct Outline {
  // The expected entries of the tree test are filled in by position, so the order of these fields
  // matters. A key that is absent from the entry gives an empty string.
  std::string title, parent, prev, next, first, last, count, dest;
};

Outline outline_entry(const std::string& doc, int k) {
  std::string t = object_text(doc, k);
  // Takes the rest of the line after "   /Key ", which is the key length plus 5 characters. For
  // Parent that skips 11 and leaves "10 0 R". The space after the key stops a longer key from
  // matching.
  auto field = [&](const std::string& key) -> std::string {
    size_t p = t.find("   /" + key + " ");
    if (p == std::string::npos) return "";
    size_t e = t.find('\n', p);
    return t.substr(p + key.size() + 5, e - p - key.size() - 5);
  };
  Outline o;
  size_t p = t.find("<< /Title (");
  // The end is sought together with the /Parent line, because a title may itself hold escaped
  // parentheses.
  if (p != std::string::npos) o.title = t.substr(p + 11, t.find(")\n   /Parent") - p - 11);
  o.parent = field("Parent");
  o.prev = field("Prev");
  o.next = field("Next");
  o.first = field("First");
  o.last = field("Last");
  o.count = field("Count");
  o.dest = field("Dest");
  return o;
}

int add_bookmark(const char* title, int level) {
  // A value the tests never expect, so a call that leaves status untouched is noticed.
  int status = -99;
  qqpdf9(title, &level, &status);
  return status;
}

TEST_F(PdfDocument, BookmarksFormATree) {
  std::string doc = memory_document(300, 200, false, [] {
    EXPECT_EQ(add_bookmark("One", 0), 0);
    EXPECT_EQ(add_bookmark("One.a", 1), 0);
    mode(4);
    EXPECT_EQ(add_bookmark("One.b", 1), 0);
    EXPECT_EQ(add_bookmark("Two", 0), 0);
  });
  EXPECT_TRUE(xref_consistent(doc));
  // Pages are objects 5 and 8; the outlines follow the page tree: root 9.
  EXPECT_NE(doc.find("<< /Type /Catalog /Pages 2 0 R\n   /Outlines 9 0 R\n   /PageMode /UseOutlines\n>>\n"),
            std::string::npos);
  // /Count 4 covers all descendants and not just the two top entries, One and Two.
  EXPECT_NE(object_text(doc, 9).find("<< /Type /Outlines\n   /First 10 0 R\n   /Last 13 0 R\n   /Count 4\n>>\n"),
            std::string::npos);
  // One.b was added after the page change, so it points to page object 8 while its parent points
  // to 5. The 200 in each destination is the page height, the top edge of the page.
  struct Expect {
    int object;
    Outline o;
  } cases[] = {
      {10, {"One", "9 0 R", "", "13 0 R", "11 0 R", "12 0 R", "2", "[5 0 R /XYZ 0 200 0]"}},
      {11, {"One.a", "10 0 R", "", "12 0 R", "", "", "", "[5 0 R /XYZ 0 200 0]"}},
      {12, {"One.b", "10 0 R", "11 0 R", "", "", "", "", "[8 0 R /XYZ 0 200 0]"}},
      {13, {"Two", "9 0 R", "10 0 R", "", "", "", "", "[8 0 R /XYZ 0 200 0]"}},
  };
  for (const auto& c : cases) {
    Outline o = outline_entry(doc, c.object);
    EXPECT_EQ(o.title, c.o.title);
    EXPECT_EQ(o.parent, c.o.parent) << c.o.title;
    EXPECT_EQ(o.prev, c.o.prev) << c.o.title;
    EXPECT_EQ(o.next, c.o.next) << c.o.title;
    EXPECT_EQ(o.first, c.o.first) << c.o.title;
    EXPECT_EQ(o.last, c.o.last) << c.o.title;
    EXPECT_EQ(o.count, c.o.count) << c.o.title;
    EXPECT_EQ(o.dest, c.o.dest) << c.o.title;
  }
  // The exact text of one entry.
  EXPECT_EQ(object_text(doc, 11),
            "11 0 obj\n<< /Title (One.a)\n   /Parent 10 0 R\n   /Next 12 0 R\n   /Dest [5 0 R /XYZ 0 200 0]\n>>\nendobj\n");
}

TEST_F(PdfDocument, SkippedLevelStillChainsSiblings) {
  // Levels 0 1 2 0 2 1: the last two are both children of the second level 0.
  std::string doc = memory_document(100, 100, false, [] {
    // The fifth bookmark jumps from level 0 to 2 and is still accepted, as a level 1 came earlier
    // in the document.
    for (int level : {0, 1, 2, 0, 2, 1}) EXPECT_EQ(add_bookmark("x", level), 0);
  });
  // Root 6, entries 7 ... 12.
  Outline parent = outline_entry(doc, 10);
  // Entries 7 to 9 belong to the first level 0 and entry 10 is the second. Entry 11, at level 2,
  // hangs directly under 10 and is chained with entry 12, at level 1.
  EXPECT_EQ(parent.first, "11 0 R");
  EXPECT_EQ(parent.last, "12 0 R");
  EXPECT_EQ(parent.count, "2");
  EXPECT_EQ(outline_entry(doc, 11).next, "12 0 R");
  EXPECT_EQ(outline_entry(doc, 12).prev, "11 0 R");
  EXPECT_EQ(outline_entry(doc, 12).parent, "10 0 R");
}

TEST_F(PdfDocument, BookmarkStatuses) {
  // Status 3 means that no document is open, 2 that a level above is missing, and 1 that the level
  // lies outside 0 to 4.
  EXPECT_EQ(add_bookmark("none open", 0), 3);
  memory_document(100, 100, false, [] {
    EXPECT_EQ(add_bookmark("deep", 1), 2) << "level 1 before any level 0";
    EXPECT_EQ(add_bookmark("five", 5), 1);
    EXPECT_EQ(add_bookmark("minus", -1), 1);
    EXPECT_EQ(add_bookmark("top", 0), 0);
    // The refused calls before this one must leave no trace: only level 0 exists, so level 3 still
    // lacks its parents.
    EXPECT_EQ(add_bookmark("three", 3), 2) << "levels 1 and 2 are missing";
    EXPECT_EQ(add_bookmark("one", 1), 0);
    EXPECT_EQ(add_bookmark("two", 2), 0);
    EXPECT_EQ(add_bookmark("three", 3), 0);
    EXPECT_EQ(add_bookmark("four", 4), 0);
    // A null title is accepted like any other.
    EXPECT_EQ(add_bookmark(nullptr, 4), 0);
  });
  // The list went with the document: a new one starts without bookmarks.
  std::string doc = memory_document(100, 100, false, [] { EXPECT_EQ(add_bookmark("deep", 1), 2); });
  // A refused bookmark does not count: the catalog must have no outline entry when the list is
  // empty.
  EXPECT_EQ(doc.find("/Outlines"), std::string::npos);
}

TEST_F(PdfDocument, TitlesAreEscaped) {
  std::string doc = memory_document(100, 100, false, [] {
    add_bookmark("f(x) = a\\b)(", 0);
    add_bookmark("line\rend", 0);
  });
  // An unescaped parenthesis could end the string early, and PDF reads a raw carriage return in a
  // string as a line feed. Both therefore have to be written as backslash sequences.
  EXPECT_NE(doc.find("<< /Title (f\\(x\\) = a\\\\b\\)\\()\n"), std::string::npos);
  EXPECT_NE(doc.find("<< /Title (line\\rend)\n"), std::string::npos);
  EXPECT_TRUE(xref_consistent(doc));
}

TEST_F(PdfDocument, HostileCallSequencesKeepTheDocumentSound) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    for (bool compress : {false, true}) {
      // Both rounds of a seed make the same calls, so a failure in only one of them points to the
      // compressed or the plain path.
      std::string doc = memory_document(300, 200, compress, [seed] { random_calls(seed, 400); });
      EXPECT_TRUE(xref_consistent(doc)) << "seed " << seed << " compress " << compress;
      EXPECT_EQ(doc.compare(doc.size() - 6, 6, "%%EOF\n"), 0);
    }
  }
}
