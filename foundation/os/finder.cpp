#include "foundation/os/finder.h"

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

}  // namespace

bool Finder::on_file(const std::u16string&) {
  return true;
}
bool Finder::on_directory(const std::u16string&) {
  return true;
}

bool Finder::find(const std::u16string& directory, const std::u16string& file_pattern,
                  const std::u16string& directory_pattern, bool recursive) {
  for (const auto& e : search(directory, file_pattern)) {
    if (e.is_directory) continue;
    if (!on_file(join_path(directory, platform::utf8_to_utf16(e.name)))) return false;
  }
  for (const auto& e : search(directory, directory_pattern)) {
    if (!e.is_directory || e.name == "." || e.name == "..") continue;
    const std::u16string path = join_path(directory, platform::utf8_to_utf16(e.name));
    if (!on_directory(path)) return false;
    if (recursive && !find(path, file_pattern, directory_pattern, true)) return false;
  }
  return true;
}

bool FinderCollector::on_file(const std::u16string& path) {
  results.push_back(path);
  return true;
}

}  // namespace os
