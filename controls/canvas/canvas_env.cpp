// FIXME: route the log, the fatal error and path expansion through the foundation layer once it
// has them; until then the log goes to stderr when METRONOME_CANVAS_LOG is set.
#include "controls/canvas/canvas_env.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/raster/bmp.h"

namespace zazaviz::canvas_env {

namespace {

// Encodes each 16-bit unit on its own in one to three bytes; 0xE9, for example, becomes C3 A9.
std::string to_utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string app_path() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink adds no terminator, so the string is built from the returned length; a failure gives
  // an empty path.
  if (n <= 0) return {};
  std::string p(buf, static_cast<std::size_t>(n));
  // The trailing slash is dropped, so the text after the macro has to bring its own separator.
  return p.substr(0, p.rfind('/'));
}

}  // namespace

void log(std::u16string_view text) {
  // Read once, at the first call; any value turns the log on, even an empty one.
  static const bool on = std::getenv("METRONOME_CANVAS_LOG") != nullptr;
  if (on) std::fputs(to_utf8(text).c_str(), stderr);
}

void fatal_error(std::u16string_view place, std::u16string_view text) {
  std::fprintf(stderr, "Gluck: %s @ %s\n", to_utf8(text).c_str(), to_utf8(place).c_str());
  // Ends the process at once, without running destructors or atexit handlers.
  std::_Exit(0);
}

std::optional<platform::Bitmap> load_bitmap(const std::u16string& path) {
  std::string p = to_utf8(path);
  const std::string macro = "%app_path%";
  // The macro is expanded only at the very start of the path.
  if (p.compare(0, macro.size(), macro) == 0) p = app_path() + p.substr(macro.size());
  for (char& c : p)
    if (c == '\\') c = '/';
  return platform::load_bmp(p);
}

std::u16string decimal(long long value) {
  const std::string s = std::to_string(value);
  // Digits and the minus sign are ASCII, so widening char by char is exact.
  return std::u16string(s.begin(), s.end());
}

}  // namespace zazaviz::canvas_env
