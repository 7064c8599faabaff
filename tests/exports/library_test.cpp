// Calls through the built library: every routine of the table can be found
// under its exported name, and stdcall calls through it return correctly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tordll.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The list holds pairs of a routine name and its argument count. On 32-bit Windows stdcall names
// carry the size of the arguments, four bytes each, so three arguments give _name@12.
TEST(Library, EveryTableRoutineIsFound) {
#ifdef _WIN32
  HMODULE lib = LoadLibraryA("tordll.dll");
#else
  void* lib = dlopen(TOR_LIBRARY_FILE, RTLD_NOW);
#endif
  ASSERT_NE(lib, nullptr);
  std::ifstream in(TOR_EXPORTS_LIST);
  std::string name;
  int count = 0, routines = 0;
  while (in >> name >> count) {
#if defined(_WIN32) && !defined(_WIN64)
    std::string decorated = "_" + name + "@" + std::to_string(4 * count);
    EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(lib, decorated.c_str())), nullptr) << decorated;
    // Plain and decorated names exclude each other, so each Windows build also checks that the
    // other form is absent.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, name.c_str())), nullptr)
        << name << " must not be exported undecorated";
#elif defined(_WIN32)
    // x64: one calling convention, plain names only.
    std::string decorated = "_" + name + "@" + std::to_string(4 * count);
    EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(lib, name.c_str())), nullptr) << name;
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, decorated.c_str())), nullptr)
        << decorated << " must not be exported on x64";
#else
    EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
#endif
    ++routines;
  }
  // A list that cannot be opened ends the loop at once, and this keeps that from passing.
  EXPECT_GT(routines, 0);
}

TEST(Library, CallsThroughTheLibrary) {
  int unit = 12, mode = 1, status = -1;
  c_openfl("through_library.bin", &unit, &mode, &status);
  ASSERT_EQ(status, 0);
  int count = 4, result = 0;
  c_writfl(&unit, "abcd", &count, &result);
  EXPECT_EQ(result, 4);
  // The position after writing four bytes to a new file must be 4.
  c_tellfl(&unit, &result);
  EXPECT_EQ(result, 4);
  c_closfl(&unit, &status);
  EXPECT_EQ(status, 0);
  qqrmfl("through_library.bin");

  char value[256] = "";
  // Passes whether or not TORVEK is set: a value found adds its length, and with an empty value
  // the return itself must be positive.
  EXPECT_GT(qqgenv("TORVEK", value) + static_cast<int>(std::strlen(value)), 0);
}
