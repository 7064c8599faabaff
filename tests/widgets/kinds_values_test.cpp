// Values of the widget kinds without input: numbers as the caller writes
// them, list strings, file filters, automatic decimals, and what creation
// stores and the getters and setters give back, with their messages.
#include "kinds_support.h"

#include <cmath>
#include <cstring>

using namespace kt;

// The number reader skips leading blanks, takes a sign and an exponent, and stops at the first
// character that doesn't fit: "7x" gives 7. Text with no number at its start gives 0, as do an
// empty string and a null pointer.
TEST(KindsValues, NumbersAsTheCallerWritesThem) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"  0.5", 0.5}, {"-12", -12.0}, {"+3.25e2", 325.0}, {"1.5E-1", 0.15},
               {"7x", 7.0},   {"", 0.0},      {"abc", 0.0},       {nullptr, 0.0}};
  for (const auto& c : cases) EXPECT_NEAR(w::parse_number(c.text), c.value, 1e-9) << (c.text ? c.text : "null");
  EXPECT_EQ(w::parse_int("42abc"), 42);
  EXPECT_EQ(w::parse_int(" -7"), -7);
  // Eleven digits don't fit an int. The result stays at the largest 32-bit value instead of
  // wrapping round.
  EXPECT_EQ(w::parse_int("99999999999"), 2147483647);
}

// The count is of digits needed after the point, with -1 for a whole number. It must allow for
// float precision: 2.3f is stored as about 2.29999995, yet one decimal is expected, not eight.
TEST(KindsValues, AutomaticDecimals) {
  struct Case {
    float v;
    int decimals;
  } cases[] = {{2.5f, 1}, {3.0f, -1}, {0.0f, -1}, {2.3f, 1}, {0.05f, 2}, {123.456f, 3}, {1234.5f, 1}, {-0.125f, 3}};
  for (const auto& c : cases) EXPECT_EQ(w::automatic_decimals(c.v), c.decimals) << c.v;
}

// Entries are counted from the separators, so the count is one more than their number. An empty
// text is still one entry, and "x;;y" has three because the middle one is empty.
TEST(KindsValues, ListStrings) {
  struct Case {
    const char16_t* text;
    int separator;
    int count;
  } cases[] = {{u"a|b|c", '|', 3}, {u"", '|', 1}, {u"a|b|c", ';', 1}, {u"x;;y", ';', 3}};
  for (const auto& c : cases) EXPECT_EQ(w::list_entry_count(c.text, c.separator), c.count);
  qqdfree();
  // The test compares the full list of messages at its end, so those left by earlier tests have to
  // go first.
  clear_messages();
  ASSERT_TRUE(w::fetch("test"));
  char16_t out[16];
  // Entries are numbered from 1. The limit of 15 leaves the last of the 16 characters for the
  // terminator.
  ASSERT_TRUE(w::list_entry(u"one|two|three", '|', 2, out, 15));
  EXPECT_EQ(std::u16string(out), u"two");
  EXPECT_FALSE(w::list_entry(u"one|two", '|', 3, out, 15));
  EXPECT_EQ(shown(), std::vector<std::string>{"itmstr: >>>> Not allowed index!"});
}

TEST(KindsValues, FileFilters) {
  char16_t* f = w::build_filter(u"*.dat", 0);
  ASSERT_TRUE(f);
  // Pairs of description and pattern, ended by an empty string.
  std::vector<std::u16string> parts;
  // Each step passes one string and its terminator. An empty string in the middle would end the
  // walk early.
  for (const char16_t* p = f; *p; p += std::u16string(p).size() + 1) parts.emplace_back(p);
  EXPECT_EQ(parts, (std::vector<std::u16string>{u"Mask (*.dat)", u"*.dat", u"All Files (*.*)", u"*.*"}));
  // The filter is a heap block that belongs to the caller and is released with free, not delete.
  std::free(f);
  // The text before the plus sign becomes the description and the text after it the pattern.
  // "Plots" and its terminator take 6 characters, so the pattern starts at 6. It takes 6 more, and
  // the zero at 12 ends the list, with no pair for all files.
  f = w::build_filter(u"Plots+*.plt", 1);
  EXPECT_EQ(std::u16string(f), u"Plots");
  EXPECT_EQ(std::u16string(f + 6), u"*.plt");
  EXPECT_EQ(f[12], 0);
  std::free(f);
}

