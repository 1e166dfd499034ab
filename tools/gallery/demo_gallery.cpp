#include "tools/gallery/demo_gallery.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "canvas/picture.h"

namespace {

using namespace zazaviz;

const char16_t kSkin[] = u"%app_path%/gallery/gallery.skin";

// A picture from the gallery folder with the borders a skin picture node would give it.
Picture picture(const char16_t* name, bool stretch, int border) {
  Picture p(kSkin, name, stretch, 1);
  const Size s = p.size();
  p.set_p1({border, border});
  p.set_p2({s.width - border, s.height - border});
  return p;
}

struct Looks {
  Picture button_stretched = picture(u"button", true, 6);
  Picture button_tiled = picture(u"button", false, 6);
  Picture frame = picture(u"frame", false, 1);
  Picture glow = picture(u"glow", true, 0);
  Font title{FontDesc{10, 1, true, false, false, u"Tahoma"}};
  Font text{FontDesc{8, 1, false, false, false, u"Tahoma"}};
  Font label{FontDesc{9, 1, true, false, true, u"Tahoma"}};
};

Looks& looks() {
  static Looks* l = new Looks;  // lives as long as the program draws
  return *l;
}

}  // namespace

void draw_gallery(platform::DrawContext& dc, const platform::Rect& area) {
  Looks& l = looks();
  Canvas canvas(dc, Point{area.left, area.top}, Size{area.width(), area.height()});
  const int x = area.left + 8, w = area.width() - 16;
  int y = area.top + 4;
  const Color ink{0x20, 0x20, 0x20}, white{0xFF, 0xFF, 0xFF};
  // Short work areas (176 x 220, landscape 320 x 240) get a tighter layout, so every part shows.
  const bool compact = area.height() < 250;

  canvas.fill_rect({area.left, area.top}, {area.width(), area.height()}, {0xF4, 0xF1, 0xE6});
  l.title.draw(canvas, {0x30, 0x50, 0xA0}, u"Canvas gallery", {x, y}, {w, 18}, HAlignment::LEFT,
               VAlignment::TOP);
  y += compact ? 18 : 20;

  // Nine-part buttons with a 1-bit mask: stretched, then tiled middle parts.
  const int bw = (w - 8) / 2, bh = compact ? 24 : 30;
  l.button_stretched.draw(canvas, {x, y}, {bw, bh});
  l.label.draw(canvas, white, u"Stretched", {x, y}, {bw, bh}, HAlignment::CENTER,
               VAlignment::VCENTER);
  l.button_tiled.draw(canvas, {x + bw + 8, y}, {bw, bh});
  l.label.draw(canvas, white, u"Tiled", {x + bw + 8, y}, {bw, bh}, HAlignment::CENTER,
               VAlignment::VCENTER);
  y += bh + 6;
  // A small one: the borders shrink.
  l.button_stretched.draw(canvas, {x, y}, {9, 9});
  l.button_stretched.draw(canvas, {x + 14, y}, {60, 9});
  l.text.draw(canvas, ink, u"borders shrink", {x + 80, y - 3}, {w - 80, 14}, HAlignment::LEFT,
              VAlignment::VCENTER);
  y += 14;

  // A 3 x 3 frame drawn by the one-pixel fill, around aligned texts (all three in one frame when
  // compact).
  const char16_t* names[] = {u"LEFT", u"CENTER", u"RIGHT"};
  const HAlignment aligns[] = {HAlignment::LEFT, HAlignment::CENTER, HAlignment::RIGHT};
  for (int i = 0; i < 3; ++i) {
    if (!compact || i == 0) l.frame.draw(canvas, {x, y}, {w, 18});
    l.text.draw(canvas, ink, names[i], {x + 3, y}, {w - 6, 18}, aligns[i], VAlignment::VCENTER);
    if (!compact || i == 2) y += 20;
  }

  // Alpha glows over a checkerboard.
  const int board = compact ? 36 : 56, glow = board - 8;
  for (int cy = 0; cy < board; cy += 8)
    for (int cx = 0; cx < w; cx += 8)
      canvas.fill_rect({x + cx, y + cy}, {std::min(8, w - cx), std::min(8, board - cy)},
                       (cx / 8 + cy / 8) % 2 ? Color{0x60, 0x60, 0x60} : Color{0xD0, 0xD0, 0xD0});
  l.glow.draw(canvas, {x + 4, y + 4 + glow / 4}, {glow / 2, glow / 2});
  l.glow.draw(canvas, {x + glow / 2 + 12, y + 4}, {glow, glow});
  const int wide = x + glow / 2 + glow + 20;
  l.glow.draw(canvas, {wide, y + 4}, {x + w - 4 - wide, glow});
  y += board + 6;

  // Cut texts: each rectangle narrower than the last.
  const std::u16string tempo = u"Prestissimo con fuoco e molto vivace";
  for (int cut = w; cut > 20 && y + 15 <= area.bottom; cut /= 2) {
    canvas.fill_rect({x, y}, {cut, 15}, {0xE0, 0xD8, 0xC0});
    l.text.draw_ellipsis(canvas, ink, tempo, {x, y}, {cut, 15}, HAlignment::LEFT,
                         VAlignment::VCENTER);
    y += 17;
  }
}
