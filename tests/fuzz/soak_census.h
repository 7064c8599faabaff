// Windows: what a process holds, by kind (GDI objects by type, windows by
// class, menus), to name what a soak run left behind.
#pragma once

#include <map>
#include <string>

namespace soak_census {
using Census = std::map<std::string, int>;
Census take();
// The kinds whose numbers differ, as "kind +n" items; empty when none.
std::string difference(const Census& before, const Census& after);
}  // namespace soak_census
