// Standard controls (static, button, edit, tooltips) driven by mouse and
// keyboard input and checked through what their parent is told: the
// notifications, owner-draw requests and colour requests, and the pictures
// they paint (through WM_PRINTCLIENT into a memory bitmap). On the soft host
// the input is injected through soft.h; on Win32 it is posted to the
// control as the input queue would deliver it.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host_test.h"

#ifndef _WIN32
#include "host/soft/soft.h"
#else
// The table has 256 bytes, one for each virtual key, with the high bit set while the key is down;
// hold edits it through these two calls.
extern "C" __declspec(dllimport) int __stdcall GetKeyboardState(unsigned char* state);
extern "C" __declspec(dllimport) int __stdcall SetKeyboardState(unsigned char* state);
#endif

using namespace hosttest;

namespace {

// ---------------------------------------------------------------- what the parent hears

struct Note {
  // Kept with each entry so that commands, drawing requests and colour requests share one list in
  // the order they came.
  UINT message;
  UINT code;  // WM_COMMAND: notification; WM_DRAWITEM: action
  UINT state;  // WM_DRAWITEM: item state
  // The control the message speaks of. For colour requests this and the message are all that is
  // stored; code and state stay 0.
  HWND from;
};

// One list for the whole program, built on first use. SetUp empties it once the parent window
// stands, and tests clear it again to count from a chosen moment.
std::vector<Note>& notes() {
  static std::vector<Note> n;
  return n;
}

// Set by a test: what the parent does on EN_UPDATE, and the colours it
// answers colour requests with (0: the default handling).
std::function<void(HWND)> g_on_update;
// The test owns the brush and must set this back to null before deleting it, or a later repaint
// would be answered with a dead handle.
HBRUSH g_brush = nullptr;
COLORREF g_text = 0;

// Runs inside the control's own send, so the list shows the true order of the notifications.
// Colour requests without a brush and messages not listed go on to the default procedure.
LRESULT HOST_CALLBACK parent_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lp);
      notes().push_back({m, UINT(HIWORD(wp)), 0, from});
      // The note is stored before the hook runs, so notifications the hook itself causes come
      // after the one that set it off.
      if (HIWORD(wp) == EN_UPDATE && g_on_update) g_on_update(from);
      return 0;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      notes().push_back({m, di->itemAction, di->itemState, di->hwndItem});
      EXPECT_EQ(di->CtlType, ODT_BUTTON);
      EXPECT_EQ(int(di->CtlID), GetDlgCtrlID(di->hwndItem));
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      notes().push_back({m, 0, 0, reinterpret_cast<HWND>(lp)});
      if (g_brush) {
        HDC dc = reinterpret_cast<HDC>(wp);
        // The control goes on drawing with this same device context, so the colour and the mode
        // set here hold for its text; the transparent mode lets the brush show between the
        // letters.
        SetTextColor(dc, g_text);
        SetBkMode(dc, TRANSPARENT);
        return LRESULT(reinterpret_cast<uintptr_t>(g_brush));
      }
      break;
    default: break;
  }
  return DefWindowProcW(w, m, wp, lp);
}

const WCHAR kParentClass[] = u"ctltest";

// For WM_DRAWITEM the code is the drawing action. Colour requests are stored with code 0, and
// asked looks them up without it.
int count(UINT message, UINT code, HWND from) {
  int n = 0;
  for (const Note& x : notes()) n += x.message == message && x.code == code && x.from == from;
  return n;
}
int commands(UINT code, HWND from) { return count(WM_COMMAND, code, from); }
bool asked(UINT ctlcolor, HWND from) {
  for (const Note& x : notes())
    if (x.message == ctlcolor && x.from == from) return true;
  return false;
}
// The edit notifications of one control, in order, as letters: U update, C change.
std::string edit_trace(HWND from) {
  // Two more signs can appear: M when the text hit its limit, and a dot for any other
  // notification, such as gaining the focus.
  std::string s;
  for (const Note& x : notes())
    if (x.message == WM_COMMAND && x.from == from) s += x.code == EN_UPDATE ? 'U' : x.code == EN_CHANGE ? 'C' : x.code == EN_MAXTEXT ? 'M' : '.';
  return s;
}

// ---------------------------------------------------------------- input

