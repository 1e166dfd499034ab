#include "platform/storage/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>

namespace platform::registry {
namespace {

struct FileId {
  enum State { missing, present, failed } state = missing;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileId&) const = default;
};

FileId id_of(const struct stat& st) {
  FileId id;
  id.state = FileId::present;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

FileId stat_id(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    FileId id;
    id.state = errno == ENOENT ? FileId::missing : FileId::failed;
    return id;
  }
  return id_of(st);
}

struct RootCache {
  bool loaded = false;
  bool unreadable = false;  // the file exists but cannot be read: never replace it
  // The file does not parse and could not be moved aside: `tree` holds what could be read, and
  // nothing is saved over the file until a write under the lock has moved it aside.
  bool stuck = false;
  FileId id;
  std::shared_ptr<const Key> tree;
};

// Lives until exit and is never destroyed, so a registry read from a late log line (a static's
// destructor, an atexit handler) still finds it.
struct Store {
  std::mutex mutex;
  std::string dir_override;  // all guarded by mutex
  std::string cache_dir;
  RootCache cache[4];
  FileId stuck_reported[4];  // the broken file last reported as stuck, per root
};

Store& store() {
  static auto* s = new Store;
  return *s;
}

std::atomic<void (*)(SavePhase)> g_hook{nullptr};

void hook(SavePhase p) {
  if (auto h = g_hook.load()) h(p);
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

std::string dir_locked() {
  if (!store().dir_override.empty()) return store().dir_override;
  std::string d = env("METRONOME_REGISTRY_DIR");
  if (!d.empty()) return d;
  d = env("XDG_CONFIG_HOME");
  if (d.empty() || d[0] != '/') d = env("HOME") + "/.config";
  return d + "/zazaviz/registry";
}

// The folder for this call; the caches are dropped when it moved.
std::string use_dir_locked() {
  std::string d = dir_locked();
  Store& s = store();
  if (d != s.cache_dir) {
    for (RootCache& c : s.cache) c = RootCache{};
    for (FileId& id : s.stuck_reported) id = FileId{};
    s.cache_dir = d;
  }
  return d;
}

std::string file_in(const std::string& dir, Root r) {
  return dir + "/" + root_name(r) + ".reg";
}

int index_of(Root r) {
  return static_cast<int>(r);
}

bool make_dirs(const std::string& dir) {
  for (std::size_t p = 1; p <= dir.size(); ++p) {
    if (p < dir.size() && dir[p] != '/') continue;
    const std::string part = dir.substr(0, p);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool read_all(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    const ssize_t k = ::read(fd, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return false;
    if (k == 0) return true;
    out.append(buf, static_cast<std::size_t>(k));
  }
}

// The folder's cross-process lock: flock on <folder>/.lock, held while the object lives.
class FolderLock {
 public:
  explicit FolderLock(const std::string& dir) {
    if (!make_dirs(dir)) return;
    fd = ::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~FolderLock() {
    if (fd >= 0) ::close(fd);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool ok() const { return fd >= 0; }

 private:
  int fd = -1;
};

// Writes `tree` as the root's new file. Under the folder lock. Each save gives the file a
// modification time later than the one it replaces, so (inode, size, mtime) never repeats even
// when the file system reuses the inode within one clock tick.
bool save_locked(const std::string& dir, Root r, const Key& tree, FileId& id) {
  const std::string path = file_in(dir, r);
  const std::string temp = path + ".tmp";
  const std::string text = format_file(tree, r);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::size_t half = text.size() / 2;
  bool ok = write_all(fd, text.data(), half);
  if (ok) hook(SavePhase::temp_half_written);
  ok = ok && write_all(fd, text.data() + half, text.size() - half);
  if (ok) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t t = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    const FileId old = stat_id(path);
    if (old.state == FileId::present) t = std::max(t, old.mtime_ns + 1);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(t / 1000000000);
    times[1].tv_nsec = static_cast<long>(t % 1000000000);
    ::futimens(fd, times);
    ok = ::fsync(fd) == 0;
  }
  struct stat st;
  ok = ok && ::fstat(fd, &st) == 0;
  ::close(fd);
  if (ok) hook(SavePhase::temp_synced);
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  hook(SavePhase::renamed);
  id = id_of(st);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::string aside_name(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  struct tm tm;
  ::localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string base = path + ".broken-" + stamp;
  std::string name = base;
  for (int n = 2; ::access(name.c_str(), F_OK) == 0; ++n) name = base + "-" + std::to_string(n);
  return name;
}

// A broken file that cannot be moved aside: its values are used as read, and it is said once per
// version of the file.
void keep_stuck(RootCache& fresh, ParseResult& parsed, const std::string& path, Root r,
                const char* why) {
  fresh.stuck = true;
  FileId& reported = store().stuck_reported[index_of(r)];
  if (!(reported == fresh.id)) {
    reported = fresh.id;
    const std::string message = "registry: cannot parse " + path + " at line " +
                                std::to_string(parsed.error_line) + ": " + parsed.error +
                                "; cannot move it aside (" + why +
                                "), so the values that could be read are used and it is not "
                                "changed\n";
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
  }
  fresh.tree = std::make_shared<const Key>(std::move(parsed.root));
}

// Brings the cache of `r` up to date with its file. Under the store's mutex; `held` is the folder
// lock when the caller has it already.
void refresh_locked(const std::string& dir, Root r, const FolderLock* held) {
  RootCache& c = store().cache[index_of(r)];
  const std::string path = file_in(dir, r);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const FileId now = stat_id(path);
    if (c.loaded && now == c.id) return;
    RootCache fresh;
    fresh.loaded = true;
    fresh.id = now;
    fresh.tree = std::make_shared<const Key>();
    if (now.state == FileId::missing) {
      c = std::move(fresh);
      return;
    }
    const int fd =
        now.state == FileId::present ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile: look again
    std::string bytes;
    struct stat st;
    // A registry file that is not a regular file (a named pipe) is unreadable, never waited on.
    const bool read_ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 &&
                         read_all(fd, bytes);
    if (fd >= 0) ::close(fd);
    if (!read_ok) {
      fresh.loaded = false;  // look again next time
      fresh.unreadable = true;
      c = std::move(fresh);
      return;
    }
    fresh.id = id_of(st);
    ParseResult parsed = parse_file(bytes, r);
    if (parsed.error_line == 0) {
      fresh.tree = std::make_shared<const Key>(std::move(parsed.root));
      c = std::move(fresh);
      return;
    }
    // Broken. Under the folder lock, and only if nobody replaced it meanwhile, move it aside and
    // write what could be read as the new file.
    std::unique_ptr<FolderLock> own;
    if (held == nullptr) {
      own = std::make_unique<FolderLock>(dir);
      if (!own->ok()) {
        keep_stuck(fresh, parsed, path, r, "the folder lock is not available");
        c = std::move(fresh);
        return;
      }
    }
    if (!(stat_id(path) == fresh.id)) continue;
    const std::string aside = aside_name(path);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
      keep_stuck(fresh, parsed, path, r, std::strerror(errno));
      c = std::move(fresh);
      return;
    }
    std::string message = "registry: cannot parse " + path + " at line " +
                          std::to_string(parsed.error_line) + ": " + parsed.error +
                          "; moved it to " + aside + " and kept the values that could be read\n";
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
    FileId saved;
    if (save_locked(dir, r, parsed.root, saved)) {
      fresh.id = saved;
    } else {
      fresh.id = stat_id(path);
    }
    fresh.tree = std::make_shared<const Key>(std::move(parsed.root));
    c = std::move(fresh);
    return;
  }
  // The file keeps changing under us: keep what we have, and look again next time.
  c.loaded = false;
  if (!c.tree) c.tree = std::make_shared<const Key>();
}

std::vector<std::u16string> split(std::u16string_view subkey) {
  std::vector<std::u16string> out;
  std::size_t p = 0;
  while (p <= subkey.size()) {
    const std::size_t q = std::min(subkey.find(u'\\', p), subkey.size());
    if (q > p) out.emplace_back(subkey.substr(p, q - p));
    p = q + 1;
  }
  return out;
}

const Key* walk(const Key& root, const std::vector<std::u16string>& path) {
  const Key* k = &root;
  for (const auto& name : path) {
    k = k->find_child(name);
    if (k == nullptr) return nullptr;
  }
  return k;
}

// Applies `change` to the latest contents of `r` under both locks and saves when it changed
// something. Under the store's mutex. Returns the tree now current, or null on failure.
std::shared_ptr<const Key> mutate_locked(Root r, const std::function<bool(Key&)>& change) {
  const std::string dir = use_dir_locked();
  FolderLock lock(dir);
  if (!lock.ok()) return nullptr;
  RootCache& c = store().cache[index_of(r)];
  if (c.stuck) c.loaded = false;  // with the lock held, try again to move it aside
  refresh_locked(dir, r, &lock);
  if (c.unreadable || c.stuck || !c.loaded) return nullptr;
  Key copy = *c.tree;
  if (!change(copy)) return c.tree;
  FileId id;
  if (!save_locked(dir, r, copy, id)) return nullptr;
  c.id = id;
  c.tree = std::make_shared<const Key>(std::move(copy));
  return c.tree;
}

}  // namespace

void set_registry_dir(const std::string& dir) {
  std::lock_guard lock(store().mutex);
  store().dir_override = dir;
}

std::string registry_dir() {
  std::lock_guard lock(store().mutex);
  return dir_locked();
}

std::string registry_file(Root r) {
  return file_in(registry_dir(), r);
}

bool open_key(Root root, std::u16string_view subkey, bool create, KeyHandle& out) {
  out = KeyHandle{};
  std::vector<std::u16string> path = split(subkey);
  std::lock_guard lock(store().mutex);
  const std::string dir = use_dir_locked();
  refresh_locked(dir, root, nullptr);
  std::shared_ptr<const Key> tree = store().cache[index_of(root)].tree;
  const Key* key = walk(*tree, path);
  if (key == nullptr) {
    if (!create || path.size() > kMaxKeyDepth) return false;
    for (const auto& name : path)
      if (!valid_key_name(name)) return false;
    tree = mutate_locked(root, [&](Key& t) {
      Key* k = &t;
      bool changed = false;
      for (const auto& name : path) {
        Key* next = k->find_child(name);
        if (next == nullptr) {
          next = &k->child(name);
          changed = true;
        }
        k = next;
      }
      return changed;
    });
    if (!tree) return false;
    key = walk(*tree, path);
    if (key == nullptr) return false;
  }
  out.root = root;
  out.path = std::move(path);
  out.tree = std::move(tree);
  out.key = key;
  return true;
}

std::optional<Value> KeyHandle::query(std::u16string_view name) const {
  if (key == nullptr) return std::nullopt;
  const Value* v = key->find_value(name);
  if (v == nullptr) return std::nullopt;
  return *v;
}

std::vector<std::u16string> KeyHandle::subkeys() const {
  std::vector<std::u16string> out;
  if (key == nullptr) return out;
  for (const Key& c : key->children) out.push_back(c.name);
  return out;
}

bool KeyHandle::set(std::u16string_view name, std::uint32_t type, std::vector<std::uint8_t> data) {
  if (key == nullptr || !valid_value_name(name)) return false;
  std::lock_guard lock(store().mutex);
  std::shared_ptr<const Key> now = mutate_locked(root, [&](Key& t) {
    Key* k = &t;
    for (const auto& n : path) k = &k->child(n);
    Value v;
    v.name = std::u16string(name);
    v.type = type;
    v.data = std::move(data);
    return k->set_value(std::move(v));
  });
  if (!now) return false;
  const Key* k = walk(*now, path);
  if (k == nullptr) return false;
  tree = std::move(now);
  key = k;
  return true;
}

void set_save_hook(void (*h)(SavePhase)) {
  g_hook.store(h);
}

}  // namespace platform::registry
