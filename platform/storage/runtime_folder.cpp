#include "platform/storage/runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// Makes `path` a directory of ours with mode 0700, or says it cannot be.
bool ensure_private_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// The user's own folder that nobody else may enter. Links are followed: what counts is the
// folder reached.
bool is_own_private_dir(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 0077) == 0;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

std::string choose_runtime_parent(const std::string& xdg_runtime_dir,
                                  const std::string& run_user_dir) {
  if (is_own_private_dir(xdg_runtime_dir)) return xdg_runtime_dir;
  if (is_own_private_dir(run_user_dir)) return run_user_dir;
  return std::string();
}

std::string first_private_folder(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    if (!path.empty() && path[0] == '/' && ensure_private_dir(path)) return path;
  }
  return std::string();
}

std::string private_runtime_folder() {
  std::string parent = env("METRONOME_RUNTIME_DIR");
  if (parent.empty()) {
    parent =
        choose_runtime_parent(env("XDG_RUNTIME_DIR"), "/run/user/" + std::to_string(::geteuid()));
  }
  if (!parent.empty()) {
    const std::string path = parent + "/zazaviz";
    return ensure_private_dir(path) ? path : std::string();
  }
  // /tmp is shared: another user may have made the folder first. Then the user's own cache
  // folder, which nobody else can take.
  const std::string tmp = "/tmp/zazaviz-" + std::to_string(::geteuid());
  const std::string home = env("HOME");
  std::string cache;
  if (!home.empty() && home[0] == '/') {
    ::mkdir((home + "/.cache").c_str(), 0700);
    cache = home + "/.cache/zazaviz-runtime";
  }
  const std::string path = first_private_folder({tmp, cache});
  if (path.empty()) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
      std::fprintf(stderr,
                   "metronome: %s is not a private folder of this user, and there is no other: "
                   "a copy already running is not found\n",
                   tmp.c_str());
  }
  return path;
}

std::string object_file_name(std::u16string_view name) {
  std::string out;
  for (char16_t c : name) {
    bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                 c == u'_' || c == u'-' || (c == u'.' && !out.empty());
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%%%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  // Socket addresses hold 107 bytes; keep names well inside that, with room for the folder.
  constexpr std::size_t kMax = 48;
  if (out.size() > kMax) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the UTF-16 units
    for (char16_t c : name) {
      h = (h ^ (c & 0xFF)) * 1099511628211ull;
      h = (h ^ (c >> 8)) * 1099511628211ull;
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "~%016llx", static_cast<unsigned long long>(h));
    out = out.substr(0, kMax - 17) + buf;
  }
  return out;
}

}  // namespace platform
