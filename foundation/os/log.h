// The diagnostic log and the fatal error routine.
//
// The log is a process-wide wide-text stream: the UTF-16 file "%app_full_name%.txt" while the
// registry value "Log" under "HKEY_CURRENT_USER\Software\Orvek" is not 0, else a sink that drops
// everything. The switch is read again at every get_log() call; each change from off to on
// starts a new, empty file. Use the result at once and never keep it: the next call may replace
// the stream.
#pragma once

#include <string>

#include "foundation/liba/mutex.h"
#include "foundation/liba/text_ostream.h"
#include "foundation/os/file.h"

namespace os {

// Writes UTF-16 little-endian bytes in one platform write.
void write_utf16le(File& file, const char16_t* begin, const char16_t* end);

// Writes the characters' UTF-16 little-endian bytes to a file that starts with the byte-order
// mark FF FE. A file that cannot be created records "can't open file" and drops every write.
template <class C>
class TextOStreamFile : public liba::TextOStream<C> {
  static_assert(sizeof(C) == 2, "the file holds UTF-16 text");

 public:
  // Creates the file empty (truncating an existing one); path macros are expanded.
  explicit TextOStreamFile(const std::u16string& path) : file(path, 1) {
    const unsigned char bom[2] = {0xFF, 0xFE};
    file.write(bom, 2);
  }
  void write(const C* begin, const C* end) override {
    write_utf16le(file, reinterpret_cast<const char16_t*>(begin),
                  reinterpret_cast<const char16_t*>(end));
  }
  // Asks the platform to flush the file's buffers to storage.
  void flush() override { file.flush(); }

 protected:
  File file;
};

// TextOStreamFile whose write and flush hold a Mutex, so lines from several threads never
// interleave within one write.
template <class C>
class Log : public TextOStreamFile<C> {
 public:
  using TextOStreamFile<C>::TextOStreamFile;
  void write(const C* begin, const C* end) override {
    liba::ScopedLock lock(mutex);
    TextOStreamFile<C>::write(begin, end);
  }
  void flush() override {
    liba::ScopedLock lock(mutex);
    TextOStreamFile<C>::flush();
  }

 private:
  liba::Mutex mutex;
};

// The log stream for this call (see above).
liba::TextOStream<char16_t>& get_log();

// For conditions that must not happen: writes "Gluck: <text> @ <place>" as a line to the log and
// flushes it, shows a message box (caption `place`, message `text`, one OK button), then ends the
// process at once with a non-zero status (platform::kFatalExitStatus): no destructors run and
// no settings are saved.
[[noreturn]] void fatal_error(const std::u16string& place, const std::u16string& text);

}  // namespace os
