/*
 * Runs a text script in place of a user. parse_script() turns the text into commands, and
 * ScriptHost::block(), called when the message loop would otherwise sleep, carries them out one
 * step at a time. On virtual time it lets the other threads fall quiet before a step and after
 * each move of the clock, so that the order of events does not hang on thread scheduling; on real
 * time a wait only delays the next command. pc_, waiting_ and wait_end_ keep the script's position
 * between calls, while woken_, guarded by mutex_, records wakes from other threads.
 */
#include "platform/hosts/automation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/raster/bitmap.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace platform {
namespace {

std::string upper(std::string s) {
  // toupper() is undefined for negative values other than EOF, hence the cast for bytes above
  // 0x7F.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool parse_int(const std::string& s, std::int64_t& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole string must be used up, so "12x" is refused rather than read as 12.
  return ec == std::errc() && p == s.data() + s.size();
}

bool parse_wait(const std::string& s, std::int64_t& us) {
  std::int64_t n = 0;
  // 100 days is 8,640,000 seconds, or 8.64e12 microseconds, so the multiplications below stay far
  // inside 64 bits.
  constexpr std::int64_t kMaxSeconds = 100LL * 24 * 3600;
  // Tested before "s", because "250ms" ends in "s" too and would leave "250m", which is no number.
  // Here it gives 250 * 1000 = 250000.
  if (s.size() > 2 && s.ends_with("ms") && parse_int(s.substr(0, s.size() - 2), n) && n >= 0 &&
      n <= kMaxSeconds * 1000) {
    us = n * 1000;
    return true;
  }
  if (s.size() > 1 && s.ends_with("s") && parse_int(s.substr(0, s.size() - 1), n) && n >= 0 &&
      n <= kMaxSeconds) {
    us = n * 1000000;
    return true;
  }
  return false;
}

bool parse_coord(const std::string& s, int& out) {
  std::int64_t v = 0;
  // The range is checked before the value is narrowed to int, and `out` keeps its old value on
  // failure.
  if (!parse_int(s, v) || v < 0 || v > 32767) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

namespace {

struct NamedKey {
  // Must be in upper case, since script_key() compares it with the upper-cased input.
  const char* name;
  std::uint32_t key;
};

// Every device key the SDL host maps, by the name a script gives it, in the order the help lists
// them. F1 and F2 are the soft keys; F9 rotates the screen, as on the host.
const NamedKey kNamedKeys[] = {
    {"LEFT", key::kLeft},       {"RIGHT", key::kRight},   {"UP", key::kUp},
    {"DOWN", key::kDown},       {"RETURN", key::kReturn}, {"ESCAPE", key::kEscape},
    {"BACK", key::kBackspace},  {"TAB", key::kTab},       {"SPACE", key::kSpace},
    {"PLUS", key::kPlus},       {"MINUS", key::kMinus},   {"HOME", key::kHome},
    {"END", key::kEnd},         {"PAGEUP", key::kPageUp}, {"PAGEDOWN", key::kPageDown},
    {"INSERT", key::kInsert},   {"DELETE", key::kDelete}, {"SHIFT", key::kShift},
    {"CONTROL", key::kControl}, {"ALT", key::kAlt},       {"APPS", key::kApps},
    {"SOFT1", key::kSoft1},     {"SOFT2", key::kSoft2},   {"F1", key::kSoft1},
    {"F2", key::kSoft2},        {"F3", key::kF3},         {"F4", key::kF4},
    {"F9", kScriptRotateKey},
};

}  // namespace

std::uint32_t script_key(const std::string& name) {
  std::string n = upper(name);
  if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9'))) {
    // A single letter or digit is its own key code, so "a" gives 'A', 65. It is settled here,
    // before the table is searched.
    return static_cast<std::uint32_t>(n[0]);
  }
  for (const NamedKey& k : kNamedKeys) {
    if (n == k.name) return k.key;
  }
  // parse_script() takes 0 as "unknown", so a table entry whose key is 0 could not be used.
  return 0;
}

std::string script_key_names() {
  std::string out;
  for (const NamedKey& k : kNamedKeys) {
    out += k.name;
    out += ' ';
  }
  return out + "A-Z 0-9";
}

std::string script_help() {
  const std::string indent(32, ' ');
  std::string keys, line = indent;
  std::istringstream names(script_key_names() + " (any case)");
  for (std::string name; names >> name;) {
    // Breaks the line before a word that would take it past 96 characters. A line that holds only
    // the indent takes its word whatever the length, so no blank line comes out.
    if (line.size() > indent.size() && line.size() + 1 + name.size() > 96) {
      keys += line + "\n";
      line = indent;
    }
    line += (line.size() > indent.size() ? " " : "") + name;
  }
  keys += line + "\n";
  return "Automation scripts (--script=FILE): one command a line, \"#\" starts a comment; time is\n"
         "virtual and moves only through wait.\n"
         "  wait Nms | wait Ns            let N milliseconds or seconds pass\n"
         "  key down|up|press NAME        a device key, NAME one of:\n" +
         keys +
         "  tap X Y | hold X Y            a stylus tap or press-and-hold at screen pixel X, Y\n"
         "  down X Y | move X Y | up X Y  the stylus pressed, moved, lifted\n"
         "  rotate                        turn the screen (F9 on the desktop window)\n"
         "  screenshot PATH.png           the whole screen, bars included\n"
         "  quit                          end the run (as the end of the script does)\n"
         "docs/platform.md describes them in full.\n";
}

// Stops at the first bad line and names it in `error`. `out` then still holds the commands before
// that line, so a caller must check the result before running them.
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
  using Kind = ScriptCommand::Kind;
  out.clear();
  // Editors on some desktops start UTF-8 files with a byte-order mark.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::istringstream in(text.starts_with(kBom) ? text.substr(kBom.size()) : text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number matches what an editor shows.
    ++number;
    // Cut before the words are split, so a "#" inside a screenshot path also starts a comment.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    // Splits at any white space: a path cannot contain a blank, and the carriage return of a CR LF
    // line end disappears.
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    ScriptCommand c;
    c.line = number;
    const std::string& verb = w[0];
    if (verb == "wait") {
      if (w.size() != 2 || !parse_wait(w[1], c.wait_us))
        return fail("expected: wait Nms | wait Ns");
      c.kind = Kind::kWait;
    } else if (verb == "key") {
      if (w.size() != 3) return fail("expected: key down|up|press NAME");
      if (w[1] == "down") {
        c.kind = Kind::kKeyDown;
      } else if (w[1] == "up") {
        c.kind = Kind::kKeyUp;
      } else if (w[1] == "press") {
        c.kind = Kind::kKeyPress;
      } else {
        return fail("expected down, up or press, not \"" + w[1] + "\"");
      }
      c.key = script_key(w[2]);
      if (c.key == 0) {
        return fail("unknown key \"" + w[2] + "\"; keys: " + script_key_names() + " (any case)");
      }
    } else if (verb == "tap" || verb == "down" || verb == "move" || verb == "up" ||
               verb == "hold") {
      if (w.size() != 3 || !parse_coord(w[1], c.point.x) || !parse_coord(w[2], c.point.y)) {
        return fail("expected: " + verb + " X Y (pixels from 0)");
      }
      c.kind = verb == "tap"    ? Kind::kTap
               : verb == "down" ? Kind::kDown
               : verb == "move" ? Kind::kMove
               : verb == "up"   ? Kind::kUp
                                : Kind::kHold;
    } else if (verb == "rotate" || verb == "quit") {
      if (w.size() != 1) return fail(verb + " takes no arguments");
      c.kind = verb == "rotate" ? Kind::kRotate : Kind::kQuit;
    } else if (verb == "screenshot") {
      if (w.size() != 2 || !w[1].ends_with(".png")) return fail("expected: screenshot PATH.png");
      c.kind = Kind::kScreenshot;
      c.path = w[1];
    } else {
      return fail("unknown command \"" + verb + "\"");
    }
    out.push_back(std::move(c));
  }
  return true;
}