TEST(KindsValues, ButtonStateAndKindChecks) {
  int main = open_dialog();
  int check = -1, on = -1, label = -1, push = -1;
  qqdbut(main, "Grid", 0, &check);
  qqdbut(main, "Log", 1, &on);
  qqdlab(main, "A label", &label);
  qqdpbut(main, "Press", &push);
  int state = -2;
  qqgbut(on, &state);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(host::SendMessageW(window_of(on), host::BM_GETCHECK, 0, 0), host::LRESULT(host::BST_CHECKED));
  qqgbut(label, &state);
  EXPECT_EQ(state, -1);
  EXPECT_EQ(qqgbut(99, &state), 1);
  qqsbut(check, 1);
  qqgbut(check, &state);
  EXPECT_EQ(state, 1);
  // An inactive button is left alone.
  int inactive = 2;
  qqdatt(check, &inactive, 0);
  qqsbut(check, 0);
  qqgbut(check, &state);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(qqsbut(label, 1), 1);
  EXPECT_EQ(qqsfoc(label), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"gwgbut: >>>> Not allowed ID!", "swgbut: >>>> Not allowed ID!",
                                               "swgfoc: >>>> Not allowed ID!"}));
  finish();
}

TEST(KindsValues, Scales) {
  int main = open_dialog();
  float step = 0.1f;
  // The step stays in force for the scales created after it. With 0.1, the range 0 to 1 has 10
  // positions and 0.5 lies at position 5, while 0 to 10 has 100 positions.
  qqsstp(&step);
  int h = -1, v = -1;
  ASSERT_EQ(qqdscl(main, "", "0", "1", "0.5", 2, 0, &h), 0);
  ASSERT_EQ(qqdscl(main, "Height", "0", "10", "10", 1, 1, &v), 0);
  int lo = -1, hi = -1;
  host::GetScrollRange(window_of(h), host::SB_CTL, &lo, &hi);
  EXPECT_EQ(hi, 10);
  EXPECT_EQ(host::GetScrollPos(window_of(h), host::SB_CTL), 5);
  EXPECT_EQ(host::GetScrollPos(window_of(v), host::SB_CTL), 0);   // the maximum is at the top
  // One scale takes several consecutive ids. The returned id is the scroll bar's, with the label
  // one below it and the value display one above.
  EXPECT_EQ(widget(v - 1).kind, w::kLabel);                        // the label comes first
  char text[64] = {};
  host::GetWindowTextA(window_of(h + 1), text, sizeof text);
  EXPECT_STREQ(text, "0.50");
  int value = -1, decimals = -1;
  qqsscl(v, "2.5");
  qqgscl(v, &value, &decimals);
  // The value comes back as an integer with its number of decimals: 25 with 1 decimal means 2.5.
  EXPECT_EQ(value, 25);
  EXPECT_EQ(decimals, 1);
  EXPECT_EQ(host::GetScrollPos(window_of(v), host::SB_CTL), 75);   // 100 * (2.5 - 10) / -10
  EXPECT_EQ(qqsscl(v, "11"), 1);
  // A hidden value display shows nothing and keeps no text.
  qqdopt(1, 14);
  int quiet = -1;
  qqdscl(main, "", "0", "1", "1", 1, 0, &quiet);
  qqdopt(0, 14);
  EXPECT_FALSE(host::GetWindowLongW(window_of(quiet + 1), host::GWL_STYLE) & host::WS_VISIBLE);
  EXPECT_TRUE(host::GetWindowLongW(window_of(h + 1), host::GWL_STYLE) & host::WS_VISIBLE);
  host::GetWindowTextA(window_of(quiet + 1), text, sizeof text);
  EXPECT_STREQ(text, "");
  // A step that would give more than 10000 positions gives 100.
  step = 0.00001f;
  qqsstp(&step);
  int fine = -1;
  // The range 0 to 1 in steps of 0.00001 would need 100000 positions. The scale is still created,
  // with a message about the step.
  qqdscl(main, "", "0", "1", "0", 0, 0, &fine);
  host::GetScrollRange(window_of(fine), host::SB_CTL, &lo, &hi);
  EXPECT_EQ(hi, 100);
  int bad = -1;
  EXPECT_EQ(qqdscl(main, "", "0", "1", "2", 0, 0, &bad), 1);
  // A start value outside the limits creates no scale, and the caller's id is set to -1.
  EXPECT_EQ(bad, -1);
  step = 0.0f;
  qqsstp(&step);
  EXPECT_EQ(qqgscl(main, &value, &decimals), 1);
  // The variable held 25 from the earlier read, so the -1 was written by the failing call.
  EXPECT_EQ(value, -1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"swgscl: >>>> Value is out of range!", "WGSCL: >>>> Too small step size!",
                                               "wgscl: >>>> Value out of range!", "swgstp: >>>> Non positive paramter!",
                                               "gwgscl: >>>> Not allowed ID!"}));
  finish();
}

