// Test support: a fresh temporary folder, removed with its contents at the end of the test, and
// an environment in which the registry, the program's path and the log live inside it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/storage/folders.h"
#include "platform/storage/registry.h"

namespace test_support {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "metronome-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

inline bool exists(const std::string& path) {
  return std::filesystem::exists(path);
}

// The registry folder and the program's path ("<tmp>/app/Zizuvoz.exe", so the log is
// "<tmp>/app/Zizuvoz.exe.txt") inside a temporary folder for the test's lifetime.
class Sandbox {
 public:
  Sandbox() {
    std::filesystem::create_directory(dir / "app");
    ::setenv("METRONOME_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    platform::registry::set_registry_dir(dir / "registry");
    platform::override_module_path(app_full_name());
  }
  ~Sandbox() {
    platform::override_module_path("");
    platform::registry::set_registry_dir("");
  }
  std::string app_full_name() const { return dir / "app/Zizuvoz.exe"; }
  std::string log_path() const { return app_full_name() + ".txt"; }
  std::string registry_dir() const { return dir / "registry"; }

  TempDir dir;
};

// UTF-16LE bytes of ASCII text, as the log file holds them.
inline std::string utf16le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

}  // namespace test_support
