// FITS reader: header checks, keyword kinds and values, data arrays and
// unit selection on hand-built files; astropy's files on Linux.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/fits_builder.h"
#include "tordll.h"

using fits_test::card;
using fits_test::data_block;
using fits_test::header;
using fits_test::kv;
using fits_test::write_file;

namespace {

// Opens the file inside the library, which hands back no handle: the query, read and select calls
// after it act on whatever is open, so a test has to end with close_fits. The -99 is a value no
// check expects, so a call that leaves its status unwritten fails the comparison.
int open_fits(const std::string& name) {
  int status = -99;
  qqfits1(name.c_str(), &status);
  return status;
}

// Gives 0 when a file was open and -1 when there was none, which lets the tests use it to ask
// whether a failed open left a file behind.
int close_fits() {
  int status = -99;
  qqfits2(&status);
  return status;
}

// A null buffer with size 0 asks qqfits4 for the byte count only. The count comes back in the
// status, where a negative number is an error, so 0 means a unit without data and not a failure.
int data_size() {
  int size = 0, status = -99;
  qqfits4(nullptr, &size, &status);
  return status;
}

// Reads the selected unit's data. The buffer has at least one byte so that its pointer is not null
// for size 0, since a null pointer would turn the read into a size query. On success the status is
// the number of bytes; on failure the returned bytes mean nothing, so check the status first.
std::vector<unsigned char> read_data(int size, int* status) {
  std::vector<unsigned char> buf(size > 0 ? static_cast<size_t>(size) : 1);
  qqfits4(buf.data(), &size, status);
  return buf;
}

// Units count from 1, the primary one. The status is the kind of unit found: 0 primary, 1 image, 2
// ASCII table, 3 binary table. A unit that does not exist gives -3.
int select(int unit) {
  int status = -99;
  qqfits6(&unit, &status);
  return status;
}

// The fields start at -99 so that a test can tell a value the library wrote from one it left
// alone.
struct Query {
  int ivalue = -99;
  float fvalue = -99.0f;
  int status = -99;
};

// Mode 1 asks for an integer, 2 for a real number and 3 for the kind of the value. The kind, like
// the integer, arrives in ivalue; only mode 2 uses fvalue.
Query query(const char* key, int mode) {
  Query q;
  qqfits3(key, &q.ivalue, &q.fvalue, &mode, &q.status);
  return q;
}

// The buffer is 8 bytes longer than the size given to the library and filled with '#', so bytes
// that were not written show up in the text. After -1 (no such keyword) or -2 (not a string) the
// buffer is not read, as no terminator can be counted on. After -4 it is read, because the
// shortened text is what the tests compare.
std::string text_of(const char* key, int size, int* status) {
  std::vector<char> buf(static_cast<size_t>(size > 0 ? size : 1) + 8, '#');
  qqfits5(key, buf.data(), &size, status);
  return *status == -1 || *status == -2 ? std::string("#") : std::string(buf.data());
}

// Puts the cards in the order the reader asks for: BITPIX, then NAXIS, then the axes. BITPIX -32
// with axes {3, 2} gives NAXIS = 2, NAXIS1 = 3 and NAXIS2 = 2, which is 4 * 3 * 2 = 24 bytes of
// data.
std::string image_header(int bitpix, std::vector<int> axes, std::vector<std::string> more = {}) {
  std::vector<std::string> cards = {kv("SIMPLE", "                   T"), kv("BITPIX", std::to_string(bitpix)),
                                    kv("NAXIS", std::to_string(axes.size()))};
  // Axis keywords count from 1, so axes[0] becomes NAXIS1.
  for (size_t i = 0; i < axes.size(); ++i) cards.push_back(kv("NAXIS" + std::to_string(i + 1), std::to_string(axes[i])));
  for (auto& c : more) cards.push_back(c);
  return header(cards);
}

}  // namespace

