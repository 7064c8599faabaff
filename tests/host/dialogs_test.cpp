// The system's modal dialogs: message boxes (buttons, default button,
// Enter, Escape, the owner disabled while open) and the open and save file
// dialogs over a real folder (the list, filters, typed names, the result
// and its offsets, the checks, the hook). The soft host is driven by
// injected keys and clicks.
#include <functional>
#include <string>

#include "host_test.h"
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "host/soft/soft.h"
#endif

using namespace hosttest;

#ifdef _WIN32
namespace boxkeys {
// The Win32 branch of MessageBoxAnswers calls this before MessageBoxW, because MessageBoxW does
// not return until the box has been answered.
void post_key_to_box(const wchar_t* caption, unsigned key);
}
#endif

namespace {

// Only the pointer is cast, nothing is copied, so the string must outlive every use of the result.
// String literals do; a temporary std::u16string would not.
const WCHAR* T(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }

std::function<void(HWND)> g_on_idle;  // the owner's first WM_ENTERIDLE: lParam is the dialog
// Holds the value seen at the latest WM_ENTERIDLE. It starts as true, so reading false later
// proves that an idle message did arrive while the owner was disabled.
bool g_owner_enabled_while_open = true;

LRESULT HOST_CALLBACK owner_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ENTERIDLE) {
    g_owner_enabled_while_open = IsWindowEnabled(w) != 0;
    if (g_on_idle) {
      // The callback is copied out and the global cleared before the call, so each callback runs
      // once. This order also lets a callback install its successor: next_key and the file dialog
      // screenshot both set g_on_idle while they run, and clearing it afterwards would lose that.
      auto f = g_on_idle;
      g_on_idle = nullptr;
      f(reinterpret_cast<HWND>(lp));
    }
  }
  return DefWindowProcW(w, m, wp, lp);
}

// Keys given one at a time, each when the dialog's loop has run out of
// input: the soft host's injected keys, or on Win32 the key messages a
// keyboard would post to the focus.
std::vector<unsigned> g_keys;
// Sends the first key still in g_keys and re-arms itself for the next idle. With {VK_TAB,
// VK_RETURN}, the first idle sends Tab, the second Enter, and a third would find the list empty
// and return without re-arming, which ends the chain.
void next_key(HWND dialog) {
  if (g_keys.empty()) return;
  unsigned k = g_keys.front();
  g_keys.erase(g_keys.begin());
#ifdef _WIN32
  // Without a window manager the display may have taken the focus away;
  // the dialog's own loop then still takes a key posted to the dialog.
  HWND focus = GetFocus();
  if (!focus || (focus != dialog && !IsChild(dialog, focus))) focus = dialog;
  PostMessageW(focus, WM_KEYDOWN, k, 1);
  // The lParam of a key release carries a repeat count of 1 with the top two bits set: the key was
  // down before, and it is now going up.
  PostMessageW(focus, WM_KEYUP, k, LPARAM(0xC0000001u));
#else
  (void)dialog;
  soft::press_key(k);
#endif
  // owner_proc has cleared the callback before this call, so without this line only the first key
  // would be sent.
  g_on_idle = next_key;
}

