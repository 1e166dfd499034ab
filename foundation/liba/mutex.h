// Recursive mutex, its scope guard, and the manual-reset event.
#pragma once

#include "foundation/liba/nocopy.h"

namespace liba {

struct CriticalSection;
struct EventImpl;

// Recursive: the holder may lock again and must unlock as many times.
class Mutex : Nocopy {
 public:
  Mutex();
  ~Mutex();  // nobody may hold it then
  void lock();
  void unlock();

 private:
  CriticalSection* section;  // heap-allocated with the mutex
};

// Holds a Mutex for a scope, also when an exception passes.
class ScopedLock : Nocopy {
 public:
  explicit ScopedLock(Mutex& m) : mutex(m) { mutex.lock(); }
  ~ScopedLock() { mutex.unlock(); }

 private:
  Mutex& mutex;
};

// Manual-reset: once set it stays set, releasing every wait, until reset. Starts not set.
class Event : Nocopy {
 public:
  Event();
  ~Event();
  void wait();
  void set();
  void reset();

 private:
  EventImpl* impl;
};

}  // namespace liba