TEST(FitsHeader, TenCardsPutTheDataAtTheSecondBlock) {
  // 9 cards and END: the header still fills a whole block.
  std::vector<std::string> cards = {kv("SIMPLE", "T"), kv("BITPIX", "16"), kv("NAXIS", "2"),
                                    kv("NAXIS1", "512"), kv("NAXIS2", "                 512"),
                                    kv("OBJECT", "'M31'"), kv("A", "1"), kv("B", "2"), kv("C", "3")};
  // 512 * 512 pixels of 2 bytes each make 524288 bytes.
  std::string data(524288, '\0');
  // The pattern repeats after 251 bytes, which divides neither the 2880-byte block nor the pixel
  // size, so data read from a shifted start or with swapped byte pairs would not compare equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  write_file("ten.fits", header(cards) + data_block(data));
  ASSERT_EQ(open_fits("ten.fits"), 0);
  EXPECT_EQ(data_size(), 524288);
  int status = -99;
  auto got = read_data(524288, &status);
  EXPECT_EQ(status, 524288);
  EXPECT_EQ(std::string(got.begin(), got.end()), data) << "the data begin at byte 2880, unswapped";
  // One byte short is refused outright; the reader does not hand over a part of the data.
  int small = 524287;
  qqfits4(got.data(), &small, &status);
  EXPECT_EQ(status, -1) << "buffer too small";
  EXPECT_EQ(close_fits(), 0);
  // The first close released the file, so the second finds nothing open.
  EXPECT_EQ(close_fits(), -1);
}

// The header checks give separate codes: -3 for a missing BITPIX, -4 for a missing NAXIS, -5 for
// an axis that is missing, negative or placed before NAXIS. With NAXIS = 0 the data size is 0, not
// the one element an empty product would give.
TEST(FitsHeader, ChecksAndAxisNumbers) {
  std::vector<int> axes123(123, 1);
  // Only the last axis differs from 1, so the size is 3 bytes only if NAXIS123 is read with all
  // its digits.
  axes123[122] = 3;
  struct Case {
    const char* what;
    std::string file;
    int status;
    int bytes;  // data size query when the header is sound
  } cases[] = {
      {"no BITPIX", header({kv("SIMPLE", "T"), kv("NAXIS", "0")}), -3, 0},
      {"no NAXIS", header({kv("SIMPLE", "T"), kv("BITPIX", "8")}), -4, 0},
      {"no NAXIS2", header({kv("BITPIX", "8"), kv("NAXIS", "2"), kv("NAXIS1", "4")}), -5, 0},
      {"negative axis", header({kv("BITPIX", "8"), kv("NAXIS", "1"), kv("NAXIS1", "-4")}), -5, 0},
      {"axis before NAXIS does not count", header({kv("BITPIX", "8"), kv("NAXIS1", "4"), kv("NAXIS", "1")}), -5, 0},
      {"axis number past NAXIS ignored",
       header({kv("BITPIX", "8"), kv("NAXIS", "1"), kv("NAXIS1", "4"), kv("NAXIS2", "9")}) + data_block("abcd"), 0, 4},
      {"NAXIS 0: no data", header({kv("BITPIX", "-64"), kv("NAXIS", "0")}), 0, 0},
      {"three-digit axis", image_header(8, axes123) + data_block("xyz"), 0, 3},
      {"BITPIX -32", image_header(-32, {3, 2}) + data_block(std::string(24, 'f')), 0, 24},
      {"BITPIX -64", image_header(-64, {2}) + data_block(std::string(16, 'd')), 0, 16},
      {"NAXIS1A is no axis", header({kv("BITPIX", "8"), kv("NAXIS", "1"), kv("NAXIS1A", "4")}), -5, 0},
      {"ENDTIME is no END card",
       header({kv("BITPIX", "8"), kv("ENDTIME", "'12:00'"), kv("NAXIS", "1"), kv("NAXIS1", "2")}) + data_block("ab"), 0, 2},
      {"header cut before BITPIX", card("SIMPLE  =                    T"), -3, 0},
      {"empty file", "", -3, 0},
  };
  // The cases share one file name, so each has to be closed before the next one is written and
  // opened.
  for (const auto& c : cases) {
    write_file("check.fits", c.file);
    EXPECT_EQ(open_fits("check.fits"), c.status) << c.what;
    // A size is expected only of a header that passed; the bytes field of the other cases is a
    // filler.
    if (c.status == 0) {
      EXPECT_EQ(data_size(), c.bytes) << c.what;
    }
    EXPECT_EQ(close_fits(), 0) << c.what << ": the file stays open after a failed check";
  }
  // Unlike a failed header check, a file that cannot be opened leaves nothing to close.
  EXPECT_EQ(open_fits("no-such-file.fits"), -1);
  EXPECT_EQ(close_fits(), -1);
}

