// The FITS reader on damaged files: headers that claim sizes the file does
// not hold, cut files and corrupted bytes. Each gives a status; none reads
// outside a buffer or allocates what a header claims (run under the
// sanitizer build to see it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// The statuses of opening, asking for the data size and moving to unit 2, in that order. The
// preset -99 marks a status that was never set.
struct Outcome {
  int open = -99, size = -99, unit2 = -99;
};

// Runs the three calls on one file and closes it. The later calls are made even when opening
// fails, so the cases also fix what they return then.
Outcome exercise(const std::string& bytes) {
  write_file("damaged.fits", bytes);
  Outcome o;
  qqfits1("damaged.fits", &o.open);
  int size = 0;
  // A null buffer with size 0 asks only for the size, which comes back in the status: a byte count
  // from 0 up, or a negative error.
  qqfits4(nullptr, &size, &o.size);
  int unit = 2;
  qqfits6(&unit, &o.unit2);
  int status;
  qqfits2(&status);
  return o;
}

// Every routine on the file; the statuses stay within those named, and a
// size the reader reports can be read.
void exercise_all(const std::string& bytes, const std::string& what) {
  write_file("damaged.fits", bytes);
  int status = -99;
  qqfits1("damaged.fits", &status);
  // ASSERT leaves this function only, so a caller's loop goes on with its next file.
  ASSERT_TRUE(status == 0 || (status <= -3 && status >= -5)) << what << ": open " << status;
  // Opening already stands at unit 1, so only the later ones need a move. The sound file has three
  // units, which makes 4 and 5 requests past its end.
  for (int unit = 1; unit <= 5; ++unit) {
    if (unit > 1) {
      qqfits6(&unit, &status);
      EXPECT_TRUE(status >= -5 && status <= 3) << what << ": unit " << unit << " " << status;
    }
    int size = 0;
    qqfits4(nullptr, &size, &status);
    EXPECT_GE(status, -2) << what;
    if (status >= 0) {
      // The extra byte keeps the buffer non-null when the size is 0; a null pointer would turn the
      // read into another size query. The allocation follows the reader's answer, so a claimed
      // size passed on unchecked would be allocated here.
      std::vector<unsigned char> buf(static_cast<size_t>(status) + 1);
      int want = status;
      size = static_cast<int>(buf.size());
      qqfits4(buf.data(), &size, &status);
      EXPECT_EQ(status, want) << what << ": a size the reader gives can be read";
    }
  }
  // The keys are asked for after the moves, whatever unit those ended on, so any of them may be
  // absent and only the range of the status is checked.
  for (const char* key : {"BITPIX", "NAXIS", "NAXIS1", "OBJECT", "LONG", "EXPTIME", "NOTTHERE"}) {
    for (int mode : {1, 2, 3}) {
      int iv, st;
      float fv;
      qqfits3(key, &iv, &fv, &mode, &st);
      EXPECT_TRUE(st >= -2 && st <= 0) << what << ": " << key;
    }
    // Shorter than some values: OBJECT in the sound file is 16 characters once its doubled quote
    // is reduced, so the copy has to respect size.
    char text[12];
    int size = sizeof text, st;
    qqfits5(key, text, &size, &st);
    EXPECT_TRUE(st == 0 || st == -1 || st == -2 || st == -4) << what << ": " << key;
  }
  qqfits2(&status);
  EXPECT_EQ(status, 0);
}

// Three units starting at bytes 0, 5760 and 11520, which the corruption test relies on. Each
// header fills one 2880-byte block. The data sizes match the claims: 3 * 2 * 2 = 12, 4 * 4 = 16
// and 5 * 700 = 3500 bytes, the last needing two blocks.
std::string sound_file() {
  return header({kv("SIMPLE", "T"), kv("BITPIX", "16"), kv("NAXIS", "2"), kv("NAXIS1", "3"), kv("NAXIS2", "2"),
                 kv("OBJECT", "'it''s a long name'"), kv("LONG", "'abc&'"), card("CONTINUE  'def&'"),
                 card("CONTINUE  'ghi'"), kv("EXPTIME", "1.5E+02")}) +
         data_block("0123456789ab") +
         header({kv("XTENSION", "'IMAGE   '"), kv("BITPIX", "-32"), kv("NAXIS", "1"), kv("NAXIS1", "4")}) +
         data_block(std::string(16, 'i')) +
         header({kv("XTENSION", "'BINTABLE'"), kv("BITPIX", "8"), kv("NAXIS", "2"), kv("NAXIS1", "5"),
                 kv("NAXIS2", "700")}) +
         data_block(std::string(3500, 'b'));
}

}  // namespace

