// The metronome's entry: brings the system up in a fixed order, runs the main form until it
// closes (the "Exit" command, or a request to quit the program), saves the settings and takes
// everything down again. A second copy hands its command line to the running one and ends.
#pragma once

#include <string>

// The application entry handed to platform::run_program; always returns 0.
int metronome_main(const void* instance, const std::u16string& command_line);
