// Soft host message boxes, and the modal dialog machinery they share with
// the file dialogs: the system's dialog class, the modal loop, the dialog
// keyboard and push buttons. A message box is a modal window with its text
// wrapped as Win32 wraps it, an icon and its buttons; without a user (no
// input queued, no script) it answers with its default button.
#include <algorithm>
#include <new>

#include "host/soft/ctl_common.h"
#include "host/soft/menu.h"

namespace host {

using namespace soft::detail;

namespace soft::dialog {

namespace {

// Runs modal windows and builds the message box on top of them. MessageBoxW and MessageBoxA check
// the style, record the texts and call message_box, which measures the text, lays out and creates
// the window and its buttons, and enters run(). There each message is offered to the dialog's
// key(), then to dialog_key(), and is otherwise dispatched; dialog_proc finds the Dialog through
// the window's user data and hands the message to it. The loop ends when command() or idle() sets
// done, or when the window is destroyed. The window holds a plain pointer to its Dialog, which
// must therefore outlive it.
uintptr_t H(const void* p) { return reinterpret_cast<uintptr_t>(p); }
const WCHAR* W(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }

HFONT dialog_font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it.
Dialog* dialog_of(HWND h) { return reinterpret_cast<Dialog*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

LRESULT HOST_CALLBACK dialog_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    Dialog* d = cs ? static_cast<Dialog*>(cs->lpCreateParams) : nullptr;
    SetWindowLongPtrW(h, GWLP_USERDATA, LONG_PTR(H(d)));
    // Set here and not from CreateWindowExW's result, so that messages sent during creation
    // already find the window.
    if (d) d->window = h;
  }
  Dialog* d = dialog_of(h);
  // The last message of a window: both links are cut, and done ends run() even when something
  // other than the loop destroyed the window.
  if (m == WM_NCDESTROY) {
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    if (d) {
      d->window = nullptr;
      d->done = true;
    }
    return DefWindowProcW(h, m, wp, lp);
  }
  return d ? d->message(h, m, wp, lp) : DefWindowProcW(h, m, wp, lp);
}

// A system colour plus one is Win32's way of naming a class background brush.
const SystemClass kDialogClass{u"#32770", dialog_proc, 0, 0, IDC_ARROW, COLOR_BTNFACE + 1};

// ---------------------------------------------------------------- our own push button

// Used while the "button" control is not there: raised, pushed while the
// mouse holds it, a black frame when it is the default, a dotted focus frame.
constexpr LONG_PTR kPushed = 1;

// The frame and edge are drawn first and get r by address; what r holds afterwards is filled. The
// shift by one pixel for a pushed button comes after the fill, so only the label and the focus
// frame move.
void paint_button(HWND h, HDC dc) {
  RECT r;
  GetClientRect(h, &r);
  LONG style = GetWindowLongW(h, GWL_STYLE);
  bool def = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  bool pushed = GetWindowLongPtrW(h, GWLP_USERDATA) & kPushed;
  HGDIOBJ old = SelectObject(dc, soft::ctl::control_font(h));
  if (def) soft::ctl::draw_frame(dc, &r, GetSysColor(COLOR_WINDOWFRAME));
  soft::ctl::draw_edge(dc, &r, pushed ? soft::ctl::Edge::pushed : soft::ctl::Edge::raised);
  soft::ctl::fill_solid(dc, r, GetSysColor(COLOR_BTNFACE));
  if (pushed) r = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  soft::ctl::draw_label(dc, soft::ctl::window_text(h), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                        !IsWindowEnabled(h));
  if (GetFocus() == h) {
    RECT f{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    // A dotted frame, every other pixel.
    for (int x = f.left; x < f.right; x += 2) {
      SetPixel(dc, x, f.top, GetSysColor(COLOR_BTNTEXT));
      SetPixel(dc, x, f.bottom - 1, GetSysColor(COLOR_BTNTEXT));
    }
    for (int y = f.top; y < f.bottom; y += 2) {
      SetPixel(dc, f.left, y, GetSysColor(COLOR_BTNTEXT));
      SetPixel(dc, f.right - 1, y, GetSysColor(COLOR_BTNTEXT));
    }
  }
  SelectObject(dc, old);
}

// This window's user data holds only the pushed state. UpdateWindow paints at once, so that a
// short press is seen.
void set_pushed(HWND h, bool on) {
  SetWindowLongPtrW(h, GWLP_USERDATA, on ? kPushed : 0);
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
}

LRESULT HOST_CALLBACK push_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (soft::ctl::font_message(h, m, wp, lp, &result)) return result;
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) paint_button(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    // Claims the background as erased, since paint_button fills it; erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    // is_push_button relies on one of these two flags, which lets the dialog keyboard treat this
    // class and the "button" control alike.
    case WM_GETDLGCODE:
      return DLGC_BUTTON | ((GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                                             : DLGC_UNDEFPUSHBUTTON);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      // With the capture the release arrives here even when the mouse has left the button.
      SetCapture(h);
      set_pushed(h, true);
      return 0;
    case WM_LBUTTONUP: {
      // Without the capture the press began elsewhere or was taken away, so this is no click.
      if (GetCapture() != h) return 0;
      ReleaseCapture();
      set_pushed(h, false);
      RECT r;
      GetClientRect(h, &r);
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // The coordinates are signed and may lie outside the button while it has the capture;
      // letting go there cancels the click. The parent is told last because its handler may end
      // the dialog.
      if (p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom) soft::ctl::notify_parent(h, BN_CLICKED);
      return 0;
    }
    case WM_KEYUP:
      // Space works on release; Enter never needs handling here because dialog_key takes it.
      if (wp == VK_SPACE) soft::ctl::notify_parent(h, BN_CLICKED);
      return 0;
    case BM_CLICK: soft::ctl::notify_parent(h, BN_CLICKED); return 0;
    case BM_SETSTYLE: {
      LONG style = GetWindowLongW(h, GWL_STYLE);
      // Only the low word, the button's own styles, is replaced: 0x50010001 with a new style of 0
      // becomes 0x50010000, and the WS_ bits stay.
      SetWindowLongW(h, GWL_STYLE, LONG((DWORD(style) & ~0xFFFFu) | (DWORD(wp) & 0xFFFF)));
      if (lp) InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_NCDESTROY: soft::ctl::forget_control(h); return DefWindowProcW(h, m, wp, lp);
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

const SystemClass kPushClass{u"SoftPushButton", push_proc, 0, 0, IDC_ARROW, 0};

// Asked once and remembered, so the class has to be registered before the first dialog button is
// made to be used at all.
bool have_button_control() {
  static const bool present = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExW(nullptr, W(u"button"), &wc) != 0 && wc.lpfnWndProc != nullptr;
  }();
  return present;
}

// Returns a copy, so callers may send messages that change the child list while they go through
// it. The order is also the Tab order.
std::vector<HWND> children_of(HWND h) {
  std::vector<HWND> out;
  if (Window* w = window_of(h))
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) out.push_back(*it);  // creation order
  return out;
}

// Asks the control instead of comparing class names, so it covers both kinds of button.
bool is_push_button(HWND h) {
  LRESULT code = SendMessageW(h, WM_GETDLGCODE, 0, 0);
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Tab and Shift+Tab, arrows between the buttons, Enter and Escape.
bool dialog_key(Dialog* d, const MSG& m) {
  // True means the key is used up and will not be translated or dispatched. Keys are left alone
  // while the focus is outside this dialog.
  if (m.message != WM_KEYDOWN || !d->window) return false;
  HWND focus = GetFocus();
  bool ours = focus == d->window || IsChild(d->window, focus);
  if (!ours) return false;
  // The focused control says which keys it wants for itself; with the focus on the dialog window
  // there is nobody to ask.
  LRESULT code = focus != d->window ? SendMessageW(focus, WM_GETDLGCODE, m.wParam, LPARAM(&m)) : 0;
  switch (m.wParam) {
    case VK_TAB: {
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
      std::vector<HWND> stops;
      for (HWND c : children_of(d->window))
        if ((GetWindowLongW(c, GWL_STYLE) & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE))
          stops.push_back(c);
      // The key is still taken, so that Tab does nothing instead of reaching the control.
      if (stops.empty()) return true;
      auto it = std::find(stops.begin(), stops.end(), focus);
      // -1 when the focus is on no stop: Tab then goes to the first one and Shift+Tab to the last.
      long i = it == stops.end() ? -1 : long(it - stops.begin());
      long n = long(stops.size());
      // With three stops, Tab from 2 goes to (2 + 1) % 3 = 0 and Shift+Tab from 0 goes to 2.
      long next = GetKeyState(VK_SHIFT) < 0 ? (i <= 0 ? n - 1 : i - 1) : (i + 1) % n;
      SetFocus(stops[size_t(next)]);
      // A push button with the focus becomes the default so that Enter and the black frame agree;
      // on any other control the dialog's own default comes back.
      if (is_push_button(stops[size_t(next)])) set_default(d, GetDlgCtrlID(stops[size_t(next)]));
      else set_default(d, d->default_id);
      return true;
    }
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      // Other controls, such as text fields, keep the arrows for themselves.
      if (!is_push_button(focus)) return false;
      std::vector<HWND> buttons;
      for (HWND c : children_of(d->window))
        if (IsWindowVisible(c) && IsWindowEnabled(c) && is_push_button(c)) buttons.push_back(c);
      auto it = std::find(buttons.begin(), buttons.end(), focus);
      if (it == buttons.end()) return true;
      long i = long(it - buttons.begin()), n = long(buttons.size());
      // Adding n keeps the remainder from going negative: from 0 of 3, Left gives (0 + 3 - 1) % 3
      // = 2.
      long next = (m.wParam == VK_LEFT || m.wParam == VK_UP) ? (i + n - 1) % n : (i + 1) % n;
      SetFocus(buttons[size_t(next)]);
      set_default(d, GetDlgCtrlID(buttons[size_t(next)]));
      return true;
    }
    case VK_RETURN: {
      if (code & DLGC_WANTALLKEYS) return false;
      // The focused push button wins over the dialog's default.
      int id = focus != d->window && is_push_button(focus) ? GetDlgCtrlID(focus) : d->default_id;
      HWND b = GetDlgItem(d->window, id);
      // An id without a button is still passed on, while a disabled button swallows the key.
      if (!b || IsWindowEnabled(b)) d->command(id);
      return true;
    }
    case VK_ESCAPE: {
      // A dialog without a Cancel button gets IDCANCEL all the same, and its command() decides
      // what that means.
      HWND b = GetDlgItem(d->window, IDCANCEL);
      if (!b || IsWindowEnabled(b)) d->command(IDCANCEL);
      return true;
    }
    default: return false;
  }
}

}  // namespace

LRESULT Dialog::message(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND:
      // Other notifications of a control are dropped; a null lp means the command came from a menu
      // or similar and not from a control.
      if (HIWORD(wp) == BN_CLICKED || lp == 0) command(int(LOWORD(wp)));
      return 0;
    case WM_CLOSE:
      // The window is not destroyed here: command() may refuse, and run() destroys it after the
      // loop.
      command(IDCANCEL);
      return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

// The client size is grown by the frame, whose left and top come out negative, so the size is
// taken as a difference. The window is created hidden so that the caller can add controls before
// it shows. On a screen 1024 wide a window of 300 starts at (1024 - 300) / 2 = 362; one larger
// than the screen starts at 0. Returns null when creation fails.
HWND create(Dialog* d, const std::u16string& title, DWORD style, DWORD ex, int cx, int cy, HWND owner) {
  RECT r{0, 0, cx, cy};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  int w = r.right - r.left, h = r.bottom - r.top;
  Screen& s = screen();
  d->owner = owner;
  return CreateWindowExW(ex, W(u"#32770"), W(title.c_str()), style & ~WS_VISIBLE, std::max(0, (s.width - w) / 2),
                         std::max(0, (s.height - h) / 2), w, h, owner, nullptr, nullptr, d);
}

HWND button(HWND parent, int id, const std::u16string& text, RECT r, bool is_default) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  const char16_t* cls = have_button_control() ? u"button" : u"SoftPushButton";
  // For a child window the menu argument carries the control id.
  HWND b = CreateWindowExW(0, W(cls), W(text.c_str()), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
  if (b) SendMessageW(b, WM_SETFONT, WPARAM(H(dialog_font())), FALSE);
  return b;
}

// Changes how the buttons look but not default_id, so the dialog's own default can be restored
// later. An id that no button has leaves them all plain.
void set_default(Dialog* d, int id) {
  if (!d->window) return;
  for (HWND c : children_of(d->window)) {
    if (!is_push_button(c)) continue;
    bool def = GetDlgCtrlID(c) == id;
    LONG style = GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK;
    // Only buttons whose state differs are told, which avoids needless repaints.
    if ((style == BS_DEFPUSHBUTTON) != def) SendMessageW(c, BM_SETSTYLE, def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

void run(Dialog* d) {
  HWND owner = d->owner && IsWindow(d->owner) ? d->owner : nullptr;
  // An owner that was already disabled stays so afterwards; otherwise an inner dialog would enable
  // a window that an outer one still holds disabled.
  bool owner_was_enabled = owner && IsWindowEnabled(owner);
  if (owner_was_enabled) EnableWindow(owner, FALSE);
  HWND capture = GetCapture();
  // A window that kept the capture would go on receiving the mouse while the dialog is up.
  if (capture) ReleaseCapture();
  while (!d->done && d->window) {
    MSG m;
    // Polls instead of waiting, since an empty queue must lead to idle() when there is no user.
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (owner && IsWindow(owner)) SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, LPARAM(H(d->window)));
      // The owner's WM_ENTERIDLE handler may have queued something, so the queue is looked at
      // again before the script is asked; idle() is called only when neither has anything.
      if (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE) || take_script_step()) continue;
      d->idle();
      continue;
    }
    if (m.message == WM_QUIT) {
      // The quit goes on to the loop outside; the dialog ends as if left alone.
      d->idle();
      if (!d->done) d->command(IDCANCEL);
      // PeekMessageW took the quit off the queue, so it is posted again with the same exit code.
      // The break leaves the loop even when the dialog does not accept IDCANCEL.
      PostQuitMessage(int(m.wParam));
      break;
    }
    // The dialog's own keys come first. Keys taken here are not translated; the others yield
    // WM_CHAR, which comes back through key() on a later round.
    if (d->key(m) || dialog_key(d, m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // Must come before the dialog is destroyed: a disabled owner cannot be activated, and the
  // activation could pass to another window.
  if (owner_was_enabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (d->window) DestroyWindow(d->window);
  // Checked again because the owner may have been destroyed while the loop ran.
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
}

// A null pointer gives an empty string.
std::u16string from_wide(const WCHAR* s) {
  std::u16string out;
  for (; s && *s; ++s) out.push_back(char16_t(*s));
  return out;
}

std::string utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // A high surrogate followed by a low one makes one character: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. A surrogate without its partner becomes
    // U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 63)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 63)));
      out.push_back(char(0x80 | (c & 63)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 63)));
      out.push_back(char(0x80 | ((c >> 6) & 63)));
      out.push_back(char(0x80 | (c & 63)));
    }
  }
  return out;
}

std::u16string from_utf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The number of continuation bytes the first byte asks for, or -1 when it cannot start a
    // character.
    int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
    // The last continuation byte must lie inside the string, so a sequence cut off at the end
    // counts as invalid.
    bool ok = n >= 0 && i + size_t(n) < s.size();
    for (int k = 1; ok && k <= n; ++k) {
      unsigned char cb = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((cb & 0xC0) != 0x80) ok = false;
      // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 3 << 6 | 0x29 = 0xE9.
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok || c > 0x10FFFF) {
      // A byte that is not UTF-8 stands for itself (Latin-1), so that every name can be shown.
      out.push_back(char16_t(b));
      // Only one byte is skipped, so the bytes after it get their own chance to start a character.
      ++i;
      continue;
    }
    i += size_t(n) + 1;
    if (c >= 0x10000) {
      // The reverse of the pairing in utf8(): 0x1F600 leaves 0xF600, which splits into 0x3D and
      // 0x200 and gives D83D DE00.
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

}  // namespace soft::dialog

// ---------------------------------------------------------------- message boxes

namespace {

using soft::dialog::Dialog;

// The four message box pictures, 32 x 32 as Win32 draws them: a red disc
// with a white cross, a white disc with a blue question mark, a yellow
// triangle with a black exclamation mark, a white disc with a blue "i".
void draw_box_icon(HDC dc, int id, int x, int y) {
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  COLORREF glyph_colour = RGB(0, 0, 255);
  const char16_t* glyph = nullptr;
  if (id == 32515) {
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    SelectObject(dc, yellow);
    POINT tri[3] = {{x + 15, y + 1}, {x + 30, y + 29}, {x + 1, y + 29}};
    Polygon(dc, tri, 3);
    // A brush or pen has to be selected out of the context before it can be deleted; the other
    // branches do the same.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(yellow);
    glyph = u"!";
    glyph_colour = RGB(0, 0, 0);
  } else if (id == 32513) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPEN dark = CreatePen(PS_SOLID, 1, RGB(128, 0, 0));
    SelectObject(dc, red);
    SelectObject(dc, dark);
    Ellipse(dc, x + 1, y + 1, x + 31, y + 31);
    HPEN cross = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
    SelectObject(dc, cross);
    MoveToEx(dc, x + 10, y + 10, nullptr);
    LineTo(dc, x + 21, y + 21);
    MoveToEx(dc, x + 21, y + 10, nullptr);
    LineTo(dc, x + 10, y + 21);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(cross);
    DeleteObject(dark);
    DeleteObject(red);
  } else {
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    SelectObject(dc, grey);
    Ellipse(dc, x + 1, y + 1, x + 31, y + 31);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(grey);
    glyph = id == 32514 ? u"?" : u"i";
  }
  if (glyph) {
    LOGFONTW lf{};
    // A negative height asks for the character height, here 22 pixels, without the internal
    // leading.
    lf.lfHeight = -22;
    lf.lfWeight = FW_BOLD;
    const char16_t face[] = u"Times New Roman";
    for (size_t i = 0; i < std::size(face); ++i) lf.lfFaceName[i] = WCHAR(face[i]);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old_font = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, glyph_colour);
    // The exclamation mark sits four pixels lower at the top edge, because the triangle is widest
    // at its foot.
    RECT r{x, y + (id == 32515 ? 6 : 2), x + 32, y + 32};
    DrawTextW(dc, reinterpret_cast<const WCHAR*>(glyph), 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old_font);
    DeleteObject(f);
  }
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
}

// Only the first count entries count. The letter after & in a label is the key that chooses the
// button.
struct ButtonSet {
  int count;
  int ids[3];
  const char16_t* labels[3];
};
// By MB_TYPEMASK: MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL,
// MB_YESNO, MB_RETRYCANCEL.
const ButtonSet kButtonSets[6] = {
    {1, {IDOK}, {u"OK"}},
    {2, {IDOK, IDCANCEL}, {u"OK", u"Cancel"}},
    {3, {IDABORT, IDRETRY, IDIGNORE}, {u"&Abort", u"&Retry", u"&Ignore"}},
    {3, {IDYES, IDNO, IDCANCEL}, {u"&Yes", u"&No", u"Cancel"}},
    {2, {IDYES, IDNO}, {u"&Yes", u"&No"}},
    {2, {IDRETRY, IDCANCEL}, {u"&Retry", u"Cancel"}},
};

constexpr int kMargin = 11, kButtonW = 75, kButtonH = 23, kButtonGap = 6, kIcon = 32;

// The set must be filled in before the window is created, as command() and the keys use it without
// a check. A result of 0 means that no button has been chosen yet.
struct MessageBoxDialog : Dialog {
  std::u16string text;
  UINT type = 0;
  const ButtonSet* set = nullptr;
  int result = 0;
  RECT text_rect{};
  int icon_id = 0;

