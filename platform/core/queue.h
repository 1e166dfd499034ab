// Per-thread message queues.
//
// A thread gets its queue the first time it calls ensure_message_queue() (or any get/peek);
// from then on any thread may post to it by ThreadId. The queue goes away when its thread ends.
// Messages carry a window handle (0 for thread messages), a number and two parameters. User
// messages start at msg::kUser (1024).
//
// The window system and the hosts extend the UI thread's queue through QueueHooks: when no posted
// message is waiting, the hooks may produce one (host input, a due window timer, a paint), tell
// when they next will, and replace the blocking wait (the SDL host waits in its event pump).
#pragma once

#include <cstdint>

#include "platform/core/thread.h"

namespace platform {

using WindowHandle = std::uint32_t;

struct Message {
  WindowHandle window = 0;
  std::uint32_t id = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  std::uint32_t time = 0;  // tick count when it was posted
};

namespace msg {
constexpr std::uint32_t kNull = 0x0000;
constexpr std::uint32_t kQuit = 0x0012;
constexpr std::uint32_t kUser = 0x0400;
}  // namespace msg

class QueueHooks {
 public:
  virtual ~QueueHooks() = default;
  // Called on the queue's thread when nothing is posted. Fill `out` and return true to deliver.
  virtual bool generate(Message& out) = 0;
  // Clock time (platform::now_us) at which generate() may next produce a message; -1 if none
  // is known. Called from any thread, at times under the queue's lock: it must not wait for a lock
  // that is held while posting a message.
  virtual std::int64_t next_due_us() = 0;
  // Blocks the queue's thread until wake() is called or the clock passes `deadline_us`
  // (-1: no deadline). May return early; the queue checks again.
  virtual void block(std::int64_t deadline_us) = 0;
  // Ends a block() in progress or makes the next one return at once. Called from any thread.
  virtual void wake() = 0;
};

// Creates the calling thread's queue if it has none.
void ensure_message_queue();

// Installs (or, with nullptr, removes) hooks on the calling thread's queue. Not owned.
void set_queue_hooks(QueueHooks* hooks);

// Posts to a thread's queue. False when that thread has no queue.
bool post_thread_message(ThreadId thread, const Message& m);

// Waits for the next message of the calling thread's queue. Returns false for the quit message.
bool get_message(Message& out);

// Looks at the calling thread's queue without waiting. With `remove` the message is taken.
bool peek_message(Message& out, bool remove);

// Like peek_message, but only among posted messages for `window` (0: any window) whose number
// lies in [first, last]. Generated messages are not considered.
bool peek_posted_message(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                         bool remove);

// Posts the quit message (wparam = exit code) to the calling thread's queue.
void post_quit_message(int exit_code);

// Makes the calling thread's current or next wait return, so its loop looks again.
void wake_thread(ThreadId thread);

// True when every queue other than the caller's is empty and its thread is waiting with nothing
// to do. wait_until_quiescent() waits for that, giving up after `real_timeout_ms` of wall time
// (returns false then), so a hang fails a test instead of stopping it.
bool queues_quiescent();
bool wait_until_quiescent(int real_timeout_ms = 10000);

}  // namespace platform
