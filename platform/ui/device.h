// The emulated device's facts: kind, screen size, OS major version, and the system bars.
//
// Chosen by the platform options at start (set_device_profile) and fixed afterwards, except that
// rotate_screen() swaps the screen's width and height.
#pragma once

#include <string>

#include "platform/raster/geometry.h"

namespace platform {

enum class DeviceKind { kPocket, kSmartphone };

struct DeviceProfile {
  DeviceKind kind = DeviceKind::kPocket;
  int width = 240;
  int height = 320;
  int os_major = 5;
};

void set_device_profile(const DeviceProfile& p);
DeviceProfile device_profile();

// The platform-type text the system reports: "SmartPhone" on the keypad phone, "PocketComputer"
// otherwise.
std::u16string platform_type_text();
Size screen_size();
int os_major_version();

// Height of each of the two system bars (top: title; bottom: soft keys) for a device kind and
// screen width.
int bar_height_for(DeviceKind kind, int screen_width);
int bar_height();
// The screen between the two bars.
Rect work_area_rect();
// The screen's resolution as the shell sees it, the same across and down: 192 when the
// shorter side of the screen has at least 480 pixels (480x640, 640x480, 480x800...), else 96.
int screen_dots_per_inch();
// This device has no input panel: false, and `visible_desktop` is left alone.
bool input_panel_info(bool& shown, Rect& visible_desktop);

// Swaps the screen's width and height and sends the work-area settings change
// (msg::kSettingChange, kSettingWorkArea) to every top-level window. UI thread.
void rotate_screen();

}  // namespace platform
