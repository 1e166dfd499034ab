// The device facts that choose skins, scales and form variants: whether the device is a keypad
// smartphone, the screen size and the work area left for forms after the system bars.
// Main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/raster/geometry.h"

namespace zazaviz {

// Keypad smartphone: the platform-type text, lower-cased, is "smartphone". Computed once, on
// first use, and kept; that first use writes "static_capability_is_smartphone=" and the text to
// the log.
bool is_smartphone();
// The rule alone, for a given platform-type text (only its first 200 characters count).
bool is_smartphone_type(const std::u16string& type_text);

// The display's resolution in pixels.
platform::Size screen_size();

// Bar height c of the work-area rule for the device kind and the screen width.
int work_area_bar_height(bool smartphone, int screen_width);

// Origin and size of the work area. With the input-panel adjustment, on a device that is not a
// smartphone and whose input panel is shown, the size reaches the right and bottom edge of the
// visible desktop rectangle (minus c).
void work_area(platform::Point& origin, platform::Size& size, bool input_panel_adjustment);

// The rule for given facts (what work_area() applies to the device's own).
struct WorkAreaFacts {
  bool smartphone = false;
  platform::Size screen;
  bool input_panel_adjustment = false;
  bool input_panel_shown = false;
  platform::Rect visible_desktop;
};
void work_area_for(const WorkAreaFacts& facts, platform::Point& origin, platform::Size& size);

// Where the device facts write their log line (tests). Empty: the program's log.
void set_device_log(std::function<void(const std::u16string&)> sink);

}  // namespace zazaviz
