/*
 * Hides the standard library's locks and condition variable behind heap objects that each Mutex or
 * Event creates and deletes itself.
 */
#include "foundation/liba/mutex.h"

#include <condition_variable>
#include <mutex>

namespace liba {

struct CriticalSection {
  std::recursive_mutex mutex;
};

struct EventImpl {
  std::mutex mutex;
  std::condition_variable cv;
  bool signalled = false;
};

Mutex::Mutex() : section(new CriticalSection) {}
Mutex::~Mutex() {
  delete section;
}
void Mutex::lock() {
  section->mutex.lock();
}
void Mutex::unlock() {
  section->mutex.unlock();
}

Event::Event() : impl(new EventImpl) {}
Event::~Event() {
  delete impl;
}

// The flag is tested under the mutex, so a set() that came earlier returns at once and a spurious
// wakeup sleeps again.
void Event::wait() {
  std::unique_lock lock(impl->mutex);
  impl->cv.wait(lock, [this] { return impl->signalled; });
}

void Event::set() {
  std::lock_guard lock(impl->mutex);
  impl->signalled = true;
  impl->cv.notify_all();
}

void Event::reset() {
  std::lock_guard lock(impl->mutex);
  impl->signalled = false;
}

}  // namespace liba
