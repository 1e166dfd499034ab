// The SDL2 host: one desktop window showing the emulated screen at an integer zoom.
//
// Mouse = stylus (left button presses; the right button is a press-and-hold). Keys: arrows,
// Enter = action, Escape = back, Backspace = the phone's Back key, digits, letters, Tab, Space,
// F1/F2 = left/right soft key, F3/F4 = call/end, shift, control, alt; F9 rotates the screen.
// Closing the window asks the program to quit. Runs on the UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/host.h"

namespace platform {

// zoom 0: the largest whole zoom that fits the desktop. Null (and `error`) when SDL cannot open
// a window.
std::unique_ptr<Host> make_sdl_host(int zoom, std::string& error);

// The SDL system cursor (an SDL_SystemCursor value) that shows a cursor kind.
int sdl_system_cursor(CursorKind kind);

}  // namespace platform
