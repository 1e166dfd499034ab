#include "platform/ui/instance_windows.h"

#include <map>
#include <memory>

#include "platform/instance/instance_socket.h"
#include "platform/ui/window.h"

namespace platform::detail {
namespace {

std::map<WindowHandle, std::unique_ptr<InstanceListener>>& listeners() {
  static auto* m = new std::map<WindowHandle, std::unique_ptr<InstanceListener>>;
  return *m;
}

}  // namespace

void instance_window_created(WindowHandle w, const std::u16string& class_name, WindowHandle owner,
                             std::uint32_t style) {
  if (owner != 0 || (style & kStylePopup) != 0) return;
  auto listener = InstanceListener::listen(
      class_name, w, [w](std::uint32_t kind, std::vector<std::uint8_t> bytes) {
        post_copy_data(w, kind, bytes.data(), bytes.size());
      });
  if (listener) listeners()[w] = std::move(listener);
}

void instance_window_destroyed(WindowHandle w) {
  // Joins the listener's thread; a block it posted meanwhile finds the window gone.
  listeners().erase(w);
}

}  // namespace platform::detail
