/*
 * Draws a picture fitted into the control's rectangle in place of the button's own painting. The
 * fit is computed anew on each paint, so a new picture, size or alignment needs a redraw but no
 * layout step.
 */
#include "controls/control_picture.h"

#include "controls/layout.h"

namespace zazaviz {

ControlPicture::ControlPicture(Container& c, const std::u16string& control_name, int control_mode)
    : ControlButton(c, control_name, control_mode) {
  set_focusable(false);
  read_picture_properties();
}

ControlPicture::~ControlPicture() = default;

void ControlPicture::read_picture_properties() {
  if (mode == kModeCode) return;
  picture_halign = HAlignment::CENTER;
  picture_valign = VAlignment::VCENTER;
  find_keyword(kHAlignmentNames, get_string(u"PictureHAlignment", u""), picture_halign);
  find_keyword(kVAlignmentNames, get_string(u"PictureVAlignment", u""), picture_valign);
  // The present picture is the fallback, so one given by set_picture survives a reload when the
  // skin names none.
  picture = get_picture(u"Picture", picture);
}

bool ControlPicture::paints_opaque(Point, Size) {
  return false;
}

void ControlPicture::reload_properties() {
  ControlButton::reload_properties();
  read_picture_properties();
}

void ControlPicture::set_picture(const Picture& new_picture) {
  picture = new_picture;
  invalidate();
}

void ControlPicture::paint(Canvas& canvas, Point, Size) {
  const Rect r = fit_picture(position, size, picture.size(), picture_halign, picture_valign);
  // A picture without extent yields an empty rectangle: nothing is drawn.
  if (r.empty()) return;
  picture.draw(canvas, Point{r.left, r.top}, Size{r.width(), r.height()});
}

}  // namespace zazaviz