void pump() {
  MSG m;
  // The bound ends the loop even if handling a message keeps causing new ones.
  for (int i = 0; i < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    // A quit message is dropped, so that one test closing its window does not stop the input of
    // the next.
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

POINT on_screen(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return p;
}

#ifndef _WIN32
void mouse_to(HWND w, int x, int y) {
  POINT p = on_screen(w, x, y);
  host::soft::mouse_move(p.x, p.y);
}
// The button call carries no position, so the cursor has to be moved there first.
void mouse_down(HWND w, int x, int y) {
  mouse_to(w, x, y);
  host::soft::mouse_button(host::soft::left, true);
}
void mouse_up(HWND w, int x, int y) {
  mouse_to(w, x, y);
  host::soft::mouse_button(host::soft::left, false);
}
void key(UINT vk) { host::soft::press_key(vk); }
// One change of the key, down or up, where key gives the whole stroke.
void hold(UINT vk, bool down) { host::soft::key(vk, down); }
void type(const char* text) { host::soft::type_text(text); }
#else
// The window the input queue would give a mouse message: the capture, else
// the control.
void post_mouse(HWND w, UINT m, int x, int y, WPARAM keys) {
  // A posted message goes straight to the window named, so the choice the system would make for a
  // captured mouse has to be made here.
  HWND target = GetCapture() ? GetCapture() : w;
  if (!IsWindowEnabled(target)) return;  // disabled windows get no input
  POINT p = on_screen(w, x, y);
  // The position was given relative to w, but the message must carry it relative to the window
  // that receives it.
  ScreenToClient(target, &p);
  // Moves the real cursor too, so that code asking for its position agrees with the message.
  SetCursorPos(on_screen(w, x, y).x, on_screen(w, x, y).y);
  PostMessageW(target, m, keys, MAKELPARAM(p.x, p.y));
  pump();
}
// Whether the button is down is taken from the capture, which a pressed control holds.
void mouse_to(HWND w, int x, int y) { post_mouse(w, WM_MOUSEMOVE, x, y, GetCapture() ? MK_LBUTTON : 0); }
void mouse_down(HWND w, int x, int y) {
  post_mouse(w, WM_MOUSEMOVE, x, y, 0);
  post_mouse(w, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
}
// The move still reports the button as held; the release carries 0, since its flags describe the
// keys after the event.
void mouse_up(HWND w, int x, int y) {
  post_mouse(w, WM_MOUSEMOVE, x, y, MK_LBUTTON);
  post_mouse(w, WM_LBUTTONUP, x, y, 0);
}
// Goes to the window with the focus. The release has bits 30 and 31 set, as a real one does: the
// key was down before and is now going up.
void key(UINT vk) {
  PostMessageW(GetFocus(), WM_KEYDOWN, vk, 1);
  PostMessageW(GetFocus(), WM_KEYUP, vk, LPARAM(0xC0000001u));
  pump();
}
// Changes the key table of this thread and sends no message, unlike the soft host's version, so a
// test that needs the keystroke itself must post it.
void hold(UINT vk, bool down) {
  unsigned char k[256];
  GetKeyboardState(k);
  k[vk] = down ? 0x80 : 0;
  SetKeyboardState(k);
}
void type(const char* text) {
  // Characters are posted directly, with no key messages before them. The cast keeps those above
  // 127 from turning negative.
  for (const char* p = text; *p; ++p) {
    PostMessageW(GetFocus(), WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 1);
    pump();
  }
}
#endif

// The press is handled before the release arrives, so the control has taken the capture by then.
void click(HWND w, int x, int y) {
  mouse_down(w, x, y);
  pump();
  mouse_up(w, x, y);
  pump();
}
void press(UINT vk) {
  key(vk);
  pump();
}
// The key is pumped while shift is still down; letting go first would turn a selection into a
// plain move.
void shift_press(UINT vk) {
  hold(VK_SHIFT, true);
  key(vk);
  pump();
  hold(VK_SHIFT, false);
  pump();
}

// Reads at most 511 characters; an empty text or a failure gives an empty string.
std::u16string text_of(HWND w) {
  WCHAR buf[512] = {};
  int n = GetWindowTextW(w, buf, 512);
  return std::u16string(buf, size_t(n > 0 ? n : 0));
}
// Starts from 99, so that a control which does not fill in the two values is not taken for one
// with its caret at 0.
std::pair<DWORD, DWORD> selection(HWND e) {
  DWORD a = 99, b = 99;
  SendMessageW(e, EM_GETSEL, WPARAM(&a), LPARAM(&b));
  return {a, b};
}

// A control's picture, painted by the control into a memory bitmap.
struct Picture : Canvas {
  // The parameter w is the window and hides the canvas width of the same name, which the other
  // methods mean by w. The canvas is as large as the client area.
  explicit Picture(HWND w) : Canvas(width_of(w), height_of(w)) {
    // The painting is over when the send returns, so colour requests made for it are already in
    // the notes.
    SendMessageW(w, WM_PRINTCLIENT, WPARAM(dc), 4 /* PRF_CLIENT */);
  }
  static int width_of(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    return r.right;
  }
  static int height_of(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    return r.bottom;
  }
  // The right and bottom edges are not part of the rectangle. The mask drops the top byte, which
  // is no part of the colour.
  int count(COLORREF c, RECT r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += (GetPixel(dc, x, y) & 0xFFFFFF) == c;
    return n;
  }
  int count(COLORREF c) const { return count(c, {0, 0, w, h}); }
  // Pictures of different sizes are unequal, which also keeps the loop inside both.
  bool same_as(const Picture& o) const {
    if (o.w != w || o.h != h) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (GetPixel(dc, x, y) != GetPixel(o.dc, x, y)) return false;
    return true;
  }
};

// Gives each test a fresh visible parent whose procedure records what it hears. Make the controls
// through make, button or edit; they go with the parent, and TearDown then removes the window
// class.
struct Controls : ::testing::Test {
  HWND parent = nullptr;
  HFONT font = nullptr;
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = parent_proc;
    wc.hInstance = own_module_handle();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kParentClass;
    ASSERT_NE(RegisterClassExW(&wc), 0);
    parent = CreateWindowExW(0, kParentClass, u"controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 420, 320,
                             nullptr, nullptr, own_module_handle(), nullptr);
    ASSERT_NE(parent, nullptr);
    // Keyboard input needs an active window for SetFocus to work in.
    SetForegroundWindow(parent);
    font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    pump();
    // Drops whatever creating and showing the window caused, so that a test counts from zero.
    notes().clear();
  }
  void TearDown() override {
    // A hook may refer to variables of the test that has just ended, so it goes before destroying
    // the window can send anything.
    g_on_update = nullptr;
    g_brush = nullptr;
    // A test may have destroyed the parent itself. The class can be unregistered once no window of
    // it is left.
    if (IsWindow(parent)) DestroyWindow(parent);
    pump();
    EXPECT_TRUE(UnregisterClassW(kParentClass, own_module_handle()));
#ifndef _WIN32
    // A key or button left down would otherwise carry over into the next test.
    host::soft::clear_input();
#endif
  }
  // For a child window the menu argument carries its id. The font is set without a redraw, and
  // pump then lets the control paint before the test goes on.
  HWND make(const WCHAR* cls, const WCHAR* text, DWORD style, int x, int y, int w, int h, int id, DWORD ex = 0) {
    HWND c = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), own_module_handle(), nullptr);
    EXPECT_NE(c, nullptr);
    SendMessageW(c, WM_SETFONT, WPARAM(font), FALSE);
    pump();
    return c;
  }
  HWND button(DWORD style, int id = 10, const WCHAR* text = u"Button") {
    return make(u"button", text, style, 10, 10, 100, 26, id);
  }
  // Lies below the place button uses, so a test can have both without overlap.
  HWND edit(DWORD style, int w = 200, int id = 20) {
    return make(u"edit", u"", style | WS_BORDER, 10, 50, w, 22, id);
  }
};

// ---------------------------------------------------------------- buttons

TEST_F(Controls, PushButtonClicksOnlyWhenReleasedOnIt) {
  HWND b = button(BS_PUSHBUTTON);
  // The middle of the button, which is 100 by 26.
  click(b, 50, 13);
  EXPECT_EQ(commands(BN_CLICKED, b), 1);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_FOCUS);
  EXPECT_EQ(GetCapture(), nullptr);

  // Pressed, the button shows pushed while the mouse is on it, and a release
  // beside it is no click.
  notes().clear();
  mouse_down(b, 50, 13);
  pump();
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(GetCapture(), b);
  // Beyond the button's width of 100; the button hears of it through the capture it holds.
  mouse_to(b, 150, 13);
  pump();
  EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  mouse_up(b, 150, 13);
  pump();
  EXPECT_EQ(commands(BN_CLICKED, b), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Controls, SpaceBarPressesAndReleasesTheFocusedButton) {
  HWND b = button(BS_AUTOCHECKBOX);
  SetFocus(b);
  pump();
  // On the soft host this already presses the key, so the press that follows is a repeat, and the
  // release comes twice as well. The one click expected at the end shows that neither counts
  // again.
  hold(VK_SPACE, true);
#ifndef _WIN32
  host::soft::key(VK_SPACE, true);
#else
  PostMessageW(b, WM_KEYDOWN, VK_SPACE, 1);
#endif
  pump();
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The press alone is no click: that comes with the release.
  EXPECT_EQ(commands(BN_CLICKED, b), 0);
#ifndef _WIN32
  host::soft::key(VK_SPACE, false);
#else
  PostMessageW(b, WM_KEYUP, VK_SPACE, LPARAM(0xC0000001u));
#endif
  hold(VK_SPACE, false);
  pump();
  EXPECT_EQ(commands(BN_CLICKED, b), 1);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST_F(Controls, CheckStatesByStyle) {
  // What a click and BM_SETCHECK do to each kind: the automatic check box
  // toggles, a plain radio button only reports, a push button has no check.
  struct Case { DWORD style; LRESULT after_click, after_second, after_setcheck; };
  // The columns are the check after one click, after two, and after BM_SETCHECK.
  const Case cases[] = {
      {BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED, BST_CHECKED},
      {BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED},
      {BS_RADIOBUTTON, BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED},
      {BS_PUSHBUTTON, 0, 0, 0},
  };
  int id = 30;
  for (const Case& k : cases) {
    HWND b = button(k.style, ++id);
    notes().clear();
    // Apart, so that the second is not a double click.
    click(b, 8, 13);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), k.after_click) << k.style;
    click(b, 40, 13);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), k.after_second) << k.style;
    // Both clicks are reported even by the kinds whose check does not change, since there the
    // parent decides what to do.
    EXPECT_EQ(commands(BN_CLICKED, b), 2) << k.style;
    SendMessageW(b, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), k.after_setcheck) << k.style;
    EXPECT_EQ(commands(BN_CLICKED, b), 2) << "BM_SETCHECK is not a click";
    // Destroyed at once, because the next button is put in the same place.
    DestroyWindow(b);
  }
}

TEST_F(Controls, AutomaticRadioButtonsClearTheirGroup) {
  // WS_GROUP opens a group that lasts until the next control with that style, so the first three
  // belong together and the fourth starts its own.
  HWND r1 = make(u"button", u"one", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 1);
  HWND r2 = make(u"button", u"two", BS_AUTORADIOBUTTON, 10, 35, 80, 20, 2);
  HWND r3 = make(u"button", u"three", BS_AUTORADIOBUTTON, 10, 60, 80, 20, 3);
  HWND other = make(u"button", u"other", BS_AUTORADIOBUTTON | WS_GROUP, 10, 85, 80, 20, 4);
  SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  // The click has to clear r1, which was set by message, and leave the other group's check alone.
  click(r2, 5, 10);
  EXPECT_EQ(commands(BN_CLICKED, r2), 1);
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED)) << "another group";
}

