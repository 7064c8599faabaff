// The smallest caller: finds the library's data directory and formats the
// local time through the library.
#include <cstdio>

#include "tordll.h"

int main() {
  char dir[256] = "";
  qqgenv("TORVEK", dir);
  int d, mo, y, h, mi, s;
  qqtime(&d, &mo, &y, &h, &mi, &s);
  std::printf("tordll data in %s; today is %04d-%02d-%02d\n", dir, y, mo, d);
  return dir[0] ? 0 : 1;
}
