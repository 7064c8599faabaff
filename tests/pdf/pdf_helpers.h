// Helpers of the PDF tests: make a document in memory or in a file through
// the exported routines, and take it apart again (cross-reference table,
// objects, stream contents).
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tordll.h"

namespace pdftest {

// Makes the narrowing explicit where a test computes a coordinate from integers or doubles.
inline float F(double v) { return static_cast<float>(v); }

// The routine takes addresses, so the by-value parameters serve as temporaries: callers can pass
// constants, and anything written back is dropped.
inline void line(float x, float y, int mode) { qqpdf2(&x, &y, mode); }
// The mode comes first here, unlike in line, so that calls needing no coordinates can leave them
// out. Mode 1 closes the document and mode 4 starts a page.
inline void mode(int m, float x = 0, float y = 0) { qqpdf2(&x, &y, m); }

// Option bits as qqpdf1 takes them: 1 compress, 2 memory.
inline std::string memory_document(int width, int height, bool compress, const std::function<void()>& draw,
                                   int rotate = 0) {
  // One variable works in both directions: it carries the rotation flag in and brings the result
  // out.
  int status = rotate;
  qqpdf1("", width, height, 2 + (compress ? 1 : 0), &status);
  EXPECT_EQ(status, 0);
  if (draw) draw();
  // The document must be closed before the fetch, which otherwise answers -2.
  mode(1);
  int size = 0;
  qqpdf6(nullptr, &size, &status);
  EXPECT_GT(status, 0);
  // A negative status becomes an empty string, since a cast to size_t would ask for an enormous
  // one. The expectation above has already recorded the failure.
  std::string doc(static_cast<size_t>(status > 0 ? status : 0), '\0');
  size = status;
  // The second fetch copies the bytes and gives the document up, so this helper can take each
  // document only once.
  qqpdf6(doc.data(), &size, &status);
  EXPECT_EQ(status, static_cast<int>(doc.size()));
  return doc;
}

inline std::string read_file(const std::string& name) {
  std::string data;
  // Binary mode keeps line ends as written, which the byte offsets depend on. A file that cannot
  // be opened reads as empty.
  if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
  }
  return data;
}