TEST_F(Controls, ClickMessageAndStateMessages) {
  HWND b = button(BS_AUTOCHECKBOX);
  // Stands for a whole press and release: it toggles the check and tells the parent once.
  SendMessageW(b, BM_CLICK, 0, 0);
  pump();
  EXPECT_EQ(commands(BN_CLICKED, b), 1);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  // Changes how the button looks and nothing else: the check stays and the click count is still 1
  // below.
  SendMessageW(b, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & (BST_PUSHED | BST_CHECKED), LRESULT(BST_PUSHED | BST_CHECKED));
  SendMessageW(b, BM_SETSTATE, FALSE, 0);
  EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  EXPECT_EQ(commands(BN_CLICKED, b), 1);

  // A disabled button hears nothing.
  EnableWindow(b, FALSE);
  // On Win32 post_mouse already drops this click, as the input queue would; on the soft host the
  // press is injected and the host has to hold it back.
  click(b, 8, 13);
  EXPECT_EQ(commands(BN_CLICKED, b), 1);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
}

TEST_F(Controls, OwnerDrawnButtonAsksItsParentToDraw) {
  HWND b = button(BS_OWNERDRAW);
  // Paints now rather than when the queue is next idle. More than one full drawing is allowed,
  // since showing the button may have asked for one too.
  UpdateWindow(b);
  pump();
  EXPECT_GE(count(WM_DRAWITEM, ODA_DRAWENTIRE, b), 1);
  notes().clear();
  mouse_down(b, 50, 13);
  pump();
  // Focus first (the press sets it), then the selection.
  bool focused = false, selected = false;
  for (const Note& n : notes()) {
    if (n.message != WM_DRAWITEM) continue;
    if (n.code == ODA_FOCUS && (n.state & ODS_FOCUS)) focused = true;
    // Takes over the value of focused, so a selection drawn before the focus leaves it false.
    if (n.code == ODA_SELECT && (n.state & ODS_SELECTED)) selected = focused;
  }
  EXPECT_TRUE(focused);
  EXPECT_TRUE(selected);
  notes().clear();
  mouse_up(b, 50, 13);
  pump();
  // The last selection drawing shows the button released.
  UINT last = ODS_SELECTED;
  for (const Note& n : notes())
    if (n.message == WM_DRAWITEM && n.code == ODA_SELECT) last = n.state;
  // Since last starts as selected, this fails as well when no selection drawing came at all.
  EXPECT_EQ(last & ODS_SELECTED, 0u);
  EXPECT_EQ(commands(BN_CLICKED, b), 1);
}

TEST_F(Controls, DialogCodesByClass) {
  struct Case { const WCHAR* cls; DWORD style; LRESULT code; };
  const Case cases[] = {
      {u"button", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {u"button", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {u"button", BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {u"button", BS_AUTOCHECKBOX, DLGC_BUTTON},
      {u"button", BS_OWNERDRAW, DLGC_BUTTON},
      {u"static", SS_LEFT, DLGC_STATIC},
      {u"edit", ES_AUTOHSCROLL, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS},
  };
  for (const Case& k : cases) {
    HWND c = make(k.cls, u"x", k.style, 0, 0, 50, 20, 5);
    // Compared whole, so a flag too many fails like one missing. Push buttons tell whether they
    // are the default, while check boxes and owner-drawn buttons give the bare button code.
    EXPECT_EQ(SendMessageW(c, WM_GETDLGCODE, 0, 0), k.code) << k.style;
    DestroyWindow(c);
  }
}

// ---------------------------------------------------------------- statics

TEST_F(Controls, StaticReportsClicksOnlyWithNotify) {
  HWND quiet = make(u"static", u"quiet", SS_LEFT, 10, 10, 100, 20, 1);
  HWND loud = make(u"static", u"loud", SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, 2);
  click(quiet, 5, 5);
  click(loud, 5, 5);
  EXPECT_EQ(commands(STN_CLICKED, quiet), 0);
  EXPECT_EQ(commands(STN_CLICKED, loud), 1);
}

TEST_F(Controls, StaticImagesOfTheirOwnKind) {
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 12, 9);
  ReleaseDC(nullptr, screen);
  // A null module asks for a system icon; it is shared, so the test does not destroy it.
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));
  ASSERT_NE(icon, nullptr);
  HWND pic = make(u"static", u"", SS_BITMAP, 10, 10, 40, 40, 1);
  HWND ico = make(u"static", u"", SS_ICON | SS_CENTERIMAGE, 60, 10, 40, 40, 2);
  // The answer is the image shown before, so 0 for the first one. The icon below also gets 0, but
  // there because it is refused, as the bitmap still being in place shows.
  EXPECT_EQ(SendMessageW(pic, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bmp)), 0);
  EXPECT_EQ(SendMessageW(pic, STM_GETIMAGE, IMAGE_BITMAP, 0), LRESULT(reinterpret_cast<uintptr_t>(bmp)));
  EXPECT_EQ(SendMessageW(pic, STM_SETIMAGE, IMAGE_ICON, LPARAM(icon)), 0) << "an icon on a bitmap static";
  EXPECT_EQ(SendMessageW(pic, STM_GETIMAGE, IMAGE_BITMAP, 0), LRESULT(reinterpret_cast<uintptr_t>(bmp)));
  // A bitmap static takes its image's size; a centring one keeps its own.
  RECT r;
  GetClientRect(pic, &r);
  EXPECT_EQ(r.right, 12);
  EXPECT_EQ(r.bottom, 9);
  SendMessageW(ico, STM_SETIMAGE, IMAGE_ICON, LPARAM(icon));
  EXPECT_EQ(SendMessageW(ico, STM_GETIMAGE, IMAGE_ICON, 0), LRESULT(reinterpret_cast<uintptr_t>(icon)));
  GetClientRect(ico, &r);
  // Still the 40 it was made with, whatever the size of the icon.
  EXPECT_EQ(r.right, 40);
  // The control goes before the bitmap it still points to; deleting that is left to the test.
  DestroyWindow(pic);
  DeleteObject(bmp);
}

TEST_F(Controls, ButtonShowsItsBitmap) {
  HDC screen = GetDC(nullptr);
  HBITMAP red = CreateCompatibleBitmap(screen, 10, 10), blue = CreateCompatibleBitmap(screen, 10, 10);
  HDC mem = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  // Both bitmaps are filled through this one context. Its first bitmap is put back before it is
  // deleted, since a bitmap can be in just one context at a time and the button has yet to draw
  // them.
  HGDIOBJ old = SelectObject(mem, red);
  HBRUSH r = CreateSolidBrush(RGB(255, 0, 0)), b = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 10, 10};
  FillRect(mem, &all, r);
  SelectObject(mem, blue);
  FillRect(mem, &all, b);
  SelectObject(mem, old);
  DeleteDC(mem);
  HWND button = make(u"button", u"", BS_PUSHBUTTON | BS_BITMAP, 10, 10, 60, 30, 1);
  EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(blue)), 0);
  // Setting another image hands back the previous one, which stays the caller's to delete.
  EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(red)), LRESULT(reinterpret_cast<uintptr_t>(blue)));
  EXPECT_EQ(SendMessageW(button, BM_GETIMAGE, IMAGE_BITMAP, 0), LRESULT(reinterpret_cast<uintptr_t>(red)));
  Picture p(button);
  // 10 by 10 pixels, so the bitmap is drawn neither scaled nor cut.
  EXPECT_EQ(p.count(RGB(255, 0, 0)), 100);
  // In a button of 60 by 30 the picture should cover x 25 to 34 and y 10 to 19; the rectangle
  // leaves 5 pixels of play on each side.
  EXPECT_EQ(p.count(RGB(255, 0, 0), {20, 5, 40, 25}), 100) << "centred";
  DestroyWindow(button);
  DeleteObject(red);
  DeleteObject(blue);
  DeleteObject(r);
  DeleteObject(b);
}