TEST(KindsValues, ListsBoxesAndScrolledTexts) {
  int main = open_dialog();
  int list = -1, drop = -1, box = -1, text = -1;
  // Selection 5 is outside the three entries. The list is created all the same with entry 1
  // selected, and a message is given.
  qqdlis(main, "a|b|c", 5, &list);
  qqddlis(main, "red|green|blue", 2, &drop);
  qqdtyp(2, 1);   // boxes in as many columns as fit
  qqdbox(main, "one|two|three|four|five", 1, &box);
  qqdtyp(0, 1);
  qqdstxt(main, 3, 3, &text);
  int sel = -1;
  qqglis(list, &sel);
  EXPECT_EQ(sel, 1);
  EXPECT_EQ(host::SendMessageW(window_of(list), host::LB_GETCOUNT, 0, 0), 3);
  qqglis(drop, &sel);
  EXPECT_EQ(sel, 2);
  // The library counts entries from 1 and the native controls from 0, so entry 2 is index 1 here
  // and entry 3 is index 2 below.
  EXPECT_EQ(host::SendMessageW(window_of(drop), host::CB_GETCURSEL, 0, 0), 1);
  qqslis(list, 3);
  qqglis(list, &sel);
  EXPECT_EQ(sel, 3);
  EXPECT_EQ(host::SendMessageW(window_of(list), host::LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(qqslis(list, 4), 1);
  // Five entries in columns: rows of two buttons, so the fifth starts the third row.
  const int first_y = widget(box).height;
  (void)first_y;
  // The buttons of a box have consecutive ids from the returned one. The first, third and fifth
  // are compared because each should start a row.
  host::RECT r1{}, r3{}, r5{};
  host::GetWindowRect(window_of(box), &r1);
  host::GetWindowRect(window_of(box + 2), &r3);
  host::GetWindowRect(window_of(box + 4), &r5);
  EXPECT_EQ(r3.left, r1.left);
  EXPECT_GT(r5.top, r3.top);
  EXPECT_EQ(r5.left, r1.left);
  // The selection belongs to the whole box and is read through its first id. Choosing entry 4 must
  // check the button at offset 3 and leave the other four unchecked.
  qqsbox(box, 4);
  for (int k = 0; k < 5; ++k) {
    int v = -1;
    qqgbox(box, &v);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(host::SendMessageW(window_of(box + k), host::BM_GETCHECK, 0, 0),
              host::LRESULT(k == 3 ? host::BST_CHECKED : host::BST_UNCHECKED));
  }
  // A scrolled text of three lines keeps the newest three.
  for (const char* line : {"first", "second", "third", "fourth"}) qqstxt(text, line);
  host::HWND tw = window_of(text);
  // The fourth line pushed out "first", so index 0 now holds "second" and index 2 the newest line.
  ASSERT_EQ(host::SendMessageW(tw, host::LB_GETCOUNT, 0, 0), 3);
  char16_t buf[32] = {};
  host::SendMessageW(tw, host::LB_GETTEXT, 0, reinterpret_cast<host::LPARAM>(buf));
  EXPECT_EQ(std::u16string(buf), u"second");
  host::SendMessageW(tw, host::LB_GETTEXT, 2, reinterpret_cast<host::LPARAM>(buf));
  EXPECT_EQ(std::u16string(buf), u"fourth");
  EXPECT_EQ(widget(text).data1, 3);
  int none = -1;
  EXPECT_EQ(qqdstxt(main, 0, 3, &none), 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"wglis: >>>> Selected list element out of range!",
                                               "swglis: >>>> Not allowed value!",
                                               "wgstxt: >>>> Non positive paramter!"}));
  finish();
}

// A bar needs a lower limit below its upper one and a step smaller than the range. The first call
// has a step as large as the range and the second has its limits reversed.
TEST(KindsValues, ProgressBars) {
  int main = open_dialog();
  int bar = -1;
  EXPECT_EQ(qqdpbar(main, "0", "100", "100", &bar), 1);
  EXPECT_EQ(qqdpbar(main, "10", "5", "1", &bar), 1);
  ASSERT_EQ(qqdpbar(main, "0", "100", "10", &bar), 0);
  EXPECT_EQ(widget(bar).kind, w::kProgress);
  // The upper limit is 100, so 101 is refused. The next call is refused because the main widget is
  // no progress bar.
  EXPECT_EQ(qqsval(bar, "101"), 1);
  EXPECT_EQ(qqsval(main, "1"), 1);
  EXPECT_EQ(qqsval(bar, "30"), 0);
  EXPECT_FLOAT_EQ(w::slot_ptr<w::BarGeometry>(widget(bar).data1)->current, 30.0f);
  EXPECT_EQ(shown(), (std::vector<std::string>{"wgpbar: >>>> Bad scaling values!", "wgpbar: >>>> Bad scaling values!",
                                               "swgval: >>>> Value is out of range!", "swgval: >>>> Not allowed ID!"}));
  finish();
}

