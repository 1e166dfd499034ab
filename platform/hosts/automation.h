// Automation scripts: a text file of commands, one a line, "#" starts a comment (a UTF-8
// byte-order mark at the start is skipped). docs/platform.md gives the syntax in full.
//
//   wait 500ms | wait 2s          let virtual time pass
//   key down|up|press NAME        a device key by name (script_key_names(), any case)
//   tap X Y | down X Y | move X Y | up X Y | hold X Y   stylus, screen coordinates
//   rotate | screenshot PATH.png | quit
//
// Under a script time is virtual: it advances only through wait, step by step to each next due
// event (window timers, wave-out buffers, the end of the wait), and before each step every other
// thread with a queue finishes its messages. The script runs on the UI thread, as its host:
// whenever the program's queue has nothing to do, the next command runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/raster/geometry.h"
#include "platform/ui/host.h"

namespace platform {

struct ScriptCommand {
  enum class Kind {
    kWait,
    kKeyDown,
    kKeyUp,
    kKeyPress,
    kTap,
    kDown,
    kMove,
    kUp,
    kHold,
    kRotate,
    kScreenshot,
    kQuit
  };
  Kind kind = Kind::kQuit;
  std::int64_t wait_us = 0;
  std::uint32_t key = 0;
  Point point;
  std::string path;
  int line = 0;
};

// Parses a whole script. On a bad line returns false with `error` = "line N: what is wrong".
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);

// The key F9 stands for: not a device key, it rotates the screen as the desktop host's F9 does.
constexpr std::uint32_t kScriptRotateKey = 0x10000;
// The device key for a script key name (any case); 0 for none.
std::uint32_t script_key(const std::string& name);
// Every key name a script accepts, separated by spaces ("... A-Z 0-9").
std::string script_key_names();
// The script syntax in brief, for the end of `metronome --help`.
std::string script_help();

class ScriptHost : public Host {
 public:
  // real_time: waits take real time and the clock is the real one (the caller leaves virtual time
  // off); screenshots and input are the same.
  explicit ScriptHost(std::vector<ScriptCommand> commands, bool real_time = false);

  void block(std::int64_t deadline_us) override;
  void wake() override;
  void present(const Bitmap&, const Rect&) override {}
  bool shows_frames() const override { return false; }  // screenshots compose their own
  bool headless() const override { return true; }

  // False when a screenshot could not be written or another thread never finished its messages
  // (both reported on standard error).
  bool ok() const { return ok_; }
  // How long (wall time) another thread may take over its messages before the run is given up.
  void set_settle_timeout_ms(int ms) { settle_timeout_ms_ = ms; }
  bool finished() const { return pc_ >= commands_.size() && !waiting_; }
  // The program waited for input at least once: false when it ended without running a loop (it
  // handed its command line over to a running copy).
  bool started() const { return started_; }

 private:
  void step();
  bool settle();
  void block_real_time(std::int64_t deadline_us);

  std::vector<ScriptCommand> commands_;
  std::size_t pc_ = 0;
  bool waiting_ = false;
  std::int64_t wait_end_ = 0;
  std::int64_t stalled_at_ = -1;
  bool ok_ = true;
  bool started_ = false;
  int settle_timeout_ms_ = 10000;
  bool real_time_ = false;
  std::mutex mutex_;
  std::condition_variable cv_;  // real time only: a wake() ends a wait early
  bool woken_ = false;
};

}  // namespace platform