TEST_F(Controls, ColourRequestsPaintTheBackgroundAndText) {
  HWND s = make(u"static", u"WWWW", SS_LEFT, 10, 10, 80, 20, 1);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  g_brush = red;
  g_text = RGB(0, 0, 255);
  Picture p(s);
  EXPECT_TRUE(asked(WM_CTLCOLORSTATIC, s));
  // The last pixel of the 80 by 20 control, far from the left-aligned text, so it shows the brush
  // alone.
  EXPECT_EQ(GetPixel(p.dc, 79, 19) & 0xFFFFFF, RGB(255, 0, 0));
  // A low bound, as the exact number of pixels depends on the font.
  EXPECT_GT(p.count(RGB(0, 0, 255)), 10);

  // Disabled text is grey, whatever the parent said.
  EnableWindow(s, FALSE);
  Picture q(s);
  EXPECT_EQ(q.count(RGB(0, 0, 255)), 0);
  EXPECT_GT(q.count(GetSysColor(COLOR_GRAYTEXT)), 10);
  // Taken out of the parent's answers before the brush is deleted below.
  g_brush = nullptr;
  DestroyWindow(s);
  DeleteObject(red);
}

TEST_F(Controls, EachKindAsksForItsColours) {
  // Check boxes and radio buttons ask as statics do, push buttons as
  // buttons; an edit that cannot be typed into asks as a static.
  struct Case { const WCHAR* cls; DWORD style; bool disabled; UINT asks; };
  const Case cases[] = {
      {u"static", SS_LEFT, false, WM_CTLCOLORSTATIC},   {u"button", BS_PUSHBUTTON, false, WM_CTLCOLORBTN},
      {u"button", BS_OWNERDRAW, false, WM_CTLCOLORBTN}, {u"button", BS_AUTOCHECKBOX, false, WM_CTLCOLORSTATIC},
      {u"button", BS_RADIOBUTTON, false, WM_CTLCOLORSTATIC}, {u"edit", ES_AUTOHSCROLL, false, WM_CTLCOLOREDIT},
      {u"edit", ES_AUTOHSCROLL | ES_READONLY, false, WM_CTLCOLORSTATIC},
      {u"edit", ES_AUTOHSCROLL, true, WM_CTLCOLORSTATIC},
  };
  for (const Case& k : cases) {
    HWND c = make(k.cls, u"Colour", k.style, 10, 10, 100, 24, 3);
    if (k.disabled) EnableWindow(c, FALSE);
    // Creating and disabling the control may have asked already, so just the requests made for the
    // picture are counted.
    notes().clear();
    Picture p(c);
    int asked_kinds = 0;
    // Adds one for each kind seen, however often it was asked, so 1 means that no other kind came
    // along.
    for (UINT m : {WM_CTLCOLORSTATIC, WM_CTLCOLORBTN, WM_CTLCOLOREDIT}) asked_kinds += asked(m, c);
    EXPECT_TRUE(asked(k.asks, c)) << k.style;
    EXPECT_EQ(asked_kinds, 1) << k.style;
    DestroyWindow(c);
  }
}

TEST_F(Controls, TextAlignment) {
  // Where the text's black pixels lie: the left, middle or right third.
  struct Case { const WCHAR* cls; DWORD style; int third; };
  const Case cases[] = {
      {u"static", SS_LEFT, 0},          {u"static", SS_CENTER, 1},          {u"static", SS_RIGHT, 2},
      {u"edit", ES_LEFT, 0},            {u"edit", ES_CENTER, 1},            {u"edit", ES_RIGHT, 2},
      {u"button", BS_PUSHBUTTON, 1},    {u"button", BS_PUSHBUTTON | BS_LEFT, 0},
      {u"button", BS_PUSHBUTTON | BS_RIGHT, 2},
  };
  for (const Case& k : cases) {
    HWND c = make(k.cls, u"Text", k.style, 10, 10, 180, 24, 4);
    Picture p(c);
    // Start values that cross, so a picture without any black pixel fails the check after the
    // loop.
    int lo = p.w, hi = -1;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        if ((GetPixel(p.dc, x, y) & 0xFFFFFF) == 0) lo = std::min(lo, x), hi = std::max(hi, x);
    ASSERT_GE(hi, lo) << k.style;
    // The middle of the text as a third of the width: black from 76 to 104 in a picture 180 wide
    // has its middle at 90, and 90 * 3 / 180 is 1, the middle third.
    EXPECT_EQ((lo + hi) / 2 * 3 / p.w, k.third) << k.style;
    DestroyWindow(c);
  }
}

TEST_F(Controls, PicturesShowCheckAndFocus) {
  HWND box = make(u"button", u"Check", BS_AUTOCHECKBOX, 10, 10, 100, 20, 1);
  Picture off(box);
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  Picture on(box);
  // Covers the box and stops before the label, whose text is the same in both pictures. The margin
  // of 5 pixels asks for a real mark.
  RECT square{0, 0, 16, 20};
  EXPECT_GT(on.count(GetSysColor(COLOR_WINDOWTEXT), square), off.count(GetSysColor(COLOR_WINDOWTEXT), square) + 5);

  HWND push = make(u"button", u"Push", BS_PUSHBUTTON, 10, 40, 100, 26, 2);
  Picture plain(push);
  SetFocus(push);
  pump();
  Picture focused(push);
  EXPECT_FALSE(focused.same_as(plain)) << "a focused button shows it";
}

// ---------------------------------------------------------------- edits

TEST_F(Controls, TypingNotifiesUpdateThenChange) {
  HWND e = edit(ES_AUTOHSCROLL);
  // A mouse click, not SetFocus, so this also shows that an edit takes the focus when clicked.
  click(e, 5, 5);
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(commands(EN_SETFOCUS, e), 1);
  type("abc");
  pump();
  EXPECT_EQ(text_of(e), u"abc");
  // The dot is the focus notification from the click; after it each of the three letters gives its
  // own pair.
  EXPECT_EQ(edit_trace(e), ".UCUCUC");
  EXPECT_EQ(selection(e), std::make_pair(DWORD(3), DWORD(3)));
  // Without pointers the answer itself holds the selection, start in the low word and end in the
  // high one.
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), LRESULT(3 | (3 << 16)));
  // Typing sets the modified flag; new text from the program clears it, as a later test checks.
  EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));

  HWND other = button(BS_PUSHBUTTON, 11);
  SetFocus(other);
  pump();
  EXPECT_EQ(commands(EN_KILLFOCUS, e), 1);
}

