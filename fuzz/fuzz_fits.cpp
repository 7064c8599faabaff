// Fuzz target for the FITS reader: the input is written to a file and read
// with every routine (open, keywords in each mode, strings, the data array
// of each unit). Besides the sanitizers it checks that statuses stay among
// those named and that a data size the reader gives can be read.
// fuzz-subsystems: formats frame host
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "tordll.h"

namespace {

std::string g_path;

void remove_file() {
  if (!g_path.empty()) std::remove(g_path.c_str());
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void query(const char* key) {
  for (int mode : {1, 2, 3}) {
    int iv = 0, status = 0;
    float fv = 0;
    qqfits3(key, &iv, &fv, &mode, &status);
    check(status <= 0 && status >= -2);
    if (mode == 3 && status == 0) check(iv >= 0 && iv <= 9);
  }
  for (int size : {1, 9, 400}) {
    std::vector<char> text(static_cast<size_t>(size));
    int status = 0;
    qqfits5(key, text.data(), &size, &status);
    check(status == 0 || status == -1 || status == -2 || status == -4);
    if (status == 0 || status == -4) check(std::strlen(text.data()) < text.size());
  }
}

void read_data() {
  int size = 0, status = 0;
  qqfits4(nullptr, &size, &status);
  check(status >= -2);
  if (status < 0) return;
  const int want = status;
  std::vector<unsigned char> buf(static_cast<size_t>(want) + 1);
  size = static_cast<int>(buf.size());
  qqfits4(buf.data(), &size, &status);
  check(status == want);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("TMPDIR");
  g_path = std::string(dir && *dir ? dir : "/tmp") + "/tor_fuzz_fits_" + std::to_string(getpid()) + ".fits";
  std::atexit(remove_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(g_path.c_str(), "wb");
  if (!f) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  int status = 0;
  qqfits1(g_path.c_str(), &status);
  check(status == 0 || (status <= -3 && status >= -5));
  read_data();
  for (const char* key : {"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "OBJECT", "EXPTIME", "LONGSTR", "CPLX"}) query(key);
  // A keyword the input chooses: the first eight bytes of its second card.
  if (size >= 88) {
    char key[9];
    std::memcpy(key, data + 80, 8);
    key[8] = '\0';
    query(key);
  }
  for (int unit = 1; unit <= 4; ++unit) {
    qqfits6(&unit, &status);
    check(status >= -5 && status <= 3);
    read_data();
  }
  qqfits2(&status);
  check(status == 0);
  return 0;
}
