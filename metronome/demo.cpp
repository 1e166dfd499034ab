#include "metronome/demo.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/raster/dc_basic.h"
#include "platform/shell.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "skin/device.h"

namespace {

using namespace platform;

constexpr std::uint64_t kCommandTap = 1;
constexpr std::uint64_t kCommandExit = 2;
constexpr std::uint64_t kBeatTimer = 1;
constexpr std::uint32_t kBeatMs = 500;

struct Demo {
  std::u16string last_key = u"-";
  std::vector<Point> taps;
  int holds = 0;
  int beats = 0;
  int keys = 0;
};
Demo g_demo;

std::u16string u(const std::string& s) {
  return from_utf8(s);
}

void place(WindowHandle w) {
  Point origin;
  Size size;
  zazaviz::work_area(origin, size, true);
  move_window(w, Rect::from_size(origin.x, origin.y, size.width, size.height));
}

void paint(WindowHandle w) {
  PaintInfo info;
  if (!begin_paint(w, info)) return;
  Size sz = client_size(w);
  BasicDC dc(*info.surface, info.area);
  dc.fill_rect(Rect{0, 0, sz.width, sz.height}, 0xF4F1E6);
  dc.frame_rect(Rect{0, 0, sz.width, sz.height}, 0x3050A0);
  dc.frame_rect(Rect{1, 1, sz.width - 1, sz.height - 1}, 0x3050A0);
  int th = std::max(10, sz.height / 20);
  int y = 6;
  Rect wr = window_rect(w);
  auto line = [&](const std::u16string& text, std::uint32_t color = 0x202020) {
    dc.draw_text(8, y, text, color, th);
    y += th + 4;
  };
  line(u(zazaviz::is_smartphone() ? "Keypad smartphone" : "Pocket computer"), 0x3050A0);
  line(u("Work area " + std::to_string(sz.width) + "x" + std::to_string(sz.height) + " at (" +
         std::to_string(wr.left) + "," + std::to_string(wr.top) + ")"));
  line(u"Last key: " + g_demo.last_key);
  line(u("Keys: " + std::to_string(g_demo.keys) + "  taps: " + std::to_string(g_demo.taps.size()) +
         "  holds: " + std::to_string(g_demo.holds)));
  // The beat: a dot that is full on even beats.
  int r = std::max(6, th);
  Rect dot = Rect::from_size(sz.width - 2 * r - 8, sz.height - 2 * r - 8, 2 * r, 2 * r);
  dc.fill_rect(dot, g_demo.beats % 2 == 0 ? 0xC03020 : 0xF4F1E6);
  dc.frame_rect(dot, 0xC03020);
  for (const Point& p : g_demo.taps) {
    dc.fill_rect(Rect::from_size(p.x - 4, p.y, 9, 1), 0x208020);
    dc.fill_rect(Rect::from_size(p.x, p.y - 4, 1, 9), 0x208020);
  }
  end_paint(w, info);
}

std::string key_name(std::uint64_t k) {
  if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return std::string(1, static_cast<char>(k));
  switch (k) {
    case key::kLeft:
      return "LEFT";
    case key::kRight:
      return "RIGHT";
    case key::kUp:
      return "UP";
    case key::kDown:
      return "DOWN";
    case key::kReturn:
      return "RETURN";
    case key::kEscape:
      return "ESCAPE";
    case key::kBackspace:
      return "BACK";
    case key::kTab:
      return "TAB";
    case key::kSpace:
      return "SPACE";
    case key::kSoft1:
      return "SOFT1";
    case key::kSoft2:
      return "SOFT2";
    case key::kF3:
      return "F3";
    case key::kF4:
      return "F4";
    case key::kShift:
      return "SHIFT";
    case key::kControl:
      return "CONTROL";
    case key::kAlt:
      return "ALT";
    default:
      return "0x" + std::to_string(k);
  }
}

std::int64_t proc(WindowHandle w, std::uint32_t id, std::uint64_t wparam, std::int64_t lparam) {
  switch (id) {
    case msg::kCreate:
      set_timer(w, kBeatTimer, kBeatMs);
      shell::set_soft_keys(w, shell::SoftKeys{u"Tap", u"Exit", kCommandTap, kCommandExit});
      return 0;
    case msg::kPaint:
      paint(w);
      return 0;
    case msg::kTimer:
      ++g_demo.beats;
      // The idle reset, as the metronome does while it plays.
      if (g_demo.beats % 20 == 0) shell::reset_idle_timer();
      invalidate_rect(w);
      return 0;
    case msg::kKeyDown:
    case msg::kSysKeyDown:
      ++g_demo.keys;
      g_demo.last_key = u(key_name(wparam));
      std::printf("key %s\n", key_name(wparam).c_str());
      std::fflush(stdout);
      invalidate_rect(w);
      return 0;
    case msg::kPointerDown: {
      Point p = unpack_point(lparam);
      bool held = recognize_hold_gesture(w, p);
      if (held) {
        ++g_demo.holds;
      } else {
        g_demo.taps.push_back(p);
        if (g_demo.taps.size() > 16) g_demo.taps.erase(g_demo.taps.begin());
      }
      std::printf("%s %d %d\n", held ? "hold" : "tap", p.x, p.y);
      std::fflush(stdout);
      invalidate_rect(w);
      return 0;
    }
    case msg::kCommand:
      if (wparam == kCommandExit) {
        send_message(w, msg::kClose);
      } else if (wparam == kCommandTap) {
        g_demo.taps.push_back(Point{client_size(w).width / 2, client_size(w).height / 2});
        invalidate_rect(w);
      }
      return 0;
    case msg::kSettingChange:
      if (wparam == kSettingWorkArea) place(w);
      return 0;
    case msg::kDestroy:
      post_quit_message(0);
      return 0;
    default:
      return default_window_proc(w, id, wparam, lparam);
  }
}

}  // namespace

int demo_main(const void* instance, const std::u16string&) {
  register_class(WindowClass{u"MetronomeDemo", proc, kClassDoubleClicks, instance});
  CreateParams p;
  p.class_name = u"MetronomeDemo";
  p.title = u"Metronome demo";
  p.style = kStyleVisible | kStyleSystemMenu;
  p.instance = instance;
  WindowHandle w = create_window(p);
  if (!w) return 1;
  place(w);
  Message m;
  while (get_message(m)) {
    translate_message(m);
    dispatch_message(m);
  }
  return static_cast<int>(m.wparam);
}
