// Addresses above 4 GiB through every argument that carries one: the raster's
// own address (qqvptr), caller buffers for PNG and PDF output in memory,
// callbacks reached through a jump placed high, the widget callback's
// argument and a widget attribute's text. An address cut to 32 bits would
// point elsewhere and fail here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_ui.h"
#include "tordll.h"
#include "widgets/widgets.h"

#include "addresses/high_memory.h"

#ifndef _WIN32
#include "host/soft/soft.h"
#endif

namespace {

bool high(const void* p) { return reinterpret_cast<uintptr_t>(p) >= kFourGiB; }

// An address as whichever address type a routine takes: an integer of
// pointer size or a pointer.
struct Address {
  const void* p;
  operator tor_addr() const { return reinterpret_cast<tor_addr>(p); }
  operator const void*() const { return p; }
};

// Callbacks go through "movabs rax, target; jmp rax" copied to high memory:
// the library is handed the jump's address, not the function's.
struct HighCode {
  uint8_t* base = nullptr;
  size_t used = 0;
  tor_addr jump_to(const void* target) {
    uint8_t* p = base + used;
    const uint64_t t = reinterpret_cast<uintptr_t>(target);
    p[0] = 0x48;
    p[1] = 0xB8;
    std::memcpy(p + 2, &t, 8);
    p[10] = 0xFF;
    p[11] = 0xE0;
    used += 16;
    made_executable(p, 16);
    return reinterpret_cast<tor_addr>(p);
  }
};

HighCode& code() {
  static HighCode c = [] {
    HighCode h;
    h.base = static_cast<uint8_t*>(map_high(0x5A5A'1230'0000ull, 1 << 16, true));
    return h;
  }();
  return c;
}

uint8_t* data_block() {
  static uint8_t* p = static_cast<uint8_t*>(map_high(0x5A5B'4560'0000ull, 4 << 20, false));
  return p;
}

class HighAddresses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { reserve_low_memory(); }
  void SetUp() override {
    ASSERT_NE(code().base, nullptr);
    ASSERT_NE(data_block(), nullptr);
    ASSERT_TRUE(high(code().base));
    ASSERT_TRUE(high(data_block()));
  }
};

// A raster this large gets a block of its own from the system, above what
// was reserved.
TEST_F(HighAddresses, RasterAddressReachesThePixels) {
  int w = 2000, h = 1500, status = 0;
  qqvini(100, 100, &w, &h, 1, &status);
  ASSERT_EQ(status, 0);
  tor_addr address = 0;
  qqvptr(&address);
  auto* pixels = reinterpret_cast<uint8_t*>(address);
  ASSERT_TRUE(high(pixels)) << std::hex << address;
  // Written through the address, read back through the device.
  pixels[7 * w + 5] = 77;
  int v = -1;
  qqvrpx(5, 7, &v);
  EXPECT_EQ(v, 77);
  qqvfin();
}

