// The SDL2 host: one desktop window showing the emulated screen at an integer zoom.
//
// Mouse = stylus (left button presses; the right button is a press-and-hold). Keys: arrows,
// Enter = action, Escape = back, Backspace = the phone's Back key, digits, letters, Tab, Space,
// F1/F2 = left/right soft key, F3/F4 = call/end, shift, control, alt; F9 rotates the screen.
// Closing the window asks the program to quit. Runs on the UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/raster/geometry.h"
#include "platform/ui/host.h"

namespace platform {

// zoom 0: the largest whole zoom that fits the desktop; a larger zoom than that is cut down to
// it, with a line on standard error. Null (and `error`) when SDL cannot open a window, or has no
// display and would fall back to a driver that shows nothing.
std::unique_ptr<Host> make_sdl_host(int zoom, std::string& error);

// The zoom the host window uses: `zoom` (0: as large as fits) limited to the largest whole zoom
// that fits `desktop` (less a margin for panels and the frame), at least 1. An unknown desktop
// (empty) limits nothing.
int fit_zoom(int zoom, Size screen, Size desktop);

// False for SDL's video drivers that show nothing (offscreen, dummy).
bool sdl_driver_shows_windows(const char* driver);

// The SDL system cursor (an SDL_SystemCursor value) that shows a cursor kind.
int sdl_system_cursor(CursorKind kind);

}  // namespace platform
