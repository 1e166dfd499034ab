// Between the window system and the instance sockets: which windows listen.
//
// Every top-level window that has no owner and is not a pop-up (a program's main window, not a
// hidden helper window or a dialog) listens on the instance socket of its class while it exists
// (platform/instance/instance_socket.h); what arrives there reaches the window as msg::kCopyData in
// its thread's message loop. One window of a class holds the socket; when it goes, the oldest other
// such window of the class takes it over. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/queue.h"

namespace platform::detail {

void instance_window_created(WindowHandle w, const std::u16string& class_name, WindowHandle owner,
                             std::uint32_t style);
void instance_window_destroyed(WindowHandle w);

}  // namespace platform::detail