ScriptHost::ScriptHost(std::vector<ScriptCommand> commands, bool real_time)
    : commands_(std::move(commands)), real_time_(real_time) {}

void ScriptHost::wake() {
  std::lock_guard lock(mutex_);
  // Stays set until block() consumes it, so a wake that comes before the wait is not lost.
  woken_ = true;
  cv_.notify_all();
}

// Returning without a step hands control back to the message loop, which looks for messages and
// calls again when it finds none. The script therefore moves on only when this thread has nothing
// left to handle.
void ScriptHost::block(std::int64_t deadline_us) {
  started_ = true;
  if (real_time_) {
    block_real_time(deadline_us);
    return;
  }
  auto take_wake = [&] {
    std::lock_guard lock(mutex_);
    bool w = woken_;
    woken_ = false;
    return w;
  };
  if (take_wake()) return;
  // Every other thread finishes its messages before anything else happens.
  if (!settle()) return;
  // While they settled, the other threads may have posted to this one; those messages are handled
  // before the next command runs.
  if (take_wake()) return;
  step();
}

// On real time the program's own timers and threads run as they would without a script; a wait
// only holds the next command back until its end.
void ScriptHost::block_real_time(std::int64_t deadline_us) {
  std::unique_lock lock(mutex_);
  if (!woken_) {
    if (!waiting_) {
      // Released first because step() can post a message, and a post calls the hooks' wake(),
      // which takes mutex_.
      lock.unlock();
      step();  // the next command
      return;
    }
    std::int64_t until = wait_end_;
    // Sleeps to the nearer of the two times. With wait_end_ at 5000 and a deadline of 3000, it
    // returns at 3000 so the timer can run, and waiting_ stays set until the clock reaches 5000.
    if (deadline_us >= 0) until = std::min(until, deadline_us);
    cv_.wait_for(lock, std::chrono::microseconds(std::max<std::int64_t>(0, until - now_us())),
                 [&] { return woken_; });
    if (now_us() >= wait_end_) waiting_ = false;
  }
  woken_ = false;
}