TEST(KindsValues, TextFields) {
  int main = open_dialog();
  // The mask applies to fields created while it is set, so it is put back to 0 before the other
  // two fields.
  qqdopt(5, 12);   // digits only
  int digits = -1;
  qqdtxt(main, "1.5", &digits);
  qqdopt(0, 12);
  int free_text = -1, labelled = -1;
  qqdtxt(main, "1.5d3", &free_text);
  qqdltxt(main, "Name", "42 apples", 60, &labelled);
  char text[300] = {};
  qqgtxt(digits, text);
  // The point in "1.5" breaks the digits mask. The field is created anyway, but empty and with a
  // message.
  EXPECT_STREQ(text, "");
  float f = 0;
  int i = 0;
  // The last argument picks the result: 2 fills the float and 1 the integer. The d exponent is
  // read like an e, so "1.5d3" is 1500, and "42 apples" stops at the blank and gives 42.
  qqgnum(free_text, &i, &f, 2);
  EXPECT_FLOAT_EQ(f, 1500.0f);
  qqgnum(labelled, &i, &f, 1);
  EXPECT_EQ(i, 42);
  // The field takes the right 60 percent of the labelled field's width.
  host::RECT lr{}, fr{};
  host::GetWindowRect(window_of(labelled - 1), &lr);
  host::GetWindowRect(window_of(labelled), &fr);
  const int whole = widget(labelled).width;
  // The stored width covers label and field together. The division drops the fraction: a whole
  // width of 205 would give a field of 123.
  EXPECT_EQ(fr.right - fr.left, whole * 60 / 100);
  EXPECT_EQ(fr.right, lr.left + whole);
  EXPECT_EQ(lr.right, fr.left);   // the label text sits left of the field
  EXPECT_EQ(qqstxt(digits, "12a"), 1);
  EXPECT_EQ(qqstxt(digits, "123"), 0);
  qqgtxt(digits, text);
  EXPECT_STREQ(text, "123");
  EXPECT_EQ(qqgtxt(main, text), 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"wgtxt: >>>> String does not match verify mask!",
                                               "swgtxt: >>>> String does not match verify mask!",
                                               "gwgtxt: >>>> Not allowed ID!"}));
  qqstxt(free_text, "value at OK");
  finish();
  // After the dialog the field still gives its value at OK time.
  qqgtxt(free_text, text);
  EXPECT_STREQ(text, "value at OK");
}

TEST(KindsValues, DrawWidgetsAreSizedByTheirFactor) {
  int main = open_dialog();
  int square = -1, half = -1;
  qqddraw(main, &square);
  float factor = 0.5f;
  qqsdrw(&factor);
  qqddraw(main, &half);
  factor = 1.0f;
  qqsdrw(&factor);
  EXPECT_EQ(widget(square).height, widget(square).width);
  EXPECT_EQ(widget(half).height, widget(half).width / 2);
  int value = -1, decimals = -1;
  EXPECT_EQ(qqgscl(square, &value, &decimals), 0);
  EXPECT_EQ(value, 0);
  int flag = -1;
  qqddcxid(host::handle_to_int(window_of(square)), 0, 0, 0, &flag);
  EXPECT_EQ(flag, 0);
  factor = 0.0f;
  qqsdrw(&factor);
  EXPECT_EQ(shown(), std::vector<std::string>{"swgdrw: >>>> Non positive paramter!"});
  finish();
}