TEST(FitsKeywords, KindsAndValues) {
  // One card for each kind of value, plus the awkward ones: a doubled quote inside a string, a
  // slash inside a string, a Fortran D exponent, a string without its closing quote, a card
  // without "= ", and an integer above 2147483647.
  std::vector<std::string> cards = {
      kv("SIMPLE", "                   T"),
      kv("BITPIX", "                   8"),
      kv("NAXIS", "                   0"),
      kv("INTK", "                  42 / the answer"),
      kv("NEGK", "                  -7"),
      kv("FLTK", "                 1.5"),
      kv("EXPK", "               1E+20"),
      kv("DEXP", "             1.5D+03"),
      kv("EMPTY", "''"),
      kv("QUOTE", "'DON''T'"),
      kv("SLASH", "'a/b'     / comment"),
      kv("BLANKS", "'   '"),
      kv("FALSEK", "                   F"),
      kv("ICPLX", "(1, 2)"),
      kv("FCPLX", "(1.5, -2.0)"),
      kv("NOVAL", "          / only a comment"),
      kv("UNTERM", "'abc"),
      card("NOEQ    no value indicator"),
      kv("BIGINT", "          3000000000"),
      kv("LONGKEYW", "9"),
  };
  // header() ends the cards with END, so the AFTER card lies beyond it. With NAXIS = 0 there are
  // no data in between, and only a search that runs past END could find it.
  write_file("keys.fits", header(cards) + card("AFTER   = 1"));
  ASSERT_EQ(open_fits("keys.fits"), 0);

  struct Case {
    const char* key;
    // Kinds: 0 integer, 1 real, 2 empty string, 3 string, 4 true, 5 false, 6 integer complex, 7
    // real complex, 8 no value, 9 a card that cannot be read as a value.
    int kind;
    // Mode 1 accepts integers and logicals, T as 1 and F as 0. The rest give -2 with the value -1.
    // BIGINT is of kind 0 but fails here too, since 3000000000 does not fit a 32-bit int.
    int mode1_status, mode1_value;
    // Mode 2 accepts kinds 0 and 1, so BIGINT can still be had as 3e9; logicals are refused.
    int real_status;
    float real;
  } cases[] = {
      {"SIMPLE", 4, 0, 1, -2, 0},     {"INTK", 0, 0, 42, 0, 42.0f},     {"NEGK", 0, 0, -7, 0, -7.0f},
      {"FLTK", 1, -2, -1, 0, 1.5f},   {"EXPK", 1, -2, -1, 0, 1e20f},    {"DEXP", 1, -2, -1, 0, 1500.0f},
      {"EMPTY", 2, -2, -1, -2, 0},    {"QUOTE", 3, -2, -1, -2, 0},      {"SLASH", 3, -2, -1, -2, 0},
      {"BLANKS", 3, -2, -1, -2, 0},   {"FALSEK", 5, 0, 0, -2, 0},       {"ICPLX", 6, -2, -1, -2, 0},
      {"FCPLX", 7, -2, -1, -2, 0},    {"NOVAL", 8, -2, -1, -2, 0},      {"UNTERM", 9, -2, -1, -2, 0},
      {"NOEQ", 9, -2, -1, -2, 0},     {"BIGINT", 0, -2, -1, 0, 3e9f},   {"LONGKEYWORD", 0, 0, 9, 0, 9.0f},
  };
  // LONGKEYWORD finds the card LONGKEYW because names are compared on their first eight
  // characters, the width of the keyword field.
  for (const auto& c : cases) {
    Query k = query(c.key, 3);
    EXPECT_EQ(k.status, 0) << c.key;
    EXPECT_EQ(k.ivalue, c.kind) << c.key;
    Query i = query(c.key, 1);
    EXPECT_EQ(i.status, c.mode1_status) << c.key;
    EXPECT_EQ(i.ivalue, c.mode1_value) << c.key;
    Query r = query(c.key, 2);
    EXPECT_EQ(r.status, c.real_status) << c.key;
    // Mode 2 sets ivalue to -1 even when it succeeds, so ivalue cannot serve as a sign of failure
    // there.
    EXPECT_EQ(r.ivalue, -1) << c.key;
    if (c.real_status == 0) {
      // The comparison is exact: the text has to convert to the same float as the literal does,
      // with no tolerance.
      EXPECT_EQ(r.fvalue, c.real) << c.key;
    } else {
      EXPECT_EQ(r.fvalue, -99.0f) << c.key << ": left alone";
    }
  }
  EXPECT_EQ(query("MISSING", 3).status, -1);
  EXPECT_EQ(query("AFTER", 3).status, -1) << "cards after END are not searched";

  int status = -99;
  // Two quotes in the card stand for one in the value.
  EXPECT_EQ(text_of("QUOTE", 64, &status), "DON'T");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text_of("SLASH", 64, &status), "a/b");
  EXPECT_EQ(text_of("EMPTY", 64, &status), "");
  EXPECT_EQ(status, 0);
  // A string of blanks keeps its blanks and is of kind 3; only '' counts as empty.
  EXPECT_EQ(text_of("BLANKS", 64, &status), "   ");
  // The size includes the terminator: 4 bytes hold "DON" and a zero, and -4 reports the loss.
  // DON'T needs 5 + 1 = 6.
  EXPECT_EQ(text_of("QUOTE", 4, &status), "DON") << "size - 1 characters kept";
  EXPECT_EQ(status, -4);
  EXPECT_EQ(text_of("QUOTE", 6, &status), "DON'T") << "exactly fits";
  EXPECT_EQ(status, 0);
  // Only the status matters in these last calls: -2 for a value that is not a readable string, -1
  // for a keyword that is not there.
  text_of("INTK", 64, &status);
  EXPECT_EQ(status, -2);
  text_of("UNTERM", 64, &status);
  EXPECT_EQ(status, -2);
  text_of("MISSING", 64, &status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(close_fits(), 0);
}

