/*
 * Turns a path that may start with a macro into a plain one, and splits or joins paths as text.
 * expand_path gets the value of a leading macro from match_macro, then appends the rest of the
 * path. match_macro in turn uses the splitting helpers on the module's own path. Text is converted
 * where it meets the platform layer, which uses UTF-8.
 */
#include "foundation/os/path.h"

#include "platform/core/text.h"
#include "platform/storage/file.h"
#include "platform/storage/folders.h"

namespace os {
namespace {

bool is_separator(char16_t c) {
  return c == u'/' || c == u'\\';
}

std::size_t last_separator(const std::u16string& path) {
  return path.find_last_of(u"/\\");
}

std::u16string module_path() {
  return platform::utf8_to_utf16(platform::module_path());
}

std::u16string folder(platform::Folder f) {
  return platform::utf8_to_utf16(platform::special_folder(f));
}

// The macro at the start of `path` and its value; false when there is none.
bool match_macro(const std::u16string& path, std::size_t& length, std::u16string& value) {
  struct Macro {
    const char16_t* name;
    int folder;  // -1, -2, -3: the module's full path, its directory, its file name
  };
  // The names end in "%", so none is the start of another and the order of rows does not matter.
  // Folder values must not be negative, as negative numbers select a module path.
  static const Macro macros[] = {
      {u"%app_full_name%", -1},
      {u"%app_path%", -2},
      {u"%app_name%", -3},
      {u"%my_documents%", static_cast<int>(platform::Folder::my_documents)},
      {u"%windows%", static_cast<int>(platform::Folder::windows)},
      {u"%startup%", static_cast<int>(platform::Folder::startup)},
      {u"%programs%", static_cast<int>(platform::Folder::programs)},
      {u"%start_menu%", static_cast<int>(platform::Folder::start_menu)},
      {u"%program_files%", static_cast<int>(platform::Folder::program_files)},
  };
  for (const Macro& m : macros) {
    const std::u16string name = m.name;
    if (!starts_with(path, name)) continue;
    length = name.size();
    if (m.folder >= 0) {
      value = folder(static_cast<platform::Folder>(m.folder));
    } else {
      const std::u16string full = module_path();
      if (m.folder == -1) value = full;
      // For a module at "/opt/m/app" this gives "/opt/m", so "%app_path%/x" does not end up with
      // two separators.
      if (m.folder == -2) value = strip_separator(directory_of(full));
      if (m.folder == -3) value = file_name_of(full);
    }
    return true;
  }
  return false;
}

}  // namespace

std::u16string expand_path(const std::u16string& path) {
  std::u16string out;
  std::size_t start = 0;
  std::size_t length = 0;
  // A match puts the value straight into out, and copying resumes after the macro, at index 10 for
  // "%app_path%\a". The value is not searched for macros again.
  if (match_macro(path, length, out)) start = length;
  for (std::size_t i = start; i < path.size(); ++i)
    out.push_back(path[i] == u'\\' ? u'/' : path[i]);
  return out;
}

std::u16string directory_of(const std::u16string& path) {
  const std::size_t p = last_separator(path);
  return p == std::u16string::npos ? std::u16string() : path.substr(0, p + 1);
}

std::u16string strip_separator(const std::u16string& path) {
  if (!path.empty() && is_separator(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

std::u16string file_name_of(const std::u16string& path) {
  const std::size_t p = last_separator(path);
  return p == std::u16string::npos ? path : path.substr(p + 1);
}

std::u16string base_name(std::u16string_view path) {
  const std::size_t sep = path.find_last_of(u"\\/");
  std::u16string_view name = sep == std::u16string_view::npos ? path : path.substr(sep + 1);
  // Folders are cut off first, so a dot in "a.b/ding" is not taken for an extension. ".skin" gives
  // empty text.
  const std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  return std::u16string(name);
}

std::u16string parent_of(const std::u16string& path) {
  // Without the strip, "a/b/" would give itself; with it, the result is "a/".
  return directory_of(strip_separator(path));
}

std::u16string join_path(const std::u16string& directory, const std::u16string& name) {
  if (directory.empty()) return name;
  return strip_separator(directory) + u"/" + name;
}

bool starts_with(const std::u16string& text, const std::u16string& prefix) {
  // compare limits the count to the text's length, so a text shorter than the prefix simply
  // differs. An empty prefix matches any text.
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool is_directory(const std::u16string& path) {
  return platform::is_directory(platform::utf16_to_utf8(expand_path(strip_separator(path))));
}

}  // namespace os
