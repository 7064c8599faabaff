// How the Win32 forwarding passes the host's pointers and handles to the
// system: the two sides have the same layouts under different type names.
#pragma once

namespace host::win32 {

// A host pointer or handle as whatever system pointer type the call takes.
struct Any {
  void* p;
  template <class T>
  operator T*() const { return static_cast<T*>(p); }
};
template <class T>
Any P(T* p) { return Any{const_cast<void*>(reinterpret_cast<const void*>(p))}; }
// A system result as the host's type.
template <class T, class U>
T R(U u) { return reinterpret_cast<T>(u); }

}  // namespace host::win32
