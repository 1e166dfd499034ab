// The device's standard pointer shapes as objects: loading hands out one shared object per kind;
// showing one passes its kind to the shell, which shows it on the host.
#pragma once

#include "platform/ui/host.h"

namespace platform {

struct Cursor {
  CursorKind kind;
};

// The shared cursor of that kind; never null.
const Cursor* load_cursor(CursorKind kind);
// Shows the cursor (null: none, the pointer hidden) and returns the one it replaces.
const Cursor* show_cursor(const Cursor* cursor);
const Cursor* shown_cursor();

}  // namespace platform
