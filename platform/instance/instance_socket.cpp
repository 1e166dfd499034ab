#include "platform/instance/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <thread>

#include "platform/core/text.h"
#include "platform/storage/runtime_folder.h"

namespace platform {
namespace {

constexpr char kMagic[4] = {'Z', 'Z', 'I', '1'};
constexpr std::uint8_t kAck = 'A';
constexpr std::size_t kMaxClassName = 256;
// A peer of ours answers at once; this only bounds a wedged one (for a served connection: its
// whole message, however it trickles in).
constexpr int kServeTimeoutMs = 2000;
// Connections served at once; one more waits for the oldest to end (at most its deadline).
constexpr std::size_t kMaxServed = 8;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Like read_all, but gives up at `deadline` or when `wake` becomes readable.
bool read_all_by(int fd, int wake, void* data, std::size_t size,
                 std::chrono::steady_clock::time_point deadline) {
  auto* p = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    const int r = ::poll(fds, 2, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || fds[1].revents != 0) return false;
    ssize_t n = ::recv(fd, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void set_timeouts(int fd, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The other end runs as this user (the folder keeps others out; this checks again).
bool peer_is_us(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

// The socket address of a class's socket. A socket address holds about 100 bytes; when the
// folder's path makes the whole too long, the address goes through the folder opened as a
// descriptor ("/proc/self/fd/<n>/<name>"), which names the same file whatever the folder's path.
// Bind and connect while the object lives.
class SocketAddress {
 public:
  SocketAddress() = default;
  ~SocketAddress() {
    if (dir_fd_ >= 0) ::close(dir_fd_);
  }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;

  // False when there is no runtime folder, or it cannot be opened.
  bool make(const std::u16string& class_name, std::string& path) {
    const std::string folder = private_runtime_folder();
    if (folder.empty()) return false;
    const std::string name = object_file_name(class_name) + ".sock";
    path = folder + "/" + name;
    std::string short_path = path;
    if (path.size() >= sizeof addr_.sun_path) {
      dir_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir_fd_ < 0) return false;
      short_path = "/proc/self/fd/" + std::to_string(dir_fd_) + "/" + name;
      if (short_path.size() >= sizeof addr_.sun_path) return false;
    }
    addr_ = {};
    addr_.sun_family = AF_UNIX;
    std::memcpy(addr_.sun_path, short_path.c_str(), short_path.size() + 1);
    return true;
  }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t size() const { return sizeof addr_; }

 private:
  sockaddr_un addr_{};
  int dir_fd_ = -1;
};

// A window that should listen and cannot is said on standard error: a second copy would not find
// this one.
void say_cannot_listen(const std::string& path, int error) {
  std::fprintf(stderr, "instance: cannot listen on %s (%s); another copy will not find this one\n",
               path.c_str(), std::strerror(error));
}

int new_socket() {
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Whoever holds this may decide that a socket is stale and replace or remove it.
class GuardLock {
 public:
  explicit GuardLock(const std::string& socket_path) {
    fd_ = ::open((socket_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~GuardLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  GuardLock(const GuardLock&) = delete;
  GuardLock& operator=(const GuardLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

struct InstanceListener::State {
  std::string path;
  std::u16string class_name;
  std::uint32_t window = 0;
  Deliver deliver;
  int listen_fd = -1;
  int wake_read = -1;
  int wake_write = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  std::thread thread;
  // Each accepted connection is served on a thread of its own, so a slow peer holds only itself.
  struct Served {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Served> served;

  ~State() {
    for (int fd : {listen_fd, wake_read, wake_write}) {
      if (fd >= 0) ::close(fd);
    }
  }

  void serve() {
    for (;;) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake_read, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) break;
      if (fds[0].revents & POLLIN) {
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) start_serving(fd);
      }
    }
    for (Served& s : served) s.thread.join();  // the wake pipe ends them at once
    served.clear();
  }

  void start_serving(int fd) {
    served.remove_if([](Served& s) {
      if (!s.done->load()) return false;
      s.thread.join();
      return true;
    });
    if (served.size() >= kMaxServed) {
      served.front().thread.join();
      served.pop_front();
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    served.push_back({std::thread([this, fd, done] {
                        serve_one(fd);
                        ::close(fd);
                        done->store(true);
                      }),
                      done});
  }

  void serve_one(int fd) {
    if (!peer_is_us(fd)) return;
    set_timeouts(fd, kServeTimeoutMs);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kServeTimeoutMs);
    std::vector<std::uint8_t> hello(kMagic, kMagic + 4);
    put_u32(hello, window);
    put_u32(hello, 0);  // a window that listens has no parent
    put_u32(hello, static_cast<std::uint32_t>(class_name.size()));
    const std::vector<std::uint8_t> name = utf16le_bytes(class_name);
    hello.insert(hello.end(), name.begin(), name.end());
    if (!write_all(fd, hello.data(), hello.size())) return;
    std::uint8_t header[8];
    // A probe, or a copy that gave up.
    if (!read_all_by(fd, wake_read, header, sizeof header, deadline)) return;
    std::uint32_t kind = get_u32(header);
    std::uint32_t size = get_u32(header + 4);
    if (size > kInstanceMaxBlock) return;
    std::vector<std::uint8_t> bytes(size);
    if (!read_all_by(fd, wake_read, bytes.data(), bytes.size(), deadline)) return;
    deliver(kind, std::move(bytes));
    write_all(fd, &kAck, 1);
  }
};

InstanceListener::InstanceListener(std::unique_ptr<State> s) : state_(std::move(s)) {}

const std::string& InstanceListener::path() const {
  return state_->path;
}

std::unique_ptr<InstanceListener> InstanceListener::listen(const std::u16string& class_name,
                                                           std::uint32_t window, Deliver deliver) {
  auto s = std::make_unique<State>();
  SocketAddress addr;
  if (!addr.make(class_name, s->path)) {
    if (!s->path.empty()) say_cannot_listen(s->path, errno);
    return nullptr;
  }
  s->class_name = class_name;
  s->window = window;
  s->deliver = std::move(deliver);

  GuardLock guard(s->path);
  s->listen_fd = new_socket();
  if (s->listen_fd < 0) return nullptr;
  if (::bind(s->listen_fd, addr.get(), addr.size()) != 0) {
    if (errno != EADDRINUSE) {
      say_cannot_listen(s->path, errno);
      return nullptr;
    }
    // Something is there: a live copy's socket, or one left by a process that died.
    int probe = new_socket();
    if (probe < 0) return nullptr;
    set_timeouts(probe, kServeTimeoutMs);
    bool live = ::connect(probe, addr.get(), addr.size()) == 0 ||
                (errno != ECONNREFUSED && errno != ENOENT);
    ::close(probe);
    if (live) return nullptr;
    ::unlink(s->path.c_str());
    if (::bind(s->listen_fd, addr.get(), addr.size()) != 0) {
      say_cannot_listen(s->path, errno);
      return nullptr;
    }
  }
  struct stat st {};
  if (::chmod(s->path.c_str(), 0600) != 0 || ::lstat(s->path.c_str(), &st) != 0 ||
      ::listen(s->listen_fd, 16) != 0) {
    ::unlink(s->path.c_str());
    return nullptr;
  }
  s->dev = st.st_dev;
  s->ino = st.st_ino;

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    ::unlink(s->path.c_str());
    return nullptr;
  }
  s->wake_read = pipe_fds[0];
  s->wake_write = pipe_fds[1];
  State* raw = s.get();
  s->thread = std::thread([raw] { raw->serve(); });
  return std::unique_ptr<InstanceListener>(new InstanceListener(std::move(s)));
}

InstanceListener::~InstanceListener() {
  std::uint8_t b = 1;
  while (::write(state_->wake_write, &b, 1) < 0 && errno == EINTR) {
  }
  state_->thread.join();
  GuardLock guard(state_->path);
  struct stat st {};
  // Another window may have replaced ours after deciding it was stale; leave that one alone.
  if (::lstat(state_->path.c_str(), &st) == 0 && st.st_dev == state_->dev &&
      st.st_ino == state_->ino) {
    ::unlink(state_->path.c_str());
  }
}

std::unique_ptr<InstancePeer> InstancePeer::connect(const std::u16string& class_name,
                                                    int timeout_ms) {
  std::string path;
  SocketAddress addr;
  if (!addr.make(class_name, path)) return nullptr;
  int fd = new_socket();
  if (fd < 0) return nullptr;
  std::unique_ptr<InstancePeer> peer(new InstancePeer(fd, timeout_ms));
  set_timeouts(fd, timeout_ms);
  // A stale socket refuses the connection; that copy is gone and is ignored.
  if (::connect(fd, addr.get(), addr.size()) != 0) return nullptr;
  if (!peer_is_us(fd)) return nullptr;
  std::uint8_t hello[16];
  if (!read_all(fd, hello, sizeof hello) || std::memcmp(hello, kMagic, 4) != 0) return nullptr;
  peer->window_ = get_u32(hello + 4);
  peer->parent_ = get_u32(hello + 8);
  std::uint32_t length = get_u32(hello + 12);
  if (length > kMaxClassName) return nullptr;
  std::vector<std::uint8_t> units(2 * std::size_t{length});
  if (!read_all(fd, units.data(), units.size())) return nullptr;
  for (std::size_t i = 0; i < units.size(); i += 2) {
    peer->class_name_ += static_cast<char16_t>(units[i] | units[i + 1] << 8);
  }
  return peer;
}

InstancePeer::~InstancePeer() {
  ::close(fd_);
}

bool InstancePeer::send_copy_data(std::uint32_t kind, const void* data, std::size_t size) {
  if (sent_ || size > kInstanceMaxBlock) return false;
  sent_ = true;
  std::vector<std::uint8_t> out;
  put_u32(out, kind);
  put_u32(out, static_cast<std::uint32_t>(size));
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + size);
  std::uint8_t ack = 0;
  return write_all(fd_, out.data(), out.size()) && read_all(fd_, &ack, 1) && ack == kAck;
}

}  // namespace platform
