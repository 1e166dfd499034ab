// The stand-in application until the metronome's own entry exists: one window over the work
// area that shows the device facts, echoes keys and taps (also on standard output) and blinks
// a beat from a window timer.
#pragma once

#include <string>

int demo_main(const void* instance, const std::u16string& command_line);
