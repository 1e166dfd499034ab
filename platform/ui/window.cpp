#include "platform/ui/window.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/core/clock.h"
#include "platform/ui/device.h"
#include "platform/ui/host.h"
#include "platform/ui/host_headless.h"
#include "platform/ui/instance_windows.h"
#include "platform/ui/shell.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

constexpr std::int64_t kHoldUs = 500000;
constexpr std::int64_t kDoubleClickUs = 500000;
constexpr int kStillPixels = 5;  // a press that moves further is no longer held still
constexpr std::uint32_t kDesktopColor = 0x202020;

struct WindowRec {
  WindowHandle handle = 0;
  std::u16string cls;
  std::u16string title;
  std::uint32_t style = 0;
  std::uint32_t class_style = 0;
  WindowHandle owner = 0;
  const void* instance = nullptr;
  void* user = nullptr;
  Rect rect;
  bool visible = false;
  bool enabled = true;
  bool destroying = false;
  bool paint_begun = false;
  WindowProc proc;
  Bitmap surface;
  Rect invalid;  // window coordinates
};

struct TimerRec {
  WindowHandle window = 0;
  std::uint64_t id = 0;
  std::uint32_t interval_ms = 0;
  std::int64_t due_us = 0;
  std::uint64_t seq = 0;
};

// The UI thread's queue extension: input, then paints, then timers.
class UiHooks : public QueueHooks {
 public:
  bool generate(Message& out) override;
  std::int64_t next_due_us() override { return next_due.load(); }
  void block(std::int64_t deadline_us) override;
  void wake() override;

  std::atomic<std::int64_t> next_due{-1};
  // Waits when no host is installed.
  HeadlessHost no_host;
};

struct State {
  std::map<std::u16string, WindowClass> classes;
  std::map<WindowHandle, std::unique_ptr<WindowRec>> windows;
  std::vector<WindowHandle> zorder;  // front first
  WindowHandle foreground = 0;
  WindowHandle focus = 0;
  WindowHandle capture = 0;
  std::vector<TimerRec> timers;
  std::uint64_t timer_seq = 0;
  std::uint64_t next_auto_timer = 0x10000;
  WindowHandle next_handle = 0x100;
  bool screen_dirty = true;
  std::set<std::uint32_t> keys_down;
  // The current press.
  bool press_hold = false;
  std::int64_t press_us = -1;
  Point press_point;
  WindowHandle last_down_window = 0;
  std::int64_t last_down_us = -kDoubleClickUs - 1;
  Point last_down_point;
  std::int64_t gesture_deadline = -1;
  Bitmap screen;
};

State& state() {
  static auto* s = new State;
  return *s;
}
UiHooks& hooks() {
  static auto* h = new UiHooks;
  return *h;
}

std::atomic<ThreadId> g_ui_thread{0};
std::atomic<Host*> g_host{nullptr};

// Handle -> owning thread, for posting from any thread.
std::mutex g_handles_mutex;
std::unordered_map<WindowHandle, ThreadId>& handles() {
  static auto* m = new std::unordered_map<WindowHandle, ThreadId>;
  return *m;
}

std::mutex g_input_mutex;
std::deque<InputEvent>& input_queue() {
  static auto* q = new std::deque<InputEvent>;
  return *q;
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
  return none == self;
}

WindowRec* find(WindowHandle w) {
  if (!on_ui_thread()) return nullptr;
  auto& ws = state().windows;
  auto it = ws.find(w);
  return it == ws.end() ? nullptr : it->second.get();
}

void update_next_due() {
  State& s = state();
  std::int64_t best = s.gesture_deadline;
  // While the hold gesture waits, timers cannot be delivered (they come after it, as in real
  // time); a timer falling due would otherwise hide the gesture's deadline and stall virtual time.
  if (best < 0) {
    for (const TimerRec& t : s.timers) {
      if (best < 0 || t.due_us < best) best = t.due_us;
    }
  }
  hooks().next_due.store(best);
}

// Brings a window to the front, its owned windows (recursively) above it.
void raise(WindowHandle w) {
  State& s = state();
  auto& z = s.zorder;
  auto it = std::find(z.begin(), z.end(), w);
  if (it == z.end()) return;
  std::rotate(z.begin(), it, it + 1);
  std::vector<WindowHandle> owned;
  for (WindowHandle o : z) {
    WindowRec* r = find(o);
    if (r && r->owner == w && o != w) owned.push_back(o);
  }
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
  if (s.foreground != w) return;
  WindowHandle next = next_active(w);
  if (next) {
    set_foreground_window(next);
    return;
  }
  s.foreground = 0;
  s.screen_dirty = true;
  send_message(w, msg::kActivate, 0, 0);
  if (s.focus) set_focus(0);
}

