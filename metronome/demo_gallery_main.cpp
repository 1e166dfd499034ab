// Renders the drawing gallery on a 240 x 320 screen and writes it as a PNG (the first argument,
// default "gallery.png"), so it can be looked at without a window.
#include <cstdio>
#include <string>

#include "metronome/demo_gallery.h"
#include "platform/raster/bitmap.h"

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "gallery.png";
  platform::Bitmap screen(240, 320);
  platform::DrawContext dc(screen);
  draw_gallery(dc, platform::Rect{0, 0, 240, 320});
  if (!platform::write_png(screen, out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
