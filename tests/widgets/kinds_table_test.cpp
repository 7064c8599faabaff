// Tables: the grid with headers, the height and scroll bars by the visible
// rows, column widths, cells written and read by text, number and array,
// masks, alignment, colours, scrolling and the messages of the checks.
#include "kinds_support.h"

using namespace kt;

namespace {

w::Table* table(int id) { return w::slot_ptr<w::Table>(widget(id).data1); }

std::string cell(int id, int row, int column) {
  char text[128] = {};
  qqgtbs(id, row, column, text);
  return text;
}

host::LONG style_of(host::HWND h) { return host::GetWindowLongW(h, host::GWL_STYLE); }

}  // namespace

TEST(KindsTable, HeadersAddCellsAndTakeTitles) {
  int main = open_dialog();
  qqdopt(3, 10);
  int t = -1;
  ASSERT_EQ(qqdtbl(main, 3, 2, &t), 0);
  qqdopt(0, 10);
  int plain = -1;
  qqdtbl(main, 3, 2, &plain);
  EXPECT_EQ(table(t)->cell_count, 12);
  EXPECT_EQ(table(plain)->cell_count, 6);
  qqstbs(t, "Speed", 0, 1, 1, 0);
  char16_t title[32] = {};
  host::GetWindowTextW(table(t)->cells[1]->window, title, 32);
  EXPECT_EQ(std::u16string(title), u"Speed");
  EXPECT_EQ(table(t)->cells[1]->editable, 0);
  // Without headers the same call selects nothing.
  EXPECT_EQ(qqstbs(plain, "Speed", 0, 1, 1, 0), 0);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(cell(plain, r, c), "");
  EXPECT_TRUE(shown().empty());
  finish();
}

TEST(KindsTable, VisibleRowsAndScrollBars) {
  int main = open_dialog();
  int scrolled = -1, all = -1;
  qqdtbl(main, 12, 2, &scrolled);
  qqdtyp(2, 5);
  qqdtbl(main, 12, 2, &all);
  qqdtyp(0, 5);
  const int h0 = state()->line_height * 4 / 3;
  EXPECT_EQ(widget(scrolled).height, 8 * h0);
  EXPECT_TRUE(style_of(window_of(scrolled)) & host::WS_VSCROLL);
  // The vertical bar takes room from columns that fill the width: both.
  EXPECT_TRUE(style_of(window_of(scrolled)) & host::WS_HSCROLL);
  EXPECT_EQ(widget(all).height, 12 * h0);
  EXPECT_FALSE(style_of(window_of(all)) & host::WS_VSCROLL);
  // Scrolled to the end, the last row ends at the bottom of the client area.
  host::HWND tw = window_of(scrolled);
  host::SendMessageW(tw, host::WM_VSCROLL, host::SB_BOTTOM, 0);
  EXPECT_EQ(table(scrolled)->vpos, 100);
  host::RECT client{}, last{};
  host::GetClientRect(tw, &client);
  host::HWND last_cell = table(scrolled)->cells[table(scrolled)->cell_count - 1]->window;
  host::GetWindowRect(last_cell, &last);
  host::POINT bottom{0, last.bottom};
  host::ScreenToClient(tw, &bottom);
  EXPECT_EQ(bottom.y, client.bottom);
  finish();
}

TEST(KindsTable, ColumnWidths) {
  int main = open_dialog();
  float percent[2] = {-30.0f, -70.0f};
  qqsray(percent, 2, 1);
  int t = -1;
  qqdtbl(main, 2, 2, &t);
  const int inner = widget(t).width;
  EXPECT_EQ(table(t)->total_width, inner);
  EXPECT_EQ(table(t)->cells[0]->width, (inner * 30 + 50) / 100);
  EXPECT_FALSE(style_of(window_of(t)) & host::WS_HSCROLL);
  // Widths in characters wider than the table scroll it.
  float wide[2] = {40.0f, 40.0f};
  qqsray(wide, 2, 1);
  int t2 = -1;
  qqdtbl(main, 2, 2, &t2);
  EXPECT_EQ(table(t2)->total_width, 2 * state()->char_width * 40);
  EXPECT_TRUE(style_of(window_of(t2)) & host::WS_HSCROLL);
  EXPECT_EQ(qqsray(wide, 0, 1), 1);
  EXPECT_EQ(shown(), std::vector<std::string>{"swgray: >>>> Bad value!"});
  finish();
}

