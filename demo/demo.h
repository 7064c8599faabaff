// The demo's pieces: each demo/<area>.cpp registers the pictures it makes.
// A piece draws through the exported routines only, as a plotting caller
// would, and writes its files into the output directory.
#pragma once

#include <string>

namespace demo {

using Piece = void (*)(const std::string& out_dir);

// Registers a piece; `order` sorts the gallery (lower first).
struct Register {
  Register(int order, const char* name, Piece piece);
};

// Prints one progress line.
void progress(const std::string& what);

// out_dir + "/" + name
std::string path(const std::string& out_dir, const std::string& name);

// Records a file of the gallery for the index page (name relative to
// out_dir) with a caption.
void gallery_file(const std::string& name, const std::string& caption);

// Starts the index page's section of the piece about to run (the main does
// this before each piece).
void begin_section(const std::string& title);

}  // namespace demo
