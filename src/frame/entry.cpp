// The library entry routine: stores the module handle and nothing else.
// Windows calls DllMain; on Linux a load-time constructor finds the
// library's own handle and makes the same call.
#include "frame/device_state.h"
#include "host/host.h"

namespace tor {

int library_entry(void* module, unsigned long /*reason*/) {
  g_module = module;
  return 1;
}

}  // namespace tor

#if defined(_WIN32)
extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* /*reserved*/) {
  return tor::library_entry(module, reason);
}
#else
namespace {
__attribute__((constructor)) void tor_on_load() {
  tor::library_entry(host::own_module_handle(), 1);
}
}  // namespace
#endif
