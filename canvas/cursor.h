// Cursor names of the "Cursor" control property and showing a cursor.
#pragma once

#include <string_view>

#include "platform/ui/cursor.h"

namespace zazaviz {

// A standard cursor, or null for none.
using Cursor = const platform::Cursor*;

// The cursor a name stands for ("ARROW", "HAND", "IBEAM", "SIZENESW", "SIZENS", "SIZENWSE",
// "SIZEWE", "SIZEALL", "WAIT", "NO", "HELP", "APPSTARTING"); null for any other text.
Cursor cursor_by_name(std::u16string_view name);
// Shows the cursor; for none, the standard arrow.
void set_cursor(Cursor cursor);

}  // namespace zazaviz
