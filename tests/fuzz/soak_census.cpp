/*
 * Takes a count of the GDI objects, icons, cursors, menus and windows that exist, keyed by a
 * readable kind, and words the change between two such counts. take() probes ranges of handle
 * values for the objects and enumerates the windows, whose callbacks gather them in one shared set
 * before they are counted. difference() works on the finished counts alone.
 */
#include "soak_census.h"

#include <windows.h>

#include <set>

namespace soak_census {
namespace {

const char* gdi_kind(DWORD type) {
  switch (type) {
    case OBJ_PEN: case OBJ_EXTPEN: return "gdi pen";
    case OBJ_BRUSH: return "gdi brush";
    case OBJ_DC: return "gdi dc";
    case OBJ_MEMDC: return "gdi memory dc";
    case OBJ_METADC: case OBJ_ENHMETADC: return "gdi metafile dc";
    case OBJ_PAL: return "gdi palette";
    case OBJ_FONT: return "gdi font";
    case OBJ_BITMAP: return "gdi bitmap";
    case OBJ_REGION: return "gdi region";
    case OBJ_METAFILE: case OBJ_ENHMETAFILE: return "gdi metafile";
    default: return "gdi other";
  }
}

BOOL CALLBACK count_window(HWND h, LPARAM lp) {
  auto* seen = reinterpret_cast<std::set<HWND>*>(lp);
  seen->insert(h);
  return TRUE;
}

// Returning TRUE for another process's window skips it and lets the enumeration go on. The
// children are added to the same set, where a window reached twice counts once.
BOOL CALLBACK count_top(HWND h, LPARAM lp) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  auto* seen = reinterpret_cast<std::set<HWND>*>(lp);
  seen->insert(h);
  EnumChildWindows(h, count_window, lp);
  return TRUE;
}

}  // namespace

Census take() {
  Census c;
  // Handles without their generation are taken for any generation.
  for (uintptr_t slot = 0x20; slot < 0x10000; ++slot) {
    HGDIOBJ h = reinterpret_cast<HGDIOBJ>(slot);
    const DWORD type = GetObjectType(h);
    if (!type) continue;
    std::string kind = gdi_kind(type);
    BITMAP bm{};
    // The size becomes part of the kind, so a 16x16 bitmap and a 32x32 one are counted apart.
    if (type == OBJ_BITMAP && GetObjectA(h, sizeof bm, &bm))
      kind += " " + std::to_string(bm.bmWidth) + "x" + std::to_string(bm.bmHeight);
    LOGBRUSH lb{};
    if (type == OBJ_BRUSH && GetObjectA(h, sizeof lb, &lb)) kind += " style " + std::to_string(lb.lbStyle);
    ++c[kind];
  }
  // The user handles of the low slots: icons and cursors (their bitmaps
  // copied out and deleted again), menus.
  for (uintptr_t index = 0; index < 2048; ++index) {
    // The values tried are even, from 0x20 to 0x101E.
    const uintptr_t h = 0x20 + 2 * index;
    ICONINFO info{};
    if (GetIconInfo(reinterpret_cast<HICON>(h), &info)) {
      BITMAP bm{};
      GetObjectA(info.hbmMask, sizeof bm, &bm);
      // An icon without a colour bitmap keeps two masks stacked in one bitmap, so a mask of 32x64
      // means an icon of 32x32.
      ++c[std::string(info.fIcon ? "user icon " : "user cursor ") + std::to_string(bm.bmWidth) + "x" +
          std::to_string(info.hbmColor ? bm.bmHeight : bm.bmHeight / 2)];
      // GetIconInfo makes new bitmaps that the caller owns; left alone, they would appear as
      // growth in the next census.
      if (info.hbmMask) DeleteObject(info.hbmMask);
      if (info.hbmColor) DeleteObject(info.hbmColor);
    } else if (IsMenu(reinterpret_cast<HMENU>(h))) {
      // Named by its entries, so that a menu left behind tells whose it is.
      HMENU menu = reinterpret_cast<HMENU>(h);
      std::string items;
      for (int i = 0, n = GetMenuItemCount(menu); i < n && i < 4; ++i) {
        char text[32] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        items += (i ? "|" : "") + std::string(text);
      }
      ++c["user menu (" + items + ")"];
    }
  }
  std::set<HWND> windows;
  EnumWindows(count_top, reinterpret_cast<LPARAM>(&windows));
  // Message-only windows are not top-level ones.
  HWND m = nullptr;
  while ((m = FindWindowExA(HWND_MESSAGE, m, nullptr, nullptr)) != nullptr) count_top(m, reinterpret_cast<LPARAM>(&windows));
  for (HWND h : windows) {
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    ++c[std::string("window ") + cls + (IsWindowVisible(h) ? "" : " (hidden)")];
  }
  return c;
}

// A kind that goes from 2 to 3 reads "gdi pen +1"; a fall gets its minus sign from to_string.
// Equal counts give an empty string.
std::string difference(const Census& before, const Census& after) {
  std::string out;
  auto item = [&](const std::string& kind, int n) {
    if (!n) return;
    out += (out.empty() ? "" : ", ") + kind + (n > 0 ? " +" : " ") + std::to_string(n);
  };
  for (const auto& [kind, n] : after) {
    auto it = before.find(kind);
    item(kind, n - (it == before.end() ? 0 : it->second));
  }
  // Kinds that vanished altogether have no entry in the later census, so the first loop cannot
  // report them.
  for (const auto& [kind, n] : before)
    if (!after.count(kind)) item(kind, -n);
  return out;
}

}  // namespace soak_census
