#include "foundation/os/log.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/os/registry.h"
#include "platform/core/process.h"
#include "platform/core/text.h"

namespace os {

void write_utf16le(File& file, const char16_t* begin, const char16_t* end) {
  if (end <= begin) return;
  // One platform write per call, so a line is whole in the file even if the process ends next.
  const std::vector<std::uint8_t> bytes =
      platform::utf16le_bytes(std::u16string_view(begin, static_cast<std::size_t>(end - begin)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::int32_t n =
        file.write(bytes.data() + done, static_cast<std::int32_t>(bytes.size() - done));
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

namespace {

// Owned by the accessor; lives until exit (never destroyed, so a late log call still works).
struct LogState {
  std::mutex mutex;  // guards the swap of the stream, which other threads may race with
  std::unique_ptr<liba::TextOStream<char16_t>> log_stream;
  bool log_enabled = false;
};

LogState& state() {
  static auto* s = new LogState;
  return *s;
}

}  // namespace

liba::TextOStream<char16_t>& get_log() {
  std::uint32_t value = 0;
  read_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Log", value);
  const bool enabled = value != 0;
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.log_stream && s.log_enabled == enabled) return *s.log_stream;
  s.log_stream.reset();  // closes the old file before a new one truncates it
  s.log_enabled = enabled;
  if (enabled) {
    s.log_stream = std::make_unique<Log<char16_t>>(u"%app_full_name%.txt");
  } else {
    s.log_stream = std::make_unique<liba::TextOStreamEmpty<char16_t>>();
  }
  return *s.log_stream;
}

void fatal_error(const std::u16string& place, const std::u16string& text) {
  liba::TextOStream<char16_t>& log = get_log();
  log << u"Gluck: " << text << u" @ " << place << u"\n";
  log.flush();
  platform::show_fatal_message_box(place, text);
  // A failure must not look like success to whoever started the program.
  platform::exit_now(platform::kFatalExitStatus);
}

}  // namespace os
