// Dialogs driven by mouse and keyboard input: choices in lists, boxes and
// drop-down lists, scales moved by arrows, pages and the thumb, table cells
// typed into and activated, buttons, menus, and a draw widget whose plot
// survives repaints.
#include "kinds_support.h"

#include <algorithm>
#include <cstring>

using namespace kt;

namespace {

// A scale's callback keeps the value and the display's text of each call.
std::vector<int> scale_values;
std::vector<std::string> scale_texts;
void TORCALL record_scale(int* id, tor_addr) {
  int value = -1, decimals = -1;
  qqgscl(*id, &value, &decimals);
  scale_values.push_back(value);
  char text[32] = {};
  host::GetWindowTextA(window_of(*id + 1), text, sizeof text);
  scale_texts.push_back(text);
}

void reset_calls() { calls() = Calls{}; }

host::RECT item_rect(host::HWND list, int item) {
  host::RECT r{};
  host::SendMessageW(list, host::LB_GETITEMRECT, host::WPARAM(item), reinterpret_cast<host::LPARAM>(&r));
  return r;
}

void click_centre(host::HWND w) {
  host::RECT r{};
  host::GetClientRect(w, &r);
  click(w, r.right / 2, r.bottom / 2);
}

}  // namespace

TEST(KindsEvents, ListAndBoxChoices) {
  int main = open_dialog();
  reset_calls();
  int list = -1, box = -1;
  qqdlis(main, "alpha|beta|gamma|delta", 1, &list);
  qqdbox(main, "one|two|three", 1, &box);
  qqdacb(list, routine(record_plain), 0);
  qqdacb(box, routine(record_plain), 0);
  show();
  host::RECT third = item_rect(window_of(list), 2);
  click(window_of(list), (third.left + third.right) / 2, (third.top + third.bottom) / 2);
  click_centre(window_of(box + 1));
  finish();
  int sel = -1;
  qqglis(list, &sel);
  EXPECT_EQ(sel, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(widget(box + k).data1, 2) << k;
  // The list's callback once, then the box's routine for the button chosen.
  EXPECT_EQ(calls().ids, (std::vector<int>{list, box + 1}));
}

TEST(KindsEvents, ButtonsByClickAndBySetter) {
  int main = open_dialog();
  reset_calls();
  int check = -1, push = -1;
  qqdbut(main, "Grid", 0, &check);
  qqdpbut(main, "Plot", &push);
  qqdacb(check, routine(record_plain), 0);
  qqdacb(push, routine(record_plain), 0);
  show();
  click_centre(window_of(check));
  qqsbut(push, 1);   // a click through the loop
  finish();
  int state = -1;
  qqgbut(check, &state);
  EXPECT_EQ(state, 1);
  qqgbut(push, &state);
  EXPECT_EQ(state, 1);
  std::vector<int> ids = calls().ids;
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{check, push}));
}

#ifndef _WIN32
TEST(KindsEvents, ScaleByArrowsPagesAndThumb) {
  int main = open_dialog();
  reset_calls();
  int scale = -1;
  qqdscl(main, "", "0", "100", "0", 0, 0, &scale);
  qqdacb(scale, reinterpret_cast<tor_addr>(&record_scale), 0);
  scale_values.clear();
  scale_texts.clear();
  show();
  host::HWND bar = window_of(scale);
  host::RECT r{};
  host::GetClientRect(bar, &r);
  const int arrow = host::GetSystemMetrics(host::SM_CXHSCROLL);
  const int mid = r.bottom / 2;
  click(bar, r.right - arrow / 2, mid);          // line right: 1
  click(bar, r.right - arrow - 4, mid);          // page right: 11
  host::POINT from = screen(bar, arrow + 2 + 11 * (r.right - 3 * arrow) / 100, mid);
  host::POINT to = screen(bar, r.right / 2, mid);
  host::soft::drag(from.x, from.y, to.x, to.y);   // the thumb, to about the middle
  finish();
  // Callbacks for the line and page steps and the thumb's release only.
  ASSERT_EQ(scale_values.size(), 3u);
  EXPECT_EQ(scale_values[0], 1);
  EXPECT_EQ(scale_values[1], 11);
  EXPECT_GT(scale_values[2], 30);
  EXPECT_LT(scale_values[2], 70);
  EXPECT_EQ(scale_texts, (std::vector<std::string>{"1.", "11.", std::to_string(scale_values[2]) + "."}));
}
#else
TEST(KindsEvents, ScaleByArrowsPagesAndThumb) {
  // The real scroll bar tracks the mouse in a loop of its own; what it
  // reports to the dialog is given instead.
  int main = open_dialog();
  reset_calls();
  int scale = -1;
  qqdscl(main, "", "0", "100", "0", 0, 0, &scale);
  qqdacb(scale, reinterpret_cast<tor_addr>(&record_scale), 0);
  scale_values.clear();
  scale_texts.clear();
  show();
  host::HWND bar = window_of(scale);
  host::LPARAM from = reinterpret_cast<host::LPARAM>(bar);
  host::HWND m = state()->main_window;
  host::PostMessageW(m, host::WM_HSCROLL, host::SB_LINERIGHT, from);
  host::PostMessageW(m, host::WM_HSCROLL, host::SB_PAGERIGHT, from);
  host::PostMessageW(m, host::WM_HSCROLL, host::SB_THUMBTRACK | (40 << 16), from);
  host::PostMessageW(m, host::WM_HSCROLL, host::SB_THUMBPOSITION | (42 << 16), from);
  host::PostMessageW(m, host::WM_HSCROLL, host::SB_ENDSCROLL, from);
  finish();
  EXPECT_EQ(scale_values, (std::vector<int>{1, 11, 42}));
  EXPECT_EQ(scale_texts, (std::vector<std::string>{"1.", "11.", "42."}));
}
#endif

