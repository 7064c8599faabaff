// The standalone dialogs: messages and questions, the list, text and file
// dialogs confirmed and cancelled by keys, and the status of the last one.
#include "kinds_support.h"

#include <cstring>

using namespace kt;

namespace {

// A fresh toolkit with no dialog open; the standalone dialogs need none.
void fresh() {
  qqdfree();
  clear_messages();
#ifndef _WIN32
  host::soft::clear_input();
#endif
}

int last_status() {
  int status = -1;
  qqgdwg(&status);
  return status;
}

// Keys for the next waits of the soft host's loops, one step each.
void keys(std::initializer_list<unsigned> vks) {
#ifndef _WIN32
  for (unsigned vk : vks) host::soft::script_key(vk);
#else
  (void)vks;
#endif
}

#ifdef _WIN32
// The controls of a list or text dialog by their record indices.
void post_key(host::HWND dialog, int index, unsigned vk) {
  host::HWND c = host::GetDlgItem(dialog, index);
  host::PostMessageW(c, host::WM_KEYDOWN, vk, 1);
}
#endif

}  // namespace

TEST(KindsDialogs, MessagesAndQuestions) {
  fresh();
  EXPECT_EQ(last_status(), 0);   // before any dialog
  qqdtit("Plot");
  qqdmsg("first|second");
  qqddms("done");
  int yes = 1, no = 0;
  qqddbt("Save?", &yes);   // Yes is the default button
  qqddbt("Quit?", &no);    // No is
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Plot: first\nsecond", "Plot: done", "Plot: Save?", "Plot: Quit?"}));
}

TEST(KindsDialogs, ListChosenAndCancelled) {
  fresh();
  const char* entries = "a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t";
  int selection = 4;
  // Focus starts on OK: Tab to Cancel, Enter.
  keys({host::VK_TAB, host::VK_RETURN});
#ifdef _WIN32
  on_next_dialog([](host::HWND d) { post_key(d, 2, host::VK_RETURN); });
#endif
  qqddls("Pick one|of twenty", entries, &selection);
  EXPECT_EQ(selection, 4);
  EXPECT_EQ(last_status(), 1);
  // Tab twice reaches the list (wrapping), two steps down, Tab to OK, Enter.
  keys({host::VK_TAB, host::VK_TAB, host::VK_DOWN, host::VK_DOWN, host::VK_TAB, host::VK_RETURN});
#ifdef _WIN32
  on_next_dialog([](host::HWND d) {
    host::HWND list = host::GetDlgItem(d, 0);
    host::RECT r{};
    host::SendMessageW(list, host::LB_GETITEMRECT, 5, reinterpret_cast<host::LPARAM>(&r));
    host::PostMessageW(list, host::WM_LBUTTONDOWN, host::MK_LBUTTON, host::MAKELPARAM(r.left + 2, r.top + 2));
    host::PostMessageW(list, host::WM_LBUTTONUP, 0, host::MAKELPARAM(r.left + 2, r.top + 2));
    post_key(d, 1, host::VK_RETURN);
  });
#endif
  qqddls("Pick one", entries, &selection);
  EXPECT_EQ(last_status(), 0);
  EXPECT_EQ(selection, 6);
  EXPECT_TRUE(shown().empty());
  // The records of the dialog are gone again.
  EXPECT_EQ(state()->count, 0);
}

TEST(KindsDialogs, ListSelectionOutOfRange) {
  fresh();
  int selection = 9;
  // Enter answers the message; then Enter on OK takes the first entry.
  keys({host::VK_RETURN, host::VK_RETURN});
#ifdef _WIN32
  on_next_dialog([](host::HWND d) { post_key(d, 1, host::VK_RETURN); });
#endif
  qqddls("Pick", "x|y", &selection);
  EXPECT_EQ(selection, 1);
  EXPECT_EQ(shown(), std::vector<std::string>{"dwglis: >>>> Selected list element out of range!"});
}

TEST(KindsDialogs, TextConfirmedByEnterAndCancelled) {
  fresh();
  char text[300] = "";
  keys({'4', '2', host::VK_RETURN});
#ifdef _WIN32
  on_next_dialog([](host::HWND d) {
    host::HWND field = host::GetDlgItem(d, 0);
    host::PostMessageW(field, host::WM_CHAR, '4', 1);
    host::PostMessageW(field, host::WM_CHAR, '2', 1);
    post_key(d, 0, host::VK_RETURN);
  });
#endif
  qqddtx("Value", text);
  EXPECT_STREQ(text, "42");
  EXPECT_EQ(last_status(), 0);
  std::strcpy(text, "keep");
  keys({'9', host::VK_TAB, host::VK_TAB, host::VK_RETURN});
#ifdef _WIN32
  on_next_dialog([](host::HWND d) {
    host::PostMessageW(host::GetDlgItem(d, 0), host::WM_CHAR, '9', 1);
    post_key(d, 2, host::VK_RETURN);
  });
#endif
  qqddtx("Value|in metres", text);
  EXPECT_STREQ(text, "keep");
  EXPECT_EQ(last_status(), 1);
  EXPECT_EQ(state()->count, 0);
}

TEST(KindsDialogs, FileCancelledKeepsTheName) {
  fresh();
  qqdopt(1, 3);   // topmost: the dialog is centred by its hook
  char name[300] = "plot.dat";
#ifdef _WIN32
  answer_next_box(host::IDCANCEL);
#endif
  qqddfl("Open a plot", name, "*.dat");
  EXPECT_STREQ(name, "plot.dat");
  EXPECT_EQ(last_status(), 1);
  qqdopt(0, 3);
}

#ifndef _WIN32
TEST(KindsDialogs, FileChosenByTypingAName) {
  fresh();
  char name[300] = "";
  keys({'P', 'L', 'O', 'T', host::VK_RETURN});
  qqddfl("Save a plot", name, "*");
  EXPECT_EQ(last_status(), 0);
  const size_t n = std::strlen(name);
  ASSERT_GE(n, 4u);
  EXPECT_STREQ(name + n - 4, "plot");
}
#endif