Rect screen_rect() {
  Size sz = screen_size();
  return Rect{0, 0, sz.width, sz.height};
}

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

std::int64_t call_proc(WindowRec& r, std::uint32_t id, std::uint64_t wparam, std::int64_t lparam) {
  WindowProc proc = r.proc;  // a copy: the procedure may replace itself
  WindowHandle w = r.handle;
  if (!proc) return default_window_proc(w, id, wparam, lparam);
  return proc(w, id, wparam, lparam);
}

std::uint16_t key_char(std::uint32_t k, bool shift) {
  if (k >= 'A' && k <= 'Z') return static_cast<std::uint16_t>(shift ? k : k - 'A' + 'a');
  if (k >= '0' && k <= '9') return static_cast<std::uint16_t>(k);
  switch (k) {
    case key::kSpace:
      return u' ';
    case key::kReturn:
      return u'\r';
    case key::kBackspace:
      return 8;
    case key::kTab:
      return 9;
    case key::kEscape:
      return 27;
    default:
      return 0;
  }
}

std::uint64_t pointer_flags() {
  State& s = state();
  std::uint64_t f = kPointerPrimary;
  if (s.keys_down.count(key::kShift)) f |= kPointerShift;
  if (s.keys_down.count(key::kControl)) f |= kPointerControl;
  return f;
}

// Turns one input event into a message; false when it gives none (a bar took it, the window
// under it is disabled, ...).
bool convert_input(const InputEvent& e, Message& out) {
  State& s = state();
  out = Message{};
  out.time = tick_count();
  switch (e.kind) {
    case InputEvent::Kind::kQuit:
      out.id = msg::kQuit;
      return true;
    case InputEvent::Kind::kRotate:
      rotate_screen();
      return true;  // a null message: loops look at their state again
    case InputEvent::Kind::kKeyDown:
    case InputEvent::Kind::kKeyUp: {
      bool down = e.kind == InputEvent::Kind::kKeyDown;
      bool was_down = s.keys_down.count(e.key) != 0;
      if (down) {
        s.keys_down.insert(e.key);
      } else {
        s.keys_down.erase(e.key);
      }
      if ((e.key == key::kSoft1 || e.key == key::kSoft2) &&
          shell::handle_soft_key(s.foreground, e.key, down)) {
        return true;  // the shell took it; the null message lets loops look again
      }
      if (!s.foreground && shell::handle_home_key(e.key, down)) return true;  // as above
      // Only while the window itself has the keyboard: an open pop-up menu takes Back as its own.
      if (e.key == key::kBackspace && s.foreground && (!s.focus || s.focus == s.foreground) &&
          shell::back_key_reported(s.foreground)) {
        WindowRec* fr = find(s.foreground);
        if (!fr || !fr->enabled) return false;
        out.window = s.foreground;
        out.id = msg::kHotKey;
        out.wparam = shell::kHotKeyBack;
        out.lparam = static_cast<std::int64_t>(e.key | (down ? 1u << 16 : 0u));
        return true;
      }
      WindowHandle target = s.focus ? s.focus : s.foreground;
      WindowRec* r = find(target);
      if (!r || !r->enabled) return false;
      bool alt = s.keys_down.count(key::kAlt) && e.key != key::kAlt;
      out.window = target;
      out.id =
          down ? (alt ? msg::kSysKeyDown : msg::kKeyDown) : (alt ? msg::kSysKeyUp : msg::kKeyUp);
      out.wparam = e.key;
      out.lparam = 1 | (was_down ? (1 << 30) : 0);
      return true;
    }
    case InputEvent::Kind::kPointerDown:
    case InputEvent::Kind::kPointerMove:
    case InputEvent::Kind::kPointerUp: {
      if (!s.capture && e.kind == InputEvent::Kind::kPointerDown &&
          shell::handle_bar_press(e.point)) {
        return true;  // as above
      }
      if (e.kind == InputEvent::Kind::kPointerUp) {
        // The press ends whether or not a window takes the release.
        s.press_us = -1;
        s.press_hold = false;
      }
      WindowHandle target = s.capture ? s.capture : window_from_point(e.point);
      WindowRec* r = find(target);
      if (!r || !r->enabled) return false;
      Point local{e.point.x - r->rect.left, e.point.y - r->rect.top};
      out.window = target;
      out.lparam = pack_point(local.x, local.y);
      out.wparam = pointer_flags();
      if (e.kind == InputEvent::Kind::kPointerMove) {
        out.id = msg::kPointerMove;
        out.wparam = s.press_us >= 0 ? out.wparam : 0;
        return true;
      }
      if (e.kind == InputEvent::Kind::kPointerUp) {
        out.id = msg::kPointerUp;
        return true;
      }
      std::int64_t now = now_us();
      if (s.foreground != target && !(r->style & kStyleNoActivate)) set_foreground_window(target);
      if (!is_window(target)) return false;
      r = find(target);
      bool dbl = (r->class_style & kClassDoubleClicks) && target == s.last_down_window &&
                 now - s.last_down_us <= kDoubleClickUs &&
                 std::abs(e.point.x - s.last_down_point.x) <= kStillPixels &&
                 std::abs(e.point.y - s.last_down_point.y) <= kStillPixels;
      out.id = dbl ? msg::kPointerDoubleClick : msg::kPointerDown;
      s.last_down_window = target;
      s.last_down_us = dbl ? -kDoubleClickUs - 1 : now;
      s.last_down_point = e.point;
      s.press_us = now;
      s.press_point = e.point;
      s.press_hold = e.hold;
      return true;
    }
  }
  return false;
}