TEST_F(HighAddresses, PngIntoHighMemory) {
  int w = 16, h = 8, status = 0;
  qqvini(-100, 100, &w, &h, 1, &status);
  ASSERT_EQ(status, 0);
  qqvfll(2, 2, 9, 5, 0x010000FF);
  uint8_t* buffer = data_block();
  std::memset(buffer, 0xEE, 1 << 16);
  const int device = 101, order = 1, count = -256;
  int size = 1 << 16;
  int32_t table[256] = {};
  qqppng(buffer, &device, &order, &w, &h, table, &count, &size);
  ASSERT_GT(size, 8);
  EXPECT_EQ(std::memcmp(buffer, "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(std::memcmp(buffer + size - 8, "IEND\xAE\x42\x60\x82", 8), 0);
  EXPECT_EQ(buffer[size], 0xEE) << "nothing past the PNG";
  qqvfin();
}

TEST_F(HighAddresses, PdfFromAndIntoHighMemory) {
  int status = 0;
  qqpdf1("", 200, 100, 2, &status);  // into memory, uncompressed
  ASSERT_EQ(status, 0);
  uint8_t* block = data_block();
  // Raw bytes and a form's content taken from high memory.
  char* raw = reinterpret_cast<char*>(block + (1 << 20));
  std::strcpy(raw, "% raw from above\n");
  qqpdf7(raw, -1);
  char* form = raw + 4096;
  const char content[] = "0 0 m 10 10 l S";
  std::memcpy(form, content, sizeof content);
  int length = int(sizeof content) - 1, compress = 0, rotate = 0;
  float x = 0, y = 0, fw = 10, fh = 10, px = 5, py = 5, tw = 10, th = 10;
  qqpdf8(form, &length, &x, &y, &fw, &fh, &px, &py, &tw, &th, &compress, &rotate, &status);
  EXPECT_EQ(status, 0);
  qqpdf2(&x, &y, 1);  // the document ends
  int size = 0;
  qqpdf6(nullptr, &size, &status);
  ASSERT_GT(status, 0);
  const int n = status;
  ASSERT_LT(n, 1 << 20);
  size = n;
  qqpdf6(block, &size, &status);
  const std::string doc(reinterpret_cast<char*>(block), size_t(n));
  EXPECT_EQ(doc.rfind("%PDF-1.3", 0), 0u);
  EXPECT_NE(doc.find("% raw from above"), std::string::npos);
  EXPECT_NE(doc.find("0 0 m 10 10 l S"), std::string::npos);
  EXPECT_NE(doc.find("%%EOF"), std::string::npos);
  qqpfree();
}

// Window device callbacks: what each receives shows it was reached.
tor_addr g_set[2];
tor_addr g_pie[10];
int g_window_calls = 0;
void TORCALL set_callback(tor_addr a, tor_addr b) { g_set[0] = a, g_set[1] = b; }
void TORCALL pie_callback(tor_addr a1, tor_addr a2, tor_addr a3, tor_addr a4, tor_addr a5, tor_addr a6, tor_addr a7,
                          tor_addr a8, tor_addr a9, tor_addr a10) {
  const tor_addr all[10] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
  std::memcpy(g_pie, all, sizeof all);
}
void TORCALL window_callback(int*, int*, int*, int*, int*) { ++g_window_calls; }

TEST_F(HighAddresses, WindowCallbacks) {
  qqwfree();
  int one = 1;
  const tor_addr distant = tor_addr(0x5A5C'0000'1234ll);
  qqwsetcb(code().jump_to(reinterpret_cast<void*>(&set_callback)), &one);
  qqwprjcb(distant, distant + 1);
  EXPECT_EQ(g_set[0], distant);
  EXPECT_EQ(g_set[1], distant + 1);
  qqspiecb(code().jump_to(reinterpret_cast<void*>(&pie_callback)));
  qqwpiecb(distant, distant + 1, distant + 2, distant + 3, distant + 4, distant + 5, distant + 6, distant + 7, distant + 8, distant + 9);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(g_pie[i], distant + i) << i;
  qqspiecb(0);

  // The window callback: a size change of the graphics window, handed over.
  int page_w = 3000, page_h = 2100, size_mode = 0, x = 0, y = 0, width = 300, height = 200, depth = 0;
  int client_w = 0, buffer_and_h = 0, options = 0;
  char resolution = 0;
  qqwini(1, &page_w, &page_h, &size_mode, &x, &y, &width, &height, &depth, &resolution, &client_w, &buffer_and_h,
         &options);
  host::HWND window = nullptr;
  int handle = 0, zero = 0;
  qqwwid(0, &handle, 0);  // the graphics window's handle
  window = reinterpret_cast<host::HWND>(static_cast<intptr_t>(handle));
  ASSERT_TRUE(host::IsWindow(window));
  qqswincb(code().jump_to(reinterpret_cast<void*>(&window_callback)), &one);
  host::SetWindowPos(window, nullptr, 0, 0, 340, 260, host::SWP_NOMOVE | host::SWP_NOZORDER);
  g_window_calls = 0;
  qqwwincb();
  EXPECT_EQ(g_window_calls, 1);
  qqswincb(0, &zero);
  qqwfree();
}

// The widget callback: routine and argument both high, the argument handed
// back as given; a list's entries given by an attribute from high memory.
tor_addr g_argument = 0;
int g_widget_calls = 0;
void TORCALL widget_callback(int*, tor_addr argument) {
  g_argument = argument;
  ++g_widget_calls;
}

TEST_F(HighAddresses, WidgetCallbackAndArgument) {
  qqdfree();
#ifndef _WIN32
  host::soft::clear_input();
  host::soft::set_idle_policy(host::soft::IdlePolicy::close_windows);
#endif
  qqdopt(1, 5);  // closing the dialog ends its loop, not the process
  int main = -1, push = -1, list = -1;
  qqdini(0, &main);
  qqdpbut(main, "Plot", &push);
  qqdlis(main, "one", 1, &list);
  const tor_addr argument = reinterpret_cast<tor_addr>(data_block() + 24);
  qqdacb(push, code().jump_to(reinterpret_cast<void*>(&widget_callback)), argument);
  qqdrea();
  char* entries = reinterpret_cast<char*>(data_block() + (2 << 20));
  std::strcpy(entries, "alpha|beta|gamma");
  qqdatt(list, Address{entries}, 1);
  tor::widgets::State* s = tor::widgets::existing();
  EXPECT_EQ(host::SendMessageW(s->windows[list - 1], host::LB_GETCOUNT, 0, 0), 3);
  qqsbut(push, 1);  // a click that the dialog's loop takes
  host::HWND window = s->main_window;
#ifdef _WIN32
  qqdque();
  host::PostMessageW(window, host::WM_CLOSE, 0, 0);
#else
  host::soft::script_close(window);
#endif
  qqdfin();
  EXPECT_EQ(g_widget_calls, 1);
  EXPECT_EQ(g_argument, argument);
  qqdfree();
}

}  // namespace
