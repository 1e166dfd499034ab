// Between the window system, the shell and the device; not for other users.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/queue.h"
#include "platform/raster/geometry.h"
#include "platform/ui/host_headless.h"
#include "platform/ui/window.h"

namespace platform::detail {

// The composed screen is out of date (a bar, the title, the screen size changed).
void mark_screen_dirty();

}  // namespace platform::detail

// Between the window system's own files (records, input, messages, painting, timers).
namespace platform::window_system {

constexpr std::int64_t kDoubleClickUs = 500000;
constexpr int kStillPixels = 5;  // a press that moves further is no longer held still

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
  std::uint64_t fired_frame = 0;  // State::frame when it last fired
};

// The UI thread's queue extension: input, then paints, then timers, then the screen shown.
// Timers that are due when the screen is about to be shown fire first, each once, so changes
// made at one moment (a beat that lights a cell and pulses the pad) reach one frame.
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
  bool screen_dirty = true;  // the whole screen is to be composed again
  Rect screen_damage;        // screen coordinates: where paints changed windows since
  std::uint64_t frame = 1;   // counts the frames shown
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

State& state();
UiHooks& hooks();

extern std::atomic<ThreadId> g_ui_thread;
extern std::atomic<Host*> g_host;

// Handle -> owning thread, for posting from any thread.
extern std::mutex g_handles_mutex;
std::unordered_map<WindowHandle, ThreadId>& handles();

// Input pushed by the host, guarded by g_input_mutex.
extern std::mutex g_input_mutex;
std::deque<InputEvent>& input_queue();

bool on_ui_thread();
// Makes the calling thread the UI thread if there is none. False on any other thread.
bool claim_ui_thread();
// The record of a window of the UI thread; null on other threads.
WindowRec* find(WindowHandle w);
std::int64_t call_proc(WindowRec& r, std::uint32_t id, std::uint64_t wparam, std::int64_t lparam);

// Turns one input event into a message; false when it gives none (a bar took it, the window
// under it is disabled, ...).
bool convert_input(const InputEvent& e, Message& out);
bool pop_input(InputEvent& e);

// Hands the earliest of the hold gesture's deadline and the timers to the queue.
void update_next_due();

}  // namespace platform::window_system
