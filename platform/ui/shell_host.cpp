// What the shell asks of the host: the cursor, holding off the idle timer, opening addresses.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/text.h"
#include "platform/ui/host.h"
#include "platform/ui/shell.h"
#include "platform/ui/shell_internal.h"
#include "platform/ui/window.h"

extern char** environ;

namespace platform::shell {

using namespace internal;

namespace {

std::mutex g_opener_mutex;
std::string& opener() {
  static auto* s = new std::string("xdg-open");
  return *s;
}
// The addresses a headless host was asked to open (guarded by g_opener_mutex).
std::vector<std::u16string>& opened_urls() {
  static auto* v = new std::vector<std::u16string>();
  return *v;
}

void apply_cursor() {
  if (Host* h = current_host()) {
    h->set_cursor(shell_state().wait_cursor ? CursorKind::kWait : shell_state().cursor);
  }
}

}  // namespace

namespace internal {

void forget_opened_urls() {
  std::lock_guard lock(g_opener_mutex);
  opened_urls().clear();
}

}  // namespace internal

void set_cursor(CursorKind kind) {
  shell_state().cursor = kind;
  apply_cursor();
}

void show_wait_cursor(bool on) {
  shell_state().wait_cursor = on;
  apply_cursor();
}

CursorKind current_cursor() {
  return shell_state().wait_cursor ? CursorKind::kWait : shell_state().cursor;
}

void reset_idle_timer() {
  ++shell_state().idle_resets;
  if (Host* h = current_host()) h->hold_off_idle();
}

int idle_timer_resets() {
  return shell_state().idle_resets;
}

bool open_url(const std::u16string& url) {
  if (url.empty() || url[0] == u'-') return false;
  std::string u8 = utf16_to_utf8(url);
  if (u8.find('\0') != std::string::npos) return false;
  std::string program;
  {
    std::lock_guard lock(g_opener_mutex);
    Host* host = current_host();
    if (!host || host->headless()) {
      // Headless and scripted runs start no browser: the address is only reported.
      opened_urls().push_back(url);
      std::fprintf(stderr, "open url: %s\n", u8.c_str());
      return true;
    }
    program = opener();
  }
  char* argv[] = {program.data(), u8.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background so no zombie stays; the opener's status does not matter.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

std::vector<std::u16string> opened_url_records() {
  std::lock_guard lock(g_opener_mutex);
  return opened_urls();
}

void set_url_opener(const std::string& program) {
  std::lock_guard lock(g_opener_mutex);
  opener() = program.empty() ? "xdg-open" : program;
}

}  // namespace platform::shell