TEST(KindsEvents, TableCellsTypedAndActivated) {
  int main = open_dialog();
  reset_calls();
  qqdopt(1, 8);   // editable
  qqdopt(3, 10);  // header row and column
  int t = -1;
  qqdtbl(main, 2, 2, &t);
  qqdopt(0, 8);
  qqdopt(0, 10);
  qqstbs(t, "", 2, 2, 2, 1);   // one read-only data cell
  qqdacb2(t, routine(record_table));
  show();
  w::Table* tab = w::slot_ptr<w::Table>(widget(t).data1);
  host::HWND typed = tab->cells[1 * 3 + 1]->window;
  host::HWND fixed = tab->cells[2 * 3 + 2]->window;
  host::HWND header = tab->cells[0 * 3 + 1]->window;
  click_centre(typed);
  type(typed, "7");
  click_centre(fixed);
  key(fixed, host::VK_RETURN);
  click_centre(header);
  key(header, host::VK_RETURN);
  finish();
  char text[100] = {};
  qqgtbs(t, 1, 1, text);
  EXPECT_STREQ(text, "7");
  // The typed change, the release of the button and Enter in the read-only
  // cell; the header cell never.
  EXPECT_EQ(calls().rows, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(calls().columns, (std::vector<int>{1, 2, 2}));
  EXPECT_TRUE(std::all_of(calls().ids.begin(), calls().ids.end(), [&](int id) { return id == t; }));
}

namespace {
void TORCALL ok_from_drop_down(int* id, tor_addr) {
  calls().ids.push_back(*id);
  qqdsok();
}
}  // namespace

TEST(KindsEvents, SendOkFromADropDownCallback) {
  int main = open_dialog();
  reset_calls();
  qqdopt(0, 5);   // closing would not be OK here: only sendok may end it
  int drop = -1, field = -1;
  qqddlis(main, "red|green|blue", 1, &drop);
  qqdtxt(main, "typed", &field);
  qqdacb(drop, reinterpret_cast<tor_addr>(&ok_from_drop_down), 0);
  show();
  host::HWND dw = window_of(drop);
  host::HWND m = state()->main_window;
  host::SetFocus(dw);
  key(dw, host::VK_DOWN);
  qqdfin();
  EXPECT_EQ(calls().ids, std::vector<int>{drop});
  int sel = -1;
  qqglis(drop, &sel);
  EXPECT_EQ(sel, 2);
  // The window went after the loop; the field's value was read back.
  EXPECT_FALSE(host::IsWindow(m));
  char text[300] = {};
  qqgtxt(field, text);
  EXPECT_STREQ(text, "typed");
}

TEST(KindsEvents, MenusOfTheMenuBar) {
  int main = open_dialog();
  reset_calls();
  int plot = -1, entry = -1, sep = -1, sub = -1, bad = -1;
  qqdpup(main, "Plot", &plot);
  qqdapp(plot, "Redraw", &entry);
  qqdsep(plot, &sep);
  qqdpup(plot, "More", &sub);
  EXPECT_EQ(qqdapp(main, "Wrong", &bad), 1);
  EXPECT_EQ(bad, -1);
  qqdacb(entry, routine(record_plain), 0);
  show();
  // The bar holds "&Exit", the pop-up, then "&Help" (the pop-up went before it).
  host::HMENU bar = host::GetMenu(state()->main_window);
  ASSERT_TRUE(bar);
  ASSERT_EQ(host::GetMenuItemCount(bar), 3);
  EXPECT_EQ(host::GetMenuItemID(bar, 2), 999u);
  host::HMENU pop = host::GetSubMenu(bar, 1);
  ASSERT_EQ(pop, reinterpret_cast<host::HMENU>(window_of(plot)));
  EXPECT_EQ(host::GetMenuItemCount(pop), 3);
  EXPECT_EQ(host::GetMenuItemID(pop, 0), static_cast<host::UINT>(entry - 1));
  EXPECT_EQ(host::GetSubMenu(pop, 2), reinterpret_cast<host::HMENU>(window_of(sub)));
  // Choosing the entry: from the keyboard (F10 opens the bar, right to the
  // pop-up, down into it, Enter on its first entry) where the host's menus
  // take keys in the loop; the real system's menu loop gets the command.
#ifdef _WIN32
  host::PostMessageW(state()->main_window, host::WM_COMMAND, host::WPARAM(entry - 1), 0);
#else
  for (unsigned vk : {host::VK_F10, host::VK_RIGHT, host::VK_DOWN, host::VK_RETURN}) host::soft::press_key(vk);
#endif
  finish();
  EXPECT_EQ(calls().ids, std::vector<int>{entry});
  EXPECT_EQ(shown(), std::vector<std::string>{"wgapp: >>>> Not allowed parent ID!"});
}

TEST(KindsEvents, DrawWidgetKeepsItsPlotOverRepaints) {
  int main = open_dialog();
  int draw = -1;
  qqddraw(main, &draw);
  show();
  int value = 0;
  qqgxid(draw, &value);
  ASSERT_EQ(host::int_to_handle<host::HWND>(value), window_of(draw));
  qqwwid(1, &value, 1);
  int page_w = 1000, page_h = 1000, size_mode = 0, x = 0, y = 0, width = 0, height = 0, depth = 0, cw = 0, ch = 0,
      options = 0;
  char resolution = 0;
  qqwini(72, &page_w, &page_h, &size_mode, &x, &y, &width, &height, &depth, &resolution, &cw, &ch, &options);
  qqwfll(0, 0, 40, 30, 0x01FF0000);   // blue, as red-green-blue with the top byte 1
  qqwsbf();
  host::HWND dw = window_of(draw);
  host::InvalidateRect(dw, nullptr, host::TRUE);
  host::InvalidateRect(state()->main_window, nullptr, host::TRUE);
  qqdque();
  host::HDC dc = host::GetDC(dw);
  host::COLORREF inside = host::GetPixel(dc, 10, 10);
  host::ReleaseDC(dw, dc);
  EXPECT_EQ(inside, host::RGB(0, 0, 255));
  finish();
  qqwwid(0, &value, 1);
  qqwfree();
}

TEST(KindsEvents, FileFieldMenuEntryOpensTheFileDialog) {
  int main = open_dialog();
  reset_calls();
  int field = -1;
  qqdfil(main, "Open data", "", "*", &field);
  qqdacb(field, routine(record_plain), 0);
  show();
  // The File menu's entry, then a name typed into the file dialog.
  host::PostMessageW(state()->main_window, host::WM_COMMAND, host::WPARAM(field - 2), 0);
#ifdef _WIN32
  answer_next_box(host::IDCANCEL);
#else
  for (unsigned vk : {unsigned('D'), unsigned('A'), unsigned('T'), unsigned('A'), host::VK_RETURN})
    host::soft::script_key(vk);
#endif
  finish();
  char name[300] = {};
  qqgfil(field, name);
#ifdef _WIN32
  EXPECT_STREQ(name, "");   // cancelled: nothing changes, no callback
  EXPECT_TRUE(calls().ids.empty());
#else
  const size_t n = std::strlen(name);
  ASSERT_GE(n, 4u);
  EXPECT_STREQ(name + n - 4, "data");
  EXPECT_EQ(calls().ids, std::vector<int>{field});
#endif
}
