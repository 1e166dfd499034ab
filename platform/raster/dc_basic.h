// The window system's and the shell's name for the one drawing context.
#pragma once

#include "platform/raster/dc.h"

namespace platform {

using BasicDC = DrawContext;

}  // namespace platform
