/*
 * Processes of one user exclude each other through an exclusive flock on a per-name file in their
 * private runtime folder.
 */
#include "platform/instance/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/storage/runtime_folder.h"

namespace platform {

std::unique_ptr<NamedMutex> NamedMutex::open(const std::u16string& name) {
  std::string folder = private_runtime_folder();
  if (folder.empty()) return nullptr;
  std::string path = folder + "/" + object_file_name(name) + ".lock";
  // Each open has its own lock state, so two objects with one name exclude each other even within
  // one process.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  return std::unique_ptr<NamedMutex>(new NamedMutex(fd, std::move(path)));
}

// The file stays: unlinking it could let two holders lock different files under one name.
NamedMutex::~NamedMutex() {
  ::close(fd_);
}  // closing the last descriptor drops the lock

void NamedMutex::lock() {
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

bool NamedMutex::try_lock() {
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    // A lock held elsewhere gives EWOULDBLOCK, hence false at once.
    if (errno != EINTR) return false;
  }
}

void NamedMutex::unlock() {
  ::flock(fd_, LOCK_UN);
}

}  // namespace platform
