// The host that shows the emulated screen and feeds its input: the SDL2 desktop window
// (host_sdl), memory only (host_headless), or an automation script (automation.h).
//
// The window system calls the host on the UI thread. Input enters through push_input(), the same
// queue for real and simulated input, from any thread.
#pragma once

#include <cstdint>

#include "platform/raster/bitmap.h"
#include "platform/raster/geometry.h"

namespace platform {

// The device's standard cursors.
enum class CursorKind {
  kArrow,
  kHand,
  kIBeam,
  kSizeNESW,
  kSizeNS,
  kSizeNWSE,
  kSizeWE,
  kSizeAll,
  kWait,
  kNo,
  kHelp,
  kAppStarting,
  kCross,
  kHidden
};

class Host {
 public:
  virtual ~Host() = default;
  // Blocks the UI thread until input arrives, wake() is called or the clock passes
  // `deadline_us` (-1: none). May return early.
  virtual void block(std::int64_t deadline_us) = 0;
  // From any thread: ends a block() in progress or makes the next one return at once.
  virtual void wake() = 0;
  // The composed screen changed within `area` (screen coordinates, never empty); its pixels
  // elsewhere are those of the screen presented before. A screen of a new size comes whole.
  virtual void present(const Bitmap& screen, const Rect& area) = 0;
  // False for a host that shows nothing (headless, scripted): the screen is then not composed
  // for each frame, only when a screenshot asks for it.
  virtual bool shows_frames() const { return true; }
  virtual void set_cursor(CursorKind) {}
  // Keeps the host from falling idle (screen saver) while the program asks for it.
  virtual void hold_off_idle() {}
  // True when message boxes should be confirmed at once (recorded and printed) instead of shown.
  virtual bool headless() const = 0;
};

// Installs the host of the UI thread (not owned); null removes it. Without a host the window
// system behaves as headless and blocks on its own.
void set_host(Host* host);
Host* current_host();

struct InputEvent {
  enum class Kind { kKeyDown, kKeyUp, kPointerDown, kPointerMove, kPointerUp, kRotate, kQuit };
  Kind kind = Kind::kKeyDown;
  std::uint32_t key = 0;  // key::
  Point point;            // screen coordinates
  bool hold = false;      // pointer down that is a press-and-hold (right button, script "hold")
};

// Any thread. Queues the event for the UI thread and wakes it.
void push_input(const InputEvent& e);

}  // namespace platform
