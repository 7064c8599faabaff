// Soak run of the window system and the toolkit in one process: random
// dialogs and random window open/draw/close cycles (the fuzz targets'
// entries on generated inputs), then the heap in use, the live windows and
// the GDI objects compared with where they were after a warm-up (caches of
// fonts and classes are mostly filled by then). On Windows the counts are
// the system's and the heap is not compared; a helper thread answers the
// message boxes and file dialogs the callbacks open, which wait for a user.
// Usage: tor_soak [dialogs=10000] [window cycles=10000] [seed=1]
#ifdef _WIN32
#include <process.h>

#include "soak_census.h"
#include "soak_unstick.h"
#include "window/system_counts.h"
#else
#include <malloc.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ui_targets.h"

namespace {

// What the counts are: the soft host's objects, or the top of the system's
// handle tables (Wine, where the system gives no counts).
#ifdef _WIN32
const char* const kWhatCounted = "handle slots";
#else
const char* const kWhatCounted = "objects";
#endif

#ifdef _WIN32
struct Counts {
  system_counts::Counts system;
  int windows() const { return -system.user; }
  int gdi() const { return -system.gdi; }
};
Counts counts() { return {system_counts::now()}; }
long long heap_in_use() { return 0; }
bool same(const Counts& a, const Counts& b) { return system_counts::same(a.system, b.system); }

#else
struct Counts {
  host::soft::ObjectCounts soft;
  int windows() const { return soft.windows; }
  int gdi() const { return soft.gdi(); }
};
Counts counts() { return {host::soft::object_counts()}; }
bool same(const Counts& a, const Counts& b) { return a.windows() == b.windows() && a.gdi() == b.gdi(); }

// The heap in use. glibc counts the blocks it keeps cached for reuse
// (thread caches, fast bins) as in use; main() turns both caches off, so
// that the count is the live blocks' own.
long long heap_in_use() { return static_cast<long long>(mallinfo2().uordblks); }
#endif

// Runs `count` inputs through `run`; false on the first broken promise.
bool soak(const char* what, tor_fuzz::Problem (*run)(const uint8_t*, size_t), int count, std::mt19937& rng) {
  // TOR_SOAK_LAST=file keeps each input there before it runs: after a crash,
  // the input that caused it, for tests/fuzz/regressions.
  static const char* save = std::getenv("TOR_SOAK_LAST");
  // TOR_SOAK_FROM=k skips the runs before k (their inputs still drawn), to
  // replay a stretch of a soak.
  static const int from = std::getenv("TOR_SOAK_FROM") ? std::atoi(std::getenv("TOR_SOAK_FROM")) : 0;
  if (count <= 0) return true;
  const int warm_up = count < 100 ? count / 2 : 50;
  std::vector<uint8_t> input;
  long long heap0 = 0;
  Counts counts0;
#ifdef _WIN32
  // TOR_SOAK_TRACE=1 names, after every run, what it left behind.
  static const bool trace = std::getenv("TOR_SOAK_TRACE") != nullptr;
  soak_census::Census census;
  if (trace) census = soak_census::take();
#endif
  const auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < count; ++k) {
    if (k == warm_up) {
      heap0 = heap_in_use();
      counts0 = counts();
    }
    // A line every 1,000 runs, so that a long soak stopped short still says
    // how far it came and where the counts stood.
    if (k > from && k % 1000 == 0) {
      const Counts c = counts();
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%s %d: %.1f s; window %s %d, GDI %s %d\n", what, k, t, kWhatCounted, c.windows(), kWhatCounted,
                  c.gdi());
      std::fflush(stdout);
    }
    input.resize(8 + rng() % 400);
    for (auto& b : input) b = static_cast<uint8_t>(rng());
    if (k < from) continue;
    // TOR_SOAK_INPUT=file runs that input (one TOR_SOAK_LAST kept) instead.
    static const char* replay = std::getenv("TOR_SOAK_INPUT");
    if (replay) {
      std::ifstream in(replay, std::ios::binary);
      input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (save) tor_fuzz::write_file(save, input.data(), input.size());
#ifdef _WIN32
    soak_unstick::next_run();
#endif
    // TOR_SOAK_AGAIN=1 runs every input twice: what the second run still
    // leaves is not a cache filled the first time.
    static const bool again = std::getenv("TOR_SOAK_AGAIN") != nullptr;
    if (again) {
      run(input.data(), input.size());
#ifdef _WIN32
      if (trace) {
        soak_census::Census now = soak_census::take();
        const std::string left = soak_census::difference(census, now);
        if (!left.empty()) std::printf("%s %d (first): %s\n", what, k, left.c_str());
        census = std::move(now);
      }
#endif
    }
    if (tor_fuzz::Problem p = run(input.data(), input.size())) {
      std::printf("%s %d: %s\n", what, k, p);
      std::fflush(stdout);
      return false;
    }
#ifdef _WIN32
    if (trace) {
      soak_census::Census now = soak_census::take();
      const std::string left = soak_census::difference(census, now);
      if (!left.empty()) {
        const Counts c = counts();
        std::printf("%s %d: %s (slots: window %d, GDI %d)\n", what, k, left.c_str(), c.windows(), c.gdi());
      }
      std::fflush(stdout);
      census = std::move(now);
    }
#endif
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long long heap1 = heap_in_use();
  const Counts counts1 = counts();
  char heap[80] = "";
  if (heap0 || heap1) std::snprintf(heap, sizeof heap, "heap in use %lld -> %lld bytes, ", heap0, heap1);
  std::printf("%s: %d runs in %.1f s; %swindow %s %d -> %d, GDI %s %d -> %d\n", what, count, seconds, heap,
              kWhatCounted, counts0.windows(), counts1.windows(), kWhatCounted, counts0.gdi(), counts1.gdi());
  std::fflush(stdout);
  // Windows and GDI objects return exactly. The heap may keep a little per
  // run: Mesa keeps about 100 bytes of every OpenGL context it made (valgrind
  // lists them as its own losses) and the font caches fill up slowly; a
  // leak of the library's own records is more than this.
  const long long per_run = (heap1 - heap0) / (count - warm_up > 0 ? count - warm_up : 1);
  return per_run <= 64 && same(counts0, counts1);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  soak_unstick::start();
  system_counts::fill_caches();
  const int pid = _getpid();
#else
  static const char kTunables[] = "glibc.malloc.tcache_count=0:glibc.malloc.mxfast=0";
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (!tunables || std::strcmp(tunables, kTunables) != 0) {
    setenv("GLIBC_TUNABLES", kTunables, 1);
    execv("/proc/self/exe", argv);  // the tunables are read at start-up
  }
  const int pid = getpid();
  host::soft::set_presenter(host::soft::Presenter::headless);
#endif
  const int dialogs = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int windows = argc > 2 ? std::atoi(argv[2]) : 10000;
  std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u);
#ifdef _WIN32
  const char* tmp = std::getenv("TEMP");
#else
  const char* tmp = std::getenv("TMPDIR");
#endif
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tor_soak_" + std::to_string(pid);
  tor_fuzz::set_work_dir(dir);
  bool ok = soak("dialogs", tor_fuzz::run_dialog, dialogs, rng);
  ok = soak("window cycles", tor_fuzz::run_window, windows, rng) && ok;
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(dir, ec);
#ifdef _WIN32
  soak_unstick::stop();
#endif
  std::printf("%s\n", ok ? "soak: ok" : "soak: FAILED");
  return ok ? 0 : 1;
}