TEST(KindsTable, CellsByTextNumberAndArray) {
  int main = open_dialog();
  qqdopt(1, 8);   // editable cells
  int t = -1;
  qqdtbl(main, 2, 3, &t);
  qqdopt(0, 8);
  float v = 2.5f;
  qqstbf(t, &v, -2, 1, 1, 1);
  v = 3.0f;
  qqstbf(t, &v, -2, 1, 2, 1);
  v = 0.125f;
  qqstbf(t, &v, 2, 1, 3, 1);
  EXPECT_EQ(cell(t, 1, 1), "2.5");
  EXPECT_EQ(cell(t, 1, 2), "3");
  EXPECT_EQ(cell(t, 1, 3), "0.13");
  qqstbs(t, "4x2", 2, 1, 1, 0);
  qqstbs(t, "abc", 2, 2, 1, 0);
  qqstbs(t, "1.5d2", 2, 3, 1, 0);
  int i = -1;
  qqgtbi(t, 2, 1, &i);
  EXPECT_EQ(i, 4);
  qqstbs(t, "42", 2, 1, 1, 0);
  qqgtbi(t, 2, 1, &i);
  EXPECT_EQ(i, 42);
  qqgtbi(t, 2, 2, &i);
  EXPECT_EQ(i, 0);
  float f = 0;
  qqgtbf(t, 2, 3, &f);
  EXPECT_FLOAT_EQ(f, 150.0f);
  // A whole table by rows, read back by columns.
  float values[6] = {1, 2, 3, 4, 5, 6}, back[6] = {};
  qqstbl(t, values, 6, 0, 3, 0);
  qqgtbl(t, back, 6, 0, 4);
  const float by_columns[6] = {1, 4, 2, 5, 3, 6};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(back[k], by_columns[k]);
  float row[3] = {7, 8, 9};
  qqstbl(t, row, 3, 2, 1, -2);
  EXPECT_EQ(cell(t, 2, 3), "9");
  // A row index is checked against the rows, not the columns.
  EXPECT_EQ(qqstbl(t, row, 3, 3, 1, 0), 1);
  EXPECT_EQ(qqstbl(t, row, 2, 1, 1, 0), 0);
  EXPECT_EQ(cell(t, 1, 1), "7.");   // the two given values went in
  EXPECT_EQ(cell(t, 1, 3), "3.");
  EXPECT_EQ(shown(), (std::vector<std::string>{"swgtbl: >>>> Index does not match!",
                                               "swgtbl: >>>> Number of elements does not match!"}));
  finish();
}

TEST(KindsTable, MasksAlignmentAndColours) {
  int main = open_dialog();
  qqdopt(5, 12);   // digits only
  int t = -1;
  qqdtbl(main, 2, 2, &t);
  qqdopt(0, 12);
  qqstbs(t, "12", -1, -1, 1, 0);
  qqstbs(t, "12a", -1, -1, 1, 0);   // every cell refuses it, one message
  EXPECT_EQ(cell(t, 2, 2), "12");
  qqstbs(t, "ab", 1, 1, 4, 0);      // mask 0 first, then letters
  qqstbs(t, "ab", 1, 1, 1, 0);
  EXPECT_EQ(cell(t, 1, 1), "ab");
  qqstbs(t, "", 1, 1, 4, 5);        // digits again: the cell holds letters
  EXPECT_EQ(table(t)->cells[0]->mask, 0);
  int r = 2;
  qqstbi(t, 7, 1, 2, 1);
  EXPECT_EQ(cell(t, 1, 2), "7");
  // Right alignment re-creates the cell window with its text.
  host::HWND before = table(t)->cells[1]->window;
  qqstbs(t, "", 1, 2, 3, 3);
  host::HWND after = table(t)->cells[1]->window;
  EXPECT_NE(after, before);
  EXPECT_TRUE(style_of(after) & host::ES_RIGHT);
  EXPECT_EQ(cell(t, 1, 2), "7");
  qqstbi(t, 0x0000FF, 2, -1, 2);
  EXPECT_EQ(table(t)->cells[2]->colours & w::kOwnBackground, w::kOwnBackground);
  EXPECT_EQ(table(t)->cells[2]->background, host::RGB(255, 0, 0));
  qqstbi(t, 0, 2, -1, 4);
  EXPECT_EQ(table(t)->cells[2]->colours, 0);
  EXPECT_EQ(table(t)->cells[2]->brush, nullptr);
  (void)r;
  EXPECT_EQ(shown(), (std::vector<std::string>{"swgtbs: >>>> String does not match verify mask!",
                                               "swgtbs: >>>> Verify mask does not match current cell value!"}));
  finish();
}