TEST_F(Controls, KeyboardEditing) {
  // Each script starts from "hello" with the caret at its end.
  struct Case { const char* name; std::function<void()> keys; const char16_t* text; DWORD a, b; };
  // The functions run once the edit has the focus, which is where keys go. For "shift home then
  // backspace", left moves the caret to 4, shift with home selects 0 to 4, and backspace leaves
  // "o".
  const Case cases[] = {
      {"home and type", [] { press(VK_HOME); type("X"); }, u"Xhello", 1, 1},
      {"shift right selects", [] { press(VK_HOME); shift_press(VK_RIGHT); shift_press(VK_RIGHT); }, u"hello", 0, 2},
      {"typing replaces the selection", [] { press(VK_HOME); shift_press(VK_RIGHT); type("J"); }, u"Jello", 1, 1},
      {"shift home then backspace", [] { press(VK_LEFT); shift_press(VK_HOME); press(VK_BACK); }, u"o", 0, 0},
      {"backspace at the start", [] { press(VK_HOME); press(VK_BACK); }, u"hello", 0, 0},
      {"delete forward", [] { press(VK_HOME); press(VK_DELETE); }, u"ello", 0, 0},
      {"delete at the end", [] { press(VK_DELETE); }, u"hello", 5, 5},
      {"shift end from the middle", [] { press(VK_LEFT); press(VK_LEFT); shift_press(VK_END); }, u"hello", 3, 5},
  };
  for (const Case& k : cases) {
    HWND e = edit(ES_AUTOHSCROLL);
    SetWindowTextW(e, u"hello");
    SetFocus(e);
    // Setting the text leaves the caret in front, so it is moved to the end here.
    SendMessageW(e, EM_SETSEL, 5, 5);
    pump();
    k.keys();
    pump();
    EXPECT_EQ(text_of(e), std::u16string(k.text)) << k.name;
    EXPECT_EQ(selection(e), std::make_pair(k.a, k.b)) << k.name;
    DestroyWindow(e);
  }
}

TEST_F(Controls, MouseDragSelects) {
  HWND e = edit(ES_AUTOHSCROLL);
  SetWindowTextW(e, u"drag me");
  // Far right of the short text, so the caret goes behind its last character, at 7.
  mouse_down(e, 190, 8);
  pump();
  EXPECT_EQ(selection(e), std::make_pair(DWORD(7), DWORD(7)));
  mouse_to(e, 1, 8);
  pump();
  mouse_up(e, 1, 8);
  pump();
  // The drag began at 7 and ended at 0, but the selection is reported with the smaller position
  // first.
  EXPECT_EQ(selection(e), std::make_pair(DWORD(0), DWORD(7)));
  EXPECT_EQ(GetCapture(), nullptr);
  // The whole text is selected, so one character takes its place.
  type("x");
  pump();
  EXPECT_EQ(text_of(e), u"x");
}

TEST_F(Controls, SelectionMessagesClampAndOrder) {
  HWND e = edit(ES_AUTOHSCROLL);
  SetWindowTextW(e, u"abcdef");
  EXPECT_EQ(selection(e), std::make_pair(DWORD(0), DWORD(0))) << "new text puts the caret first";
  struct Case { WPARAM start; LPARAM end; DWORD a, b; };
  // Swapped ends are put in order, an end of -1 means the end of the text, and 100 is cut to 6. A
  // start of -1 selects nothing and leaves the caret at 6, where the selection of the row before
  // ended.
  const Case cases[] = {{1, 3, 1, 3}, {4, 2, 2, 4}, {0, -1, 0, 6}, {2, 100, 2, 6}, {WPARAM(-1), 0, 6, 6}};
  for (const Case& k : cases) {
    SendMessageW(e, EM_SETSEL, k.start, k.end);
    EXPECT_EQ(selection(e), std::make_pair(k.a, k.b)) << k.start << " " << k.end;
  }
  SendMessageW(e, EM_SETSEL, 1, 3);
  notes().clear();
  // Replaces "bc", and the caret ends up behind the new text, at 3.
  SendMessageW(e, EM_REPLACESEL, TRUE, LPARAM(u"XY"));
  EXPECT_EQ(text_of(e), u"aXYdef");
  EXPECT_EQ(selection(e), std::make_pair(DWORD(3), DWORD(3)));
  EXPECT_EQ(edit_trace(e), "UC");
  notes().clear();
  SetWindowTextW(e, u"new");
  EXPECT_EQ(edit_trace(e), "UC");
  // Text set by the program is reported like an edit but does not count as the user's change.
  EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));
  WCHAR buf[3];
  // The size includes the terminator, so a buffer of 3 gets two characters.
  EXPECT_EQ(SendMessageW(e, WM_GETTEXT, 3, LPARAM(buf)), 2);
  EXPECT_EQ(std::u16string(buf), u"ne");
}

// The check a verify mask makes: on EN_UPDATE a text that fails is put back
// and the selection restored; the change notification that follows the
// user's edit comes after the ones of the restoring.
TEST_F(Controls, RejectedEditIsUndoneFromTheUpdateNotification) {
  HWND e = edit(ES_AUTOHSCROLL);
  std::u16string accepted;
  // Putting the text back sends EN_UPDATE again, from inside the hook; this flag makes that inner
  // call return at once instead of checking the text once more.
  bool internal = false;
  int beeps = 0;
  g_on_update = [&](HWND from) {
    if (internal || from != e) return;
    std::u16string t = text_of(e);
    for (char16_t c : t)
      if (c < '0' || c > '9') {
        ++beeps;
        DWORD a = 0, b = 0;
        SendMessageW(e, EM_GETSEL, WPARAM(&a), LPARAM(&b));
        internal = true;
        SetWindowTextW(e, accepted.c_str());
        internal = false;
        // Setting the text moved the caret to the front, so the place read before is restored. For
        // "12a" that is 3, which is cut to 2, the end of "12", and the next digit is added there.
        SendMessageW(e, EM_SETSEL, a, b);
        return;
      }
    accepted = t;
  };
  SetFocus(e);
  pump();
  notes().clear();
  // The rejected letter lies between accepted ones, so the last digit shows that typing goes on in
  // the right place.
  type("12a3");
  pump();
  EXPECT_EQ(text_of(e), u"123");
  EXPECT_EQ(beeps, 1);
  // 1, 2: accepted; a: rejected (the put-back's own pair inside); 3: accepted.
  EXPECT_EQ(edit_trace(e), "UCUCUUCCUC");
  EXPECT_EQ(selection(e), std::make_pair(DWORD(3), DWORD(3)));
}

TEST_F(Controls, ReadOnlyLimitAndWidth) {
  HWND ro = edit(ES_AUTOHSCROLL | ES_READONLY);
  SetWindowTextW(ro, u"fixed");
  SetFocus(ro);
  pump();
  notes().clear();
  type("zz");
  press(VK_BACK);
  EXPECT_EQ(text_of(ro), u"fixed");
  // The keys leave no trace at all: not even an update is reported.
  EXPECT_EQ(edit_trace(ro), "");
  Picture p(ro);
  EXPECT_TRUE(asked(WM_CTLCOLORSTATIC, ro));
  EXPECT_FALSE(asked(WM_CTLCOLOREDIT, ro));
  // The style bit is cleared along with the behaviour, and the same window takes text from here
  // on.
  SendMessageW(ro, EM_SETREADONLY, FALSE, 0);
  EXPECT_EQ(GetWindowLongW(ro, GWL_STYLE) & LONG(ES_READONLY), 0);
  type("!");
  pump();
  EXPECT_EQ(text_of(ro), u"!fixed") << "new text puts the caret first";

  HWND limited = edit(ES_AUTOHSCROLL, 200, 21);
  // The limit counts characters. The M in the trace below is the notice that the fourth one found
  // no room.
  SendMessageW(limited, EM_LIMITTEXT, 3, 0);
  SetFocus(limited);
  pump();
  notes().clear();
  type("abcd");
  pump();
  EXPECT_EQ(text_of(limited), u"abc");
  // The fourth key still reports an update and a change, of nothing.
  EXPECT_EQ(edit_trace(limited), "UCUCUCMUC");

  // Without automatic scrolling the text stops at the control's width; with
  // it, the text scrolls on.
  std::string many(60, 'm');
  // Style 0 leaves out ES_AUTOHSCROLL; otherwise the two edits are alike.
  HWND narrow = edit(0, 60, 22);
  HWND scrolling = edit(ES_AUTOHSCROLL, 60, 23);
  for (HWND w : {narrow, scrolling}) {
    SetFocus(w);
    pump();
    type(many.c_str());
    pump();
  }
  // Loose bounds, because how many letters fit into 60 pixels depends on the font.
  EXPECT_LT(text_of(narrow).size(), 20u);
  EXPECT_GT(text_of(narrow).size(), 2u);
  EXPECT_GE(commands(EN_MAXTEXT, narrow), 1);
  EXPECT_EQ(text_of(scrolling).size(), 60u);
  EXPECT_EQ(selection(scrolling), std::make_pair(DWORD(60), DWORD(60)));
}