TEST(KindsValues, SizesOfLabelsAndSeparators) {
  int main = open_dialog();
  int row = -1, label = -1, sep = -1;
  qqdbas(main, 1, &row);
  qqdlab(row, "In a row", &label);
  qqdsep(main, &sep);
  const int lh = state()->line_height;
  EXPECT_EQ(widget(label).width, w::default_width_pixels(state()));
  EXPECT_EQ(widget(label).height, lh);
  // A horizontal separator in the vertical main widget: half a line high,
  // as wide as the main widget.
  const w::SeparatorBlock* b = w::slot_ptr<w::SeparatorBlock>(widget(sep).data1);
  EXPECT_EQ(b->height, lh / 2);
  // Blocks are indexed from 0 and widget ids from 1, hence the id less one.
  EXPECT_EQ(b->width, w::block_of(state(), main - 1)->width);
  EXPECT_EQ(b->vertical, 0);
  finish();
  int none = -1;
  // The dialog has ended, so there is no parent to put a separator in and the call fails with a
  // message.
  EXPECT_EQ(qqdsep(1, &none), 1);
  EXPECT_EQ(shown(), std::vector<std::string>{"wgsep: >>>> No call to wgini before!"});
}

TEST(KindsValues, IconsImagesAndTooltips) {
  int main = open_dialog();
  int icon = -1, tipped = -1, bare = -1, missing = -1, image = -1;
  qqdopt(32512, 20);   // the application icon of the system
#ifndef _WIN32
  // Counted after the dialog is open, so that its own windows don't enter the differences. Only
  // the soft host offers these counts.
  const int before = host::soft::object_counts().windows;
#endif
  ASSERT_EQ(qqdpicon(main, "With a tip", 0, 0, "", &tipped), 0);
#ifndef _WIN32
  const int with_tip = host::soft::object_counts().windows - before;
#endif
  ASSERT_EQ(qqdpicon(main, "", 0, 0, "", &bare), 0);
#ifndef _WIN32
  // The button and its tooltip, then the button alone.
  EXPECT_EQ(with_tip, 2);
  EXPECT_EQ(host::soft::object_counts().windows - before, 3);
#endif
  qqdicon(main, "", 0, 0, "", &icon);
  EXPECT_GT(widget(icon).height, 0);   // the icon's own height
  qqdopt(-1, 20);
  EXPECT_EQ(qqdicon(main, "", 32, 32, "no such icon.ico", &missing), 1);
  EXPECT_EQ(missing, -1);
  // Without pixel data no bitmap can be made, so the call fails.
  EXPECT_EQ(qqdimg(main, "", nullptr, 4, 4, &image), 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"wgicon: >>>> Icon could not be loaded!",
                                               "wgimg: >>>> Cannot create bitmap!"}));
  finish();
}

TEST(KindsValues, FileFieldsShareOneFileMenu) {
  int main = open_dialog();
  int a = -1, b = -1;
  qqdfil(main, "Open data", "data.txt", "*.txt   ", &a);
  qqdfil(main, "Open plot", "plot.dat", "*.dat", &b);
  host::HMENU bar = host::GetMenu(state()->main_window);
  ASSERT_TRUE(bar);
  // "&Exit", "File", "&Help": one File menu with both entries.
  ASSERT_EQ(host::GetMenuItemCount(bar), 3);
  host::HMENU file = host::GetSubMenu(bar, 1);
  ASSERT_TRUE(file);
  EXPECT_EQ(host::GetMenuItemCount(file), 2);
  // The menu entry carries an id two below that of its file field. Code that handles the menu
  // command depends on this distance.
  EXPECT_EQ(host::GetMenuItemID(file, 1), static_cast<host::UINT>(b - 2));
  EXPECT_EQ(std::u16string(w::slot_ptr<char16_t>(widget(a).data2)), u"*.txt");   // trailing blanks gone
  char name[300] = {};
  qqgfil(a, name);
  EXPECT_STREQ(name, "data.txt");
  qqsfil(b, "other.dat");
  qqgfil(b, name);
  EXPECT_STREQ(name, "other.dat");
  EXPECT_EQ(qqgfil(main, name), 1);
  EXPECT_EQ(shown(), std::vector<std::string>{"gwgfil: >>>> Not allowed ID!"});
  finish();
}

TEST(KindsValues, DrawWidgetScrollBars) {
  int main = open_dialog();
  qqdtyp(1, 3);
  int draw = -1;
  qqddraw(main, &draw);
  qqdtyp(0, 3);
  // The handle as qqgxid gives it.
  int handle = 0, flag = -1;
  qqgxid(draw, &handle);
  qqddcxid(handle, 0, 0, 0, &flag);
  EXPECT_EQ(flag, 1);
  qqsscl(draw, "30.6");
  qqsscl(-draw, "250");   // clamped to the range
  int value = -1, decimals = -1;
  qqgscl(draw, &value, &decimals);
  EXPECT_EQ(value, 31);
  qqgscl(-draw, &value, &decimals);
  EXPECT_EQ(value, 100);
  finish();
}