// A closing & is dropped and the next string joined on when a CONTINUE card follows; otherwise it
// belongs to the text, as in AMP.
TEST(FitsKeywords, LongStringGoesOnInContinueCards) {
  write_file("long.fits", header({kv("SIMPLE", "T"), kv("BITPIX", "8"), kv("NAXIS", "0"),
                                  kv("LONG", "'first part &'"), card("CONTINUE  'second ''part''&'"),
                                  card("CONTINUE  'end'"), kv("AMP", "'ends in &'"), kv("NEXT", "1")}));
  ASSERT_EQ(open_fits("long.fits"), 0);
  int status = -99;
  EXPECT_EQ(text_of("LONG", 64, &status), "first part second 'part'end");
  EXPECT_EQ(status, 0);
  // The limit applies to the joined text: 14 characters are the 11 of "first part " and 3 from the
  // second card.
  EXPECT_EQ(text_of("LONG", 15, &status), "first part sec");
  EXPECT_EQ(status, -4);
  EXPECT_EQ(text_of("AMP", 64, &status), "ends in &") << "no CONTINUE card follows";
  EXPECT_EQ(close_fits(), 0);
}

// Reaching a unit means stepping over the ones before it, so the units differ in size and content
// and a wrong step lands on other bytes.
TEST(FitsUnits, ExtensionsOfEachKind) {
  std::string primary = header({kv("SIMPLE", "T"), kv("BITPIX", "16"), kv("NAXIS", "1"), kv("NAXIS1", "3"),
                                kv("TELESCOP", "'main'")}) + data_block("PPPPPP");
  std::string image = header({kv("XTENSION", "'IMAGE   '"), kv("BITPIX", "8"), kv("NAXIS", "2"), kv("NAXIS1", "3"),
                              kv("NAXIS2", "2"), kv("TELESCOP", "'ext'")}) + data_block("abcdef");
  // 2881 bytes are one more than a block, so the table takes up 5760 bytes in the file. A step
  // that failed to round up to whole blocks would miss the binary table behind it.
  std::string table = header({kv("XTENSION", "'TABLE   '"), kv("BITPIX", "8"), kv("NAXIS", "2"), kv("NAXIS1", "2881"),
                              kv("NAXIS2", "1")}) + data_block(std::string(2881, 't'));
  std::string bintable = header({kv("XTENSION", "'BINTABLE'"), kv("BITPIX", "8"), kv("NAXIS", "2"),
                                 kv("NAXIS1", "4"), kv("NAXIS2", "2")}) + data_block("binbinbi");
  write_file("units.fits", primary + image + table + bintable);
  ASSERT_EQ(open_fits("units.fits"), 0);
  EXPECT_EQ(select(2), 1);
  EXPECT_EQ(data_size(), 6);
  int status = -99;
  auto got = read_data(6, &status);
  EXPECT_EQ(status, 6);
  EXPECT_EQ(std::string(got.begin(), got.end()), "abcdef");
  EXPECT_EQ(text_of("TELESCOP", 16, &status), "main") << "keywords come from the primary header";
  EXPECT_EQ(select(3), 2);
  EXPECT_EQ(data_size(), 2881);
  EXPECT_EQ(select(4), 3);
  got = read_data(8, &status);
  EXPECT_EQ(std::string(got.begin(), got.end()), "binbinbi") << "found past a table of two blocks";
  // The failed selections do not lose the file: unit 1 can be chosen and read right after them.
  EXPECT_EQ(select(5), -3) << "past the end of the file";
  EXPECT_EQ(select(0), -3);
  EXPECT_EQ(select(1), 0);
  got = read_data(6, &status);
  EXPECT_EQ(std::string(got.begin(), got.end()), "PPPPPP");
  EXPECT_EQ(close_fits(), 0);
}

