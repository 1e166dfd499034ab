#include "foundation/os/finder.h"

#include <set>

#include "foundation/os/path.h"
#include "platform/core/text.h"
#include "platform/storage/file.h"

namespace os {
namespace {

std::vector<platform::DirEntry> search(const std::u16string& directory,
                                       const std::u16string& pattern) {
  return platform::find_entries(
      platform::utf16_to_utf8(expand_path(join_path(directory, pattern))));
}

// The entry's name as a path of the program, when that path opens the same entry again: bytes
// that are not UTF-8 would come back as other bytes, a "\" becomes a separator, and a macro at
// the start (with no directory before it) would be expanded.
bool reachable_name(const std::u16string& directory, const std::string& name,
                    std::u16string& wide) {
  wide = platform::utf8_to_utf16(name);
  if (platform::utf16_to_utf8(wide) != name || name.find('\\') != std::string::npos) return false;
  return !directory.empty() || expand_path(wide) == wide;
}

using Entered = std::set<platform::FileIdentity>;

// Each folder is entered once, so symbolic links that lead back up cannot make the search endless.
bool find_in(Finder& finder, const std::u16string& directory, const std::u16string& file_pattern,
             const std::u16string& directory_pattern, bool recursive, Entered& entered) {
  std::u16string name;
  for (const auto& e : search(directory, file_pattern)) {
    // Only regular files: opening a named pipe or a device could wait for ever.
    if (!e.is_regular || !reachable_name(directory, e.name, name)) continue;
    if (!finder.on_file(join_path(directory, name))) return false;
  }
  for (const auto& e : search(directory, directory_pattern)) {
    if (!e.is_directory || e.name == "." || e.name == "..") continue;
    if (!reachable_name(directory, e.name, name)) continue;
    const std::u16string path = join_path(directory, name);
    if (!finder.on_directory(path)) return false;
    if (!recursive || !entered.insert(e.identity).second) continue;
    if (!find_in(finder, path, file_pattern, directory_pattern, true, entered)) return false;
  }
  return true;
}

}  // namespace

bool Finder::on_file(const std::u16string&) {
  return true;
}
bool Finder::on_directory(const std::u16string&) {
  return true;
}

bool Finder::find(const std::u16string& directory, const std::u16string& file_pattern,
                  const std::u16string& directory_pattern, bool recursive) {
  Entered entered;
  platform::FileIdentity self;
  const std::u16string here = directory.empty() ? std::u16string(u".") : directory;
  if (platform::file_identity(platform::utf16_to_utf8(expand_path(here)), self)) {
    entered.insert(self);
  }
  return find_in(*this, directory, file_pattern, directory_pattern, recursive, entered);
}

bool FinderCollector::on_file(const std::u16string& path) {
  results.push_back(path);
  return true;
}

}  // namespace os
