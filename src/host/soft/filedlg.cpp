// Soft host file dialogs (GetOpenFileNameW, GetSaveFileNameW): a modal
// dialog of our own over the process's real file system, with the folder
// shown, its list (".." and the sub-folders first, then the files that match
// the chosen filter), the file name field, the filter field and the OK and
// Cancel buttons. A typed name is joined to the folder shown and nothing
// more: no shell, no expansion of any kind. Without a user the dialog is
// cancelled, as closing it would.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "host/soft/ctl_common.h"
#include "host/soft/menu.h"

namespace host {

using namespace soft::detail;
using soft::dialog::Dialog;
using soft::dialog::from_utf8;
using soft::dialog::utf8;

namespace {

// Set to 0 at the start of each dialog call and read by CommDlgExtendedError. Cancel leaves it at
// 0, which is how a caller tells a cancelled dialog from a failed one, since both return FALSE.
DWORD g_error = 0;

// Client-area layout in pixels. paint and click both work from these rectangles, so a box moved
// here moves its picture and its hit area together.
constexpr int kWidth = 424, kHeight = 282;
constexpr int kRow = 16;
constexpr RECT kPathBox{78, 8, 416, 29};
constexpr RECT kList{8, 37, 416, 207};
constexpr RECT kNameBox{90, 216, 328, 237};
constexpr RECT kTypeBox{90, 247, 328, 268};
constexpr RECT kOk{341, 215, 416, 238};
constexpr RECT kCancel{341, 246, 416, 269};
constexpr int kScrollW = 16;
// Upper limit on the filter pairs read from the caller's string; the pairs after it are ignored.
constexpr size_t kMaxFilters = 256;

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
const WCHAR* W(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }

// Folds ASCII letters only. Other characters, accented letters included, compare by their exact
// code unit.
char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Order for the list: the first folded difference decides, and if one name is the start of the
// other, the shorter comes first.
bool less_folded(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
  return a.size() < b.size();
}

// '*' and '?' as on Win32, letters of either case alike.
bool glob(const char16_t* p, const char16_t* pe, const char16_t* s, const char16_t* se) {
  // Matches without recursion. star is the last '*' seen and resume the place in the name up to
  // which that '*' has eaten. For "*.txt" on "a.b.txt" the '*' first eats nothing, then "a", then
  // "a.b", after which ".txt" fits to the end.
  const char16_t *star = nullptr, *resume = nullptr;
  while (s < se) {
    if (p < pe && (*p == u'?' || fold(*p) == fold(*s))) {
      ++p, ++s;
    } else if (p < pe && *p == u'*') {
      star = p++;
      resume = s;
    } else if (star) {
      // Mismatch after a '*': let it eat one more character and try the rest of the pattern from
      // there. Only the last '*' needs retrying, because an earlier one eating more could not open
      // a match that the last one cannot reach.
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (p < pe && *p == u'*') ++p;
  // The name is used up, so the pattern matches only if nothing but '*' was left in it.
  return p == pe;
}

// A filter's patterns are separated by ';'. "*.*" matches every name, with
// or without a dot, as on Win32.
bool matches(const std::u16string& patterns, const std::u16string& name) {
  // For "*.c;*.h" the pieces are 0 to 3 and 4 to 7, then start becomes 8, past the size of 7, and
  // the loop ends. Empty pieces match nothing, so a filter without patterns lists folders only.
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(u';', start);
    if (end == std::u16string::npos) end = patterns.size();
    std::u16string p = patterns.substr(start, end - start);
    while (!p.empty() && p.front() == u' ') p.erase(p.begin());
    while (!p.empty() && p.back() == u' ') p.pop_back();
    if (p == u"*.*" || p == u"*") return true;
    if (!p.empty() && glob(p.data(), p.data() + p.size(), name.data(), name.data() + name.size())) return true;
    start = end + 1;
  }
  return false;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as none.
bool is_dir(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for a folder or other object as well as for a plain file; a link whose target is gone
// counts as missing.
bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Resolves links and ".." parts. If that fails, the path is kept as given, so the caller still has
// something to show.
std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// An absolute name replaces the folder altogether, which lets the user type a full path. A folder
// that already ends in '/' gets no second one, so "/" and "a" give "/a".
std::string join(const std::string& dir, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

struct Entry {
  std::u16string name;
  bool dir;
};

struct Filter {
  std::u16string description, patterns;
};

// The dialog's state and behaviour. The list is not a control: its rows are painted on the dialog
// window, so the list has the focus exactly when that window itself has it. The dialog ends when
// done is set; accepted then tells whether a path was written to ofn.
struct FileDialog : Dialog {
  OPENFILENAMEW* ofn = nullptr;
  bool save = false;
  bool accepted = false;
  std::u16string title;
  std::vector<Filter> filters;
  // Zero-based index into filters; ofn->nFilterIndex counts from one.
  size_t filter = 0;
  std::u16string typed_pattern;  // a pattern typed into the name field
  std::string dir;               // the folder shown, UTF-8
  std::vector<Entry> entries;
  // selected is an index into entries, or -1 for none; top is the entry drawn in the first row.
  int selected = -1, top = 0;
  HWND edit = nullptr;   // the file name field
  HWND types = nullptr;  // the filter field, a drop-down list
  // Tick count and row of the last list click, from which click recognises a double click. A row
  // of -1 matches no click.
  DWORD last_click = 0;
  int last_row = -1;
  HWND hook_child = nullptr;

  std::u16string name() const { return edit ? soft::ctl::window_text(edit) : std::u16string(); }
  // Selects the whole new text, so that typing replaces it.
  void set_name(const std::u16string& n) {
    if (!edit) return;
    SetWindowTextW(edit, W(n.c_str()));
    SendMessageW(edit, EM_SETSEL, 0, -1);
  }
  bool list_has_focus() const { return window && GetFocus() == window; }

  // Whole rows that fit inside the 2-pixel border: (207 - 37 - 4) / 16 = 10.
  int rows() const { return (kList.bottom - kList.top - 4) / kRow; }

  // A typed pattern overrides the chosen filter until filter_chosen clears it. Without filters,
  // all names match.
  std::u16string patterns() const {
    if (!typed_pattern.empty()) return typed_pattern;
    return filter < filters.size() ? filters[filter].patterns : std::u16string(u"*.*");
  }

  // Rebuilds entries from dir and the current patterns. The selection and scroll position are
  // dropped because they index the old list. A folder that cannot be opened shows just the ".."
  // row.
  void list_folder() {
    entries.clear();
    selected = -1;
    top = 0;
    std::vector<Entry> dirs, files;
    if (dir != "/") dirs.push_back({u"..", true});
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        // This also skips the "." and ".." that readdir returns; the one ".." row comes from the
        // push above, which the root does not get.
        if (n.empty() || n[0] == '.') continue;  // hidden, as Win32 hides its hidden files
        std::u16string wn = from_utf8(n);
        // The test uses the name's original bytes, before conversion to UTF-16. Folders skip the
        // pattern test, so the user can still move through them under a narrow filter.
        if (is_dir(join(dir, n))) dirs.push_back({wn, true});
        else if (matches(patterns(), wn)) files.push_back({wn, false});
      }
      ::closedir(d);
    }
    auto by_name = [](const Entry& a, const Entry& b) { return a.name == u".." || (b.name != u".." && less_folded(a.name, b.name)); };
    std::sort(dirs.begin(), dirs.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    entries = dirs;
    entries.insert(entries.end(), files.begin(), files.end());
  }

  // Calls the hook directly with a WM_NOTIFY. Does nothing unless the explorer-style hook's child
  // window was created.
  void notify(UINT code) {
    if (!hook_child || !ofn->lpfnHook || !(ofn->Flags & OFN_EXPLORER)) return;
    OFNOTIFYW n{{hook_child, 0, code}, ofn, nullptr};
    ofn->lpfnHook(hook_child, WM_NOTIFY, 0, LPARAM(&n));
  }

  // The path must be resolved here: after ".." in "/a/b" dir has to become "/a", not "/a/b/..",
  // because list_folder and the Backspace key recognise the root by comparing dir with "/".
  void change_dir(const std::string& to) {
    dir = canonical(to);
    list_folder();
    notify(CDN_FOLDERCHANGE);
    redraw();
  }

  // UpdateWindow paints at once instead of waiting for the message loop to come to the paint
  // message.
  void redraw() {
    if (!window) return;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }

  void message_box(const std::u16string& text, UINT type, int* answer = nullptr) {
    int r = MessageBoxW(window, W(text.c_str()), W(title.c_str()), type);
    if (answer) *answer = r;
  }

  // Takes an out-of-range row and clamps it, so key steps need no checks of their own: Page Up
  // from row 4 asks for -6 and gets 0. The list scrolls just enough to show the row: with 10 rows
  // and top 0, row 12 makes top 3. A folder leaves the name field as it is.
  void select_row(int i) {
    if (entries.empty()) return;
    selected = std::clamp(i, 0, int(entries.size()) - 1);
    if (selected < top) top = selected;
    if (selected >= top + rows()) top = selected - rows() + 1;
    if (!entries[size_t(selected)].dir) set_name(entries[size_t(selected)].name);
    notify(CDN_SELCHANGE);
    redraw();
  }

  // The selected row, as a double click or Enter in the list gives it.
  void open_row() {
    if (selected < 0 || size_t(selected) >= entries.size()) return;
    // This refers into entries, which change_dir refills. The new path is therefore built before
    // the call, and e must not be used after it.
    const Entry& e = entries[size_t(selected)];
    if (e.dir) {
      change_dir(e.name == u".." ? join(dir, "..") : join(dir, utf8(e.name)));
      return;
    }
    set_name(e.name);
    accept();
  }

  // OK: a folder is entered, a pattern becomes the filter, a file name is
  // checked and becomes the result.
  void accept() {
    std::u16string name = this->name();
    // With no name, OK acts on the selected row, but only while the list has the focus.
    if (name.empty()) {
      if (list_has_focus()) open_row();
      return;
    }
    // A name with a wildcard and no slash filters the list and keeps the dialog open; with a slash
    // it is taken as a path.
    if (name.find_first_of(u"*?") != std::u16string::npos && name.find(u'/') == std::u16string::npos) {
      typed_pattern = name;
      set_name(u"");
      list_folder();
      redraw();
      return;
    }
    std::string path = join(dir, utf8(name));
    if (is_dir(path)) {
      set_name(u"");
      change_dir(path);
      return;
    }
    // There is always a '/' to find, since join puts one after the folder or the name is absolute.
    // "/a/b.txt" splits into "/a" and "b.txt"; for "/b.txt" the slash is at 0 and the folder has
    // to be spelled "/", not left empty.
    size_t slash = path.rfind('/');
    std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    std::u16string file = from_utf8(path.substr(slash + 1));
    // A name ending in '/' that is not an existing folder has no file part, and OK then does
    // nothing.
    if (file.empty()) return;
    if (!is_dir(folder)) {
      message_box(from_utf8(path) + u"\nPath does not exist.\nCheck the path and try again.", MB_OK | MB_ICONWARNING);
      return;
    }
    // "notes" with the default extension "txt" becomes "notes.txt". This comes before the
    // existence test, so that the prompts below speak of the name that will be returned. The text
    // is added at the end, so slash stays valid.
    if (file.find(u'.') == std::u16string::npos && ofn->lpstrDefExt && ofn->lpstrDefExt[0]) {
      path += "." + utf8(soft::dialog::from_wide(ofn->lpstrDefExt));
      file = from_utf8(path.substr(slash + 1));
    }
    bool there = exists(path);
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !there) {
      message_box(file + u"\nFile not found.\nPlease verify the correct file name was given.", MB_OK | MB_ICONWARNING);
      return;
    }
    if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && there) {
      int answer = 0;
      message_box(file + u" already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING, &answer);
      if (answer != IDYES) return;
    }
    notify(CDN_FILEOK);
    finish(from_utf8(path));
    // Win32 makes the chosen folder the current one unless asked not to.
    if (accepted && !(ofn->Flags & OFN_NOCHANGEDIR)) {
      // Reached only if finish stored the result: a buffer that was too small leaves the current
      // folder alone.
      int entered = ::chdir(folder.c_str());
      (void)entered;  // a folder that cannot be entered leaves the current one
    }
  }

  // Writes the result into the caller's structure. done is set first, so the dialog closes even
  // when the path does not fit; accepted is set last, once the fields are filled. The size counts
  // UTF-16 units and the closing NUL: "/a/b.txt" needs 9.
  void finish(const std::u16string& path) {
    done = true;
    DWORD need = DWORD(path.size()) + 1;
    if (!ofn->lpstrFile || ofn->nMaxFile < need) {
      // The caller's buffer cannot hold the name: its first character says
      // how many it would need.
      if (ofn->lpstrFile && ofn->nMaxFile >= 1) ofn->lpstrFile[0] = WCHAR(std::min<DWORD>(need, 0xFFFF));
      g_error = FNERR_BUFFERTOOSMALL;
      return;
    }
    for (size_t i = 0; i < path.size(); ++i) ofn->lpstrFile[i] = WCHAR(path[i]);
    ofn->lpstrFile[path.size()] = 0;
    // Offsets into the full path. "/a/b.txt" gives file offset 3 and extension 5, just past the
    // dot. "/a/b" has no extension and gives 4, the index of the closing NUL; "/a/b." gives 0. A
    // dot in a folder's name lies before offset and does not count.
    size_t offset = path.rfind(u'/') + 1;
    size_t dot = path.rfind(u'.');
    ofn->nFileOffset = WORD(std::min<size_t>(offset, 0xFFFF));
    if (dot == std::u16string::npos || dot < offset) ofn->nFileExtension = WORD(std::min<size_t>(path.size(), 0xFFFF));
    else if (dot + 1 == path.size()) ofn->nFileExtension = 0;
    else ofn->nFileExtension = WORD(std::min<size_t>(dot + 1, 0xFFFF));
    // The title is copied only if it fits with its NUL: "b.txt" needs room for 6. Otherwise the
    // caller's title buffer is left untouched.
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > path.size() - offset) {
      for (size_t i = offset; i < path.size(); ++i) ofn->lpstrFileTitle[i - offset] = WCHAR(path[i]);
      ofn->lpstrFileTitle[path.size() - offset] = 0;
    }
    if (!filters.empty()) ofn->nFilterIndex = DWORD(filter + 1);
    // Cleared first, so a flag passed in by the caller does not survive. It is set again only when
    // there is a default extension and the result's differs, with ASCII case ignored.
    ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
    if (ofn->lpstrDefExt && ofn->lpstrDefExt[0]) {
      std::u16string ext = dot != std::u16string::npos && dot >= offset ? path.substr(dot + 1) : std::u16string();
      std::u16string def = soft::dialog::from_wide(ofn->lpstrDefExt);
      bool same = ext.size() == def.size();
      for (size_t i = 0; same && i < ext.size(); ++i) same = fold(ext[i]) == fold(def[i]);
      if (!same) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    }
    accepted = true;
  }

  // Cancel ends the dialog with accepted still false, and g_error stays 0.
  void command(int id) override {
    if (id == IDOK) accept();
    else if (id == IDCANCEL) done = true;
  }

  // Ends the dialog with the same outcome as Cancel.
  void idle() override { done = true; }

  // Tab order: the list, the name, the filter, OK, Cancel.
  HWND stop(int i) const {
    switch (i) {
      case 0: return window;
      case 1: return edit;
      case 2: return types;
      case 3: return GetDlgItem(window, IDOK);
      default: return GetDlgItem(window, IDCANCEL);
    }
  }

  // Moves the focus, selects the whole name when the name field gets it, and makes Cancel the
  // default button only while Cancel has the focus.
  void focus_stop(int i) {
    HWND h = stop(i);
    if (!h) return;
    SetFocus(h);
    if (h == edit) SendMessageW(edit, EM_SETSEL, 0, -1);
    soft::dialog::set_default(this, i == 4 ? IDCANCEL : IDOK);
    redraw();
  }

  // Returns true for a key it has used up and false for one left to normal handling.
  bool key(const MSG& m) override {
    if (!window) return false;
    HWND focus = GetFocus();
    if (m.message == WM_KEYDOWN && m.wParam == VK_TAB) {
      // A focus that is on none of the stops counts as the list.
      int at = 0;
      for (int i = 0; i < 5; ++i)
        if (stop(i) == focus || (i == 2 && types && IsChild(types, focus))) at = i;
      // Adding 4 modulo 5 is one step back: Shift+Tab from the list (0) goes to Cancel (4), and
      // Tab from Cancel goes to the list.
      focus_stop((at + (GetKeyState(VK_SHIFT) < 0 ? 4 : 1)) % 5);
      return true;
    }
    // The keys below belong to the list, so they are left alone while a control has the focus.
    if (focus != window || m.message != WM_KEYDOWN) return false;
    UINT vk = UINT(m.wParam);
    if (vk == VK_RETURN) {
      // A selected folder is entered even if the name field holds text. For a file the field
      // decides, as its text may have been edited since the row was selected.
      if (selected >= 0 && (entries[size_t(selected)].dir || name().empty())) open_row();
      else accept();
      return true;
    }
    // Page keys move by the 10 visible rows. With nothing selected, each of these four keys
    // selects the first row.
    int step = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -rows() : vk == VK_NEXT ? rows() : 0;
    if (step) select_row(selected < 0 ? 0 : selected + step);
    else if (vk == VK_HOME) select_row(0);
    else if (vk == VK_END) select_row(int(entries.size()) - 1);
    else if (vk == VK_BACK && dir != "/") change_dir(join(dir, ".."));
    else return false;
    return true;
  }

  void filter_chosen() {
    LRESULT i = SendMessageW(types, CB_GETCURSEL, 0, 0);
    if (i < 0 || size_t(i) >= filters.size()) return;
    filter = size_t(i);
    // Has to go before the list is rebuilt, because patterns() prefers the typed pattern to the
    // filter just chosen.
    typed_pattern.clear();
    list_folder();
    notify(CDN_TYPECHANGE);
    redraw();
  }

  void click(POINT p) {
    // The list's inside, without its border and, when there are more entries than rows, without
    // the scroll strip. paint computes the same rectangle, and the two must agree.
    RECT inner{kList.left + 2, kList.top + 2, kList.right - 2 - (scrolls() ? kScrollW : 0), kList.bottom - 2};
    if (inside(inner, p)) {
      // With top 0, a click at y = 80 gives (80 - 39) / 16 = row 2. The 6 pixels below the tenth
      // row count as an eleventh, which select_row scrolls into view if it exists.
      int row = top + (p.y - inner.top) / kRow;
      focus_stop(0);
      if (row >= int(entries.size())) return;
      DWORD now = GetTickCount();
      // The unsigned difference stays right when the tick count wraps. After a double click
      // last_row becomes -1, so a third quick click starts afresh instead of opening again.
      bool twice = row == last_row && now - last_click <= 500;
      last_row = twice ? -1 : row;
      last_click = now;
      select_row(row);
      if (twice) open_row();
    } else if (scrolls() && inside({inner.right, inner.top, kList.right - 2, inner.bottom}, p)) {
      focus_stop(0);
      int mid = inner.top + (inner.bottom - inner.top) / 2;
      // The strip has no dragging: a click in its upper half goes a page up, in its lower half a
      // page down.
      scroll(p.y < mid ? -rows() : rows());
    }
  }

  bool scrolls() const { return int(entries.size()) > rows(); }

  void scroll(int by) {
    // With 25 entries and 10 rows top stays within 0 to 15. The inner max keeps the upper bound
    // from going negative for a short list.
    top = std::clamp(top + by, 0, std::max(0, int(entries.size()) - rows()));
    redraw();
  }

  // ------------------------------------------------------------ drawing

  void sunken_box(HDC dc, RECT r) {
    soft::ctl::draw_edge(dc, &r, soft::ctl::Edge::sunken);
    soft::ctl::fill_solid(dc, r, GetSysColor(COLOR_WINDOW));
  }

  void text(HDC dc, const std::u16string& s, RECT r, COLORREF c, UINT format = DT_LEFT) {
    SetTextColor(dc, c);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, W(s.c_str()), int(s.size()), &r, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }

  void folder_glyph(HDC dc, int x, int y) {
    soft::ctl::fill_solid(dc, {x + 1, y + 3, x + 7, y + 5}, RGB(128, 128, 0));
    soft::ctl::fill_solid(dc, {x + 1, y + 5, x + 15, y + 14}, RGB(128, 128, 0));
    soft::ctl::fill_solid(dc, {x + 2, y + 6, x + 14, y + 13}, RGB(255, 255, 128));
  }

  void file_glyph(HDC dc, int x, int y) {
    soft::ctl::fill_solid(dc, {x + 3, y + 1, x + 13, y + 15}, RGB(0, 0, 0));
    soft::ctl::fill_solid(dc, {x + 4, y + 2, x + 12, y + 14}, RGB(255, 255, 255));
    soft::ctl::fill_solid(dc, {x + 10, y + 2, x + 12, y + 4}, RGB(128, 128, 128));
  }

  // Draws the whole client area in one go; the edit, combo box and buttons are windows of their
  // own and paint themselves.
  void paint(HDC dc) {
    RECT all{0, 0, kWidth, kHeight};
    soft::ctl::fill_solid(dc, all, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    text(dc, u"Look in:", {8, kPathBox.top, kPathBox.left - 4, kPathBox.bottom}, ink);
    sunken_box(dc, kPathBox);
    folder_glyph(dc, kPathBox.left + 3, kPathBox.top + 2);
    text(dc, from_utf8(dir), {kPathBox.left + 22, kPathBox.top + 2, kPathBox.right - 3, kPathBox.bottom - 2}, ink);

    sunken_box(dc, kList);
    RECT inner{kList.left + 2, kList.top + 2, kList.right - 2 - (scrolls() ? kScrollW : 0), kList.bottom - 2};
    for (int r = 0; r < rows() && top + r < int(entries.size()); ++r) {
      const Entry& e = entries[size_t(top + r)];
      int y = inner.top + r * kRow;
      bool sel = top + r == selected;
      int tx = inner.left + 20;
      SIZE sz = soft::ctl::text_size(dc, e.name);
      // The highlight is as wide as the name, cut at the list's edge. It is drawn in the button
      // colour while the focus is elsewhere.
      RECT tr{tx - 1, y, std::min<int>(inner.right, tx + sz.cx + 2), y + kRow};
      if (sel) soft::ctl::fill_solid(dc, tr, GetSysColor(list_has_focus() ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      if (e.dir) folder_glyph(dc, inner.left + 2, y);
      else file_glyph(dc, inner.left + 2, y);
      text(dc, e.name, {tx, y, inner.right, y + kRow}, sel && list_has_focus() ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
    }
    if (scrolls()) {
      RECT bar{inner.right, inner.top, kList.right - 2, inner.bottom};
      soft::ctl::fill_solid(dc, bar, GetSysColor(COLOR_SCROLLBAR));
      int track = bar.bottom - bar.top;
      int n = int(entries.size());
      // The thumb's height is the visible share of the list, at least 8 pixels, and its position
      // follows top. With 25 entries on the 166-pixel track it is 66 high; at the last position,
      // top 15, it starts at 39 + 100 and ends at 205, the bottom of the track.
      int thumb_h = std::max(8, track * rows() / n);
      int thumb_y = bar.top + (track - thumb_h) * top / std::max(1, n - rows());
      RECT thumb{bar.left, thumb_y, bar.right, thumb_y + thumb_h};
      soft::ctl::draw_edge(dc, &thumb, soft::ctl::Edge::raised);
      soft::ctl::fill_solid(dc, thumb, GetSysColor(COLOR_BTNFACE));
    }

    text(dc, u"File name:", {8, kNameBox.top, kNameBox.left - 4, kNameBox.bottom}, ink);
    text(dc, u"Files of type:", {8, kTypeBox.top, kTypeBox.left - 4, kTypeBox.bottom}, ink);
    // The old font goes back in before the caller ends its use of the device context.
    SelectObject(dc, old);
  }

  LRESULT message(HWND h, UINT m, WPARAM wp, LPARAM lp) override {
    switch (m) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) paint(dc);
        EndPaint(h, &ps);
        // The picture covers the whole client area, the buttons too.
        if (Window* win = window_of(h))
          for (HWND c : win->children)
            if (IsWindowVisible(c)) InvalidateRect(c, nullptr, TRUE);
        return 0;
      }
      // Reports the background as erased, since paint fills all of it.
      case WM_ERASEBKGND: return 1;
      case WM_LBUTTONDOWN: click({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); return 0;
      case WM_MOUSEWHEEL: scroll(GET_WHEEL_DELTA_WPARAM(wp) > 0 ? -3 : 3); return 0;
      case WM_COMMAND:
        if (types && reinterpret_cast<HWND>(lp) == types) {
          if (HIWORD(wp) == CBN_SELCHANGE) filter_chosen();
          return 0;
        }
        // The name field's notifications stop here; its text is read when it is needed.
        if (edit && reinterpret_cast<HWND>(lp) == edit) return 0;
        return Dialog::message(h, m, wp, lp);
      case WM_SETFOCUS:
      // The highlight colour depends on whether the list has the focus, so it is redrawn on both
      // changes.
      case WM_KILLFOCUS: InvalidateRect(h, nullptr, FALSE); return 0;
      default: return Dialog::message(h, m, wp, lp);
    }
  }
};

// The hook's child dialog of an explorer-style dialog: every message goes
// to the hook first.
struct HookChild : Dialog {
  LPOFNHOOKPROC hook = nullptr;
  void command(int) override {}
  // Empty like command above: the child must not end anything, as the FileDialog alone decides
  // when the dialog is over.
  void idle() override {}
  LRESULT message(HWND h, UINT m, WPARAM wp, LPARAM lp) override {
    // A nonzero answer from the hook means it has dealt with the message, and the default handling
    // is skipped.
    if (hook && hook(h, m, wp, lp)) return 0;
    return DefWindowProcW(h, m, wp, lp);
  }
};

bool good_size(DWORD size) {
  // The current layout, the one without the trailing reserved fields, and
  // the 32-bit one of that older layout.
  return size == sizeof(OPENFILENAMEW) || size == offsetof(OPENFILENAMEW, pvReserved) || size == 76;
}

// "Text\0*.txt\0\0" gives one filter, "Text" with "*.txt". "All\0\0" gives "All" with empty
// patterns.
std::vector<Filter> parse_filters(const WCHAR* f) {
  std::vector<Filter> out;
  if (!f) return out;
  // Pairs of description and patterns, each ended by a NUL; a NUL in place
  // of a description ends the list.
  while (*f && out.size() < kMaxFilters) {
    Filter x;
    for (; *f; ++f) x.description.push_back(char16_t(*f));
    ++f;
    // A description right before the list's closing NUL has no patterns:
    // the list ends there, not past it.
    const bool last = !*f;
    for (; *f; ++f) x.patterns.push_back(char16_t(*f));
    out.push_back(x);
    if (last) break;
    ++f;
  }
  return out;
}

// Sets up the state, creates the window and its controls, lets the hook initialise, then runs the
// dialog. The FileDialog and HookChild are locals that the windows refer to, so they have to last
// until the run is over.
BOOL file_dialog(OPENFILENAMEW* ofn, bool save) {
  g_error = 0;
  if (!ofn) {
    g_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  if (!good_size(ofn->lStructSize)) {
    g_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  d.title = ofn->lpstrTitle ? soft::dialog::from_wide(ofn->lpstrTitle) : std::u16string(save ? u"Save As" : u"Open");
  d.filters = parse_filters(ofn->lpstrFilter);
  // The caller's index counts from one; 0 or one past the end selects the first filter.
  if (!d.filters.empty()) d.filter = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= d.filters.size() ? ofn->nFilterIndex - 1 : 0;

  // The folder: the one in the given name, else the initial one, else the
  // current one.
  std::u16string given;
  // Reading stops at the NUL or at nMaxFile, so a buffer without a NUL is not overrun.
  if (ofn->lpstrFile && ofn->nMaxFile > 0)
    for (DWORD i = 0; i < ofn->nMaxFile && ofn->lpstrFile[i]; ++i) given.push_back(char16_t(ofn->lpstrFile[i]));
  std::string start;
  size_t slash = given.rfind(u'/');
  // The slash is kept, so that "/b.txt" gives the folder "/" and not an empty one. If the folder
  // does not exist, the whole given text stays in the name field.
  if (slash != std::u16string::npos && is_dir(utf8(given.substr(0, slash + 1)))) {
    start = utf8(given.substr(0, slash + 1));
    given = given.substr(slash + 1);
  } else if (ofn->lpstrInitialDir && is_dir(utf8(soft::dialog::from_wide(ofn->lpstrInitialDir)))) {
    start = utf8(soft::dialog::from_wide(ofn->lpstrInitialDir));
  } else {
    char buf[PATH_MAX];
    start = ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
  }
  d.dir = canonical(start);
  // A pattern given as the file name acts as if typed into the field. It has to be stored before
  // the first listing, which uses it.
  if (given.find_first_of(u"*?") != std::u16string::npos) d.typed_pattern = given, given.clear();
  d.list_folder();

  HWND owner = ofn->hwndOwner && IsWindow(ofn->hwndOwner) ? ofn->hwndOwner : nullptr;
  DWORD ex = WS_EX_DLGMODALFRAME;
  HWND h = soft::dialog::create(&d, d.title, WS_POPUP | WS_CAPTION | WS_SYSMENU, ex, kWidth, kHeight, owner);
  if (!h) {
    g_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  d.edit = CreateWindowExW(WS_EX_CLIENTEDGE, W(u"edit"), W(given.c_str()), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                           kNameBox.left, kNameBox.top, kNameBox.right - kNameBox.left, kNameBox.bottom - kNameBox.top, h,
                           reinterpret_cast<HMENU>(intptr_t(0x480)), nullptr, nullptr);
  // For a combo box the height of 120 includes the list that drops down.
  d.types = CreateWindowExW(0, W(u"combobox"), nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                            kTypeBox.left, kTypeBox.top, kTypeBox.right - kTypeBox.left, 120, h,
                            reinterpret_cast<HMENU>(intptr_t(0x470)), nullptr, nullptr);
  if (!d.edit || !d.types) {
    DestroyWindow(h);
    g_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  SendMessageW(d.edit, WM_SETFONT, WPARAM(reinterpret_cast<uintptr_t>(font)), FALSE);
  SendMessageW(d.types, WM_SETFONT, WPARAM(reinterpret_cast<uintptr_t>(font)), FALSE);
  // Added in the order of filters to an unsorted box, so that its selection index can be used
  // directly as an index into filters.
  for (const Filter& f : d.filters) SendMessageW(d.types, CB_ADDSTRING, 0, LPARAM(f.description.c_str()));
  if (!d.filters.empty()) SendMessageW(d.types, CB_SETCURSEL, WPARAM(d.filter), 0);
  soft::dialog::button(h, IDOK, save ? u"&Save" : u"&Open", kOk, true);
  soft::dialog::button(h, IDCANCEL, u"Cancel", kCancel, false);

  HookChild child;
  if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook) {
    if (ofn->Flags & OFN_EXPLORER) {
      child.hook = ofn->lpfnHook;
      // An invisible child of zero size, there to give the hook a window of its own. With &child
      // passed on creation, the hook is set beforehand so that it is ready for the messages sent
      // while the window is created.
      child.window = CreateWindowExW(0, W(u"#32770"), nullptr, WS_CHILD, 0, 0, 0, 0, h, nullptr, nullptr, &child);
      d.hook_child = child.window;
      if (child.window) SendMessageW(child.window, WM_INITDIALOG, 0, LPARAM(ofn));
    } else {
      ofn->lpfnHook(h, WM_INITDIALOG, 0, LPARAM(ofn));
    }
  }
  // The hook has run by now and may have destroyed the dialog.
  if (!IsWindow(h)) {
    g_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  d.notify(CDN_INITDONE);
  ShowWindow(h, SW_SHOWNORMAL);
  // Done after the controls exist and the window is shown: the dialog opens with the name field
  // focused and its text selected.
  d.focus_stop(1);
  UpdateWindow(h);
  soft::dialog::run(&d);
  // Cancel and a buffer that was too small both give FALSE; only the latter leaves an error code
  // in g_error.
  return d.accepted ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
  try {
    // Running out of memory becomes an error code here, so that bad_alloc does not pass through a
    // C-style API to its caller.
    return file_dialog(ofn, false);
  } catch (const std::bad_alloc&) {
    g_error = CDERR_INITIALIZATION;
    return FALSE;
  }
}

BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) {
  try {
    // Saving turns on the overwrite question and turns off the test that the file must exist.
    return file_dialog(ofn, true);
  } catch (const std::bad_alloc&) {
    g_error = CDERR_INITIALIZATION;
    return FALSE;
  }
}

DWORD CommDlgExtendedError() { return g_error; }

}  // namespace host
