// The demo gallery: plays the role of the device-independent caller and
// draws sample plots into every output format, through the exported
// routines only. Each area of the library adds its own piece.
#include "demo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tordll.h"

namespace demo {

namespace {
struct Entry {
  int order;
  const char* name;
  Piece piece;
};
// The list is a function-local static, so it is built on first use. Register objects in other
// source files run their constructors before main, in no fixed order between files, and a plain
// global vector might not exist yet by then.
std::vector<Entry>& pieces() {
  static std::vector<Entry> list;
  return list;
}
struct GalleryFile {
  std::string name, caption, section;
};
std::string current_section;
std::vector<GalleryFile>& files() {
  static std::vector<GalleryFile> list;
  return list;
}
}  // namespace

// Only the name's pointer is kept, so it must stay valid until main has run the pieces; the string
// literals passed by the pieces do.
Register::Register(int order, const char* name, Piece piece) { pieces().push_back({order, name, piece}); }

void progress(const std::string& what) {
  std::printf("  %s\n", what.c_str());
  std::fflush(stdout);
}

std::string path(const std::string& out_dir, const std::string& name) { return out_dir + "/" + name; }

// The file is filed under whichever section is current, so a piece has to call this while it runs,
// after begin_section.
void gallery_file(const std::string& name, const std::string& caption) {
  files().push_back({name, caption, current_section});
}

void begin_section(const std::string& title) { current_section = title; }

}  // namespace demo

// Text for the page: the characters HTML gives a meaning replaced.
static std::string escaped(const std::string& text) {
  // One pass over the input, so the ampersand of an inserted entity is not escaped again.
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

static void write_index(const std::string& out) {
  std::ofstream html(out + "/index.html");
  html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>tordll gallery</title>\n"
          "<style>body{font-family:sans-serif;margin:2em}h2{clear:both;border-bottom:1px solid #ccc}figure{display:inline-block;margin:1em;"
          "vertical-align:top}img{max-width:420px;border:1px solid #ccc}</style></head><body>\n"
          "<h1>tordll gallery</h1>\n";
  std::string section;
  // Files come in the order they were recorded, so a heading is due only when the section changes;
  // a piece that recorded nothing gets none.
  for (const auto& f : demo::files()) {
    if (f.section != section) {
      section = f.section;
      html << "<h2>" << escaped(section) << "</h2>\n";
    }
    // Without a dot, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name counts as
    // the extension. For "fonts.snapshot" it is "snapshot", which gets a link but no picture.
    std::string ext = f.name.substr(f.name.find_last_of('.') + 1);
    bool image = ext == "png" || ext == "gif" || ext == "bmp" || ext == "svg";
    html << "<figure>";
    if (image) html << "<a href=\"" << f.name << "\"><img src=\"" << f.name << "\" alt=\"" << escaped(f.caption) << "\"></a>";
    html << "<figcaption><a href=\"" << f.name << "\">" << f.name << "</a>: " << escaped(f.caption) << "</figcaption></figure>\n";
  }
  html << "</body></html>\n";
}

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "out";
#ifdef _WIN32
  mkdir(out.c_str());
#else
  mkdir(out.c_str(), 0755);
#endif
  char dir[256] = "";
  qqgenv("TORVEK", dir);
  std::printf("tordll demo: data from %s, gallery in %s/\n", dir, out.c_str());
  auto list = demo::pieces();
  // Pieces with equal order keep their registration order; depth (30) runs before fonts (40) and
  // display (95).
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  for (const auto& p : list) {
    std::printf("%s\n", p.name);
    std::fflush(stdout);
    demo::begin_section(p.name);
    p.piece(out);
  }
  write_index(out);
  std::printf("wrote %zu files and %s/index.html\n", demo::files().size(), out.c_str());
  return 0;
}
