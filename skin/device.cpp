/*
 * Answers questions about the device and works out the area left for forms. work_area() gathers
 * the facts from the platform and work_area_for() applies the rule to them, so the rule can run on
 * made-up facts as well.
 */
#include "skin/device.h"

#include "foundation/os/log.h"
#include "platform/ui/device.h"

namespace zazaviz {
namespace {

std::function<void(const std::u16string&)>& log_sink() {
  // Allocated once and never freed, so it stays usable while other static objects are destroyed at
  // exit.
  static auto* f = new std::function<void(const std::u16string&)>;
  return *f;
}

void write_log(const std::u16string& line) {
  if (log_sink()) {
    log_sink()(line);
  } else {
    os::get_log() << line;
  }
}

constexpr std::size_t kTypeTextLimit = 200;

}  // namespace

bool is_smartphone_type(const std::u16string& type_text) {
  std::u16string lower = type_text.substr(0, kTypeTextLimit);
  for (char16_t& c : lower) {
    // Only A to Z are folded, so the result does not depend on the locale.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower == u"smartphone";
}

bool is_smartphone() {
  // A sink set after the first call misses the log line, because this initializer runs once.
  static const bool answer = [] {
    std::u16string text = platform::platform_type_text().substr(0, kTypeTextLimit);
    write_log(u"static_capability_is_smartphone=" + text + u"\n");
    return is_smartphone_type(text);
  }();
  return answer;
}

platform::Size screen_size() {
  return platform::screen_size();
}

int work_area_bar_height(bool smartphone, int w) {
  // The shell draws its bars with the same heights, so both come from one table.
  return platform::bar_height_for(
      smartphone ? platform::DeviceKind::kSmartphone : platform::DeviceKind::kPocket, w);
}

void work_area_for(const WorkAreaFacts& f, platform::Point& origin, platform::Size& size) {
  int c = work_area_bar_height(f.smartphone, f.screen.width);
  origin = platform::Point{0, c};
  if (!f.smartphone && f.input_panel_adjustment && f.input_panel_shown) {
    // The origin already lies c below the top: with a visible bottom of 240 and c of 26, the
    // height is 214 and the area ends at 240.
    size = platform::Size{f.visible_desktop.right, f.visible_desktop.bottom - c};
    return;
  }
  // One bar is taken off at the top and one at the bottom: a 240 by 320 screen with c of 26 leaves
  // 240 by 268, starting at y 26.
  size = platform::Size{f.screen.width, f.screen.height - 2 * c};
}

void work_area(platform::Point& origin, platform::Size& size, bool input_panel_adjustment) {
  WorkAreaFacts f;
  f.smartphone = is_smartphone();
  f.screen = screen_size();
  f.input_panel_adjustment = input_panel_adjustment;
  if (input_panel_adjustment && !f.smartphone) {
    platform::input_panel_info(f.input_panel_shown, f.visible_desktop);
  }
  work_area_for(f, origin, size);
}

void set_device_log(std::function<void(const std::u16string&)> sink) {
  log_sink() = std::move(sink);
}

}  // namespace zazaviz
