// The window system's test fixture: windows whose procedure records every message, on a virtual
// clock. Shared by the window system's and the shell's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/device.h"
#include "platform/ui/host.h"
#include "platform/ui/window.h"

namespace platform::window_testing {

// Runs the window system on a virtual clock and records what windows receive. SetUp registers the
// class that make uses; its procedure first appends the message to log, then fills the invalid
// area with color on a paint or passes anything else to the default procedure. A test drives
// queued delivery with pump, then reads log, ids and painted. Messages the system sends directly
// are logged without a pump.
struct Logged {
  WindowHandle window;
  std::uint32_t id;
  std::uint64_t wparam;
  std::int64_t lparam;
  friend bool operator==(const Logged&, const Logged&) = default;
};

// Delivers everything that is waiting, as a program's loop would; how many messages.
inline int pump_messages() {
  int n = 0;
  Message m;
  while (peek_message(m, true)) {
    // Quit is taken off the queue but neither dispatched nor counted, and messages behind it stay
    // there.
    if (m.id == msg::kQuit) break;
    translate_message(m);
    dispatch_message(m);
    ++n;
  }
  return n;
}

// Windows whose procedure records every message, on a virtual clock so nothing waits.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vclock::enable(0);
    set_device_profile(DeviceProfile{});
    WindowClass c;
    c.name = u"Test";
    c.style = kClassDoubleClicks;
    c.proc = [this](WindowHandle w, std::uint32_t id, std::uint64_t wp,
                    std::int64_t lp) -> std::int64_t {
      log.push_back(Logged{w, id, wp, lp});
      if (id == msg::kPaint) {
        PaintInfo info;
        if (begin_paint(w, info)) {
          painted.push_back(info.area);
          for (int y = info.area.top; y < info.area.bottom; ++y) {
            for (int x = info.area.left; x < info.area.right; ++x)
              info.surface->set_pixel(x, y, color);
          }
          end_paint(w, info);
        }
        return 0;
      }
      return default_window_proc(w, id, wp, lp);
    };
    ASSERT_TRUE(register_class(c));
  }
  void TearDown() override {
    // The registered procedure captures this, so the windows go first; leftover messages are then
    // removed without being dispatched, and the virtual clock is switched off last.
    reset_window_system();
    Message m;
    while (peek_message(m, true)) {
    }
    vclock::disable();
  }

  WindowHandle make(Rect r, WindowHandle owner = 0, std::uint32_t style = kStyleVisible,
                    std::u16string title = u"w") {
    CreateParams p;
    p.class_name = u"Test";
    p.title = std::move(title);
    p.style = style;
    p.rect = r;
    p.owner = owner;
    return create_window(p);
  }

  int pump() { return pump_messages(); }

  std::vector<std::uint32_t> ids(WindowHandle w) {
    std::vector<std::uint32_t> out;
    for (const Logged& l : log) {
      if (l.window == w) out.push_back(l.id);
    }
    return out;
  }

  std::vector<Logged> log;
  std::vector<Rect> painted;
  std::uint32_t color = 0x112233;
};

inline InputEvent keyev(InputEvent::Kind kind, std::uint32_t k) {
  InputEvent e;
  e.kind = kind;
  e.key = k;
  return e;
}
inline InputEvent pointer(InputEvent::Kind kind, int x, int y) {
  InputEvent e;
  e.kind = kind;
  e.point = Point{x, y};
  return e;
}

// Rows 26 to 293 at full width: on the 240 by 320 screen this leaves 26 rows free above and 26
// below.
const Rect kR = Rect::from_size(0, 26, 240, 268);

}  // namespace platform::window_testing
