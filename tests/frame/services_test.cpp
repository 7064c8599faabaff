// File units, the installation-directory lookup, commands and the clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tordll.h"

namespace {

// A null value removes the variable. The change holds for the whole process, so the test that sets
// TORVEK removes it again at its end.
void set_env(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value) setenv(name, value, 1); else unsetenv(name);
#endif
}

// A file that exists but cannot be opened for reading counts as missing.
bool file_exists(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// The unit functions take their integers by address, so the arguments are copies here. The status
// starts at -9, which no test expects, so a call that leaves it unwritten fails the comparison.
int open_unit(const char* name, int unit, int mode) {
  int status = -9;
  c_openfl(name, &unit, &mode, &status);
  return status;
}

int close_unit(int unit) {
  int status = -9;
  c_closfl(&unit, &status);
  return status;
}

}  // namespace

TEST(FileUnits, WriteAppendReadRoundTrip) {
  const char* name = "units.bin";
  // Mode 1 writes a new file, 2 appends and 0 reads, as the three passes over this one file show.
  ASSERT_EQ(open_unit(name, 3, 1), 0);
  EXPECT_EQ(open_unit(name, 3, 1), 2) << "a unit in use is refused";
  int unit = 3, count = 5, result = -9;
  c_writfl(&unit, "hello", &count, &result);
  EXPECT_EQ(result, 5);
  // The null buffer is harmless as long as the unit's mode is checked before the buffer is
  // touched.
  c_readfl(&unit, nullptr, &count, &result);
  EXPECT_EQ(result, -1) << "a write unit cannot be read";
  EXPECT_EQ(close_unit(3), 0);
  EXPECT_EQ(close_unit(3), 1) << "closing a free unit";

  // Units 99 and 0, used from here on, are the two ends of the range.
  ASSERT_EQ(open_unit(name, 99, 2), 0);
  unit = 99;
  count = 3;
  c_writfl(&unit, "abc", &count, &result);
  EXPECT_EQ(result, 3);
  char buf[16] = {};
  c_readfl(&unit, buf, &count, &result);
  EXPECT_EQ(result, -1) << "an append unit cannot be read";
  EXPECT_EQ(close_unit(99), 0);

  ASSERT_EQ(open_unit(name, 0, 0), 0);
  unit = 0;
  // Sixteen bytes are asked for but the file holds 5 + 3, so the result is the 8 that were there.
  count = 16;
  c_readfl(&unit, buf, &count, &result);
  EXPECT_EQ(result, 8);
  EXPECT_EQ(std::string(buf, 8), "helloabc");
  c_writfl(&unit, "x", &count, &result);
  EXPECT_EQ(result, -1) << "a read unit cannot be written";

  // The position counts from the start of the file and the skip from where the unit stands: 2 + 3
  // = 5, just behind "hello", where the next read finds "ab".
  int offset = 2;
  c_posifl(&unit, &offset, &result);
  EXPECT_EQ(result, 0);
  offset = 3;
  c_skipfl(&unit, &offset, &result);
  EXPECT_EQ(result, 0);
  c_tellfl(&unit, &result);
  EXPECT_EQ(result, 5);
  count = 2;
  c_readfl(&unit, buf, &count, &result);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  EXPECT_EQ(close_unit(0), 0);
  std::remove(name);
}

TEST(FileUnits, BadUnitsAndMissingFiles) {
  EXPECT_EQ(open_unit("no/such/dir/file.bin", 5, 0), 1);
  EXPECT_EQ(open_unit("units2.bin", 100, 1), 1) << "units are 0 to 99";
  EXPECT_EQ(open_unit("units2.bin", -1, 1), 1);
  EXPECT_EQ(close_unit(100), 1);
  for (int u : {-1, 100, 7}) {  // 7 is free
    int unit = u, count = 1, result = 0;
    char b = 0;
    c_readfl(&unit, &b, &count, &result);
    EXPECT_EQ(result, -1);
    c_writfl(&unit, &b, &count, &result);
    EXPECT_EQ(result, -1);
    c_skipfl(&unit, &count, &result);
    EXPECT_EQ(result, -1);
    c_posifl(&unit, &count, &result);
    EXPECT_EQ(result, -1);
    c_tellfl(&unit, &result);
    EXPECT_EQ(result, -1);
  }
}

TEST(InstallDirectory, EnvironmentRegistryAndDefault) {
  // Room for the 255 characters the long value below is cut to, and the terminator.
  char value[256];
  set_env("TORVEK", nullptr);
  std::strcpy(value, "untouched");
  // TORENV answers from the environment variable TORVEK alone: while that is unset the result is 0
  // and the buffer keeps its text. Asking for TORVEK falls back to a directory instead.
  EXPECT_EQ(qqgenv("TORENV", value), 0);
  EXPECT_STREQ(value, "untouched");

  // Without the variable: the registry value, or the default directory.
  int n = qqgenv("TORVEK", value);
  EXPECT_GT(std::strlen(value), 0u);
  // Either result is accepted, so a 0 does not mean that the buffer was left alone.
  EXPECT_TRUE(n == 0 || n == static_cast<int>(std::strlen(value)));
#ifdef _WIN32
  EXPECT_STREQ(value, "c:\\torvek");
#else
  EXPECT_EQ(std::string(value), std::string(TOR_TEST_SOURCE_DIR) + "/data")
      << "a program in the build tree finds the source tree's data";
#endif

  set_env("TORVEK", "/opt/torvek");
  EXPECT_EQ(qqgenv("TORENV", value), 11);
  EXPECT_STREQ(value, "/opt/torvek");
  EXPECT_EQ(qqgenv("TORVEK", value), 11);

  std::string longer(400, 'a');
  set_env("TORVEK", longer.c_str());
  EXPECT_EQ(qqgenv("TORVEK", value), 255) << "copied at most 255 characters";
  EXPECT_EQ(std::strlen(value), 255u);
  set_env("TORVEK", nullptr);

  std::strcpy(value, "untouched");
  EXPECT_EQ(qqgenv("TOR_NO_SUCH_VARIABLE_X", value), 0);
  EXPECT_STREQ(value, "untouched");
}

TEST(Services, RemoveCommandAndClock) {
  const char* name = "made_by_command.txt";
  std::remove(name);
  // The file is looked for right after, so the call has to wait until the command has ended.
  qqsyst("echo made > made_by_command.txt");
  EXPECT_TRUE(file_exists(name));
  qqrmfl(name);
  EXPECT_FALSE(file_exists(name));
  qqrmfl(name);  // a missing file: nothing happens

  // Start values outside the ranges checked below, so a field left unwritten is noticed; 0 is a
  // valid hour, minute and second, hence -1 there.
  int d = 0, mo = 0, y = 0, h = -1, mi = -1, s = -1;
  qqtime(&d, &mo, &y, &h, &mi, &s);
  EXPECT_GE(d, 1);
  EXPECT_LE(d, 31);
  EXPECT_GE(mo, 1);
  EXPECT_LE(mo, 12);
  EXPECT_GE(y, 2024);
  EXPECT_GE(h, 0);
  EXPECT_LE(h, 23);
  EXPECT_GE(mi, 0);
  EXPECT_LE(mi, 59);
  EXPECT_GE(s, 0);
  // A leap second may be reported as 60.
  EXPECT_LE(s, 60);
}