// A thread that never finishes its messages would make the rest of the run depend on timing;
// the run stops with a failure instead of going on.
bool ScriptHost::settle() {
  if (wait_until_quiescent(settle_timeout_ms_)) return true;
  // pc_ runs up to commands_.size() in normal use; one more marks a run stopped here. With 4
  // commands it becomes 5, so a later timeout neither reports nor posts the quit message again.
  if (pc_ <= commands_.size()) {
    std::fprintf(stderr,
                 "script: another thread has not finished its messages after %d ms; stopping\n",
                 settle_timeout_ms_);
    ok_ = false;
    waiting_ = false;
    pc_ = commands_.size() + 1;  // no further command runs
    post_quit_message(1);
  }
  return false;
}

// Does one thing per call: moves the clock within a wait, ends the run, or carries out one
// command. The message loop then handles the results before the next call.
void ScriptHost::step() {
  using Kind = ScriptCommand::Kind;
  std::int64_t now = now_us();
  // What the other threads have to do at the new instant (wave-out buffers finishing, their
  // messages) is done before this thread's timers of that instant run, so the order between the
  // two is the same in every run.
  const auto advance = [this](std::int64_t t) {
    vclock::advance_to(t);
    settle();
  };
  if (waiting_) {
    std::int64_t next = vclock::next_due_us();
    if (next >= 0 && next <= now) {
      // Something says it is due already: let it deliver once, then go on to the end of the wait.
      if (stalled_at_ != now) {
        stalled_at_ = now;
        advance(now);
        return;
      }
      // Treated as nothing pending, which sends the code below straight to the end of the wait.
      next = -1;
    }
    // Stops at each due time on the way. At 1000, with wait_end_ 5000 and something due at 3000,
    // this call moves to 3000 and the wait goes on; with nothing else due before 5000, a later
    // call moves there and ends it.
    if (next >= 0 && next < wait_end_) {
      advance(next);
    } else {
      advance(wait_end_);
      waiting_ = false;
    }
    return;
  }
  if (pc_ >= commands_.size()) {
    // Running off the end acts like "quit"; the exit code is 1 if something failed earlier.
    post_quit_message(ok_ ? 0 : 1);
    return;
  }
  // Moved on before the command runs, so kQuit can still set pc_ to the end.
  const ScriptCommand& c = commands_[pc_++];
  auto input = [](InputEvent::Kind kind, std::uint32_t k, Point p, bool hold = false) {
    InputEvent e;
    e.kind = kind;
    e.key = k;
    e.point = p;
    e.hold = hold;
    push_input(e);
  };
  using IK = InputEvent::Kind;
  switch (c.kind) {
    case Kind::kWait:
      waiting_ = true;
      // Only records the end, counted from the clock as the command runs; later calls do the
      // waiting.
      wait_end_ = now + c.wait_us;
      break;
    case Kind::kKeyDown:
      if (c.key == kScriptRotateKey) {
        input(IK::kRotate, 0, {});
        break;
      }
      input(IK::kKeyDown, c.key, {});
      break;
    case Kind::kKeyUp:
      // The turn is made on "key down", so the matching "key up" sends nothing and the pair
      // rotates once.
      if (c.key != kScriptRotateKey) input(IK::kKeyUp, c.key, {});
      break;
    case Kind::kKeyPress:
      if (c.key == kScriptRotateKey) {
        input(IK::kRotate, 0, {});
        break;
      }
      input(IK::kKeyDown, c.key, {});
      input(IK::kKeyUp, c.key, {});
      break;
    case Kind::kTap:
      // Both events are pushed in one step, so no virtual time passes between them.
      input(IK::kPointerDown, 0, c.point);
      input(IK::kPointerUp, 0, c.point);
      break;
    case Kind::kDown:
      input(IK::kPointerDown, 0, c.point);
      break;
    case Kind::kMove:
      input(IK::kPointerMove, 0, c.point);
      break;
    case Kind::kUp:
      input(IK::kPointerUp, 0, c.point);
      break;
    case Kind::kHold:
      // Pushed at one instant like a tap; only the `hold` flag on the first event tells the two
      // apart.
      input(IK::kPointerDown, 0, c.point, true);
      input(IK::kPointerUp, 0, c.point);
      break;
    case Kind::kRotate:
      input(IK::kRotate, 0, {});
      break;
    case Kind::kScreenshot: {
      Bitmap screen;
      compose_screen(screen);
      if (!write_png(screen, c.path)) {
        std::fprintf(stderr, "script line %d: cannot write %s\n", c.line, c.path.c_str());
        // A failed write does not stop the script, but it turns the final exit code into 1.
        ok_ = false;
      }
      break;
    }
    case Kind::kQuit:
      // Skips the remaining commands, in case block() is called again before the quit message is
      // taken.
      pc_ = commands_.size();
      post_quit_message(ok_ ? 0 : 1);
      break;
  }
}

}  // namespace platform