TEST_F(Controls, ScrollsToKeepTheCaretInView) {
  // Blanks then a word: the word shows only when the text scrolled to it.
  HWND e = edit(ES_AUTOHSCROLL, 60);
  SetFocus(e);
  pump();
  // The blanks alone are wider than the 60 pixels of the control.
  type("                                        END");
  pump();
  Picture at_end(e);
  press(VK_HOME);
  Picture at_start(e);
  // Leaves out the border, which would count as black in both pictures.
  RECT inside{2, 2, 58, 20};
  EXPECT_GT(at_end.count(RGB(0, 0, 0), inside), 20);
  EXPECT_LT(at_start.count(RGB(0, 0, 0), inside), 16) << "only the caret";
}

TEST_F(Controls, TypingUndoesAsOneRun) {
  HWND e = edit(ES_AUTOHSCROLL);
  SetWindowTextW(e, u"keep");
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 4, 4);
  // Text set by the program cannot be undone, so nothing is on offer until something is typed.
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
  type(" me");
  pump();
  EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  // One undo takes back all three characters, not just the last.
  EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
  EXPECT_EQ(text_of(e), u"keep");
  SendMessageW(e, EM_UNDO, 0, 0);
  EXPECT_EQ(text_of(e), u"keep me") << "a second undo takes the first back";
}

TEST_F(Controls, PasswordShowsStarsAndKeepsTheText) {
  // Both edits have the same size, so their pictures can be compared pixel by pixel: the masked
  // text has to look just like three real stars.
  HWND secret = make(u"edit", u"abc", ES_PASSWORD, 10, 10, 100, 22, 1);
  HWND stars = make(u"edit", u"***", 0, 10, 40, 100, 22, 2);
  EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), LRESULT('*'));
  EXPECT_EQ(text_of(secret), u"abc");
  Picture a(secret), b(stars);
  EXPECT_TRUE(a.same_as(b));
}

TEST_F(Controls, CutCopyAndPasteKeepTheClipboardRules) {
  HWND from = make(u"edit", u"first\r\nsecond", ES_AUTOHSCROLL, 10, 10, 200, 22, 1);
  HWND to = make(u"edit", u"[]", ES_AUTOHSCROLL, 10, 40, 200, 22, 2);
  HWND secret = make(u"edit", u"hidden", ES_PASSWORD, 10, 70, 200, 22, 3);
  auto paste_into_to = [&] {
    SetWindowTextW(to, u"[]");
    SendMessageW(to, EM_SETSEL, 1, 1);
    SendMessageW(to, WM_PASTE, 0, 0);
    return text_of(to);
  };
  SendMessageW(from, EM_SETSEL, 0, -1);
  SendMessageW(from, WM_COPY, 0, 0);
  EXPECT_EQ(paste_into_to(), u"[first]") << "a single line takes the first line";
  struct Case {
    const char* what;
    HWND source;
    UINT message;
    DWORD a, b;
    const char16_t* left, *pasted;
  } cases[] = {
      {"an empty selection copies nothing", from, WM_COPY, 2, 2, u"first\r\nsecond", u"[first]"},
      {"a password is not copied", secret, WM_COPY, 0, 6, u"hidden", u"[first]"},
      {"cut takes the selection away", from, WM_CUT, 0, 3, u"st\r\nsecond", u"[fir]"},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    if (c.source == secret) continue;  // Wine copies passwords, which Windows and the soft host refuse
#endif
    SendMessageW(c.source, EM_SETSEL, c.a, c.b);
    SendMessageW(c.source, c.message, 0, 0);
    EXPECT_EQ(text_of(c.source), std::u16string(c.left)) << c.what;
    EXPECT_EQ(paste_into_to(), std::u16string(c.pasted)) << c.what;
  }
}

TEST_F(Controls, WindowLongsOf32Bits) {
  HWND c = make(u"static", u"", SS_LEFT, 0, 0, 10, 10, 77);
  EXPECT_EQ(GetWindowLongW(c, GWL_ID), 77);
  // Answers with the old value; the new id is then what GetDlgCtrlID reports.
  EXPECT_EQ(SetWindowLongW(c, GWL_ID, 78), 77);
  EXPECT_EQ(GetDlgCtrlID(c), 78);
  EXPECT_TRUE(GetWindowLongW(c, GWL_STYLE) & LONG(WS_CHILD));
  if (sizeof(void*) > 4) {
    // A procedure does not fit: asking for one fails rather than cutting it.
    SetLastError(0);
    // A 0 can be a failure or a value that is 0, so the last error has to tell them apart; that is
    // why it was cleared first.
    EXPECT_EQ(GetWindowLongW(c, GWL_WNDPROC), 0);
    EXPECT_EQ(GetLastError(), 1413u);
  } else {
    EXPECT_NE(GetWindowLongW(c, GWL_WNDPROC), 0);
  }
}

TEST_F(Controls, FontMessages) {
  // Not made through make, which would set a font at once and hide the state before that.
  HWND s = CreateWindowExW(0, u"static", u"x", WS_CHILD, 0, 0, 10, 10, parent, nullptr, own_module_handle(), nullptr);
  EXPECT_EQ(SendMessageW(s, WM_GETFONT, 0, 0), 0) << "the system font is reported as none";
  SendMessageW(s, WM_SETFONT, WPARAM(font), TRUE);
  EXPECT_EQ(SendMessageW(s, WM_GETFONT, 0, 0), LRESULT(reinterpret_cast<uintptr_t>(font)));
}

// ---------------------------------------------------------------- hiding

TEST_F(Controls, HiddenControlLeavesTheParentsBackground) {
  HWND b = make(u"button", u"Hide", BS_PUSHBUTTON, 100, 100, 80, 26, 1);
  UpdateWindow(parent);
  pump();
  HDC dc = GetDC(parent);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(GetPixel(dc, 100, 100) & 0xFFFFFF, GetSysColor(COLOR_BTNHIGHLIGHT)) << "the button's light edge";
  // Hiding uncovers part of the parent, and the pump lets it repaint that with the background
  // brush of its class, the button face colour.
  ShowWindow(b, SW_HIDE);
  pump();
  EXPECT_EQ(GetPixel(dc, 100, 100) & 0xFFFFFF, face);
  ReleaseDC(parent, dc);
}

// ---------------------------------------------------------------- beside the controls

TEST_F(Controls, CommonControlsLoadByName) {
  // The mixed case is deliberate: module names are matched without regard to it.
  HMODULE m = LoadLibraryW(u"Comctl32.DLL");
  ASSERT_NE(m, nullptr);
  using Init = BOOL(HOST_CALLBACK*)(const INITCOMMONCONTROLSEX*);
  // Cast by way of a plain function pointer, since compilers warn about a direct cast between
  // unlike function types.
  auto init = reinterpret_cast<Init>(reinterpret_cast<void (*)()>(GetProcAddress(m, "InitCommonControlsEx")));
  ASSERT_NE(init, nullptr);
  INITCOMMONCONTROLSEX all{sizeof(INITCOMMONCONTROLSEX), 255};
  EXPECT_TRUE(init(&all));
  // The first member is the record's size; 3 is too short for the structure, so the call must
  // fail.
  INITCOMMONCONTROLSEX bad{3, 255};
  EXPECT_FALSE(init(&bad));
  EXPECT_EQ(GetProcAddress(m, "NoSuchEntryPoint"), nullptr);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(LoadLibraryW(u"no-such-library.dll"), nullptr);
}

