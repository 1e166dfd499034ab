#include "platform/hosts/automation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/raster/bitmap.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace platform {
namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool parse_int(const std::string& s, std::int64_t& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool parse_wait(const std::string& s, std::int64_t& us) {
  std::int64_t n = 0;
  constexpr std::int64_t kMaxSeconds = 100LL * 24 * 3600;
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
  if (!parse_int(s, v) || v < 0 || v > 32767) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

std::uint32_t script_key(const std::string& name) {
  std::string n = upper(name);
  if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9'))) {
    return static_cast<std::uint32_t>(n[0]);
  }
  static const std::pair<const char*, std::uint32_t> kNames[] = {
      {"LEFT", key::kLeft},   {"RIGHT", key::kRight},    {"UP", key::kUp},
      {"DOWN", key::kDown},   {"RETURN", key::kReturn},  {"ESCAPE", key::kEscape},
      {"TAB", key::kTab},     {"BACK", key::kBackspace}, {"SPACE", key::kSpace},
      {"SOFT1", key::kSoft1}, {"SOFT2", key::kSoft2},    {"F3", key::kF3},
      {"F4", key::kF4}};
  for (auto& [text, k] : kNames) {
    if (n == text) return k;
  }
  return 0;
}

bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
  using Kind = ScriptCommand::Kind;
  out.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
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
      if (c.key == 0) return fail("unknown key \"" + w[2] + "\"");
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

ScriptHost::ScriptHost(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}

void ScriptHost::wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
}

void ScriptHost::block(std::int64_t) {
  auto take_wake = [&] {
    std::lock_guard lock(mutex_);
    bool w = woken_;
    woken_ = false;
    return w;
  };
  if (take_wake()) return;
  // Every other thread finishes its messages before anything else happens.
  if (!settle()) return;
  if (take_wake()) return;
  step();
}

// A thread that never finishes its messages would make the rest of the run depend on timing;
// the run stops with a failure instead of going on.
bool ScriptHost::settle() {
  if (wait_until_quiescent(settle_timeout_ms_)) return true;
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
      next = -1;
    }
    if (next >= 0 && next < wait_end_) {
      advance(next);
    } else {
      advance(wait_end_);
      waiting_ = false;
    }
    return;
  }
  if (pc_ >= commands_.size()) {
    post_quit_message(ok_ ? 0 : 1);
    return;
  }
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
      wait_end_ = now + c.wait_us;
      break;
    case Kind::kKeyDown:
      input(IK::kKeyDown, c.key, {});
      break;
    case Kind::kKeyUp:
      input(IK::kKeyUp, c.key, {});
      break;
    case Kind::kKeyPress:
      input(IK::kKeyDown, c.key, {});
      input(IK::kKeyUp, c.key, {});
      break;
    case Kind::kTap:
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
        ok_ = false;
      }
      break;
    }
    case Kind::kQuit:
      pc_ = commands_.size();
      post_quit_message(ok_ ? 0 : 1);
      break;
  }
}

}  // namespace platform
