// Named mutexes shared between processes of the same user.
//
// A named mutex is a lock file in the user's private runtime folder, locked with flock(). Every
// NamedMutex object is its own opening: two objects of the same name exclude each other even in
// one process, and the kernel releases the lock when its process ends, however it ends. The file
// stays behind (removing a lock file while others may open it would break the exclusion).
#pragma once

#include <memory>
#include <string>

namespace platform {

class NamedMutex {
 public:
  // Creates or opens the mutex `name`, not locked. Null when the runtime folder or the file is
  // not available.
  static std::unique_ptr<NamedMutex> open(const std::u16string& name);
  ~NamedMutex();  // unlocks if held and closes
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  void lock();  // waits without limit
  bool try_lock();
  void unlock();
  const std::string& path() const { return path_; }

 private:
  NamedMutex(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace platform
