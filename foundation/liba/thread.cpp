#include "foundation/liba/thread.h"

#include <algorithm>

#include "platform/core/com.h"
#include "platform/core/thread.h"

namespace liba {

struct ThreadImpl {
  platform::NativeThread handle;  // empty before start and after join
  platform::ThreadId thread_id = 0;
};

Thread::Thread() : stop(false) {}

// A thread that was never joined is let go: it keeps running without this object (which its
// subclass must prevent) and releases itself when it ends.
Thread::~Thread() {
  platform::detach_thread(impl->handle);
}

bool Thread::start() {
  if (impl->handle.handle != 0) return false;
  stop = false;
  return platform::create_thread(&Thread::routine, this, impl->handle, impl->thread_id);
}

void Thread::routine(void* self) {
  [[maybe_unused]] platform::ComApartment apartment;
  static_cast<Thread*>(self)->run();
}

void Thread::request_stop() {
  stop.store(true);
}

bool Thread::stop_requested() const {
  return stop.load();
}

void Thread::join() {
  if (impl->handle.handle == 0) return;
  platform::join_thread(impl->handle);
  impl->thread_id = 0;
}

int Thread::platform_priority(int level) {
  return 3 - std::clamp(level, -2, 2);
}

bool Thread::set_priority(int level) {
  return platform::set_thread_priority(impl->thread_id, platform_priority(level));
}

std::uint32_t Thread::thread_id() const {
  return impl->thread_id;
}

}  // namespace liba
