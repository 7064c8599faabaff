// Replays every input kept under tests/fuzz/regressions/<target>/ through
// the same entry as the fuzz target. Inputs under <target>/pending/ still
// break a reader whose fix is not in yet: they are listed, not run, and move
// up one directory once the fix is in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets.h"
#ifndef _WIN32
// The window system's and the toolkit's targets drive the soft host.
#include "calls_target.h"
#include "ui_targets.h"
#endif

namespace fs = std::filesystem;

namespace {

// A null Problem from run means that the input passed; anything else is printed as the reason.
struct Target {
  const char* name;
  tor_fuzz::Problem (*run)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"fits", tor_fuzz::run_fits}, {"bmp", tor_fuzz::run_bmp},       {"png", tor_fuzz::run_png},
    {"gif", tor_fuzz::run_gif},   {"tiff", tor_fuzz::run_tif},      {"tiff5", tor_fuzz::run_ltif},
    {"snapshot", tor_fuzz::run_snapshot}, {"wsnapshot", tor_fuzz::run_wsnapshot},
    {"bdf", tor_fuzz::run_bdf},   {"ttf", tor_fuzz::run_ttf},
#ifndef _WIN32
    {"dialog", tor_fuzz::run_dialog}, {"window", tor_fuzz::run_window}, {"calls", tor_fuzz::run_calls},
#endif
};

// The error code keeps a missing directory from throwing: the list is just empty. Subdirectories
// are not entered, which keeps pending inputs out of the run, and sorting fixes an order the file
// system does not promise.
std::vector<fs::path> inputs(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> contents(const fs::path& file) {
  // Binary mode, or Windows would translate line ends and the reader would see other bytes.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegressions, ReplayWithoutFault) {
  const Target& t = GetParam();
  const char* out = std::getenv("TOR_TEST_OUT");
  // A directory for each target, below the current one when the variable is unset or empty.
  tor_fuzz::set_work_dir(std::string(out && *out ? out : ".") + "/" + t.name);
  const fs::path dir = fs::path(TOR_TEST_SOURCE_DIR) / "tests" / "fuzz" / "regressions" / t.name;
  for (const fs::path& file : inputs(dir / "pending"))
    std::printf("pending, not run: %s\n", file.generic_string().c_str());
  const std::vector<fs::path> files = inputs(dir);
  if (files.empty()) GTEST_SKIP() << "no inputs kept for " << t.name;
  for (const fs::path& file : files) {
    // An empty file gives size 0 and perhaps a null pointer, which a target has to accept.
    const std::vector<uint8_t> data = contents(file);
    const tor_fuzz::Problem problem = t.run(data.data(), data.size());
    EXPECT_TRUE(problem == nullptr) << file.generic_string() << ": " << problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
