// A fuzz input written to a temporary file, for readers that take a path.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class TempInput {
 public:
  TempInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::mkstemp(path_);
    if (fd < 0) return;
    ok_ = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!ok_) remove();
  }
  ~TempInput() { remove(); }
  TempInput(const TempInput&) = delete;
  TempInput& operator=(const TempInput&) = delete;

  bool ok() const { return ok_; }
  std::u16string path() const { return std::u16string(path_, path_ + sizeof path_ - 1); }
  // Readers keep the file open, so it can go as soon as they have opened it.
  void remove() {
    if (!removed_) ::unlink(path_);
    removed_ = true;
  }

 private:
  char path_[sizeof "/tmp/fuzz-input-XXXXXX"] = "/tmp/fuzz-input-XXXXXX";
  bool ok_ = false;
  bool removed_ = false;
};
