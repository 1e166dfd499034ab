// The program's entry. main() hands its arguments here: the platform options are consumed, the
// device and the host are set up, and the application's entry runs with the module instance and
// the rest of the command line (which the application passes on, never interprets).
//
//   --device=pocket|smartphone   --screen=WxH   --os-major=N   --zoom=N   --headless
//   --audio=auto|sdl|null|wav:PATH   --registry=DIR   --script=FILE   --script-time=virtual|real
//   --link   --help   --version
//
// A bad option or a bad script line is one line on standard error and exit status 2.
#pragma once

#include <string>

#include "platform/ui/device.h"

namespace platform {

struct ProgramOptions {
  DeviceProfile device;
  int zoom = 0;  // 0: fit the desktop
  bool headless = false;
  std::string audio = "auto";
  std::string registry;  // empty: the default folder
  std::string script;
  bool script_real_time = false;  // --script-time=real: waits take real time, the clock is real
  bool link = false;              // --link: join the network tempo session for this run
};

// The options of this run (defaults before run_program parses them).
const ProgramOptions& program_options();

// The token that stands for the program's module instance.
const void* module_instance();

// --audio chooses the wave-out backend (set_waveout_backend; under a script "auto" and "sdl"
// become "null", paced by the virtual clock); --registry goes to set_registry_dir.

using ApplicationEntry = int (*)(const void* instance, const std::u16string& command_line);

// Parses, sets up, runs `app` and returns the process's exit status.
int run_program(int argc, char** argv, ApplicationEntry app);

}  // namespace platform
