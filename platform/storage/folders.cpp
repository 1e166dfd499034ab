#include "platform/storage/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {
namespace {

// Lives until exit and is never destroyed, so a path expanded by a late log line (a static's
// destructor, an atexit handler) still finds it.
struct FolderState {
  std::mutex mutex;
  std::string module_override;  // all guarded by mutex
  bool folders_ready = false;
  std::array<std::string, 6> folders;
};

FolderState& folder_state() {
  static auto* s = new FolderState;
  return *s;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

std::string home() {
  return env("HOME");
}

// An XDG base folder: the variable when it holds an absolute path, else $HOME/fallback.
std::string xdg_base(const char* var, const char* fallback) {
  std::string v = env(var);
  if (!v.empty() && v[0] == '/') return v;
  const std::string h = home();
  return h.empty() ? std::string() : h + "/" + fallback;
}

std::string strip_slash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string documents_folder() {
  const std::string h = home();
  const std::string dirs = xdg_base("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs";
  // Only a regular file: opening a named pipe there would wait for a writer.
  struct stat st;
  std::ifstream in;
  if (::stat(dirs.c_str(), &st) == 0 && S_ISREG(st.st_mode)) in.open(dirs);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
    std::string v = line.substr(key.size(), line.size() - key.size() - 1);
    if (v.compare(0, 5, "$HOME") == 0) v = h + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
  }
  return h.empty() ? std::string() : h + "/Documents";
}

void load_folders() {
  FolderState& s = folder_state();
  if (s.folders_ready) return;
  const std::string data = xdg_base("XDG_DATA_HOME", ".local/share");
  const std::string config = xdg_base("XDG_CONFIG_HOME", ".config");
  auto under = [](const std::string& base, const char* rest) {
    return base.empty() ? std::string() : base + rest;
  };
  s.folders[static_cast<int>(Folder::my_documents)] = strip_slash(documents_folder());
  s.folders[static_cast<int>(Folder::windows)] = under(data, "/zazaviz");
  s.folders[static_cast<int>(Folder::startup)] = under(config, "/autostart");
  s.folders[static_cast<int>(Folder::programs)] = under(data, "/applications");
  s.folders[static_cast<int>(Folder::start_menu)] = under(data, "/applications");
  s.folders[static_cast<int>(Folder::program_files)] = std::string();
  s.folders_ready = true;
}

}  // namespace

std::string module_path() {
  {
    FolderState& s = folder_state();
    std::lock_guard lock(s.mutex);
    if (!s.module_override.empty()) return s.module_override;
  }
  // Doubled until the answer no longer fills the buffer, so no length is too long.
  std::vector<char> buffer(1024);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

void override_module_path(const std::string& path) {
  FolderState& s = folder_state();
  std::lock_guard lock(s.mutex);
  s.module_override = path;
}

std::string special_folder(Folder f) {
  FolderState& s = folder_state();
  std::lock_guard lock(s.mutex);
  load_folders();
  return s.folders[static_cast<int>(f)];
}

void override_folder(Folder f, const std::string& path) {
  FolderState& s = folder_state();
  std::lock_guard lock(s.mutex);
  load_folders();
  s.folders[static_cast<int>(f)] = strip_slash(path);
}

}  // namespace platform
