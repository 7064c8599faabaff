// Small FITS files built card by card for the reader's tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace fits_test {

// One 80-column card: the text padded with blanks (or cut).
inline std::string card(const std::string& text) {
  std::string c = text.substr(0, 80);
  c.resize(80, ' ');
  return c;
}

// "KEYWORD = value" with the value text starting in column 11.
inline std::string kv(const std::string& key, const std::string& value) {
  std::string k = key;
  k.resize(8, ' ');
  return card(k + "= " + value);
}

// A header of the given cards, END appended and padded to whole blocks.
inline std::string header(const std::vector<std::string>& cards) {
  std::string h;
  for (const auto& c : cards) h += card(c);
  h += card("END");
  while (h.size() % 2880 != 0) h += std::string(80, ' ');
  return h;
}

// Data bytes padded with zeros to whole blocks.
inline std::string data_block(std::string bytes) {
  while (bytes.size() % 2880 != 0) bytes += '\0';
  return bytes;
}

inline void write_file(const std::string& name, const std::string& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace fits_test
