// Window records, classes, the z-order, activation and focus.
#include "platform/ui/window.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/ui/device.h"
#include "platform/ui/host.h"
#include "platform/ui/instance_windows.h"
#include "platform/ui/shell.h"
#include "platform/ui/window_internal.h"

namespace platform {

using namespace window_system;

namespace window_system {

// Allocated once and not freed, so it outlives static destructors. Its contents belong to the UI
// thread; find and the public calls check for that thread first.
State& state() {
  static auto* s = new State;
  return *s;
}
UiHooks& hooks() {
  static auto* h = new UiHooks;
  return *h;
}

// 0 while no thread has claimed the role. Atomic because threads other than the UI thread compare
// against it.
std::atomic<ThreadId> g_ui_thread{0};
std::atomic<Host*> g_host{nullptr};

// Handle -> owning thread, for posting from any thread.
std::mutex g_handles_mutex;
// Hold g_handles_mutex around each use of this map.
std::unordered_map<WindowHandle, ThreadId>& handles() {
  static auto* m = new std::unordered_map<WindowHandle, ThreadId>;
  return *m;
}

bool on_ui_thread() {
  return g_ui_thread.load() == current_thread_id();
}

// Makes the calling thread the UI thread if there is none. False on any other thread.
bool claim_ui_thread() {
  ThreadId self = current_thread_id();
  ThreadId none = 0;
  if (g_ui_thread.compare_exchange_strong(none, self)) {
    ensure_message_queue();
    set_queue_hooks(&hooks());
    return true;
  }
  // A failed exchange leaves the current owner in `none`, so a repeated claim by the UI thread
  // still succeeds.
  return none == self;
}

// The pointer is good until the window is destroyed. A message handler can do that, so look the
// window up again, or check is_window, after sending a message.
WindowRec* find(WindowHandle w) {
  if (!on_ui_thread()) return nullptr;
  auto& ws = state().windows;
  auto it = ws.find(w);
  return it == ws.end() ? nullptr : it->second.get();
}

std::int64_t call_proc(WindowRec& r, std::uint32_t id, std::uint64_t wparam, std::int64_t lparam) {
  WindowProc proc = r.proc;  // a copy: the procedure may replace itself
  WindowHandle w = r.handle;
  // A window without a procedure gets the default handling.
  if (!proc) return default_window_proc(w, id, wparam, lparam);
  return proc(w, id, wparam, lparam);
}

}  // namespace window_system

namespace {

// Brings a window to the front, its owned windows (recursively) above it.
void raise(WindowHandle w) {
  State& s = state();
  auto& z = s.zorder;
  auto it = std::find(z.begin(), z.end(), w);
  if (it == z.end()) return;
  // The z-order runs front to back. Raising C in A, B, C gives C, A, B, with the others keeping
  // their order.
  std::rotate(z.begin(), it, it + 1);
  // Collected before any is raised, since the recursive calls reorder the list being walked.
  std::vector<WindowHandle> owned;
  for (WindowHandle o : z) {
    WindowRec* r = find(o);
    if (r && r->owner == w && o != w) owned.push_back(o);
  }
  // Back to front, so the owned windows keep their order. For W owning P and Q, raising Q and then
  // P ends as P, Q, W.
  for (auto o = owned.rbegin(); o != owned.rend(); ++o) raise(*o);
  s.screen_dirty = true;
}

bool accepts_input(const WindowRec* r) {
  return r && r->visible && r->enabled && !r->destroying;
}

// The window to activate after `gone` stops being active: its owner when that accepts input,
// else the frontmost one that does.
WindowHandle next_active(WindowHandle gone) {
  WindowRec* g = find(gone);
  if (g && g->owner && accepts_input(find(g->owner))) return g->owner;
  for (WindowHandle w : state().zorder) {
    if (w != gone && accepts_input(find(w))) return w;
  }
  return 0;
}

void deactivate(WindowHandle w) {
  State& s = state();
  // Losing a window that is not in the foreground does not change the activation.
  if (s.foreground != w) return;
  WindowHandle next = next_active(w);
  if (next) {
    // set_foreground_window also tells `w` that it is no longer active, so no message is sent
    // here.
    set_foreground_window(next);
    return;
  }
  // Cleared before the message, so a handler that asks for the foreground window gets 0.
  s.foreground = 0;
  s.screen_dirty = true;
  send_message(w, msg::kActivate, 0, 0);
  if (s.focus) set_focus(0);
}

// Keeps the overlapping part of the old picture and leaves the rest white. From 100 by 50 to 80 by
// 60, 80 pixels of 50 rows are copied and the ten lower rows are white.
void resize_surface(WindowRec& r) {
  int w = std::max(0, r.rect.width());
  int h = std::max(0, r.rect.height());
  if (r.surface.width() == w && r.surface.height() == h) return;
  Bitmap n(w, h, 0xFFFFFF);
  for (int y = 0; y < std::min(h, r.surface.height()); ++y) {
    std::copy_n(r.surface.row(y), std::min(w, r.surface.width()), n.row(y));
  }
  r.surface = std::move(n);
}

}  // namespace

// Makes the caller the UI thread if there is none yet.
void set_host(Host* host) {
  claim_ui_thread();
  g_host.store(host);
  state().screen_dirty = true;
}
Host* current_host() {
  return g_host.load();
}

bool register_class(const WindowClass& c) {
  if (!claim_ui_thread() || c.name.empty()) return false;
  // A name already registered is left as it was and the call returns false.
  return state().classes.emplace(c.name, c).second;
}

bool unregister_class(const std::u16string& name) {
  // Existing windows go on working, as each took its procedure and class style when it was
  // created.
  return on_ui_thread() && state().classes.erase(name) > 0;
}

bool class_registered(const std::u16string& name) {
  return on_ui_thread() && state().classes.count(name) > 0;
}

// Builds the record, makes the handle known, then sends kCreate, kSize and, for a visible style,
// shows the window. A handler may destroy the window at each of these steps, hence the repeated
// is_window checks. Returns 0 if the class is unknown, kCreate refuses, or the window is gone by
// the end.
WindowHandle create_window(const CreateParams& p) {
  if (!claim_ui_thread()) return 0;
  State& s = state();
  auto cls = s.classes.find(p.class_name);
  if (cls == s.classes.end()) return 0;
  auto rec = std::make_unique<WindowRec>();
  WindowHandle w = s.next_handle++;
  rec->handle = w;
  rec->cls = p.class_name;
  rec->title = p.title;
  rec->style = p.style;
  rec->class_style = cls->second.style;
  // An owner that no longer exists is dropped and the window is made without one.
  rec->owner = is_window(p.owner) ? p.owner : 0;
  rec->instance = p.instance;
  rec->enabled = !(p.style & kStyleDisabled);
  rec->proc = cls->second.proc;
  Rect wa = work_area_rect();
  Rect r = p.rect;
  // A default left or top puts the window at the work area's corner, whichever of the two was
  // given.
  if (r.left == kDefaultPosition || r.top == kDefaultPosition) {
    int width = r.right == kDefaultPosition ? wa.width() : r.right - r.left;
    int height = r.bottom == kDefaultPosition ? wa.height() : r.bottom - r.top;
    r = Rect::from_size(wa.left, wa.top, width, height);
  } else if (r.right == kDefaultPosition || r.bottom == kDefaultPosition) {
    // One default far edge is enough for both width and height to come from the work area.
    r = Rect::from_size(r.left, r.top, wa.width(), wa.height());
  }
  // Reversed edges give an empty window, not a negative size: left 10 and right 4 become 10 and
  // 10.
  rec->rect = Rect{r.left, r.top, std::max(r.left, r.right), std::max(r.top, r.bottom)};
  resize_surface(*rec);
  rec->invalid = Rect{0, 0, rec->rect.width(), rec->rect.height()};
  WindowRec& ref = *rec;
  s.windows[w] = std::move(rec);
  // Starts at the back; showing it brings it forward.
  s.zorder.push_back(w);
  {
    std::lock_guard lock(g_handles_mutex);
    // Entered before kCreate, so is_window already holds for the handle inside that handler.
    handles()[w] = current_thread_id();
  }
  // The parameter is a pointer to the caller's CreateParams, good for the length of the creation
  // call. An answer of -1 refuses the window.
  if (call_proc(ref, msg::kCreate, 0, reinterpret_cast<std::int64_t>(&p)) == -1) {
    destroy_window(w);
    return 0;
  }
  // `ref` dangles if the handler destroyed the window, so it must not be read before this check.
  if (!is_window(w)) return 0;
  send_message(w, msg::kSize, 0, pack_size(ref.rect.width(), ref.rect.height()));
  if ((p.style & kStyleVisible) && is_window(w)) show_window(w, true);
  if (is_window(w)) detail::instance_window_created(w, p.class_name, ref.owner, p.style);
  return is_window(w) ? w : 0;
}

// Takes owned windows down first, hands on activation, focus and capture, and sends kDestroy while
// the handle and record still exist. Only then are the record and handle removed.
bool destroy_window(WindowHandle w) {
  WindowRec* r = find(w);
  // A handler that destroys the same window again, during kDestroy for example, is turned away
  // here.
  if (!r || r->destroying) return false;
  State& s = state();
  r->destroying = true;
  detail::instance_window_destroyed(w);
  // A copy, because each nested destroy removes entries from the z-order.
  std::vector<WindowHandle> owned;
  for (WindowHandle o : s.zorder) {
    WindowRec* orec = find(o);
    if (orec && orec->owner == w) owned.push_back(o);
  }
  for (WindowHandle o : owned) destroy_window(o);
  if (r->visible) {
    // Hidden before deactivate, so handlers run by it see the window as no longer visible.
    r->visible = false;
    deactivate(w);
    s.screen_dirty = true;
  }
  if (s.focus == w) set_focus(0);
  if (s.capture == w) release_capture();
  send_message(w, msg::kDestroy);
  shell::forget_window(w);
  detail::mark_screen_dirty();
  std::erase_if(s.timers, [w](const TimerRec& t) { return t.window == w; });
  // The removed timers may have included the next one due.
  update_next_due();
  std::erase(s.zorder, w);
  // Needed although these were given up above: a hidden window can still be in the foreground, and
  // a kDestroy handler can take the focus back.
  if (s.foreground == w) s.foreground = 0;
  if (s.focus == w) s.focus = 0;
  if (s.capture == w) s.capture = 0;
  if (s.last_down_window == w) s.last_down_window = 0;
  // Frees the record; `r` is dead from here on.
  s.windows.erase(w);
  std::lock_guard lock(g_handles_mutex);
  handles().erase(w);
  return true;
}

// Works from any thread, since it reads the locked handle map and not the window records. A window
// being destroyed still counts until its handle is erased.
bool is_window(WindowHandle w) {
  std::lock_guard lock(g_handles_mutex);
  return w != 0 && handles().count(w) > 0;
}

WindowProc window_proc(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->proc : WindowProc{};
}

WindowProc set_window_proc(WindowHandle w, WindowProc proc) {
  WindowRec* r = find(w);
  if (!r) return {};
  WindowProc old = std::move(r->proc);
  r->proc = std::move(proc);
  // The caller gets something it can call to pass messages on, even when the window had no
  // procedure. An unknown window gives an empty one.
  if (!old) old = default_window_proc;
  return old;
}

std::int64_t default_window_proc(WindowHandle w, std::uint32_t id, std::uint64_t, std::int64_t) {
  switch (id) {
    case msg::kClose:
      destroy_window(w);
      return 0;
    case msg::kPaint: {
      PaintInfo info;
      // Ends the paint it began, adding no drawing of its own.
      if (begin_paint(w, info)) end_paint(w, info);
      return 0;
    }
    case msg::kEraseBackground:
      return 1;
    default:
      return 0;
  }
}

std::u16string class_name(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->cls : std::u16string();
}
std::u16string window_text(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->title : std::u16string();
}
bool set_window_text(WindowHandle w, const std::u16string& text) {
  WindowRec* r = find(w);
  if (!r) return false;
  r->title = text;
  state().screen_dirty = true;
  return true;
}
WindowHandle window_owner(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->owner : 0;
}
// Records hold no separate parent, so the owner is the answer.
WindowHandle window_parent(WindowHandle w) {
  return window_owner(w);
}
std::uint32_t window_style(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->style : 0;
}
const void* window_instance(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->instance : nullptr;
}
void* window_user_data(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->user : nullptr;
}
// Stores the bare pointer. The caller keeps what it points to alive, and the window does not free
// it.
void set_window_user_data(WindowHandle w, void* data) {
  if (WindowRec* r = find(w)) r->user = data;
}

Rect window_rect(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->rect : Rect{};
}
// The whole window rectangle: no border or caption is taken off.
Size client_size(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? Size{r->rect.width(), r->rect.height()} : Size{};
}

bool move_window(WindowHandle w, const Rect& nr) {
  WindowRec* r = find(w);
  if (!r) return false;
  Rect n{nr.left, nr.top, std::max(nr.left, nr.right), std::max(nr.top, nr.bottom)};
  bool moved = n.left != r->rect.left || n.top != r->rect.top;
  bool sized = n.width() != r->rect.width() || n.height() != r->rect.height();
  // Stored before the messages go out, so handlers read the new position and size.
  r->rect = n;
  state().screen_dirty = true;
  if (sized) {
    resize_surface(*r);
    invalidate_rect(w);
  }
  if (moved) send_message(w, msg::kMove, 0, pack_point(n.left, n.top));
  // The kMove handler may have destroyed the window. `r` is not used after that message for the
  // same reason.
  if (sized && is_window(w)) send_message(w, msg::kSize, 0, pack_size(n.width(), n.height()));
  return true;
}

bool show_window(WindowHandle w, bool visible) {
  WindowRec* r = find(w);
  if (!r) return false;
  State& s = state();
  if (visible) {
    bool was = r->visible;
    r->visible = true;
    // kShow is sent on a change of state, but showing a visible window again still raises it, and
    // activates it if allowed.
    if (!was) send_message(w, msg::kShow, 1);
    if (!is_window(w)) return false;
    // Looked up afresh after the handler has run.
    r = find(w);
    if (r->enabled && !(r->style & kStyleNoActivate)) {
      set_foreground_window(w);
    } else {
      // Disabled windows and those styled not to activate come to the front without taking
      // activation or focus.
      raise(w);
    }
  } else {
    if (!r->visible) return true;
    r->visible = false;
    send_message(w, msg::kShow, 0);
    if (s.capture == w) release_capture();
    deactivate(w);
  }
  s.screen_dirty = true;
  return true;
}

bool is_visible(WindowHandle w) {
  WindowRec* r = find(w);
  return r && r->visible;
}

// Disabling gives up the capture but leaves foreground and focus where they are.
bool enable_window(WindowHandle w, bool enabled) {
  WindowRec* r = find(w);
  if (!r) return false;
  if (r->enabled == enabled) return true;
  r->enabled = enabled;
  if (!enabled && state().capture == w) release_capture();
  send_message(w, msg::kEnable, enabled ? 1 : 0);
  return true;
}

bool is_enabled(WindowHandle w) {
  WindowRec* r = find(w);
  return r && r->enabled;
}

// A copy, front to back, so callers can walk it while windows come and go.
std::vector<WindowHandle> top_level_windows() {
  if (!on_ui_thread()) return {};
  return state().zorder;
}

bool set_foreground_window(WindowHandle w) {
  WindowRec* r = find(w);
  if (!r || r->destroying) return false;
  State& s = state();
  // Done even when the window is already in the foreground, as others may lie above it.
  raise(w);
  WindowHandle old = s.foreground;
  if (old != w) {
    // Set before the messages, so both handlers see the new foreground window.
    s.foreground = w;
    s.screen_dirty = true;
    if (is_window(old)) send_message(old, msg::kActivate, 0, w);
    // The old window's handler may have destroyed the new one.
    if (!is_window(w)) return false;
    send_message(w, msg::kActivate, 1, is_window(old) ? old : 0);
  }
  // Focus follows activation unless a handler has already activated another window.
  if (is_window(w) && s.foreground == w && s.focus != w) set_focus(w);
  return true;
}

// Moves this window alone: sending A back in A, B, C gives B, C, A. If it was in the foreground,
// no other window is activated in its place.
bool send_window_to_back(WindowHandle w) {
  WindowRec* r = find(w);
  if (!r) return false;
  State& s = state();
  auto& z = s.zorder;
  auto it = std::find(z.begin(), z.end(), w);
  std::rotate(it, it + 1, z.end());
  s.screen_dirty = true;
  if (s.foreground == w) {
    s.foreground = 0;
    send_message(w, msg::kActivate, 0, 0);
    if (s.focus) set_focus(0);
  }
  return true;
}

WindowHandle foreground_window() {
  return on_ui_thread() ? state().foreground : 0;
}

// Returns the previous focus window. 0 can mean there was none or that the call failed. Passing 0
// clears the focus.
WindowHandle set_focus(WindowHandle w) {
  if (!on_ui_thread()) return 0;
  State& s = state();
  if (w && !find(w)) return 0;
  WindowHandle old = s.focus;
  if (old == w) return old;
  s.focus = w;
  if (is_window(old)) send_message(old, msg::kKillFocus, w);
  // The kKillFocus handler may have moved the focus on, and then `w` must not be told it has it.
  if (w && is_window(w) && s.focus == w) send_message(w, msg::kSetFocus, is_window(old) ? old : 0);
  return old;
}

WindowHandle focus_window() {
  return on_ui_thread() ? state().focus : 0;
}

// Walks a copy of the list: windows destroyed on the way are skipped, and new ones are not
// visited. `f` returns false to stop.
void enumerate_windows(const std::function<bool(WindowHandle)>& f) {
  for (WindowHandle w : top_level_windows()) {
    if (is_window(w) && !f(w)) break;
  }
}

// The frontmost match wins. A null title matches any, while an empty one matches only a window
// without a title.
WindowHandle find_window(const std::u16string& cls, const std::u16string* title) {
  for (WindowHandle w : top_level_windows()) {
    WindowRec* r = find(w);
    if (r && r->cls == cls && (!title || r->title == *title)) return w;
  }
  return 0;
}

bool is_ui_thread() {
  return on_ui_thread();
}

void reset_window_system() {
  if (!on_ui_thread()) return;
  State& s = state();
  while (!s.zorder.empty()) destroy_window(s.zorder.front());
  s.classes.clear();
  s.timers.clear();
  s.keys_down.clear();
  // Handlers run by the destroys above may have left values here, so they are cleared once the
  // windows are gone.
  s.foreground = s.focus = s.capture = 0;
  s.press_us = -1;
  s.press_hold = false;
  s.last_down_window = 0;
  s.gesture_deadline = -1;
  update_next_due();
  {
    std::lock_guard lock(g_input_mutex);
    input_queue().clear();
  }
  shell::reset_shell();
  g_host.store(nullptr);
  set_queue_hooks(nullptr);
  // Comes last, because the window calls above work only on the UI thread. Afterwards another
  // thread may claim the role.
  g_ui_thread.store(0);
}

}  // namespace platform