bool pop_input(InputEvent& e) {
  std::lock_guard lock(g_input_mutex);
  if (input_queue().empty()) return false;
  e = input_queue().front();
  input_queue().pop_front();
  return true;
}

bool UiHooks::generate(Message& out) {
  if (!on_ui_thread()) return false;
  State& s = state();
  InputEvent e;
  while (pop_input(e)) {
    if (convert_input(e, out)) return true;
  }
  for (auto it = s.zorder.rbegin(); it != s.zorder.rend(); ++it) {
    WindowRec* r = find(*it);
    if (r && r->visible && !r->invalid.empty()) {
      out = Message{r->handle, msg::kPaint, 0, 0, tick_count()};
      return true;
    }
  }
  if (s.screen_dirty) {
    s.screen_dirty = false;
    if (Host* h = g_host.load()) {
      compose_screen(s.screen);
      h->present(s.screen);
    }
  }
  std::int64_t now = now_us();
  TimerRec* due = nullptr;
  for (TimerRec& t : s.timers) {
    if (t.due_us <= now &&
        (!due || t.due_us < due->due_us || (t.due_us == due->due_us && t.seq < due->seq))) {
      due = &t;
    }
  }
  if (due) {
    out = Message{due->window, msg::kTimer, due->id, 0, tick_count()};
    due->due_us = now + std::int64_t{due->interval_ms} * 1000;
    due->seq = ++s.timer_seq;
    update_next_due();
    return true;
  }
  return false;
}

void UiHooks::block(std::int64_t deadline_us) {
  if (Host* h = g_host.load()) {
    h->block(deadline_us);
  } else {
    no_host.block(deadline_us);
  }
}

void UiHooks::wake() {
  if (Host* h = g_host.load()) h->wake();
  no_host.wake();
}

struct PostedCopy {
  std::uint32_t kind = 0;
  std::vector<std::uint8_t> bytes;
};

}  // namespace

namespace detail {
void mark_screen_dirty() {
  if (on_ui_thread()) {
    state().screen_dirty = true;
  } else if (ThreadId ui = g_ui_thread.load()) {
    wake_thread(ui);
  }
}
std::int64_t window_system_next_due_us() {
  return hooks().next_due.load();
}
}  // namespace detail

void set_host(Host* host) {
  claim_ui_thread();
  g_host.store(host);
  state().screen_dirty = true;
}
Host* current_host() {
  return g_host.load();
}

void push_input(const InputEvent& e) {
  {
    std::lock_guard lock(g_input_mutex);
    input_queue().push_back(e);
  }
  if (ThreadId ui = g_ui_thread.load()) wake_thread(ui);
}

bool register_class(const WindowClass& c) {
  if (!claim_ui_thread() || c.name.empty()) return false;
  return state().classes.emplace(c.name, c).second;
}

bool unregister_class(const std::u16string& name) {
  return on_ui_thread() && state().classes.erase(name) > 0;
}