// With the dialog on the screen a setter repaints cells, which runs the
// table window's procedure; every message still carries the title of the
// routine called. The other setters and getters are checked the same way.
TEST(KindsTable, MessagesKeepTheCallersTitleWhileShown) {
  int main = open_dialog();
  qqdopt(5, 12);   // digits only
  int t = -1, digits = -1;
  qqdtbl(main, 2, 2, &t);
  qqdtxt(main, "1", &digits);
  qqdopt(0, 12);
  int list = -1, scale = -1, bar = -1, button = -1;
  qqdlis(main, "a|b", 1, &list);
  qqdscl(main, "", "0", "10", "5", 0, 0, &scale);
  qqdpbar(main, "0", "10", "1", &bar);
  qqdbut(main, "b", 0, &button);
  qqstbs(t, "", 2, 2, 4, 0);   // one cell without mask
  qqstbs(t, "x", 2, 2, 1, 0);
  show();
  float f = 2.5f, values[3] = {1, 2, 3};
  int i = 0;
  char text[128];
  struct Case {
    const char* title;
    int (*call)(int t, int digits, int list, int scale, int bar, int button, float* f, float* values, int* i, char* text);
  } cases[] = {
      {"swgtbs", [](int t, int, int, int, int, int, float*, float*, int*, char*) { return qqstbs(t, "1a", -1, -1, 1, 0); }},
      {"swgtbs", [](int t, int, int, int, int, int, float*, float*, int*, char*) { return qqstbs(t, "", -1, -1, 4, 5); }},
      {"swgtbf", [](int t, int, int, int, int, int, float* f, float*, int*, char*) { return qqstbf(t, f, 1, -1, -1, 1); }},
      {"swgtbi", [](int t, int, int, int, int, int, float*, float*, int*, char*) { return qqstbi(t, -3, -1, -1, 1); }},
      {"swgtbl", [](int t, int, int, int, int, int, float*, float* v, int*, char*) { return qqstbl(t, v, 3, 1, 1, 0); }},
      {"gwgtbs", [](int t, int, int, int, int, int, float*, float*, int*, char* s) { return qqgtbs(t, 3, 1, s); }},
      {"gwgtbf", [](int t, int, int, int, int, int, float*, float*, int*, char*) {
         float v = 0;
         return qqgtbf(t, 1, 3, &v);
       }},
      {"gwgtbi", [](int, int, int, int, int, int, float*, float*, int* i, char*) { return qqgtbi(99, 1, 1, i); }},
      {"gwgtbl", [](int t, int, int, int, int, int, float*, float* v, int*, char*) { return qqgtbl(t, v, 3, 1, 1); }},
      {"swgtxt", [](int, int d, int, int, int, int, float*, float*, int*, char*) { return qqstxt(d, "12a"); }},
      {"gwgtxt", [](int, int, int l, int, int, int, float*, float*, int*, char* s) { return qqgtxt(l, s); }},
      {"swglis", [](int, int, int l, int, int, int, float*, float*, int*, char*) { return qqslis(l, 9); }},
      {"gwglis", [](int, int d, int, int, int, int, float*, float*, int* i, char*) { return qqglis(d, i); }},
      {"swgscl", [](int, int, int, int s, int, int, float*, float*, int*, char*) { return qqsscl(s, "11"); }},
      {"swgval", [](int, int, int, int, int b, int, float*, float*, int*, char*) { return qqsval(b, "11"); }},
      {"gwgbut", [](int, int, int, int, int, int, float*, float*, int* i, char*) { return qqgbut(99, i); }},
      {"swgbut", [](int, int, int l, int, int, int, float*, float*, int*, char*) { return qqsbut(l, 1); }},
      {"swgbox", [](int, int, int l, int, int, int, float*, float*, int*, char*) { return qqsbox(l, 1); }},
      {"gwgfil", [](int, int, int l, int, int, int, float*, float*, int*, char* s) { return qqgfil(l, s); }},
      {"gwgatt", [](int, int, int, int, int, int, float*, float*, int* i, char*) { return qqgatt(99, i, 0); }},
      {"swgfoc", [](int, int, int, int, int, int, float*, float*, int*, char*) { return qqsfoc(99); }},
  };
  for (const Case& c : cases) {
    clear_messages();
    c.call(t, digits, list, scale, bar, button, &f, values, &i, text);
    const std::vector<Message> m = messages();
    ASSERT_FALSE(m.empty()) << c.title;
    for (const Message& one : m) EXPECT_EQ(one.caption, c.title) << one.text;
  }
  finish();
}

TEST(KindsTable, ChecksAndTheirMessages) {
  int main = open_dialog();
  int t = -1, label = -1;
  qqdtbl(main, 2, 2, &t);
  qqdlab(main, "x", &label);
  float v = 1;
  char text[100];
  int i = 0;
  EXPECT_EQ(qqdtbl(main, 0, 2, &i), 1);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(qqstbs(label, "a", 1, 1, 1, 0), 1);
  EXPECT_EQ(qqstbs(t, "a", 3, 1, 1, 0), 1);
  EXPECT_EQ(qqstbf(t, &v, -3, 1, 1, 1), 1);
  EXPECT_EQ(qqstbi(t, 1, 1, -2, 1), 1);
  EXPECT_EQ(qqgtbs(label, 1, 1, text), 1);
  EXPECT_EQ(qqgtbf(t, 0, 1, &v), 1);
  EXPECT_EQ(qqgtbi(99, 1, 1, &i), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{
                         "wgtbl: >>>> Bad parameter!", "swgtbs: >>>> Not allowed ID!",
                         "swgtbs: >>>> Parameter out of range!", "swgtbf: >>>> Bad number of digits!",
                         "swgtbi: >>>> Parameter out of range!", "gwgtbs: >>>> Widget is not a Table Widget!",
                         "gwgtbf: >>>> Parameter is out of range!", "gwgtbi: >>>> Not allowed ID!"}));
  finish();
}
