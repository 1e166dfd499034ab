#include "platform/hosts/entry.h"
#include "platform/link/link_session.h"

// GCC sees null dereferences inside CLI11's inlined string handling that cannot happen.
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/audio/waveout.h"
#include "platform/core/clock.h"
#include "platform/core/process.h"
#include "platform/core/text.h"
#include "platform/hosts/automation.h"
#include "platform/hosts/host_sdl.h"
#include "platform/raster/font.h"
#include "platform/storage/registry.h"
#include "platform/ui/host_headless.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"

namespace platform {
namespace {

ProgramOptions g_options;
const char kModuleToken = 0;

const char* kVersion = "metronome 0.1.0";

bool parse_screen(const std::string& s, int& w, int& h) {
  auto x = s.find('x');
  if (x == std::string::npos) return false;
  auto number = [](const std::string& t, int& out) {
    if (t.empty() || t.size() > 4) return false;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return ec == std::errc() && p == t.data() + t.size();
  };
  // Below 96 pixels the bars leave no work area to speak of.
  return number(s.substr(0, x), w) && number(s.substr(x + 1), h) && w >= 96 && h >= 96 &&
         w <= 4096 && h <= 4096;
}

// SIGINT, SIGTERM and SIGHUP (the terminal closed) ask the program to quit, as closing the host
// window does: the application's modal loop ends and it shuts down in order. The signals are
// blocked in every thread (threads started later inherit the mask) and taken by a thread of their
// own, so nothing runs in a signal handler. A second signal while the first is being handled ends
// the process at once.
class QuitSignals {
 public:
  QuitSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
    thread_ = std::thread([this] { watch(); });
  }
  ~QuitSignals() {
    stopping_ = true;
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  void watch() {
    bool asked = false;
    for (;;) {
      int sig = 0;
      if (sigwait(&set_, &sig) != 0) continue;
      if (stopping_) return;
      if (asked) std::_Exit(128 + sig);
      asked = true;
      push_input(InputEvent{InputEvent::Kind::kQuit, 0, {}, false});
    }
  }

  sigset_t set_;
  sigset_t old_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The rest of the command line as one text: arguments with spaces are quoted.
std::u16string join(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    if (!out.empty()) out += ' ';
    out += a.find(' ') == std::string::npos ? a : "\"" + a + "\"";
  }
  return utf8_to_utf16(out);
}

}  // namespace

const ProgramOptions& program_options() {
  return g_options;
}
const void* module_instance() {
  return &kModuleToken;
}

int run_program(int argc, char** argv, ApplicationEntry app,
                const std::vector<ApplicationOption>& application_options) {
  CLI::App cli("Metronome on the emulated handheld device.", "metronome");
  ProgramOptions o;
  std::string device = "pocket", screen = "240x320";
  std::vector<std::string> rest;
  bool version = false;
  cli.add_option("--device", device, "device kind: pocket (touch screen) or smartphone (keypad)")
      ->check(CLI::IsMember({"pocket", "smartphone"}))
      ->capture_default_str();
  cli.add_option("--screen", screen, "screen size in pixels, WxH (96 to 4096 each)")
      ->capture_default_str();
  cli.add_option("--os-major", o.device.os_major,
                 "OS major version; 5 or above gives pocket computers soft keys")
      ->check(CLI::Range(1, 99))
      ->capture_default_str();
  cli.add_option("--zoom", o.zoom,
                 "host window zoom, a whole number (default and at most: what fits the desktop)")
      ->check(CLI::Range(1, 16));
  cli.add_flag("--headless", o.headless, "no host window; the screen exists in memory only");
  cli.add_option("--audio", o.audio,
                 "wave-out backend: auto (SDL, else null with a warning), sdl, null, wav:PATH "
                 "(capture to a WAV file)")
      ->check([](const std::string& v) -> std::string {
        if (v == "auto" || v == "sdl" || v == "null") return "";
        if (v.rfind("wav:", 0) == 0 && v.size() > 4) return "";
        return "must be auto, sdl, null or wav:PATH";
      })
      ->capture_default_str();
  cli.add_option("--registry", o.registry, "registry folder (default under the config home)");
  cli.add_option("--script", o.script,
                 "run an automation script (headless, virtual time), then quit")
      ->check(CLI::ExistingFile);
  std::string script_time = "virtual";
  cli.add_option("--script-time", script_time,
                 "virtual (the default: a script's waits take no real time, runs repeat exactly) "
                 "or real (waits take real time, real sound allowed: for programs that talk to "
                 "the outside world)")
      ->check(CLI::IsMember({"virtual", "real"}))
      ->capture_default_str();
  cli.add_flag("--link", o.link,
               "join the tempo session of music programs on the local network for this run "
               "(docs/link.md)");
  std::vector<std::string> application_values(application_options.size());
  for (std::size_t i = 0; i < application_options.size(); ++i) {
    const ApplicationOption& a = application_options[i];
    cli.add_option(a.name, application_values[i], a.help)->type_name(a.value_name);
  }
  cli.add_flag("--version", version, "print the version and exit");
  cli.add_option("args", rest, "passed on to the application");
  cli.positionals_at_end(false);
  cli.footer(
      "Keys in the window: the mouse is the stylus (right button: press-and-hold), Enter is the\n"
      "action key, Escape is back, F1/F2 are the soft keys, F3/F4 call/end, F9 rotates the\n"
      "screen. Beside them, as on a desktop: Space starts and stops, + and - (also = and the\n"
      "keypad's + and -) step the tempo by 1, T taps (as Enter and the digits do).\n\n"
      "Environment: METRONOME_RUNTIME_DIR=DIR runs an independent copy; otherwise a second copy "
      "hands over and ends.\n\n" +
      script_help());

  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(cli.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    for (char& c : what) {
      if (c == '\n') c = ' ';
    }
    std::fprintf(stderr, "metronome: %s (see --help)\n", what.c_str());
    return 2;
  }
  if (version) {
    std::puts(kVersion);
    return 0;
  }
  if (!parse_screen(screen, o.device.width, o.device.height)) {
    std::fprintf(stderr, "metronome: --screen: expected WxH, 96 to 4096 each, not \"%s\"\n",
                 screen.c_str());
    return 2;
  }
  o.device.kind = device == "smartphone" ? DeviceKind::kSmartphone : DeviceKind::kPocket;

  std::vector<ScriptCommand> script;
  if (!o.script.empty()) {
    std::ifstream in(o.script, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!in || !parse_script(text.str(), script, error)) {
      std::fprintf(stderr, "metronome: %s: %s\n", o.script.c_str(),
                   in ? error.c_str() : "cannot read");
      return 2;
    }
    o.headless = true;
    o.script_real_time = script_time == "real";
    if (!o.script_real_time) vclock::enable(0);
  }
  g_options = o;
  set_link_requested(o.link);
  set_device_profile(o.device);
  // Real sound cannot follow virtual time: a script plays silently at the clock's pace unless it
  // captures to a file.
  std::string audio = o.audio;
  if (!o.script.empty() && !o.script_real_time && (audio == "auto" || audio == "sdl"))
    audio = "null";
  if (std::string error = set_waveout_backend(audio); !error.empty()) {
    std::fprintf(stderr, "metronome: --audio: %s\n", error.c_str());
    return 2;
  }
  if (!o.registry.empty()) set_registry_dir(o.registry);

  std::optional<QuitSignals> quit_signals;
  quit_signals.emplace();
  std::unique_ptr<Host> host;
  ScriptHost* script_host = nullptr;
  if (!o.script.empty()) {
    auto s = std::make_unique<ScriptHost>(std::move(script), o.script_real_time);
    script_host = s.get();
    host = std::move(s);
  } else if (o.headless) {
    host = std::make_unique<HeadlessHost>();
  } else {
    std::string error;
    {
      // SDL's X input method would parse the locale's whole compose table (a third of a
      // megabyte, twice) for text input the host never asks for. Set only while nothing else
      // touches the environment, and gone before the program starts anything else.
      const bool compose_set = std::getenv("XCOMPOSEFILE") != nullptr;
      if (!compose_set) setenv("XCOMPOSEFILE", "/dev/null", 1);
      // fontconfig reads its configuration and caches beside SDL's start, not after it.
      std::thread fonts([] { prepare_fonts(); });
      host = make_sdl_host(o.zoom, error);
      fonts.join();
      if (!compose_set) unsetenv("XCOMPOSEFILE");
    }
    if (!host) {
      std::fprintf(stderr, "metronome: cannot open the host window: %s (try --headless)\n",
                   error.c_str());
      return 1;
    }
  }
  set_host(host.get());
  if (!host->headless()) {
    // A fatal error on the UI thread shows the shell's box; elsewhere it stays on stderr.
    set_message_box_handler([](const std::u16string& caption, const std::u16string& text) {
      if (is_ui_thread()) {
        shell::message_box(foreground_window(), caption, text);
      } else {
        std::fprintf(stderr, "%s: %s\n", utf16_to_utf8(caption).c_str(),
                     utf16_to_utf8(text).c_str());
      }
    });
  }
  std::vector<std::string> handed_on;
  for (std::size_t i = 0; i < application_options.size(); ++i) {
    std::string value = application_values[i];
    if (value.empty()) continue;
    if (application_options[i].path) {
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(value, ec);
      if (!ec) value = absolute.lexically_normal().string();
    }
    handed_on.push_back(application_options[i].name + "=" + value);
  }
  handed_on.insert(handed_on.end(), rest.begin(), rest.end());
  // SDL's sound starts beside the application's start: the player's first open is awaited.
  std::thread audio_warm_up;
  if (!o.headless) audio_warm_up = std::thread([] { waveout_warm_up(); });
  int status = app(module_instance(), join(handed_on));
  if (audio_warm_up.joinable()) audio_warm_up.join();
  // The watcher posts into the window system and wakes the host: it stops before they go.
  quit_signals.reset();
  if (script_host && !script_host->ok() && status == 0) status = 1;
  if (script_host && !script_host->started()) {
    std::fputs(
        "metronome: a running copy took the command line and the script did not run; "
        "for a copy of its own, set METRONOME_RUNTIME_DIR to a folder of its own\n",
        stderr);
  }
  set_message_box_handler({});
  reset_window_system();
  host.reset();
  return status;
}

}  // namespace platform
