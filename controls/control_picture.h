// A control that shows one picture, shrunk to fit (never enlarged, proportions kept) and aligned.
// It never takes the focus and draws neither button looks nor text.
#pragma once

#include "controls/control_button.h"

namespace zazaviz {

class ControlPicture : public ControlButton {
 public:
  ControlPicture(Container& container, const std::u16string& name, int mode = kModeSkin);
  ~ControlPicture() override;
  void paint(Canvas& canvas, Point dirty_position, Size dirty_size) override;
  void reload_properties() override;
  // Not the button's answer: a shrunk picture may leave the rest of the rectangle unpainted.
  bool paints_opaque(Point area_position, Size area_size) override;

  // Replaces the picture and redraws.
  void set_picture(const Picture& picture);

  Picture picture;
  HAlignment picture_halign = HAlignment::CENTER;
  VAlignment picture_valign = VAlignment::VCENTER;

 private:
  void read_picture_properties();
};

}  // namespace zazaviz
