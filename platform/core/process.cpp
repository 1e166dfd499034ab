/*
 * Passes a fatal error's text to a replaceable handler, or to standard error when none is set, and
 * can end the process without cleanup.
 */
#include "platform/core/process.h"

#include <unistd.h>

#include <mutex>

#include "platform/core/text.h"

namespace platform {
namespace {

std::mutex g_mutex;
MessageBoxHandler& handler() {
  static auto* h = new MessageBoxHandler;  // lives until exit: fatal errors may come late
  return *h;
}

void write_all(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    // write() may accept only part of the text, so each round continues after the bytes already
    // written.
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void set_message_box_handler(MessageBoxHandler h) {
  std::lock_guard lock(g_mutex);
  handler() = std::move(h);
}

void show_fatal_message_box(const std::u16string& caption, const std::u16string& text) {
  MessageBoxHandler h;
  {
    // Copied under the lock but called outside it, so a handler may block for long or install
    // another one without deadlock.
    std::lock_guard lock(g_mutex);
    h = handler();
  }
  if (h) {
    h(caption, text);
    return;
  }
  write_all(STDERR_FILENO, utf16_to_utf8(caption) + ": " + utf16_to_utf8(text) + "\n");
}

void exit_now(int status) {
  ::_exit(status);
}

}  // namespace platform