struct Dialogs : ::testing::Test {
  void SetUp() override {
#ifndef _WIN32
    // Input and log belong to the soft host, not to the fixture. Keys left over would answer this
    // test's first dialog, and old log entries would upset the size and index checks.
    soft::clear_input();
    soft::clear_message_log();
    // A chosen file's folder becomes the current one; the other tests keep theirs.
    if (!::getcwd(cwd, sizeof cwd)) cwd[0] = 0;
#endif
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = owner_proc;
    wc.hInstance = own_module_handle();
    wc.lpszClassName = T(u"dialogtest");
    ASSERT_NE(RegisterClassExW(&wc), 0);
    owner = CreateWindowExW(0, T(u"dialogtest"), T(u"owner"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                            nullptr, nullptr, own_module_handle(), nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override {
    // The callbacks capture locals of the test by reference, so none may stay behind once the test
    // body has ended.
    g_on_idle = nullptr;
    g_keys.clear();
#ifndef _WIN32
    soft::clear_input();
#endif
    // The window goes before its class, since a class cannot be unregistered while a window of it
    // exists, and the next SetUp registers the same name again. The owner is still null if SetUp
    // stopped early.
    if (IsWindow(owner)) DestroyWindow(owner);
    UnregisterClassW(T(u"dialogtest"), own_module_handle());
#ifndef _WIN32
    // An empty cwd means that getcwd failed in SetUp, so there is no folder to return to.
    if (cwd[0] && ::chdir(cwd) != 0) ADD_FAILURE() << "cannot go back to " << cwd;
#endif
  }
  HWND owner = nullptr;
  char cwd[4096] = {};
};

#ifndef _WIN32

// The owner and the dialog, as the screen shows them.
void screenshot(HWND dialog, const char* name) {
  RECT r;
  GetWindowRect(dialog, &r);
  Canvas c(r.right - r.left, r.bottom - r.top);
  // The window DC covers the title bar and borders and has its origin at the window's top left
  // corner, so copying from 0,0 with the size of the window rectangle takes the whole dialog.
  HDC dc = GetWindowDC(dialog);
  BitBlt(c.dc, 0, 0, c.w, c.h, dc, 0, 0, SRCCOPY);
  ReleaseDC(dialog, dc);
  c.save(name);
}

void click_centre(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  // GetWindowRect gives screen coordinates, so the click is given in them too. A control from 100
  // to 175 across is clicked at 137.
  soft::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

#endif

}  // namespace

TEST_F(Dialogs, MessageBoxAnswers) {
  // Each case opens one box and plays its keys in order. In the Escape case without Cancel, No has
  // the focus, Escape must leave the box open, Left moves to Yes and Enter takes it; a box closed
  // by Escape could not give IDYES.
  struct Case {
    const char* name;
    UINT type;
    std::vector<unsigned> keys;
    int expected;
  } cases[] = {
      {"no input: the default button", MB_OK, {}, IDOK},
      {"no input, second button default", MB_YESNO | MB_DEFBUTTON2, {}, IDNO},
      {"third default", MB_YESNOCANCEL | MB_DEFBUTTON3, {}, IDCANCEL},
      {"Enter takes the default", MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
      {"Enter on the first", MB_YESNO, {VK_RETURN}, IDYES},
      {"Escape is Cancel", MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
      {"Escape on OK alone is OK", MB_OK, {VK_ESCAPE}, IDOK},
      {"Escape does nothing without Cancel", MB_YESNO | MB_DEFBUTTON2, {VK_ESCAPE, VK_LEFT, VK_RETURN}, IDYES},
      {"Tab moves to the next button", MB_OKCANCEL, {VK_TAB, VK_RETURN}, IDCANCEL},
      {"right arrow too", MB_YESNOCANCEL, {VK_RIGHT, VK_RETURN}, IDNO},
      {"space presses the focused button", MB_OKCANCEL | MB_DEFBUTTON2, {VK_SPACE}, IDCANCEL},
      {"a button's letter", MB_YESNO, {'N'}, IDNO},
      {"retry", MB_RETRYCANCEL, {'R'}, IDRETRY},
  };
  size_t shown = 0;
  for (const Case& c : cases) {
#ifdef _WIN32
    // Under Wine only Enter is sure to reach the box as a posted key; a key
    // that does not would leave the box waiting for a user.
    if (c.keys.size() != 1 || c.keys[0] != VK_RETURN) continue;
    boxkeys::post_key_to_box(L"title", VK_RETURN);
#else
    // Keys and callback are set before the call, because MessageBoxW runs its own loop and returns
    // only with the answer.
    g_keys = c.keys;
    g_on_idle = next_key;
#endif
    EXPECT_EQ(MessageBoxW(owner, T(u"Question?"), T(u"title"), c.type), c.expected) << c.name;
    ++shown;
#ifndef _WIN32
    soft::clear_input();
#endif
  }
#ifndef _WIN32
  // The library's own failure message: no owner, answered at once without a user.
  EXPECT_EQ(MessageBoxA(nullptr, "Not enough memory", "torini", MB_OK), IDOK);
  ++shown;
  EXPECT_EQ(soft::message_log().back().caption, "torini");
  EXPECT_EQ(MessageBoxW(owner, T(u"x"), T(u"x"), 9), 0) << "an unknown button set";
  // The log is not cleared between cases, so it must hold one entry for each box shown: 13 cases
  // and the ownerless box make 14. The call with the unknown button set must add none.
  EXPECT_EQ(soft::message_log().size(), shown);
#endif
}

#ifndef _WIN32

TEST_F(Dialogs, MessageBoxIsModalAndClickable) {
  HWND seen = nullptr;
  bool topmost = false;
  g_on_idle = [&](HWND box) {
    seen = box;
    // Read while the box is open, since its handle is no longer a window once MessageBoxW has
    // returned.
    topmost = (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    screenshot(box, "message_box");
    click_centre(GetDlgItem(box, IDNO));
  };
  int r = MessageBoxW(owner, T(u"The file exists.\nReplace it? This line is long enough to be wrapped by the box, as a "
                                 u"user would see it on a screen of ordinary width."),
                      T(u"Question"), MB_YESNOCANCEL | MB_ICONQUESTION | MB_TOPMOST);
  EXPECT_EQ(r, IDNO);
  // Had the idle callback not run, seen would still be null and the IsWindow check below would
  // pass without proving anything.
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(g_owner_enabled_while_open);
  EXPECT_TRUE(IsWindowEnabled(owner)) << "enabled again afterwards";
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_TRUE(topmost);
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(Dialogs, MessageBoxTextWrapsWithinTheScreen) {
  RECT one{}, many{};
  g_on_idle = [&](HWND box) { GetWindowRect(box, &one); };
  MessageBoxW(owner, T(u"Short."), T(u"t"), MB_OK);
  std::u16string lorem;
  // Sixty times five characters gives 300, far more than one line of a box that must stay under
  // half the screen's width.
  for (int i = 0; i < 60; ++i) lorem += u"word ";
  g_on_idle = [&](HWND box) {
    GetWindowRect(box, &many);
    screenshot(box, "message_box_long");
  };
  MessageBoxW(owner, T(lorem.c_str()), T(u"t"), MB_OK | MB_ICONERROR);
  g_on_idle = [&](HWND box) { screenshot(box, "message_box_warning"); };
  MessageBoxW(owner, T(u"Careful."), T(u"Warning"), MB_OKCANCEL | MB_ICONWARNING);
  EXPECT_LT(many.right - many.left, GetSystemMetrics(SM_CXSCREEN) / 2);
  // The long box must be more than 26 pixels taller than the one with the short text.
  EXPECT_GT(many.bottom - many.top, (one.bottom - one.top) + 2 * 13) << "wrapped onto several lines";
  EXPECT_GT(many.right - many.left, one.right - one.left);
}

// ---------------------------------------------------------------- file dialogs

namespace {

// A real folder for the file dialogs, filled with names that each test one rule: C.PNG the
// case-blind filter, .hidden.png that dot files stay out of the list, sub the changes of folder,
// and the accented name the UTF-8 conversion. The folder stays on disk after the test.
struct Folder {
  std::string path;
  Folder() {
    const char* out = std::getenv("TOR_TEST_OUT");
    // A new folder each time, so that nothing else lies in it.
    std::string name = std::string(out ? out : ".") + "/filedlgXXXXXX";
    // mkdtemp replaces the X's inside the buffer it is given, so name itself holds the real path
    // afterwards. If it fails, the current folder is used.
    path = ::mkdtemp(name.data()) ? name : std::string(".");
    ::mkdir((path + "/sub").c_str(), 0755);
    for (const char* f : {"a.png", "C.PNG", "b.txt", ".hidden.png", "sub/inner.png", "\xc3\xa9t\xc3\xa9.png"})
      std::ofstream(path + "/" + f) << "x";
    char buf[4096];
    // The tests compare paths as strings with the dialog's result and with getcwd, so the path
    // must be absolute and free of symbolic links.
    if (::realpath(path.c_str(), buf)) path = buf;
  }
  // Widens byte by byte, which is right for ASCII only: an accented letter of two UTF-8 bytes
  // would become two characters. NamesAreUtf8OnDisk therefore appends its name as a UTF-16
  // literal. Without a name the result is the folder, with no slash at the end.
  std::u16string wide(const std::string& name = "") const {
    std::u16string s;
    for (char c : path + (name.empty() ? "" : "/" + name)) s.push_back(char16_t(static_cast<unsigned char>(c)));
    return s;
  }
};

// Tab from the name field past the type field and the buttons to the list.
constexpr unsigned kToList = 0x10000;
// Queues the keys without waiting, so it can be called before the dialog opens. kToList lies above
// the range of virtual key codes and stands for four Tabs.
void press(std::initializer_list<unsigned> keys) {
  for (unsigned k : keys) {
    if (k == kToList)
      for (int i = 0; i < 4; ++i) soft::press_key(VK_TAB);
    else
      soft::press_key(k);
  }
}

// Pairs of label and pattern, each ended by a null. The list ends at an empty string, made by the
// last written null and the one the compiler adds. nFilterIndex counts pairs from 1, so 2 selects
// all files.
const char16_t kFilter[] = u"Images (*.png)\0*.png\0All Files (*.*)\0*.*\0";

// The structure points into this object's own file and dir members, so a Request must not be
// copied or moved, and must live until the dialog has returned.
struct Request {
  OPENFILENAMEW ofn{};
  WCHAR file[260] = {};
  std::u16string dir;
  explicit Request(const Folder& f, HWND owner) {
    dir = f.wide();
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = T(kFilter);
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrInitialDir = T(dir.c_str());
  }
  std::u16string result() const { return std::u16string(reinterpret_cast<const char16_t*>(file)); }
};

}  // namespace

TEST_F(Dialogs, OpenByTypingOrFromTheList) {
  Folder f;
  // The whole input is queued before the dialog opens. With the first filter the list reads "..",
  // sub, a.png, C.PNG, then the accented name. From the list's start the third Down reaches a.png,
  // while End and Up reach C.PNG. With all files, b.txt comes after a.png, so it takes a fourth
  // Down.
  struct Case {
    const char* name;
    DWORD filter_index;
    std::function<void()> input;
    std::string expected;  // relative to the folder; empty: cancelled
  } cases[] = {
      {"a typed name", 1, [] { soft::type_text("a.png\n"); }, "a.png"},
      {"Escape cancels", 1, [] { soft::type_text("a.png"); soft::press_key(VK_ESCAPE); }, ""},
      {"no input cancels", 1, [] {}, ""},
      // The list: "..", "sub", then the files of the filter in name order.
      {"list order", 1, [] { press({kToList, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}); }, "a.png"},
      {"case-blind filter", 1, [] { press({kToList, VK_END, VK_UP, VK_RETURN}); }, "C.PNG"},
      {"all files", 2, [] { press({kToList, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}); }, "b.txt"},
      {"into a folder by name", 1, [] { soft::type_text("sub\ninner.png\n"); }, "sub/inner.png"},
      {"into a folder from the list and back", 1,
       [] {
         // Two Downs and Enter open sub, Home and Enter go back through "..", and the Tab leads
         // from the list, the last stop, round to the name field for the typing that follows.
         press({kToList, VK_DOWN, VK_DOWN, VK_RETURN, VK_HOME, VK_RETURN, VK_TAB});
         soft::type_text("b.txt\n");
       },
       "b.txt"},
      {"a typed pattern filters the list", 1,
       [] {
         // A pattern typed as a name keeps the dialog open and replaces the filter. b.txt is the
         // only match in the folder, so End lands on it.
         soft::type_text("*.txt\n");
         press({kToList, VK_END, VK_RETURN});
       },
       "b.txt"},
  };
  for (const Case& c : cases) {
    Request q(f, owner);
    q.ofn.nFilterIndex = c.filter_index;
    c.input();
    BOOL ok = GetOpenFileNameW(&q.ofn);
    soft::clear_input();
    if (c.expected.empty()) {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_EQ(CommDlgExtendedError(), 0u) << c.name;
      EXPECT_EQ(q.result(), u"") << c.name << ": the buffer is left alone";
      continue;
    }
    EXPECT_TRUE(ok) << c.name;
    std::u16string want = f.wide(c.expected);
    EXPECT_EQ(q.result(), want) << c.name;
    size_t slash = want.rfind(u'/');
    // Both offsets count characters from the start of the full path. For /t/a.png the last slash
    // is at 2 and the dot at 4, giving a file offset of 3 and an extension offset of 5.
    EXPECT_EQ(q.ofn.nFileOffset, slash + 1) << c.name;
    EXPECT_EQ(q.ofn.nFileExtension, want.rfind(u'.') + 1) << c.name;
  }
}

TEST_F(Dialogs, ResultBufferAndStructureChecks) {
  Folder f;
  Request small(f, owner);
  // Eight characters cannot hold the full path, as the temporary folder's own name is already
  // longer.
  small.ofn.nMaxFile = 8;
  soft::type_text("a.png\n");
  EXPECT_FALSE(GetOpenFileNameW(&small.ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // On this error the first element of the buffer holds a length instead of a character: the full
  // path plus one for the closing null.
  EXPECT_EQ(size_t(small.file[0]), f.wide("a.png").size() + 1) << "the size the name needs";

  Request none(f, owner);
  none.ofn.lpstrFile = nullptr;
  none.ofn.nMaxFile = 0;
  soft::type_text("a.png\n");
  EXPECT_FALSE(GetOpenFileNameW(&none.ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);

  Request bad(f, owner);
  // No keys are queued here, because the call must fail on the structure's size before any dialog
  // opens.
  bad.ofn.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameW(&bad.ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  EXPECT_FALSE(GetSaveFileNameW(nullptr));

  // No extension: the offset of the end; a default extension is added.
  Request plain(f, owner);
  soft::type_text("noext\n");
  ASSERT_TRUE(GetSaveFileNameW(&plain.ofn));
  // Without a dot, the extension offset points at the closing null, whose index equals the length
  // of the path.
  EXPECT_EQ(plain.ofn.nFileExtension, plain.result().size());
  Request def(f, owner);
  def.ofn.lpstrDefExt = T(u"png");
  soft::type_text("picture\n");
  ASSERT_TRUE(GetSaveFileNameW(&def.ofn));
  EXPECT_EQ(def.result(), f.wide("picture.png"));
  EXPECT_EQ(def.ofn.nFilterIndex, 1u);
}

TEST_F(Dialogs, MustExistAndOverwriteQuestions) {
  Folder f;
  Request open(f, owner);
  open.ofn.Flags = OFN_FILEMUSTEXIST;
  soft::type_text("missing.png\n");
  soft::press_key(VK_RETURN);  // the message box's OK
  soft::press_key(VK_ESCAPE);  // then the dialog is cancelled
  EXPECT_FALSE(GetOpenFileNameW(&open.ofn));
  ASSERT_FALSE(soft::message_log().empty());
  EXPECT_NE(soft::message_log().back().text.find("File not found"), std::string::npos);

  struct Case {
    const char* keys;
    BOOL expected;
  } answers[] = {{"y", TRUE}, {"n", FALSE}};
  for (const Case& c : answers) {
    Request save(f, owner);
    save.ofn.Flags = OFN_OVERWRITEPROMPT;
    soft::clear_message_log();
    soft::type_text("b.txt\n");
    soft::type_text(c.keys);
    // After "n" the file dialog is open again and this Escape cancels it. After "y" it has already
    // closed, so the key stays unused until clear_input below removes it.
    soft::press_key(VK_ESCAPE);
    EXPECT_EQ(GetSaveFileNameW(&save.ofn), c.expected) << c.keys;
    ASSERT_EQ(soft::message_log().size(), 1u);
    EXPECT_NE(soft::message_log()[0].text.find("already exists"), std::string::npos);
    soft::clear_input();
  }
  char here[4096] = {};
  ASSERT_TRUE(::getcwd(here, sizeof here));
  EXPECT_EQ(std::string(here), f.path) << "the chosen file's folder is the current one";

  Request fresh(f, owner);
  fresh.ofn.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  // Starts from a folder other than the one the file is saved in, so that a change of folder by
  // the dialog would show. TearDown goes back to the earlier one.
  ASSERT_EQ(::chdir("/"), 0);
  soft::clear_message_log();
  soft::type_text("new.txt\n");
  EXPECT_TRUE(GetSaveFileNameW(&fresh.ofn));
  EXPECT_TRUE(soft::message_log().empty()) << "no question for a new file";
  ASSERT_TRUE(::getcwd(here, sizeof here));
  EXPECT_EQ(std::string(here), "/") << "OFN_NOCHANGEDIR";
}

TEST_F(Dialogs, NamesAreUtf8OnDisk) {
  Folder f;
  Request q(f, owner);
  q.ofn.Flags = OFN_FILEMUSTEXIST;
  std::u16string name = f.wide() + u"/\u00e9t\u00e9.png";
  // No closing null is copied, because Request fills the buffer with zeros.
  for (size_t i = 0; i < name.size(); ++i) q.file[i] = WCHAR(name[i]);
  // Enter alone accepts the name already in the buffer. As OFN_FILEMUSTEXIST is set, success means
  // that the UTF-16 name was matched to the UTF-8 bytes on disk.
  soft::press_key(VK_RETURN);
  ASSERT_TRUE(GetOpenFileNameW(&q.ofn)) << "the given name exists as UTF-8";
  EXPECT_EQ(q.result(), name);
}

namespace {
// The hook is a plain function pointer and cannot capture anything, so it leaves what it saw in a
// global. The test resets that before opening the dialog.
struct HookSeen {
  bool init = false, done = false, topmost = false;
  OPENFILENAMEW* init_ofn = nullptr;
  HWND frame = nullptr;
  RECT placed{};
};
HookSeen g_hook;

UINT_PTR HOST_CALLBACK centring_hook(HWND child, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    g_hook.init = true;
    g_hook.init_ofn = reinterpret_cast<OPENFILENAMEW*>(lp);
  }
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == CDN_INITDONE) {
    // As the toolkit's hook does: centre the frame and keep it on top.
    g_hook.done = true;
    // The hook is given a child dialog, not the visible frame, so moving the dialog means moving
    // the parent.
    HWND frame = GetParent(child);
    g_hook.frame = frame;
    RECT r;
    GetWindowRect(frame, &r);
    int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
    // SWP_NOSIZE makes the two zeros for width and height count for nothing. On a screen 1024
    // wide, a frame of 424 gets x = 300.
    SetWindowPos(frame, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
    g_hook.topmost = (GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    GetWindowRect(frame, &g_hook.placed);
  }
  return 0;
}
}  // namespace

TEST_F(Dialogs, ExplorerHookSeesInitAndInitDone) {
  Folder f;
  Request q(f, nullptr);
  q.ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
  q.ofn.lpfnHook = centring_hook;
  q.ofn.lpstrTitle = T(u"Choose a picture");
  g_hook = {};
  soft::type_text("a.png\n");
  BOOL ok = GetOpenFileNameW(&q.ofn);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(g_hook.init);
  // The lParam of WM_INITDIALOG must be the caller's own structure, not a copy, so the addresses
  // are compared.
  EXPECT_EQ(g_hook.init_ofn, &q.ofn);
  EXPECT_TRUE(g_hook.done);
  EXPECT_NE(g_hook.frame, nullptr) << "the hook's dialog is a child of the frame";
  EXPECT_TRUE(g_hook.topmost);
  EXPECT_EQ(g_hook.placed.left, (GetSystemMetrics(SM_CXSCREEN) - (g_hook.placed.right - g_hook.placed.left)) / 2)
      << "centred";
}

TEST_F(Dialogs, FileDialogScreenshot) {
  Folder f;
  Request q(f, owner);
  q.ofn.lpstrTitle = T(u"Open a picture");
  // Two idles are needed: the first types without Enter, and the second comes when the dialog has
  // handled that text, so the picture shows it. The inner callback keeps the dialog's handle by
  // value, because the outer one has returned by then.
  g_on_idle = [](HWND dialog) {
    soft::type_text("a.");
    g_on_idle = [dialog](HWND) {
      screenshot(dialog, "file_dialog");
      soft::press_key(VK_ESCAPE);
    };
  };
  EXPECT_FALSE(GetOpenFileNameW(&q.ofn));
  EXPECT_FALSE(g_owner_enabled_while_open);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

#else

TEST_F(Dialogs, ClicksAndFileDialogsOnlyOnTheSoftHost) {
  GTEST_SKIP() << "clicks and the file dialog's typing are injected through the soft host's input; the system's "
                  "explorer dialog is not driven by posted keys";
}

#endif