// Depends on the tests before it having closed their files, as the open file is shared by the
// whole process. Selecting a unit reports -6 here because its -3 already means a unit that does
// not exist.
TEST(FitsState, NoFileOpen) {
  int status = -99, iv = 0, mode = 3, size = 0, unit = 1;
  float fv = 0;
  char text[8];
  qqfits3("SIMPLE", &iv, &fv, &mode, &status);
  EXPECT_EQ(status, -3);
  qqfits4(nullptr, &size, &status);
  EXPECT_EQ(status, -3);
  size = 8;
  qqfits5("SIMPLE", text, &size, &status);
  EXPECT_EQ(status, -3);
  qqfits6(&unit, &status);
  EXPECT_EQ(status, -6);
  EXPECT_EQ(close_fits(), -1);
}

#ifndef _WIN32
namespace {

// Binary mode keeps the bytes as they are in the file. A file that cannot be opened gives an empty
// string.
std::string slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a Python script with astropy; false (and the reason) when the tool
// is not there.
bool run_python(const std::string& script, std::string* why) {
  const char* py = std::getenv("TOR_PYTHON");
  if (!py || !*py) {
    *why = "TOR_PYTHON not set";
    return false;
  }
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before the shell starts Python.
  std::ofstream("make.py") << script;
  std::string cmd = std::string(py) + " make.py > make.log 2>&1";
  // A failing script counts as a missing tool: the test is skipped, with Python's own output from
  // make.log in the reason.
  if (std::system(cmd.c_str()) != 0) {
    *why = "astropy script failed: " + slurp("make.log");
    return false;
  }
  return true;
}

}  // namespace

