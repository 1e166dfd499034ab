// Messages: the UI thread's queue hooks, sending, posting and dispatching, copied data.
#include <memory>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/ui/device.h"
#include "platform/ui/host.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace platform {

using namespace window_system;

namespace window_system {

// Supplies the UI thread's next message when nothing is posted, and carries messages to window
// procedures, either at once or through the owning thread's queue. Each call gives at most one
// message, trying input, then paints, then timers, and shows a changed screen on the way. Copied
// data travels as a heap block whose ownership passes from the poster to the dispatcher.
bool UiHooks::generate(Message& out) {
  if (!on_ui_thread()) return false;
  State& s = state();
  InputEvent e;
  while (pop_input(e)) {
    if (convert_input(e, out)) return true;
  }
  // Back to front. The area stays invalid until the paint is handled, so a kPaint taken but not
  // dispatched is generated again.
  for (auto it = s.zorder.rbegin(); it != s.zorder.rend(); ++it) {
    WindowRec* r = find(*it);
    if (r && r->visible && !r->invalid.empty()) {
      out = Message{r->handle, msg::kPaint, 0, 0, tick_count()};
      return true;
    }
  }
  const auto fire_due = [&](bool once_per_frame) {
    const std::int64_t now = now_us();
    TimerRec* due = nullptr;
    for (TimerRec& t : s.timers) {
      // With `once_per_frame`, a timer that already fired since the last frame is passed over, so
      // a short interval cannot hold back the screen forever.
      if (t.due_us > now || (once_per_frame && t.fired_frame == s.frame)) continue;
      if (!due || t.due_us < due->due_us || (t.due_us == due->due_us && t.seq < due->seq)) due = &t;
    }
    if (!due) return false;
    out = Message{due->window, msg::kTimer, due->id, 0, tick_count()};
    // Counted from now, not from the missed time: a 16 ms timer due at 100 ms but fired at 150 ms
    // is next due at 166 ms, with no catching up.
    due->due_us = now + std::int64_t{due->interval_ms} * 1000;
    // A fresh number puts this timer behind others due at the same moment, so they take turns.
    due->seq = ++s.timer_seq;
    due->fired_frame = s.frame;
    update_next_due();
    return true;
  };
  if (s.screen_dirty || !s.screen_damage.empty()) {
    if (fire_due(true)) return true;
    const bool whole = s.screen_dirty;
    const Rect damage = s.screen_damage;
    s.screen_dirty = false;
    s.screen_damage = Rect{};
    // The frame is counted even when no host shows it, which makes every timer eligible again.
    ++s.frame;
    if (Host* h = g_host.load(); h && h->shows_frames()) {
      const Size sz = screen_size();
      const Rect area =
          compose_screen_area(s.screen, whole ? Rect{0, 0, sz.width, sz.height} : damage);
      if (!area.empty()) h->present(s.screen, area);
    }
  }
  return fire_due(false);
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
  // Woken even with a host installed, since the thread may have begun waiting here before the host
  // was set.
  no_host.wake();
}

}  // namespace window_system

namespace {

struct PostedCopy {
  std::uint32_t kind = 0;
  std::vector<std::uint8_t> bytes;
};

}  // namespace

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
    // Only the thread id is taken under the lock. The window may be gone by the time the message
    // is dispatched, which then answers 0.
    thread = it->second;
  }
  return post_thread_message(thread, Message{w, id, wparam, lparam, 0});
}

std::int64_t dispatch_message(const Message& m) {
  if (m.id == msg::kCopyDataPosted) {
    // Takes ownership before anything else, so the bytes are freed even if the window no longer
    // exists. Such a message can be dispatched only once.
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

bool peek_message_for(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                      bool remove) {
  return peek_posted_message(out, window, first, last, remove);
}

std::int64_t send_copy_data(WindowHandle to, WindowHandle from, std::uint32_t kind,
                            const void* data, std::size_t size) {
  // Lives on this stack frame, which suffices because the send is synchronous; a receiver must
  // copy whatever it keeps.
  CopyData cd{kind, data, size};
  return send_message(to, msg::kCopyData, from, reinterpret_cast<std::int64_t>(&cd));
}

bool post_copy_data(WindowHandle to, std::uint32_t kind, const void* data, std::size_t size) {
  auto copy = std::make_unique<PostedCopy>();
  copy->kind = kind;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  copy->bytes.assign(bytes, bytes + size);
  // Until the post succeeds the block is still owned here, so a failed post frees it.
  if (!post_message(to, msg::kCopyDataPosted, 0, reinterpret_cast<std::int64_t>(copy.get()))) {
    return false;
  }
  copy.release();  // NOLINT: dispatch_message frees it
  return true;
}

}  // namespace platform
