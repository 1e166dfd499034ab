// Hooks on the messages of a platform window.
//
// The first hook attached to a window replaces its message procedure with a common one that keeps
// the previous procedure. Every message is offered to the window's hooks, the last attached
// first, each with a pass-on flag that starts true; a hook that clears it answers the message with
// its own result and the ones before it and the previous procedure are not asked. When no hook
// clears it, the previous procedure handles the message. When the window is destroyed, its hooks
// are detached and the previous procedure is put back. Main thread only.
#pragma once

#include <cstdint>

#include "platform/ui/messages.h"

namespace zazaviz {

class ControlSubclass {
 public:
  ControlSubclass() = default;
  ControlSubclass(const ControlSubclass&) = delete;
  ControlSubclass& operator=(const ControlSubclass&) = delete;

  virtual std::int64_t handle_message(std::uint32_t message, std::uint64_t wparam,
                                      std::int64_t lparam, bool& pass_on) = 0;
  // Detaches from the window if still attached.
  virtual ~ControlSubclass();

  // Attaches this hook to `window` (one window per hook; attaching again moves it).
  void attach(platform::WindowHandle window);
  void detach();

 private:
  platform::WindowHandle hooked = 0;
};

}  // namespace zazaviz
