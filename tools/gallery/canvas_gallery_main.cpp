// Renders the drawing gallery on a 240 x 320 screen and writes it as a PNG (the first argument,
// default "gallery.png"), so it can be looked at without a window.
#include <cstdio>
#include <string>

#include "platform/raster/bitmap.h"
#include "tools/gallery/demo_gallery.h"

namespace {

constexpr char kUsage[] =
    "usage: canvas_gallery [OUT.png]\n"
    "Draws the demo window's drawing gallery on a 240 x 320 screen and writes it as a PNG\n"
    "(default gallery.png). Exit status: 0 written, 1 the file could not be written, 2 bad\n"
    "arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string out = "gallery.png";
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // "-" alone, or "--" before a name starting with "-", is no option.
    if (arg == "--" && i + 1 < argc) {
      out = argv[++i];
      ++files;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "canvas_gallery: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    } else {
      out = arg;
      ++files;
    }
  }
  if (files > 1) {
    std::fprintf(stderr, "canvas_gallery: one output file at most\n%s", kUsage);
    return 2;
  }
  platform::Bitmap screen(240, 320);
  platform::DrawContext dc(screen);
  draw_gallery(dc, platform::Rect{0, 0, 240, 320});
  if (!platform::write_png(screen, out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
