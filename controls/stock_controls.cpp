/*
 * Ties kind names to factories, so that a container can create controls named by a skin without
 * knowing their classes.
 */
#include "controls/stock_controls.h"

#include <memory>

#include "controls/control_beat_indicator.h"
#include "controls/control_button.h"
#include "controls/control_frame.h"
#include "controls/control_panel.h"
#include "controls/control_picture.h"
#include "skin/container.h"

namespace zazaviz {

namespace {

// T needs a constructor taking container, name and mode. The control is handed over as a Control,
// whose virtual destructor lets the new owner delete it.
template <class T>
void register_kind(const std::u16string& kind) {
  register_control_kind(kind, [](Container& c, const std::u16string& name) {
    return std::unique_ptr<Control>(new T(c, name, kModeSkin));
  });
}

}  // namespace

void register_stock_controls() {
  register_kind<ControlButton>(u"Auto.Button");
  register_kind<ControlFrame>(u"Auto.Frame");
  register_kind<ControlPicture>(u"Auto.Picture");
  register_kind<ControlPanel>(u"Auto.Panel");
  register_kind<ControlBeatIndicator>(u"Auto.BeatIndicator");
}

}  // namespace zazaviz
