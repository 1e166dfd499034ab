// The device's standard pointer shapes. Loading hands out one shared object per kind; showing one
// tells the window system, which shows it on the host (or, headless, only remembers it).
#pragma once

#include <functional>

namespace platform {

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
};

struct Cursor {
  CursorKind kind;
};

// The shared cursor of that kind; never null.
const Cursor* load_cursor(CursorKind kind);
// Shows the cursor (null: none, the host's default) and returns the one it replaces.
const Cursor* show_cursor(const Cursor* cursor);
const Cursor* shown_cursor();
// The window system's hook: called on every change of the shown cursor.
void set_cursor_listener(std::function<void(const Cursor*)> listener);

}  // namespace platform