inline bool file_exists(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

inline std::string file_document(const std::string& name, int width, int height, bool compress,
                                 const std::function<void()>& draw) {
  int status = 0;
  qqpdf1(name.c_str(), width, height, compress ? 1 : 0, &status);
  EXPECT_EQ(status, 0);
  if (draw) draw();
  // Closing comes before reading, because the table and trailer are written only when the document
  // is finished.
  mode(1);
  return read_file(name);
}

// The creation date is the one thing that changes between runs.
inline std::string mask_date(std::string doc) {
  size_t p = doc.find("(D:");
  if (p != std::string::npos)
    for (size_t i = p + 3; i < p + 17 && i < doc.size(); ++i) doc[i] = '0';
  return doc;
}

// Every cross-reference entry is 20 bytes and points at "k 0 obj".
inline ::testing::AssertionResult xref_consistent(const std::string& doc) {
  // Searched from the end, so the same word inside page content cannot be taken for the real one.
  size_t sx = doc.rfind("startxref\n");
  if (sx == std::string::npos) return ::testing::AssertionFailure() << "no startxref";
  long xref = std::strtol(doc.c_str() + sx + 10, nullptr, 10);
  // The sign is tested first, because a number that failed to parse gives 0 and a negative one
  // would turn huge in the cast.
  if (xref <= 0 || static_cast<size_t>(xref) >= doc.size() || doc.compare(static_cast<size_t>(xref), 5, "xref\n") != 0)
    return ::testing::AssertionFailure() << "startxref " << xref << " does not point at xref";
  const char* p = doc.c_str() + xref + 5;
  char* end;
  long first = std::strtol(p, &end, 10);
  // Continues where the first number ended. The count includes entry 0, so "0 7" describes objects
  // 1 to 6.
  long count = std::strtol(end, &end, 10);
  if (first != 0 || *end != '\n') return ::testing::AssertionFailure() << "bad subsection header";
  const char* entries = end + 1;
  if (std::string(entries, 20) != "0000000000 65535 f \n") return ::testing::AssertionFailure() << "bad entry 0";
  for (long k = 1; k < count; ++k) {
    // The fixed width of 20 bytes allows direct access: entry k starts 20 * k bytes after entry 0.
    std::string e(entries + 20 * k, 20);
    if (e.substr(10) != " 00000 n \n") return ::testing::AssertionFailure() << "entry " << k << ": " << e;
    // Base 10 is given so that the leading zeros do not make the number octal.
    long offset = std::strtol(e.c_str(), nullptr, 10);
    std::string head = std::to_string(k) + " 0 obj\n";
    if (doc.compare(static_cast<size_t>(offset), head.size(), head) != 0)
      return ::testing::AssertionFailure() << "object " << k << " is not at " << offset;
  }
  // The trailer must repeat the count of the table. The closing space keeps 7 from matching 70.
  std::string size = "<< /Size " + std::to_string(count) + " ";
  if (doc.find(size) == std::string::npos) return ::testing::AssertionFailure() << "trailer size";
  return ::testing::AssertionSuccess();
}

// The text of object k, from "k 0 obj\n" to "endobj\n" inclusive.
inline std::string object_text(const std::string& doc, int k) {
  // The leading newline keeps object 1 from matching inside "11 0 obj". It is always there to
  // find, since the header line comes before the first object.
  std::string head = "\n" + std::to_string(k) + " 0 obj\n";
  size_t p = doc.find(head);
  if (p == std::string::npos) return "";
  size_t e = doc.find("endobj\n", p);
  // The 7 takes in "endobj\n", and the 1 drops the newline that was only part of the search.
  return doc.substr(p + 1, e + 7 - p - 1);
}

inline std::string inflate_all(const std::string& data) {
  std::string out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  // The cast is needed because zlib declares its input pointer without const; inflate only reads
  // through it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  char buf[65536];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // Appended before the result is examined, as the call that reports the end of the stream can
    // still deliver bytes. Damaged or cut data ends the loop too and returns what was decoded so
    // far.
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&z);
  return out;
}

// The page content streams in document order (compressed ones inflated):
// streams whose dictionary opens the object ("<< /Length" at line start).
inline std::vector<std::string> content_streams(const std::string& doc) {
  std::vector<std::string> list;
  size_t p = 0;
  while ((p = doc.find(" 0 obj\n<< /Length ", p)) != std::string::npos) {
    // Skips the 7 characters of " 0 obj\n", so that the dictionary text starts at "<<".
    size_t dict = p + 7;
    size_t s = doc.find("stream\n", dict);
    std::string dictionary = doc.substr(dict, s - dict);
    size_t data = s + 7;
    long length = 0;
    // A length held in another object is not looked up; the data runs to the endstream keyword
    // instead. That works only for plain text content, and compressed streams give their length
    // directly.
    if (dictionary.find(" 0 R >>") != std::string::npos) {
      size_t e = doc.find("endstream\n", data);
      length = static_cast<long>(e - data);
    } else {
      // The number starts after the 11 characters of "<< /Length ".
      length = std::strtol(dictionary.c_str() + 11, nullptr, 10);
    }
    std::string bytes = doc.substr(data, static_cast<size_t>(length));
    list.push_back(dictionary.find("/FlateDecode") != std::string::npos ? inflate_all(bytes) : bytes);
    // Resumes behind the data, so stream bytes that look like an object header are not mistaken
    // for one.
    p = data + static_cast<size_t>(length);
  }
  return list;
}

// All content of the document after the opening line attributes.
inline std::string page_text(const std::string& doc) {
  std::string all;
  // Joined without a separator, so the result does not depend on where the content was split.
  for (const auto& s : content_streams(doc)) all += s;
  const std::string prefix = "0.709 w\n2 J\n2 j\n";
  if (all.compare(0, prefix.size(), prefix) == 0) all.erase(0, prefix.size());
  return all;
}

inline std::string out_dir() {
  const char* d = std::getenv("TOR_TEST_OUT");
  return d ? d : ".";
}

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  // Moves on by one character, so overlapping matches count as well.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace pdftest

