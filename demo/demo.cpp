// The demo gallery: plays the role of the device-independent caller and
// draws sample plots into every output format, through the exported
// routines only.
#include <cstdio>
#include <cstring>

#include "tordll.h"

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "out";
  char dir[256] = "";
  qqgenv("TORVEK", dir);
  std::printf("tordll demo: data directory %s, output in %s\n", dir, out);
  return 0;
}
