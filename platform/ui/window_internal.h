// Between the window system, the shell, the device and the hosts; not for other users.
#pragma once

#include <cstdint>

#include "platform/core/queue.h"
#include "platform/raster/geometry.h"

namespace platform::detail {

// The composed screen is out of date (a bar, the title, the screen size changed).
void mark_screen_dirty();
// The clock time of the current press; the window system's earliest due time (-1: none).
std::int64_t window_system_next_due_us();

}  // namespace platform::detail