// Expected values are the open status, the size answer and the unit 2 status. A claim of 10^10
// bytes, past a 32-bit int, gives -1; 1,000,000 bytes, which fits an int but not the file, gives
// -2. Behind a huge primary claim a sound extension is not found, because its place follows from
// the claimed size.
TEST(FitsDamage, ClaimsCheckedAgainstTheFile) {
  const std::string head = kv("SIMPLE", "T");
  struct Case {
    const char* what;
    std::string file;
    Outcome expect;
  } cases[] = {
      {"NAXIS of a billion axes", header({kv("BITPIX", "8"), kv("NAXIS", "999999999"), kv("NAXIS1", "1")}), {-5, 0, -5}},
      {"NAXIS 1000", header({kv("BITPIX", "8"), kv("NAXIS", "1000")}), {-5, 0, -5}},
      {"negative NAXIS", header({kv("BITPIX", "8"), kv("NAXIS", "-3")}), {-4, 0, -4}},
      {"10^10 bytes claimed", header({kv("BITPIX", "8"), kv("NAXIS", "2"), kv("NAXIS1", "100000"),
                                      kv("NAXIS2", "100000")}), {0, -1, -3}},
      {"axes overflowing 64 bits", header({kv("BITPIX", "-64"), kv("NAXIS", "3"), kv("NAXIS1", "2147483647"),
                                           kv("NAXIS2", "2147483647"), kv("NAXIS3", "2147483647")}), {0, -1, -3}},
      {"a megabyte claimed by a small file", header({kv("BITPIX", "8"), kv("NAXIS", "2"), kv("NAXIS1", "1000"),
                                                     kv("NAXIS2", "1000")}) + "short", {0, -2, -3}},
      {"BITPIX of the lowest integer", header({kv("BITPIX", "-2147483648"), kv("NAXIS", "1"), kv("NAXIS1", "1")}), {0, -2, -3}},
      {"BITPIX beyond 32 bits", header({kv("BITPIX", "99999999999999"), kv("NAXIS", "1"), kv("NAXIS1", "1")}), {0, -2, -3}},
      {"BITPIX not a number", header({kv("BITPIX", "'abc'"), kv("NAXIS", "0")}), {-3, 0, -3}},
      {"BITPIX without value indicator", header({card("BITPIX  16"), kv("NAXIS", "0")}), {-3, 0, -3}},
      {"no END: the header runs to the end of the file",
       head + kv("BITPIX", "8") + kv("NAXIS", "1") + kv("NAXIS1", "0"), {0, 0, -3}},
      {"file cut inside the axis card", head + kv("BITPIX", "8") + kv("NAXIS", "1") + kv("NAXIS1", "4").substr(0, 40),
       {-5, 0, -5}},
      {"NAXIS given twice: the second wins", header({kv("BITPIX", "8"), kv("NAXIS", "2"), kv("NAXIS1", "3"),
                                                     kv("NAXIS", "1"), kv("NAXIS1", "5")}) + data_block("12345"),
       {0, 5, -3}},
      {"header padding cut short", header({kv("BITPIX", "8"), kv("NAXIS", "0")}).substr(0, 1000), {0, 0, -3}},
      {"extension behind a huge primary claim", header({kv("BITPIX", "8"), kv("NAXIS", "1"),
                                                        kv("NAXIS1", "1000000000")}) +
                                                    header({kv("XTENSION", "'IMAGE'"), kv("BITPIX", "8"), kv("NAXIS", "0")}),
       {0, -2, -3}},
      {"extension with a broken header", header({kv("BITPIX", "8"), kv("NAXIS", "0")}) +
                                             header({kv("XTENSION", "'IMAGE'"), kv("NAXIS", "0")}),
       {0, 0, -3}},
  };
  for (const auto& c : cases) {
    Outcome o = exercise(c.file);
    EXPECT_EQ(o.open, c.expect.open) << c.what;
    EXPECT_EQ(o.size, c.expect.size) << c.what;
    EXPECT_EQ(o.unit2, c.expect.unit2) << c.what;
    // The same file again through every routine, where ranges of statuses are checked instead of
    // exact ones.
    exercise_all(c.file, c.what);
  }
}

