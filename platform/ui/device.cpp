/*
 * Holds the emulated device's profile under a mutex and derives the bar heights, work area and
 * dots per inch from a fresh copy at each call, so they follow a rotation. The writers release the
 * lock before they mark the screen dirty or send messages: a window handler that reads the profile
 * would otherwise deadlock on it.
 */
#include "platform/ui/device.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/messages.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

std::mutex g_mutex;
DeviceProfile g_profile;

}  // namespace

void set_device_profile(const DeviceProfile& p) {
  {
    std::lock_guard lock(g_mutex);
    g_profile = p;
  }
  detail::mark_screen_dirty();
}

DeviceProfile device_profile() {
  std::lock_guard lock(g_mutex);
  return g_profile;
}

std::u16string platform_type_text() {
  return device_profile().kind == DeviceKind::kSmartphone ? u"SmartPhone" : u"PocketComputer";
}

Size screen_size() {
  DeviceProfile p = device_profile();
  return Size{p.width, p.height};
}

int os_major_version() {
  return device_profile().os_major;
}

int bar_height_for(DeviceKind kind, int w) {
  if (kind == DeviceKind::kSmartphone) {
    switch (w) {
      case 176:
        return 20;
      case 240:
        return 27;
      case 352:
        return 40;
      case 480:
        return 54;
      default:
        // A width not listed, such as 220 after a 176x220 phone is rotated, gives no bars, and the
        // work area is then the whole screen.
        return 0;
    }
  }
  return (w == 480 || w == 640) ? 52 : 26;
}

int bar_height() {
  DeviceProfile p = device_profile();
  return bar_height_for(p.kind, p.width);
}

Rect work_area_rect() {
  DeviceProfile p = device_profile();
  int c = bar_height_for(p.kind, p.width);
  return Rect{0, c, p.width, p.height - c};
}

int screen_dots_per_inch() {
  Size s = screen_size();
  return std::min(s.width, s.height) >= 480 ? 192 : 96;
}

bool input_panel_info(bool& shown, Rect&) {
  shown = false;
  return false;
}

void rotate_screen() {
  {
    std::lock_guard lock(g_mutex);
    std::swap(g_profile.width, g_profile.height);
  }
  detail::mark_screen_dirty();
  shell::screen_rotated();
  for (WindowHandle w : top_level_windows()) {
    // An earlier window's handler may destroy a later window, hence the check before the send.
    if (is_window(w)) send_message(w, msg::kSettingChange, kSettingWorkArea, 0);
  }
}

}  // namespace platform
