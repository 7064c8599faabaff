// The libFuzzer entry points of one target: the inputs go to a work
// directory of this process (removed at exit), and a broken promise that
// the entry reports stops the run like a crash, with its description.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "targets.h"

namespace tor_fuzz {

inline void remove_work_dir() {
  std::error_code ec;
  std::filesystem::remove_all(g_work_dir, ec);
}

inline void start(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  set_work_dir(std::string(tmp && *tmp ? tmp : "/tmp") + "/tor_fuzz_" + name + "_" + std::to_string(getpid()));
  std::atexit(remove_work_dir);
}

inline int one_input(Problem (*run)(const uint8_t*, size_t), const uint8_t* data, size_t size) {
  if (Problem p = run(data, size)) {
    std::fprintf(stderr, "tor_fuzz: %s\n", p);
    std::fflush(stderr);
    __builtin_trap();
  }
  return 0;
}

}  // namespace tor_fuzz

#define TOR_FUZZ_TARGET(name, run)                                                     \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                                 \
    tor_fuzz::start(name);                                                             \
    return 0;                                                                          \
  }                                                                                    \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {            \
    return tor_fuzz::one_input(tor_fuzz::run, data, size);                             \
  }