TEST_F(Controls, TooltipSubclassesItsTool) {
  HMODULE m = LoadLibraryW(u"comctl32.dll");
  ASSERT_NE(m, nullptr);
  HWND tool = make(u"static", u"tool", SS_LEFT | SS_NOTIFY, 20, 20, 120, 30, 1);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, tool, nullptr,
                             own_module_handle(), nullptr);
  ASSERT_NE(tip, nullptr);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  // TTF_IDISHWND says that uId is the tool's window, and TTF_SUBCLASS has the tip watch that
  // window's messages itself, so nobody needs to pass the mouse on to it.
  ti.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
  ti.hwnd = parent;
  ti.uId = reinterpret_cast<UINT_PTR>(tool);
  // An array and not a literal, because lpszText points to characters that may be written.
  WCHAR text[] = u"A tip";
  ti.lpszText = text;
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, LPARAM(&ti)));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
#ifndef _WIN32
  // A record too short to hold the tool is refused rather than read past.
  TOOLINFOW tiny{};
  tiny.cbSize = 4;
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, LPARAM(&tiny)));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

  // Shown at once below the cursor (there are no timers to wait for), hidden
  // when the mouse leaves the tool or clicks it.
  mouse_to(tool, 30, 10);
  pump();
  EXPECT_TRUE(IsWindowVisible(tip));
  RECT r;
  GetWindowRect(tip, &r);
  POINT c = on_screen(tool, 30, 10);
  // The tip starts at the cursor's x and between 1 and 39 pixels below it.
  EXPECT_EQ(r.left, c.x);
  EXPECT_GT(r.top, c.y);
  EXPECT_LT(r.top, c.y + 40);
  EXPECT_FALSE(GetWindowLongW(tip, GWL_STYLE) & LONG(WS_CHILD)) << "a top-level pop-up";
  EXPECT_EQ(GetActiveWindow(), parent) << "showing a tip activates nothing";
  // Well outside the tool, which covers x 20 to 139 and y 20 to 49 of the parent.
  mouse_to(parent, 300, 200);
  pump();
  EXPECT_FALSE(IsWindowVisible(tip));
  mouse_to(tool, 30, 10);
  pump();
  EXPECT_TRUE(IsWindowVisible(tip));
  click(tool, 30, 10);
  EXPECT_FALSE(IsWindowVisible(tip));
#endif
  // The tool still hears its clicks through the subclass, and after it (the
  // clicks lie apart, so that none is a double click).
  notes().clear();
  click(tool, 60, 12);
  EXPECT_EQ(commands(STN_CLICKED, tool), 1);
  // The tool is found again by the window and id in the same record.
  SendMessageW(tip, TTM_DELTOOLW, 0, LPARAM(&ti));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
#ifndef _WIN32
  mouse_to(tool, 40, 10);
  pump();
  EXPECT_FALSE(IsWindowVisible(tip)) << "a removed tool shows nothing";
#endif
  // With the tip gone, the click below has to reach the tool's own procedure, and the count rises
  // from 1 to 2.
  DestroyWindow(tip);
  pump();
  click(tool, 90, 14);
  EXPECT_EQ(commands(STN_CLICKED, tool), 2);
  // Freed last, after the tip whose window class belongs to this library is gone.
  FreeLibrary(m);
}

TEST_F(Controls, MapWindowPointsFocusRectAndIconInfo) {
  HWND c = make(u"static", u"", SS_LEFT, 30, 40, 50, 20, 1);
  POINT p[2] = {{1, 2}, {10, 20}};
  // The control stands at 30, 40 in the parent, so 1, 2 becomes 31, 42. The answer packs that
  // shift, x in the low word and y in the high one.
  int r = MapWindowPoints(c, parent, p, 2);
  EXPECT_EQ(p[0].x, 31);
  EXPECT_EQ(p[0].y, 42);
  EXPECT_EQ(p[1].x, 40);
  EXPECT_EQ(p[1].y, 60);
  EXPECT_EQ(LOWORD(DWORD(r)), 30);
  EXPECT_EQ(HIWORD(DWORD(r)), 40);

  Canvas canvas(20, 12);
  RECT box{2, 2, 18, 10};
  EXPECT_TRUE(DrawFocusRect(canvas.dc, &box));
  int dotted = canvas.count_ink();
  EXPECT_GT(dotted, 10);
  EXPECT_LT(dotted, 2 * (16 + 8));  // every other pixel of the outline
  EXPECT_EQ(GetPixel(canvas.dc, 10, 6) & 0xFFFFFF, RGB(255, 255, 255));
  // The rectangle is drawn by exclusive or, so the same call again restores the pixels; both calls
  // need the same box.
  DrawFocusRect(canvas.dc, &box);
  EXPECT_EQ(canvas.count_ink(), 0) << "twice takes it away";

  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));
  // Hands out copies of the icon's two bitmaps, which the caller has to delete, as is done at the
  // end.
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  BITMAP bm{};
  ASSERT_NE(info.hbmColor, nullptr);
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(bm.bmHeight, GetSystemMetrics(SM_CYICON));
  // The round picture leaves its corners to the background: the mask is set there.
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, info.hbmMask);
  EXPECT_EQ(GetPixel(mem, 0, 0) & 0xFFFFFF, RGB(255, 255, 255));
  // Black in the mask marks a pixel that belongs to the icon, as the middle does.
  EXPECT_EQ(GetPixel(mem, bm.bmWidth / 2, bm.bmHeight / 2) & 0xFFFFFF, RGB(0, 0, 0));
  // The mask must leave the context before it can be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_FALSE(GetIconInfo(nullptr, &info));
}

#ifndef _WIN32
TEST(Programs, WinExecTellsStartedFromMissing) {
  // Results above 31 mean that the program was started; smaller ones are errors. A missing program
  // has to show here, not just in a child that fails later.
  EXPECT_GT(WinExec("true", 1), 31u);
  EXPECT_LT(WinExec("/no/such/program-here", 1), 32u);
  EXPECT_LT(WinExec("", 1), 32u);
  EXPECT_LT(WinExec(nullptr, 1), 32u);
}

