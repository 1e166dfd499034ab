/*
 * Lets several hooks share the message procedure of one window. A program-wide map holds, for each
 * hooked window, the replaced procedure and its hooks; attach() and detach() edit that map while
 * common_proc() may be running, so the procedure looks its entry up again after every call that
 * could have changed it.
 */
#include "skin/control_subclass.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/ui/window.h"

namespace zazaviz {

namespace {

struct Hooks {
  platform::WindowProc previous;
  std::vector<ControlSubclass*> list;  // attach order; the last is asked first
};

std::map<platform::WindowHandle, Hooks>& hooked_windows() {
  static std::map<platform::WindowHandle, Hooks> windows;
  return windows;
}

std::int64_t common_proc(platform::WindowHandle w, std::uint32_t id, std::uint64_t wparam,
                         std::int64_t lparam) {
  auto& windows = hooked_windows();
  auto it = windows.find(w);
  if (it == windows.end()) return platform::default_window_proc(w, id, wparam, lparam);
  // A hook may detach itself or others while it runs: walk a copy, skipping the detached.
  std::vector<ControlSubclass*> hooks = it->second.list;
  for (auto h = hooks.rbegin(); h != hooks.rend(); ++h) {
    // The last detach erases the whole entry, so a reference kept from an earlier turn could
    // dangle.
    auto now = windows.find(w);
    if (now == windows.end()) break;
    auto& current = now->second.list;
    if (std::find(current.begin(), current.end(), *h) == current.end()) continue;
    bool pass_on = true;
    std::int64_t result = (*h)->handle_message(id, wparam, lparam, pass_on);
    if (!pass_on) return result;
  }
  it = windows.find(w);
  // If the hooks removed the entry, detach() has already put the old procedure back, and the
  // window itself names it.
  platform::WindowProc previous =
      it != windows.end() ? it->second.previous : platform::window_proc(w);
  std::int64_t result = previous ? previous(w, id, wparam, lparam)
                                 : platform::default_window_proc(w, id, wparam, lparam);
  // Released only after the previous procedure has run, so the hooks still see the destroy
  // message. The loop walks a copy because detach() shrinks the list and finally erases it.
  if (id == platform::msg::kDestroy) {
    it = windows.find(w);
    if (it != windows.end()) {
      for (ControlSubclass* h : std::vector<ControlSubclass*>(it->second.list)) h->detach();
    }
  }
  return result;
}

}  // namespace

ControlSubclass::~ControlSubclass() {
  detach();
}

void ControlSubclass::attach(platform::WindowHandle window) {
  detach();
  auto& windows = hooked_windows();
  auto it = windows.find(window);
  if (it == windows.end()) {
    Hooks hooks;
    // Done for the first hook only: a second replacement would record common_proc as its own
    // predecessor and recurse without end.
    hooks.previous = platform::set_window_proc(window, common_proc);
    it = windows.emplace(window, std::move(hooks)).first;
  }
  it->second.list.push_back(this);
  hooked = window;
}

void ControlSubclass::detach() {
  if (!hooked) return;
  auto& windows = hooked_windows();
  auto it = windows.find(hooked);
  if (it != windows.end()) {
    auto& list = it->second.list;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) {
      // The window may already be gone, in which case only the map entry is dropped.
      if (platform::is_window(hooked)) platform::set_window_proc(hooked, it->second.previous);
      windows.erase(it);
    }
  }
  hooked = 0;
}

}  // namespace zazaviz
