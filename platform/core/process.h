// Ending the process after a fatal error, and the message box that tells the user first.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Shows a fatal error's message with one OK button and returns when it is dismissed. The window
// system installs the shell's message box; until then (and headless) the default writes
// "caption: text" as a line to standard error. Pass an empty function to restore the default.
using MessageBoxHandler =
    std::function<void(const std::u16string& caption, const std::u16string& text)>;
void set_message_box_handler(MessageBoxHandler handler);
void show_fatal_message_box(const std::u16string& caption, const std::u16string& text);

// The status a process ends with after a fatal error (EX_SOFTWARE: internal software error).
constexpr int kFatalExitStatus = 70;

// Ends the process at once: no destructors, no atexit handlers, no stdio flushing.
[[noreturn]] void exit_now(int status);

}  // namespace platform