// Any mix of clicks, drags and keys leaves every control consistent: a
// selection inside its text, a text inside its limit, a check a check box
// can have, nobody holding the mouse once its buttons are up.
TEST_F(Controls, RandomInputKeepsEveryControlConsistent) {
  HWND e1 = edit(ES_AUTOHSCROLL, 120, 1);
  HWND e2 = make(u"edit", u"pass", ES_PASSWORD | ES_RIGHT, 150, 50, 80, 22, 2);
  // The limit of 12 is what the check on e1 at the end relies on.
  SendMessageW(e1, EM_LIMITTEXT, 12, 0);
  HWND narrow = make(u"edit", u"", ES_CENTER, 250, 50, 40, 22, 3);
  HWND box = make(u"button", u"box", BS_AUTOCHECKBOX, 10, 90, 80, 20, 4);
  HWND tri = make(u"button", u"tri", BS_AUTO3STATE, 100, 90, 80, 20, 5);
  HWND push = make(u"button", u"push", BS_OWNERDRAW, 200, 90, 80, 26, 6);
  HWND label = make(u"static", u"label", SS_CENTER | SS_NOTIFY, 10, 130, 80, 20, 7);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, label,
                             nullptr, own_module_handle(), nullptr);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
  ti.hwnd = parent;
  ti.uId = reinterpret_cast<UINT_PTR>(label);
  WCHAR text[] = u"tip";
  ti.lpszText = text;
  SendMessageW(tip, TTM_ADDTOOLW, 0, LPARAM(&ti));
  // The calls next(7) and next(10) below carry the lengths of these two arrays, so a new entry
  // needs the number changed as well.
  const HWND all[] = {e1, e2, narrow, box, tri, push, label};
  const UINT keys[] = {VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_DELETE, VK_BACK, VK_SPACE, VK_SHIFT, 'A', '7'};
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    // Always the same sequence, so a failure can be repeated. The upper bits are used because the
    // low ones of such a generator repeat after a few steps.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 3000; ++step) {
    HWND w = all[next(7)];
    RECT r;
    GetClientRect(w, &r);
    // From 20 pixels left of the control to 19 past its right edge, and 10 above to 9 below, so
    // drags leave it too. The conversion to int comes before the subtraction, which would wrap in
    // unsigned.
    int x = int(next(unsigned(r.right + 40))) - 20, y = int(next(unsigned(r.bottom + 20))) - 10;
    switch (next(6)) {
      case 0: mouse_to(w, x, y); break;
      case 1: mouse_down(w, x, y); break;
      case 2: mouse_up(w, x, y); break;
      case 3: hold(keys[next(10)], next(2) == 0); break;
      case 4: type("xY 9"); break;
      default: press(keys[next(10)]); break;
    }
    // Apart from press, which pumps by itself, input is left to pile up, so a control often meets
    // several events in one go.
    if (step % 50 == 0) pump();
  }
  pump();
  // The random steps may have ended with the button, shift or space held; the checks on capture
  // and pushed state below hold once these are released.
  host::soft::mouse_button(host::soft::left, false);
  hold(VK_SHIFT, false);
  hold(VK_SPACE, false);
  pump();
  for (HWND e : {e1, e2, narrow}) {
    auto [a, b] = selection(e);
    size_t n = text_of(e).size();
    EXPECT_LE(a, b);
    EXPECT_LE(b, n);
  }
  EXPECT_LE(text_of(e1).size(), 12u);
  // The check values run from 0 unchecked and 1 checked to 2 indeterminate, which the three-state
  // box alone may reach.
  EXPECT_LE(SendMessageW(box, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_LE(SendMessageW(tri, BM_GETCHECK, 0, 0), LRESULT(BST_INDETERMINATE));
  EXPECT_EQ(GetCapture(), nullptr);
  for (HWND b : {box, tri, push}) EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

// A tool given as a rectangle of its window shows only over that rectangle.
TEST_F(Controls, TooltipOfARectangle) {
  HWND w = make(u"static", u"", SS_LEFT | SS_NOTIFY, 20, 20, 200, 40, 1);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, w, nullptr,
                             own_module_handle(), nullptr);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  // Without TTF_IDISHWND the tool is an area of hwnd, given by rect in that window's client
  // coordinates.
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = w;
  ti.rect = {0, 0, 100, 40};
  WCHAR text[] = u"Left half";
  ti.lpszText = text;
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, LPARAM(&ti)));
  struct Step { int x; bool shown; };
  // The right edge does not belong to the tool: 99 shows the tip and 100 does not. Going out and
  // back in shows that it can appear again.
  const Step steps[] = {{50, true}, {150, false}, {60, true}, {99, true}, {100, false}};
  for (const Step& k : steps) {
    mouse_to(w, k.x, 20);
    pump();
    EXPECT_EQ(IsWindowVisible(tip) != 0, k.shown) << k.x;
  }
  // The tip's owner is the top-level window above w, so destroying the parent takes the tip along.
  // TearDown then finds no window left to destroy.
  DestroyWindow(parent);
  pump();
  EXPECT_FALSE(IsWindow(tip)) << "the tip goes with its owner's window";
}

// A window with every control, as a picture for a person to look at.
TEST_F(Controls, Screenshot) {
  make(u"static", u"Left label", SS_LEFT, 10, 10, 120, 18, 1);
  make(u"static", u"Centred", SS_CENTER, 140, 10, 120, 18, 2);
  make(u"static", u"Right", SS_RIGHT, 270, 10, 120, 18, 3);
  HWND dim = make(u"static", u"Disabled label", SS_LEFT, 10, 32, 120, 18, 4);
  EnableWindow(dim, FALSE);
  HWND ico = make(u"static", u"", SS_ICON | SS_CENTERIMAGE, 140, 30, 40, 40, 5);
  SendMessageW(ico, STM_SETIMAGE, IMAGE_ICON, LPARAM(LoadIconW(nullptr, MAKEINTRESOURCEW(32516))));
  HWND ok = make(u"button", u"OK", BS_DEFPUSHBUTTON, 10, 80, 80, 26, 6);
  make(u"button", u"Cancel", BS_PUSHBUTTON, 100, 80, 80, 26, 7);
  HWND pushed = make(u"button", u"Pushed", BS_PUSHBUTTON, 190, 80, 80, 26, 8);
  // Shows the button pressed without any mouse, so it stays that way for the picture.
  SendMessageW(pushed, BM_SETSTATE, TRUE, 0);
  HWND off = make(u"button", u"Off", BS_PUSHBUTTON, 280, 80, 80, 26, 9);
  EnableWindow(off, FALSE);
  HWND check = make(u"button", u"Checked box", BS_AUTOCHECKBOX, 10, 116, 120, 20, 10);
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  make(u"button", u"Unchecked box", BS_AUTOCHECKBOX, 140, 116, 120, 20, 11);
  HWND radio = make(u"button", u"Radio on", BS_RADIOBUTTON, 10, 140, 120, 20, 12);
  SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
  make(u"button", u"Radio off", BS_RADIOBUTTON, 140, 140, 120, 20, 13);
  // ES_NOHIDESEL keeps the selection visible while another control has the focus; the first 8
  // characters, "Selected", are marked further down.
  HWND e = make(u"edit", u"Selected text", WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL, 10, 170, 180, 22, 14);
  make(u"edit", u"secret", WS_BORDER | ES_PASSWORD, 200, 170, 100, 22, 15);
  make(u"edit", u"Right aligned", ES_RIGHT, 10, 200, 180, 22, 16, WS_EX_CLIENTEDGE);
  make(u"edit", u"Read only", WS_BORDER | ES_READONLY, 200, 200, 100, 22, 17);
  make(u"button", u"Group", BS_GROUPBOX, 310, 110, 90, 80, 18);
  HWND tipped = make(u"static", u"Hover me", SS_LEFT | SS_NOTIFY, 10, 240, 100, 18, 19);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                             tipped, nullptr, own_module_handle(), nullptr);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
  ti.hwnd = parent;
  ti.uId = reinterpret_cast<UINT_PTR>(tipped);
  WCHAR text[] = u"A tooltip";
  ti.lpszText = text;
  SendMessageW(tip, TTM_ADDTOOLW, 0, LPARAM(&ti));
  SendMessageW(e, EM_SETSEL, 0, 8);
  HWND typed = make(u"edit", u"", WS_BORDER | ES_AUTOHSCROLL, 200, 230, 100, 22, 20);
  SetFocus(typed);
  type("Caret");
  pump();
  // Moved on after the typing, so that the picture shows a button with the focus.
  SetFocus(ok);
  pump();
  // Brings up the tip, which has to be visible before it is copied.
  mouse_to(tipped, 20, 8);
  pump();

  // The window with the tip drawn where it lies over it.
  RECT wr, tr;
  GetWindowRect(parent, &wr);
  GetWindowRect(tip, &tr);
  // As large as the window with its frame, since GetWindowDC starts at the window's corner and not
  // at its client area.
  Canvas shot(wr.right - wr.left, wr.bottom - wr.top);
  HDC wdc = GetWindowDC(parent);
  BitBlt(shot.dc, 0, 0, shot.w, shot.h, wdc, 0, 0, SRCCOPY);
  ReleaseDC(parent, wdc);
  HDC tdc = GetWindowDC(tip);
  // The tip is a window of its own and not in the first copy, so it is laid over it; subtracting
  // the parent's corner turns its screen position into one in the picture.
  BitBlt(shot.dc, tr.left - wr.left, tr.top - wr.top, tr.right - tr.left, tr.bottom - tr.top, tdc, 0, 0, SRCCOPY);
  ReleaseDC(tip, tdc);
  shot.save("controls");
  EXPECT_GT(shot.count_ink(), 1000);
}
#endif

}  // namespace