  // The box can be left with Escape or its close box only when one of its
  // buttons means that: Cancel, or OK when it is the only one.
  int escape_id() const {
    for (int i = 0; i < set->count; ++i)
      if (set->ids[i] == IDCANCEL) return IDCANCEL;
    // 0 matches no button, so with MB_YESNO Escape does nothing, while with MB_OK it answers IDOK.
    return set->count == 1 ? set->ids[0] : 0;
  }

  void command(int id) override {
    // Translated before the search, so Escape, the close box and a quit share one rule. An id
    // outside the set changes nothing and the box stays open.
    if (id == IDCANCEL) id = escape_id();
    for (int i = 0; i < set->count; ++i)
      if (set->ids[i] == id) {
        result = id;
        done = true;
      }
  }

  void idle() override {
    // This is the default asked for by the caller, not the button that Tab or the arrows have
    // marked since.
    result = default_id;
    done = true;
  }

  bool key(const MSG& m) override {
    // A button's underlined letter chooses it, without Alt as well.
    if ((m.message != WM_CHAR && m.message != WM_SYSCHAR) || !window) return false;
    char16_t c = char16_t(m.wParam);
    // Both sides are compared in lower case, so "n" and "N" both choose "&No". "OK" and "Cancel"
    // have no marked letter.
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    for (int i = 0; i < set->count; ++i) {
      const char16_t* l = set->labels[i];
      for (int k = 0; l[k]; ++k)
        if (l[k] == u'&' && l[k + 1] && char16_t(l[k + 1] | 0x20) == c) {
          command(set->ids[i]);
          return true;
        }
    }
    return false;
  }