bool class_registered(const std::u16string& name) {
  return on_ui_thread() && state().classes.count(name) > 0;
}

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
  rec->owner = is_window(p.owner) ? p.owner : 0;
  rec->instance = p.instance;
  rec->enabled = !(p.style & kStyleDisabled);
  rec->proc = cls->second.proc;
  Rect wa = work_area_rect();
  Rect r = p.rect;
  if (r.left == kDefaultPosition || r.top == kDefaultPosition) {
    int width = r.right == kDefaultPosition ? wa.width() : r.right - r.left;
    int height = r.bottom == kDefaultPosition ? wa.height() : r.bottom - r.top;
    r = Rect::from_size(wa.left, wa.top, width, height);
  } else if (r.right == kDefaultPosition || r.bottom == kDefaultPosition) {
    r = Rect::from_size(r.left, r.top, wa.width(), wa.height());
  }
  rec->rect = Rect{r.left, r.top, std::max(r.left, r.right), std::max(r.top, r.bottom)};
  resize_surface(*rec);
  rec->invalid = Rect{0, 0, rec->rect.width(), rec->rect.height()};
  WindowRec& ref = *rec;
  s.windows[w] = std::move(rec);
  s.zorder.push_back(w);
  {
    std::lock_guard lock(g_handles_mutex);
    handles()[w] = current_thread_id();
  }
  if (call_proc(ref, msg::kCreate, 0, reinterpret_cast<std::int64_t>(&p)) == -1) {
    destroy_window(w);
    return 0;
  }
  if (!is_window(w)) return 0;
  send_message(w, msg::kSize, 0, pack_size(ref.rect.width(), ref.rect.height()));
  if ((p.style & kStyleVisible) && is_window(w)) show_window(w, true);
  if (is_window(w)) detail::instance_window_created(w, p.class_name, ref.owner, p.style);
  return is_window(w) ? w : 0;
}

