// What drawing needs of the foundation layer, gathered in one place: the log, the fatal error
// routine, and reading a picture file by a path that may start with a path macro.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/text.h"
#include "platform/raster/bitmap.h"

namespace zazaviz::canvas_env {

// Appends text to the program's log.
void log(std::u16string_view text);
// Logs, tells the user and ends the program.
[[noreturn]] void fatal_error(std::u16string_view place, std::u16string_view text);
// The bitmap of a BMP file; nothing when it is missing or not a BMP.
std::optional<platform::Bitmap> load_bitmap(const std::u16string& path);

using platform::decimal;

}  // namespace zazaviz::canvas_env