  LRESULT message(HWND h, UINT m, WPARAM wp, LPARAM lp) override {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) {
        if (icon_id) draw_box_icon(dc, icon_id, kMargin, kMargin);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkMode(dc, TRANSPARENT);
        RECT r = text_rect;
        // The flags have to match those of the measurement in message_box, or the lines would
        // break differently from the measured ones.
        DrawTextW(dc, reinterpret_cast<const WCHAR*>(text.c_str()), int(text.size()), &r,
                  DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, old);
      }
      EndPaint(h, &ps);
      return 0;
    }
    return Dialog::message(h, m, wp, lp);
  }
};

int icon_for(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return 32513;         // IDI_HAND
    case MB_ICONQUESTION: return 32514;     // IDI_QUESTION
    case MB_ICONEXCLAMATION: return 32515;  // IDI_EXCLAMATION
    case MB_ICONASTERISK: return 32516;     // IDI_ASTERISK
    default: return 0;
  }
}

// The caller must have checked that the type is one of the six sets. Returns the chosen id, or 0
// when the window could not be created.
int message_box(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
  UINT kind = type & MB_TYPEMASK;
  MessageBoxDialog box;
  box.text = text;
  box.type = type;
  box.set = &kButtonSets[kind];
  box.icon_id = icon_for(type);
  int def = int((type & MB_DEFMASK) >> 8);
  // MB_DEFBUTTON2 is 0x100 and gives index 1. An index beyond the set, such as the third button of
  // MB_YESNO, falls back to the first.
  box.default_id = box.set->ids[def < box.set->count ? def : 0];
  if (owner && !IsWindow(owner)) owner = nullptr;
  // A child window as owner is replaced by its top-level window, which is the one to disable.
  if (owner) owner = reinterpret_cast<HWND>(handle_of(top_level_of(window_of(owner))));

  // Text wrapped to at most 3/8 of the screen's width, as Win32 roughly does.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // 384 pixels on a screen 1024 wide; narrow screens still get 200.
  int limit = std::max(200, screen().width * 3 / 8);
  RECT tr{0, 0, limit, 0};
  DrawTextW(dc, reinterpret_cast<const WCHAR*>(text.c_str()), int(text.size()), &tr,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // At least 13 pixels high, so that an empty text keeps room for a line.
  int text_w = tr.right - tr.left, text_h = std::max<int>(tr.bottom - tr.top, 13);
  int left = kMargin + (box.icon_id ? kIcon + kMargin : 0);
  int body_h = std::max(text_h, box.icon_id ? kIcon : 0);
  int buttons_w = box.set->count * kButtonW + (box.set->count - 1) * kButtonGap;
  // The wider of text and button row decides. A text 100 wide with an icon and two buttons needs
  // 54 + 100 + 11 + 4 = 169 for the text but 156 + 22 = 178 for the buttons, so cx is 178.
  int cx = std::max(left + text_w + kMargin + 4, buttons_w + 2 * kMargin);
  int cy = kMargin + body_h + kMargin + kButtonH + kMargin;
  // Centres a short text beside the icon: for 13 pixels against 32 it starts at 11 + 19 / 2 = 20.
  int ty = kMargin + (body_h - text_h) / 2;
  box.text_rect = {left, ty, left + text_w + 4, ty + text_h};

  DWORD ex = WS_EX_DLGMODALFRAME;
  if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ex |= WS_EX_TOPMOST;
  std::u16string title = caption;
  HWND h = soft::dialog::create(&box, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, ex, cx, cy, owner);
  if (!h) return 0;
  // The row is centred at the bottom: with cx 178 and cy 88 the two buttons start at x 11 and 92,
  // at y 54.
  int x = (cx - buttons_w) / 2, y = cy - kMargin - kButtonH;
  for (int i = 0; i < box.set->count; ++i, x += kButtonW + kButtonGap)
    soft::dialog::button(h, box.set->ids[i], box.set->labels[i], {x, y, x + kButtonW, y + kButtonH},
                         box.set->ids[i] == box.default_id);
  // When no button stands for cancelling, the close box is greyed to match command(), which would
  // ignore it.
  if (!box.escape_id()) EnableMenuItem(GetSystemMenu(h, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  ShowWindow(h, SW_SHOWNORMAL);
  // The buttons must exist by now. With the focus on the default one, Enter, Space and the arrows
  // work at once.
  if (HWND b = GetDlgItem(h, box.default_id)) SetFocus(b);
  UpdateWindow(h);
  soft::dialog::run(&box);
  // The window may have been destroyed without a choice; the default button then stands as the
  // answer.
  return box.result ? box.result : box.default_id;
}

}  // namespace

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
  // There are six button sets, and message_box uses this value as an index without checking it.
  if ((type & MB_TYPEMASK) >= 6) {
    SetLastError(1438);  // ERROR_INVALID_MSGBOX_STYLE
    return 0;
  }
  try {
    // Recorded before the box opens, so the message is kept even if the window cannot be created.
    soft::detail::record_message(soft::dialog::utf8(soft::dialog::from_wide(caption)).c_str(),
                                 soft::dialog::utf8(soft::dialog::from_wide(text)).c_str(), type);
    return message_box(owner, soft::dialog::from_wide(text),
                       caption ? soft::dialog::from_wide(caption) : std::u16string(u"Error"), type);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  // The 8-bit texts are Windows-1252, as everywhere in the soft host.
  static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  auto widen = [](const char* s) {
    std::u16string out;
    for (; s && *s; ++s) {
      unsigned char c = static_cast<unsigned char>(*s);
      // Only 0x80 to 0x9F differ from Unicode: 0x93 becomes high[19] = 0x201C, while 0xE9 stays
      // 0xE9.
      out.push_back(c >= 0x80 && c < 0xA0 ? high[c - 0x80] : char16_t(c));
    }
    return out;
  };
  if ((type & MB_TYPEMASK) >= 6) {
    SetLastError(1438);
    return 0;
  }
  try {
    soft::detail::record_message(caption, text, type);
    return message_box(owner, widen(text), caption ? widen(caption) : std::u16string(u"Error"), type);
  } catch (const std::bad_alloc&) {
    // Running out of memory gives 0, the same answer as a box that could not be created.
    return 0;
  }
}

}  // namespace host
