// The single-instance channel between copies of the program run by one user.
//
// Every top-level window without a parent listens on a Unix socket named after its window class
// in the user's private runtime folder (platform/storage/runtime_folder.h). A second copy of the
// program connects to the socket of the class it looks for, learns which window answered, and hands
// it a block of bytes, which the first copy receives as a data-copy message of that window. See
// docs/single-instance.md for the protocol.
//
// Only the user's own processes can reach a socket: the folder is private and each side checks
// the other's credentials. A socket left behind by a process that died is found stale (nobody
// accepts on it) and is replaced by the next window that listens, or ignored by a copy looking for
// a running one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The listening end of one window. It serves connections on a thread of its own and calls
// `deliver` there, once per block received; the window system turns that into a data-copy message
// posted to the window's thread. The peer is told the block arrived when `deliver` has returned.
class InstanceListener {
 public:
  using Deliver = std::function<void(std::uint32_t kind, std::vector<std::uint8_t> bytes)>;

  // Starts listening for `window` (a handle of this process) under `class_name`. Null when a live
  // copy already listens on that class, or the socket cannot be made.
  static std::unique_ptr<InstanceListener> listen(const std::u16string& class_name,
                                                  std::uint32_t window, Deliver deliver);
  ~InstanceListener();  // stops serving and removes the socket if it is still this one's
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  const std::string& path() const;

  struct State;

 private:
  explicit InstanceListener(std::unique_ptr<State> s);
  std::unique_ptr<State> state_;
};

// A window of another copy reached through its instance socket.
class InstancePeer {
 public:
  // Connects to the socket of `class_name`. Null when there is none, it is stale, it belongs to
  // another user, or it does not answer within `timeout_ms`.
  static std::unique_ptr<InstancePeer> connect(const std::u16string& class_name,
                                               int timeout_ms = 5000);
  ~InstancePeer();
  InstancePeer(const InstancePeer&) = delete;
  InstancePeer& operator=(const InstancePeer&) = delete;

  // What the window told about itself.
  const std::u16string& class_name() const { return class_name_; }
  std::uint32_t window() const { return window_; }
  bool has_parent() const { return parent_ != 0; }

  // Hands over one block as a data-copy message of kind `kind`; true when the other copy
  // confirmed that it received it. One block per connection.
  bool send_copy_data(std::uint32_t kind, const void* data, std::size_t size);

 private:
  InstancePeer(int fd, int timeout_ms) : fd_(fd), timeout_ms_(timeout_ms) {}
  int fd_;
  int timeout_ms_;
  bool sent_ = false;
  std::u16string class_name_;
  std::uint32_t window_ = 0;
  std::uint32_t parent_ = 0;
};

// The largest block a listener accepts (a command line is far smaller).
constexpr std::size_t kInstanceMaxBlock = 1u << 20;

}  // namespace platform
