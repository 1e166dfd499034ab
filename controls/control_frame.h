// The skin control that shows a text over a background picture: labels, titles, message bodies,
// read-outs. Its looks, insets, alignment and text come from the skin; the owning form may replace
// the text. It can wrap at spaces, line feeds and the break token, cut lines with an ellipsis and
// report a size that fits its text. It never takes the focus.
#pragma once

#include <string>
#include <vector>

#include "canvas/font.h"
#include "canvas/keywords.h"
#include "canvas/picture.h"
#include "skin/control.h"

namespace zazaviz {

class ControlFrame : public Control {
 public:
  ControlFrame(Container& container, const std::u16string& name, int mode = kModeSkin);

  ~ControlFrame() override;
  void paint(Canvas& canvas, Point dirty_position, Size dirty_size) override;
  // Lays the current text out again: the available width may have changed.
  void set_rect(Point position, Size size) override;
  // Per coordinate the larger of "Size" and the size that fits the text.
  Size design_size() override;
  void reload_properties() override;
  // Recomputes `lines` and `auto_size` from `text`.
  virtual void layout(const std::u16string& text);

  // Nothing happens for the current text; otherwise it is stored, laid out and redrawn.
  void set_text(const std::u16string& text);

  Point border_min;
  Point border_max;
  Picture background;
  Font font;
  Color color;
  std::u16string text;
  HAlignment halign = HAlignment::CENTER;
  VAlignment valign = VAlignment::VCENTER;
  Size auto_size;
  std::vector<std::u16string> lines;
  std::u16string break_token;
  bool wrap = false;
  bool auto_size_on = false;
  bool ellipsis = false;

 private:
  void read_frame_properties();
};

}  // namespace zazaviz
