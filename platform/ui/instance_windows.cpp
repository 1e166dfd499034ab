#include "platform/ui/instance_windows.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/instance/instance_socket.h"
#include "platform/ui/window.h"

namespace platform::detail {
namespace {

struct Candidate {
  WindowHandle window;
  std::u16string class_name;
};

struct Instances {
  std::vector<Candidate> candidates;  // every window that may listen, oldest first
  std::map<WindowHandle, std::unique_ptr<InstanceListener>> listeners;
};

Instances& instances() {
  static auto* s = new Instances;
  return *s;
}

bool try_listen(WindowHandle w, const std::u16string& class_name) {
  auto listener = InstanceListener::listen(
      class_name, w, [w](std::uint32_t kind, std::vector<std::uint8_t> bytes) {
        post_copy_data(w, kind, bytes.data(), bytes.size());
      });
  if (!listener) return false;
  instances().listeners[w] = std::move(listener);
  return true;
}

}  // namespace

void instance_window_created(WindowHandle w, const std::u16string& class_name, WindowHandle owner,
                             std::uint32_t style) {
  if (owner != 0 || (style & kStylePopup) != 0) return;
  instances().candidates.push_back({w, class_name});
  try_listen(w, class_name);
}

void instance_window_destroyed(WindowHandle w) {
  Instances& s = instances();
  auto c = std::find_if(s.candidates.begin(), s.candidates.end(),
                        [w](const Candidate& x) { return x.window == w; });
  if (c == s.candidates.end()) return;
  const std::u16string class_name = std::move(c->class_name);
  s.candidates.erase(c);
  // Joins the listener's thread; a block it posted meanwhile finds the window gone.
  if (s.listeners.erase(w) == 0) return;
  // Another window of the class still runs: the oldest takes over, so a second copy finds it.
  auto next = std::find_if(s.candidates.begin(), s.candidates.end(),
                           [&](const Candidate& x) { return x.class_name == class_name; });
  if (next != s.candidates.end()) try_listen(next->window, next->class_name);
}

}  // namespace platform::detail