TEST(FitsDamage, CardsAtTheEdgeOfTheCard) {
  // A value indicator or an opening quote in the last columns.
  std::string last_eq(80, ' ');
  std::memcpy(&last_eq[0], "EDGE1", 5);
  // Column 80, with no room for a value behind it; the indicator belongs in column 9.
  last_eq[79] = '=';
  std::string last_quote = kv("EDGE2", "");
  last_quote[79] = '\'';
  // The value starts in column 11, so the quote, 69 letters and the closing quote would end in
  // column 81.
  std::string long_quote = kv("EDGE3", "'" + std::string(69, 'q') + "'");  // closing quote lost in column 81
  // Seven cards of 80 bytes: the cut drops END and the padding, so the file stops right after the
  // CONTINUE card.
  write_file("edge.fits", header({kv("BITPIX", "8"), kv("NAXIS", "0"), last_eq, last_quote, long_quote,
                                  kv("CHAIN", "'a&'"), card("CONTINUE  'b&'")}).substr(0, 7 * 80));
  int status = -99;
  qqfits1("edge.fits", &status);
  ASSERT_EQ(status, 0);
  struct Case {
    const char* key;
    int kind;
  } cases[] = {{"EDGE1", 9}, {"EDGE2", 9}, {"EDGE3", 9}, {"CHAIN", 3}};
  // Mode 3 returns the kind of the value in iv: 9 for the three malformed cards, 3 for the string.
  for (const auto& c : cases) {
    int iv = -99, mode = 3;
    float fv;
    qqfits3(c.key, &iv, &fv, &mode, &status);
    EXPECT_EQ(status, 0) << c.key;
    EXPECT_EQ(iv, c.kind) << c.key;
  }
  char text[16];
  int size = sizeof text;
  qqfits5("CHAIN", text, &size, &status);
  EXPECT_EQ(status, 0);
  // The first & is dropped because a CONTINUE card follows it; the second stays as text because
  // none does.
  EXPECT_STREQ(text, "ab&") << "the file ends where the next part would be";
  qqfits2(&status);
}

TEST(FitsDamage, EveryCutAndCorruptionGivesAStatus) {
  const std::string sound = sound_file();
  exercise_all(sound, "sound file");
  // Fine steps cover the first 800 bytes of each block, where a header has its cards, and coarse
  // ones the padding and data. 13 shares no factor with 80, so the cuts fall in changing columns.
  for (size_t cut = 0; cut < sound.size(); cut += (cut % 2880 < 800 ? 13 : 397))
    exercise_all(sound.substr(0, cut), "cut at " + std::to_string(cut));

  // Corruptions with characters that matter to the parser, at positions
  // spread over the cards and their values.
  const char alphabet[] = "0123456789-+=' .(/TFEDXN&";
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 400; ++round) {
    std::string damaged = sound;
    const int changes = 1 + static_cast<int>(next() % 6);
    for (int k = 0; k < changes; ++k) {
      const size_t header_start[] = {0, 5760, 11520};  // the three units
      // 800 bytes are the first ten cards of a header. The remainder keeps the index inside the
      // string should the sound file become shorter.
      const size_t at = (header_start[next() % 3] + next() % 800) % damaged.size();
      // The - 1 leaves out the terminating zero of the array.
      damaged[at] = alphabet[next() % (sizeof alphabet - 1)];
    }
    exercise_all(damaged, "corruption round " + std::to_string(round));
  }
}