namespace pdftest {

// A reproducible run of every drawing call with ordinary and hostile values
// (NaN, huge, negative, out-of-range modes, fonts and codes); raw bytes go
// only into images, where they belong.
inline void random_calls(unsigned seed, int calls) {
  unsigned state = seed * 2654435761u + 1;
  auto next = [&state] {
    // The generator relies on unsigned wrap-around, which is well defined, and keeps its state
    // local, so a seed named in a failure message can be run again.
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after a short period, so they are dropped.
    return state >> 8;
  };
  auto value = [&]() -> float {
    switch (next() % 10) {
      case 0: return std::nanf("");
      case 1: return 1e30f;
      case 2: return -1e30f;
      case 3: return 0.0f;
      // Six calls in ten give an ordinary value from -50.00 to 549.99, which reaches past the
      // edges of the test pages.
      default: return static_cast<float>(next() % 60000) / 100.0f - 50.0f;
    }
  };
  // Follows whether image data is expected. Raw bytes outside an image would land in the page
  // content as broken operators.
  bool in_image = false;
  for (int i = 0; i < calls; ++i) {
    switch (next() % 9) {
      case 0:
      case 1: {
        int m = static_cast<int>(next() % 21) - 1;  // -1 ... 19, without closing
        // Mode 1 would close the document and turn the rest of the run into calls without effect.
        if (m == 1) m = 2;
        float x = value(), y = value();
        // Images stay within 4 x 4 pixels, with zero sizes included. At three bytes a pixel that
        // needs up to 48 bytes, while one raw write brings at most 39, so images are left both
        // short and overfull.
        if (m == 10) {
          x = static_cast<float>(next() % 5);
          y = static_cast<float>(next() % 5);
        }
        qqpdf2(&x, &y, m);
        if (m == 10) in_image = true;
        if (m == 11 || m == 4) in_image = false;
        break;
      }
      case 2: qqpdf3(static_cast<int>(next() % 400) - 50, static_cast<int>(next() % 256), static_cast<int>(next() % 256), static_cast<int>(next() % 3)); break;
      case 3: {
        float x = value(), y = value(), w = value(), h = value();
        qqpdf4(&x, &y, &w, &h);
        break;
      }
      case 4: {
        float m[7] = {value(), value(), value(), value(), value(), value(), value()};
        const int angles[] = {0, 90, 45};
        // Codes run from -300 to 299, fonts from -2 to 37 around the 35 real ones, and sizes from
        // -200 to 199.
        qqpdf5(static_cast<int>(next() % 600) - 300, m, angles[next() % 3], static_cast<int>(next() % 40) - 2,
               static_cast<int>(next() % 400) - 200);
        break;
      }
      case 5:
        if (in_image) {
          unsigned char bytes[40];
          for (auto& b : bytes) b = static_cast<unsigned char>(next());
          // At most 39 of the 40 bytes are announced, so the call never reads past the array.
          qqpdf7(bytes, static_cast<int>(next() % 40));
        }
        break;
      case 6: {
        std::string form = "0 0 1 rg\n0 0 5 5 re\nf\n";
        int length = static_cast<int>(form.size()), compress = static_cast<int>(next() % 2),
            rotate = static_cast<int>(next() % 2), status = 0;
        float x = value(), y = value(), w = value(), h = value(), px = value(), py = value(), tw = value(),
              th = value();
        qqpdf8(form.data(), &length, &x, &y, &w, &h, &px, &py, &tw, &th, &compress, &rotate, &status);
        // After a form no image counts as open, so raw bytes wait for the next mode 10.
        in_image = false;
        break;
      }
      case 7: {
        // Levels run from -1 to 5, one beyond the accepted range at either end.
        int level = static_cast<int>(next() % 7) - 1, status = 0;
        const char* titles[] = {"plain", "(open", "close)", "back\\slash", "", "caf\xe9"};
        qqpdf9(titles[next() % 6], &level, &status);
        break;
      }
      default: break;
    }
  }
}

}  // namespace pdftest
