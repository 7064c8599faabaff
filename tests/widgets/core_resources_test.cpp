// Nothing is left behind: a thousand dialogs opened and ended (with fields,
// buttons, default colours, a dialog font, menus and a nested dialog now
// and then), then qqdfree, leave as many windows, menus, GDI objects and
// heap bytes as there were before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/core_support.h"

namespace {

void one_dialog(int k) {
  if (k % 2) qqsbfgd(200, 220, 240, 0);
  if (k % 10 == 0) qqdfnt(k % 20 ? "Arial" : "Courier Bold");
  qqdhlp("help");
  qqdtit("Dialog");
  int main = 0, id = 0, pop = 0;
  qqdini(0, &main);
  qqdlab(main, "label", &id);
  qqdtxt(main, "text", &id);
  qqdbut(main, "check", 1, &id);
  qqdpbut(main, "push", &id);
  qqdpup(main, "Menu", &pop);
  qqdapp(pop, "Entry", &id);
  qqdok(main, &id);
  if (k % 50 == 0) {
    wt::step([] {
      int inner = 0, field = 0;
      qqdini(0, &inner);
      qqdtxt(inner, "inner", &field);
      wt::step([] { qqdsok(); });
      qqdfin();
    });
  }
  wt::step([] { qqdsok(); });
  qqdfin();
  qqsbfgd(0, 0, 0, 5);
}

}  // namespace

TEST(WidgetResources, AThousandDialogsAndFreeLeaveNothingBehind) {
  wt::Session session;
  // Classes, stock objects and the first allocations of the hosts are made
  // once; count from after a first round.
  for (int k = 0; k < 50; ++k) one_dialog(k);
  qqdfree();
  wt::Objects before, after;
  std::string why;
  bool counted = wt::objects(&before, &why);
  size_t heap_before = 0, heap_after = 0;
  bool heap = wt::heap_in_use(&heap_before);

  for (int k = 0; k < 1000; ++k) one_dialog(k);
  qqdfree();

  wt::objects(&after, &why);
  EXPECT_EQ(after.windows, before.windows);
  if (counted) {
    EXPECT_EQ(after.menus, before.menus);
    EXPECT_EQ(after.gdi, before.gdi);
  }
  if (heap && wt::heap_in_use(&heap_after)) {
    // The hosts' own tables grow a little once; a leak of a single small
    // block per dialog would be 16000 bytes or more.
    EXPECT_LT(heap_after > heap_before ? heap_after - heap_before : 0, 8192u);
  }
  EXPECT_EQ(session.messages.texts(), std::vector<std::string>{});
  if (!counted) GTEST_SKIP() << "windows and heap counted; GDI objects and menus not: " << why;
}

// A dialog closed while it is still being built (the user's close, taken
// by the loop of a message box the build showed): the menus asked for
// afterwards have no bar to go into and must not be made at all, since
// nothing would ever destroy them.
TEST(WidgetResources, MenusAddedAfterTheDialogWasClosedAreNotLeft) {
  wt::Session session;
  qqdopt(1, 5);  // closing means OK
  wt::Objects before, after;
  std::string why;
  const bool counted = wt::objects(&before, &why);
  int main = 0, pop = 0, sub = 0, id = 0;
  qqdini(0, &main);
  host::SendMessageW(tor::widgets::existing()->main_window, host::WM_CLOSE, 0, 0);
  qqdpup(main, "Menu", &pop);
  qqdpup(pop, "Sub", &sub);
  qqdapp(sub, "Entry", &id);
  qqdfil(main, "File", "a.txt", "*.txt", &id);
  qqdfin();
  qqdfree();
  wt::objects(&after, &why);
  EXPECT_EQ(after.windows, before.windows);
  if (!counted) GTEST_SKIP() << why;
  EXPECT_EQ(after.menus, before.menus);
}