// Files as astropy writes them: every BITPIX, each extension kind, keywords
// of each kind. The script also writes what it expects, one line per check.
TEST(FitsAstropy, ReadsWhatAstropyWrites) {
  // expect.txt holds lines of "name bytes" for the single images, then lines of "unit number
  // data-offset bytes header-offset" for multi.fits. The loops below rely on that order. LONGS has
  // 133 characters, too many for one card, so it has to be continued.
  const std::string script = R"PY(
import numpy as np
from astropy.io import fits
out = open('expect.txt', 'w')
for bitpix, dtype in [(8, np.uint8), (16, '>i2'), (32, '>i4'), (-32, '>f4'), (-64, '>f8')]:
    data = (np.arange(5 * 7 * 3).reshape(3, 7, 5) * 37 % 200).astype(dtype)
    name = 'img%s%d.fits' % ('f' if bitpix < 0 else 'i', abs(bitpix))
    fits.PrimaryHDU(data).writeto(name, overwrite=True)
    open(name + '.raw', 'wb').write(data.astype(data.dtype.newbyteorder('>')).tobytes())
    out.write('%s %d\n' % (name, data.nbytes))
hdr = fits.Header()
hdr['INTK'] = 123456
hdr['NEGK'] = -42
hdr['FLTK'] = 2.5
hdr['BIGF'] = 1e20
hdr['SMALLF'] = -3.25e-7
hdr['STRK'] = "it's here"
hdr['EMPTYS'] = ''
hdr['TRUEK'] = True
hdr['FALSEK'] = False
hdr['CPLX'] = complex(1.5, -2.0)
hdr['LONGS'] = 'abcdefghij' * 12 + " and 'quotes'"
prim = fits.PrimaryHDU(np.zeros((4, 6), dtype='>i2'), header=hdr)
img = fits.ImageHDU((np.arange(12) * 3).astype('>i4').reshape(3, 4), name='SCI')
tab = fits.TableHDU.from_columns([fits.Column(name='a', format='I6', array=np.arange(5)),
                                  fits.Column(name='b', format='E12.4', array=np.arange(5) / 3.0)])
bin_ = fits.BinTableHDU.from_columns([fits.Column(name='x', format='D', array=np.arange(9) * 0.5),
                                      fits.Column(name='n', format='J', array=np.arange(9))])
fits.HDUList([prim, img, tab, bin_]).writeto('multi.fits', overwrite=True)
with fits.open('multi.fits') as f:
    for i, h in enumerate(f):
        info = h.fileinfo()
        out.write('unit %d %d %d %d\n' % (i + 1, info['datLoc'], h.header['NAXIS1'] * h.header.get('NAXIS2', 1)
                  * abs(h.header['BITPIX']) // 8 if h.header['NAXIS'] else 0, info['hdrLoc']))
raw = open('multi.fits', 'rb').read()
open('cut.fits', 'wb').write(raw[:2880 + 20])
)PY";
  std::string why;
  if (!run_python(script, &why)) GTEST_SKIP() << why;

  std::ifstream expect("expect.txt");
  std::string line;
  while (std::getline(expect, line)) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    // The first "unit" line ends this loop and stays in line, where the next loop picks it up.
    if (name == "unit") break;
    int bytes = 0;
    in >> bytes;
    ASSERT_EQ(open_fits(name), 0) << name;
    EXPECT_EQ(data_size(), bytes) << name;
    int status = -99;
    auto got = read_data(bytes, &status);
    EXPECT_EQ(status, bytes) << name;
    EXPECT_EQ(std::string(got.begin(), got.end()), slurp(name + ".raw")) << name << ": file bytes, big-endian";
    EXPECT_EQ(close_fits(), 0);
  }

  ASSERT_EQ(open_fits("multi.fits"), 0);
  const std::string multi = slurp("multi.fits");
  const int kinds[] = {0, 1, 2, 3};
  // A do loop, because line already holds the first unit; reading before the body would skip it.
  do {
    std::istringstream in(line);
    std::string tag;
    int unit = 0, data_at = 0, bytes = 0, header_at = 0;
    in >> tag >> unit >> data_at >> bytes >> header_at;
    EXPECT_EQ(select(unit), kinds[unit - 1]) << "unit " << unit;
    EXPECT_EQ(data_size(), bytes) << "unit " << unit;
    int status = -99;
    auto got = read_data(bytes, &status);
    EXPECT_EQ(status, bytes);
    // The expected bytes are cut from the file itself at the offset astropy reports, which checks
    // where the data start as well as how many there are.
    EXPECT_EQ(std::string(got.begin(), got.end()), multi.substr(static_cast<size_t>(data_at), static_cast<size_t>(bytes)))
        << "unit " << unit << " data at " << data_at;
  } while (std::getline(expect, line));
  EXPECT_EQ(select(5), -3);

  struct Case {
    const char* key;
    int kind;
  } kinds_of[] = {{"INTK", 0}, {"NEGK", 0},   {"FLTK", 1},   {"BIGF", 1},  {"SMALLF", 1}, {"STRK", 3},
                  {"EMPTYS", 2}, {"TRUEK", 4}, {"FALSEK", 5}, {"CPLX", 7}, {"LONGS", 3},  {"SIMPLE", 4}};
  // Unit 4 was the last one selected, yet these keywords come from the primary header. BITPIX
  // shows it: 16 there, but 32 in the image and 8 in the tables.
  for (const auto& c : kinds_of) EXPECT_EQ(query(c.key, 3).ivalue, c.kind) << c.key;
  EXPECT_EQ(query("INTK", 1).ivalue, 123456);
  EXPECT_EQ(query("NEGK", 1).ivalue, -42);
  EXPECT_EQ(query("TRUEK", 1).ivalue, 1);
  EXPECT_EQ(query("FALSEK", 1).ivalue, 0);
  EXPECT_EQ(query("FLTK", 2).fvalue, 2.5f);
  EXPECT_EQ(query("BIGF", 2).fvalue, 1e20f);
  EXPECT_EQ(query("SMALLF", 2).fvalue, -3.25e-7f);
  EXPECT_EQ(query("BITPIX", 1).ivalue, 16);
  int status = -99;
  EXPECT_EQ(text_of("STRK", 64, &status), "it's here");
  std::string longs;
  for (int i = 0; i < 12; ++i) longs += "abcdefghij";
  longs += " and 'quotes'";
  EXPECT_EQ(text_of("LONGS", 400, &status), longs);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text_of("EMPTYS", 8, &status), "");
  EXPECT_EQ(query("NOTTHERE", 3).status, -1);
  EXPECT_EQ(close_fits(), 0);

  // Cut 20 bytes into the primary data: the header still reads, the data
  // do not, and the size query says so before anything is allocated.
  ASSERT_EQ(open_fits("cut.fits"), 0);
  EXPECT_EQ(data_size(), -2);
  // The primary image needs 4 * 6 * 2 = 48 bytes and the file has 20 of them.
  read_data(48, &status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(select(2), -3);
  EXPECT_EQ(close_fits(), 0);
}
#endif