bool destroy_window(WindowHandle w) {
  WindowRec* r = find(w);
  if (!r || r->destroying) return false;
  State& s = state();
  r->destroying = true;
  detail::instance_window_destroyed(w);
  std::vector<WindowHandle> owned;
  for (WindowHandle o : s.zorder) {
    WindowRec* orec = find(o);
    if (orec && orec->owner == w) owned.push_back(o);
  }
  for (WindowHandle o : owned) destroy_window(o);
  if (r->visible) {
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
  update_next_due();
  std::erase(s.zorder, w);
  if (s.foreground == w) s.foreground = 0;
  if (s.focus == w) s.focus = 0;
  if (s.capture == w) s.capture = 0;
  if (s.last_down_window == w) s.last_down_window = 0;
  s.windows.erase(w);
  std::lock_guard lock(g_handles_mutex);
  handles().erase(w);
  return true;
}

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
void set_window_user_data(WindowHandle w, void* data) {
  if (WindowRec* r = find(w)) r->user = data;
}

Rect window_rect(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->rect : Rect{};
}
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
  r->rect = n;
  state().screen_dirty = true;
  if (sized) {
    resize_surface(*r);
    invalidate_rect(w);
  }
  if (moved) send_message(w, msg::kMove, 0, pack_point(n.left, n.top));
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
    if (!was) send_message(w, msg::kShow, 1);
    if (!is_window(w)) return false;
    r = find(w);
    if (r->enabled && !(r->style & kStyleNoActivate)) {
      set_foreground_window(w);
    } else {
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

std::vector<WindowHandle> top_level_windows() {
  if (!on_ui_thread()) return {};
  return state().zorder;
}

bool set_foreground_window(WindowHandle w) {
  WindowRec* r = find(w);
  if (!r || r->destroying) return false;
  State& s = state();
  raise(w);
  WindowHandle old = s.foreground;
  if (old != w) {
    s.foreground = w;
    s.screen_dirty = true;
    if (is_window(old)) send_message(old, msg::kActivate, 0, w);
    if (!is_window(w)) return false;
    send_message(w, msg::kActivate, 1, is_window(old) ? old : 0);
  }
  if (is_window(w) && s.foreground == w && s.focus != w) set_focus(w);
  return true;
}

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

WindowHandle set_focus(WindowHandle w) {
  if (!on_ui_thread()) return 0;
  State& s = state();
  if (w && !find(w)) return 0;
  WindowHandle old = s.focus;
  if (old == w) return old;
  s.focus = w;
  if (is_window(old)) send_message(old, msg::kKillFocus, w);
  if (w && is_window(w) && s.focus == w) send_message(w, msg::kSetFocus, is_window(old) ? old : 0);
  return old;
}

WindowHandle focus_window() {
  return on_ui_thread() ? state().focus : 0;
}

void enumerate_windows(const std::function<bool(WindowHandle)>& f) {
  for (WindowHandle w : top_level_windows()) {
    if (is_window(w) && !f(w)) break;
  }
}

WindowHandle find_window(const std::u16string& cls, const std::u16string* title) {
  for (WindowHandle w : top_level_windows()) {
    WindowRec* r = find(w);
    if (r && r->cls == cls && (!title || r->title == *title)) return w;
  }
  return 0;
}

WindowHandle set_capture(WindowHandle w) {
  if (!find(w)) return 0;
  State& s = state();
  WindowHandle old = s.capture;
  s.capture = w;
  if (old && old != w && is_window(old)) send_message(old, msg::kCaptureLost, 0, w);
  return old;
}

bool release_capture() {
  if (!on_ui_thread()) return false;
  State& s = state();
  WindowHandle old = s.capture;
  s.capture = 0;
  if (old && is_window(old)) send_message(old, msg::kCaptureLost, 0, 0);
  return true;
}

WindowHandle capture_window() {
  return on_ui_thread() ? state().capture : 0;
}

bool is_key_down(std::uint32_t k) {
  return on_ui_thread() && state().keys_down.count(k) > 0;
}

std::int64_t send_message(WindowHandle w, std::uint32_t id, std::uint64_t wparam,
                          std::int64_t lparam) {
  WindowRec* r = find(w);
  if (!r) return 0;
  return call_proc(*r, id, wparam, lparam);
}

bool post_message(WindowHandle w, std::uint32_t id, std::uint64_t wparam, std::int64_t lparam) {
  ThreadId thread;
  {
    std::lock_guard lock(g_handles_mutex);
    auto it = handles().find(w);
    if (it == handles().end()) return false;
    thread = it->second;
  }
  return post_thread_message(thread, Message{w, id, wparam, lparam, 0});
}

std::int64_t dispatch_message(const Message& m) {
  if (m.id == msg::kCopyDataPosted) {
    std::unique_ptr<PostedCopy> copy(reinterpret_cast<PostedCopy*>(m.lparam));
    if (!copy) return 0;
    return send_copy_data(m.window, 0, copy->kind, copy->bytes.data(), copy->bytes.size());
  }
  if (m.id == msg::kShellPopup) {
    shell::run_pending_popup();
    return 0;
  }
  WindowRec* r = find(m.window);
  if (!r) return 0;
  if (m.id != msg::kPaint) return call_proc(*r, m.id, m.wparam, m.lparam);
  r->paint_begun = false;
  std::int64_t result = call_proc(*r, m.id, m.wparam, m.lparam);
  // A procedure that does not paint still validates, so paints do not repeat forever.
  if ((r = find(m.window)) != nullptr && !r->paint_begun) r->invalid = Rect{};
  return result;
}

bool translate_message(const Message& m) {
  if (m.id != msg::kKeyDown && m.id != msg::kSysKeyDown) return false;
  std::uint16_t c = key_char(static_cast<std::uint32_t>(m.wparam), is_key_down(key::kShift));
  if (c == 0 || m.window == 0) return false;
  return post_message(m.window, msg::kChar, c, m.lparam);
}

bool peek_message_for(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                      bool remove) {
  return peek_posted_message(out, window, first, last, remove);
}

std::int64_t send_copy_data(WindowHandle to, WindowHandle from, std::uint32_t kind,
                            const void* data, std::size_t size) {
  CopyData cd{kind, data, size};
  return send_message(to, msg::kCopyData, from, reinterpret_cast<std::int64_t>(&cd));
}

bool post_copy_data(WindowHandle to, std::uint32_t kind, const void* data, std::size_t size) {
  auto copy = std::make_unique<PostedCopy>();
  copy->kind = kind;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  copy->bytes.assign(bytes, bytes + size);
  if (!post_message(to, msg::kCopyDataPosted, 0, reinterpret_cast<std::int64_t>(copy.get()))) {
    return false;
  }
  copy.release();  // NOLINT: dispatch_message frees it
  return true;
}

std::uint64_t set_timer(WindowHandle w, std::uint64_t id, std::uint32_t interval_ms) {
  if (!find(w)) return 0;
  State& s = state();
  if (id == 0) id = s.next_auto_timer++;
  std::erase_if(s.timers, [&](const TimerRec& t) { return t.window == w && t.id == id; });
  interval_ms = std::max<std::uint32_t>(interval_ms, 1);
  s.timers.push_back(
      TimerRec{w, id, interval_ms, now_us() + std::int64_t{interval_ms} * 1000, ++s.timer_seq});
  update_next_due();
  return id;
}

bool kill_timer(WindowHandle w, std::uint64_t id) {
  if (!on_ui_thread()) return false;
  std::size_t n =
      std::erase_if(state().timers, [&](const TimerRec& t) { return t.window == w && t.id == id; });
  update_next_due();
  return n > 0;
}

bool invalidate_rect(WindowHandle w, const Rect* area) {
  WindowRec* r = find(w);
  if (!r) return false;
  Rect all{0, 0, r->rect.width(), r->rect.height()};
  Rect add = area ? intersect(*area, all) : all;
  r->invalid = unite(r->invalid, add);
  return true;
}

bool validate_rect(WindowHandle w) {
  WindowRec* r = find(w);
  if (!r) return false;
  r->invalid = Rect{};
  return true;
}

Rect update_rect(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? r->invalid : Rect{};
}

bool update_window(WindowHandle w) {
  WindowRec* r = find(w);
  if (!r || r->invalid.empty()) return false;
  dispatch_message(Message{w, msg::kPaint, 0, 0, tick_count()});
  return true;
}

bool begin_paint(WindowHandle w, PaintInfo& info) {
  WindowRec* r = find(w);
  if (!r) return false;
  r->paint_begun = true;
  info.area = r->invalid;
  info.surface = &r->surface;
  r->invalid = Rect{};
  return true;
}

void end_paint(WindowHandle, const PaintInfo&) {
  if (on_ui_thread()) state().screen_dirty = true;
}

Bitmap* window_surface(WindowHandle w) {
  WindowRec* r = find(w);
  return r ? &r->surface : nullptr;
}

void compose_screen(Bitmap& out) {
  Size sz = screen_size();
  if (out.width() != sz.width || out.height() != sz.height) out = Bitmap(sz.width, sz.height);
  std::fill(out.pixels().begin(), out.pixels().end(), kDesktopColor);
  if (!on_ui_thread()) return;
  State& s = state();
  for (auto it = s.zorder.rbegin(); it != s.zorder.rend(); ++it) {
    WindowRec* r = find(*it);
    if (!r || !r->visible) continue;
    Rect vis = intersect(r->rect, screen_rect());
    for (int y = vis.top; y < vis.bottom; ++y) {
      const std::uint32_t* src = r->surface.row(y - r->rect.top) + (vis.left - r->rect.left);
      std::copy_n(src, vis.width(), out.row(y) + vis.left);
    }
  }
  shell::draw_bars(out);
}

WindowHandle window_from_point(Point p) {
  if (!on_ui_thread()) return 0;
  for (WindowHandle w : state().zorder) {
    WindowRec* r = find(w);
    if (r && r->visible && r->rect.contains(p)) return w;
  }
  return 0;
}

bool recognize_hold_gesture(WindowHandle w, Point) {
  State& s = state();
  if (!find(w) || s.press_us < 0) return false;
  if (s.press_hold) {
    s.press_hold = false;
    return true;
  }
  s.gesture_deadline = s.press_us + kHoldUs;
  update_next_due();
  bool held = false;
  for (;;) {
    // A quit ends the press as a release would: the program is going, and under a script the
    // clock may never reach the deadline.
    Message quit;
    bool ended = peek_posted_message(quit, 0, msg::kQuit, msg::kQuit, false);
    if (!ended) {
      std::lock_guard lock(g_input_mutex);
      for (const InputEvent& e : input_queue()) {
        if (e.kind == InputEvent::Kind::kQuit || e.kind == InputEvent::Kind::kPointerUp ||
            e.kind == InputEvent::Kind::kPointerDown ||
            (e.kind == InputEvent::Kind::kPointerMove &&
             (std::abs(e.point.x - s.press_point.x) > kStillPixels ||
              std::abs(e.point.y - s.press_point.y) > kStillPixels))) {
          ended = true;
          break;
        }
      }
    }
    if (ended) break;
    if (now_us() >= s.gesture_deadline) {
      held = true;
      break;
    }
    hooks().block(vclock::enabled() ? -1 : s.gesture_deadline);
  }
  s.gesture_deadline = -1;
  update_next_due();
  return held;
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
  g_ui_thread.store(0);
}

}  // namespace platform
