/*
 * Covers the script parser, the script host that feeds commands to the message loop, and whole
 * program runs through run_program. The host tests enable the virtual clock and pump messages
 * until the end of the script makes get_message return false; then they reset the window system
 * and disable the clock, so that nothing carries over into the next test. EntryTest writes scripts
 * to a temporary folder, passes them as options, and reads the outcome from the exit status, the
 * globals that test_app fills, program_options and the screenshot files.
 */
#include "platform/hosts/automation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/hosts/entry.h"
#include "platform/link/link_session.h"
#include "platform/storage/registry.h"
#include "platform/ui/device.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace platform {
namespace {

TEST(ScriptParse, AcceptsEveryCommand) {
  std::vector<ScriptCommand> c;
  std::string error;
  ASSERT_TRUE(
      parse_script("# comment\n\nwait 500ms\nwait 2s  # trailing\nkey down LEFT\n"
                   "key up soft1\nkey press 7\ntap 1 2\ndown 3 4\nmove 5 6\nup 7 8\n"
                   "hold 9 10\nrotate\nscreenshot out.png\nquit\n",
                   c, error))
      << error;
  ASSERT_EQ(c.size(), 13u);
  EXPECT_EQ(c[0].wait_us, 500000);
  EXPECT_EQ(c[1].wait_us, 2000000);
  EXPECT_EQ(c[2].key, key::kLeft);
  EXPECT_EQ(c[3].key, key::kSoft1);
  EXPECT_EQ(c[4].kind, ScriptCommand::Kind::kKeyPress);
  EXPECT_EQ(c[4].key, std::uint32_t{'7'});
  EXPECT_EQ(c[5].point, (Point{1, 2}));
  EXPECT_EQ(c[9].kind, ScriptCommand::Kind::kHold);
  EXPECT_EQ(c[11].path, "out.png");
  EXPECT_EQ(c[12].line, 15);
}

TEST(ScriptParse, BadLinesNameTheirLine) {
  struct Case {
    const char* text;
    const char* error_start;
  };
  const Case cases[] = {
      {"wait 5\n", "line 1:"},
      {"wait 5m\n", "line 1:"},
      {"wait -5ms\n", "line 1:"},
      {"\n\nkey press NOPE\n", "line 3: unknown key"},
      {"key hit A\n", "line 1:"},
      {"tap 1\n", "line 1:"},
      {"tap -1 2\n", "line 1:"},
      {"tap x 2\n", "line 1:"},
      {"screenshot out.bmp\n", "line 1:"},
      {"rotate now\n", "line 1:"},
      {"wait 1s\njump\n", "line 2: unknown command"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptCommand> out;
    std::string error;
    EXPECT_FALSE(parse_script(c.text, out, error)) << c.text;
    // Searching backward from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.text << " -> " << error;
  }
}

// Every device key the desktop host maps has a script name; F1 and F2 are the soft keys and F9
// rotates, as on the host.
TEST(ScriptParse, KeyNamesCoverEveryHostKey) {
  // Lookup ignores case, as "end" and "f2" show, and a letter gives its uppercase code, so "q" is
  // 'Q'. A name that is empty, unknown, or merely begins like a key name gives 0.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"HOME", key::kHome},
      {"end", key::kEnd},
      {"Delete", key::kDelete},
      {"INSERT", key::kInsert},
      {"PAGEUP", key::kPageUp},
      {"pagedown", key::kPageDown},
      {"F1", key::kSoft1},
      {"f2", key::kSoft2},
      {"SOFT1", key::kSoft1},
      {"F3", key::kF3},
      {"F4", key::kF4},
      {"F9", kScriptRotateKey},
      {"SHIFT", key::kShift},
      {"CONTROL", key::kControl},
      {"ALT", key::kAlt},
      {"APPS", key::kApps},
      {"BACK", key::kBackspace},
      {"ESCAPE", key::kEscape},
      {"q", std::uint32_t{'Q'}},
      {"0", std::uint32_t{'0'}},
      {"F5", 0},
      {"ENTERX", 0},
      {"", 0},
  };
  for (const auto& [name, k] : cases) EXPECT_EQ(script_key(name), k) << name;
}

TEST(ScriptParse, AnUnknownKeyListsTheValidOnes) {
  std::vector<ScriptCommand> c;
  std::string error;
  ASSERT_FALSE(parse_script("key press HOEM\n", c, error));
  EXPECT_EQ(error.rfind("line 1: unknown key \"HOEM\"", 0), 0u) << error;
  for (const char* name : {"LEFT", "HOME", "PAGEDOWN", "SOFT2", "F1", "F9", "A-Z", "0-9"}) {
    EXPECT_NE(error.find(name), std::string::npos) << name << " missing from: " << error;
  }
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST(ScriptParse, AByteOrderMarkStartingTheScriptIsSkipped) {
  std::vector<ScriptCommand> c;
  std::string error;
  // The lines end in CR LF, so the carriage return must not become part of the unit or the key
  // name.
  ASSERT_TRUE(parse_script("\xEF\xBB\xBFwait 1s\r\nkey press home\r\n", c, error)) << error;
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].wait_us, 1000000);
  EXPECT_EQ(c[1].key, key::kHome);
  // Only at the very start: elsewhere it is part of the line.
  EXPECT_FALSE(parse_script("wait 1s\n\xEF\xBB\xBFwait 1s\n", c, error));
  EXPECT_EQ(error.rfind("line 2: unknown command", 0), 0u) << error;
}

// Under a script, what the other threads have to do at an instant is done before the UI
// thread's timers of that instant run, so the order between them is the same in every run.
TEST(ScriptHostTest, OtherThreadsFinishAnInstantBeforeTheUiTimersOfIt) {
  vclock::enable(0);
  std::atomic<int> ui_timers{0};
  std::vector<int> seen;  // the UI timer count the worker saw at each of its deliveries
  std::atomic<ThreadId> worker_id{0};
  std::thread worker([&] {
    ensure_message_queue();
    worker_id = current_thread_id();
    Message m;
    while (get_message(m)) seen.push_back(ui_timers.load());
  });
  while (worker_id == 0) std::this_thread::yield();
  // Due every 100 ms, like a wave-out buffer finishing.
  struct Every100ms : DueSource {
    std::atomic<std::int64_t> due{100000};
    ThreadId to = 0;
    std::int64_t next_due_us() override { return due; }
    void on_time(std::int64_t now) override {
      // The guard keeps a call made before the due time from counting. The next due time is
      // reckoned from the last one and not from now, so deliveries stay on 100 ms, 200 ms and so
      // on.
      if (now < due) return;
      due += 100000;
      post_thread_message(to, Message{0, msg::kUser, 0, 0, 0});
    }
  } source;
  // Set before the source is registered, so that no delivery can go to thread 0.
  source.to = worker_id;
  vclock::add_source(&source);

  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(parse_script("wait 1s\n", commands, error)) << error;
  ScriptHost host(std::move(commands));
  set_host(&host);
  register_class(WindowClass{
      u"Ticker",
      [&](WindowHandle w, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        // Same period as the source, so a window timer and a worker message fall due together at
        // each of the ten instants in the one-second script.
        if (id == msg::kCreate) set_timer(w, 1, 100);
        if (id == msg::kTimer) ++ui_timers;
        return default_window_proc(w, id, wp, lp);
      },
      0, nullptr});
  CreateParams p;
  p.class_name = u"Ticker";
  create_window(p);
  Message m;
  while (get_message(m)) dispatch_message(m);

  // The source goes first so that it posts nothing more, then the worker is told to quit. Only
  // after the join may this thread read seen, which the worker fills without a lock.
  vclock::remove_source(&source);
  post_thread_message(worker_id, Message{0, msg::kQuit, 0, 0, 0});
  worker.join();
  reset_window_system();
  vclock::disable();
  EXPECT_EQ(ui_timers, 10);
  ASSERT_EQ(seen.size(), 10u);
  // At 100 ms the worker must see 0 UI timers, at 200 ms 1, and at 1000 ms 9. Had the window's
  // timer run first, delivery 0 would see 1.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i) << "delivery " << i;
}

// A thread stuck in a message fails the run instead of letting it go on with timing-dependent
// results.
TEST(ScriptHostTest, AThreadThatNeverFinishesItsMessageStopsTheRun) {
  vclock::enable(0);
  std::atomic<ThreadId> worker_id{0};
  std::atomic<bool> release{false};
  std::thread worker([&] {
    ensure_message_queue();
    worker_id = current_thread_id();
    Message m;
    while (get_message(m))
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (worker_id == 0) std::this_thread::yield();
  // Posted before the script starts, so the worker has a message it cannot finish when the host
  // waits for the other threads.
  post_thread_message(worker_id, Message{0, msg::kUser, 0, 0, 0});

  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(parse_script("wait 1s\nwait 1s\n", commands, error)) << error;
  ScriptHost host(std::move(commands));
  // The worker does not settle by itself, so this limit decides how long the test takes before the
  // host gives up.
  host.set_settle_timeout_ms(100);
  set_host(&host);
  Message m;
  while (get_message(m)) dispatch_message(m);
  EXPECT_FALSE(host.ok());
  EXPECT_EQ(m.wparam, 1u);  // the quit's exit code

  // Release comes before the quit and the join: until then the worker stays in its inner loop,
  // does not get back to get_message, and the join would hang.
  release = true;
  post_thread_message(worker_id, Message{0, msg::kQuit, 0, 0, 0});
  worker.join();
  reset_window_system();
  vclock::disable();
}

// The hold gesture waits inside a press; virtual time still steps to every due event meanwhile
// (a wave-out buffer every 100 ms here), and the window's own timer, which cannot be delivered
// during the wait, comes after it. Held or not, the other thread's deliveries are the same.
TEST(ScriptHostTest, APressHeldAcrossTimersStillStepsToEachDueEvent) {
  struct Every100ms : DueSource {
    std::int64_t due = 100000;
    int deliveries = 0;
    std::int64_t next_due_us() override { return due; }
    void on_time(std::int64_t now) override {
      if (now < due) return;
      due += 100000;
      ++deliveries;
    }
  };
  struct Case {
    const char* script;
    std::int64_t hold_at_us;  // -1: no hold
  };
  // The press comes at 1200 ms and the gesture is recognised 500 ms later, hence 1,700,000 us. The
  // waits of both scripts add up to 1200 + 3000 + 800 ms, so both must end at 5,000,000 us.
  const Case cases[] = {
      {"wait 1200ms\ndown 100 150\nwait 3s\nup 100 150\nwait 800ms\n", 1700000},
      {"wait 1200ms\nwait 3s\nwait 800ms\n", -1},
  };
  for (const Case& c : cases) {
    vclock::enable(0);
    Every100ms source;
    vclock::add_source(&source);
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(parse_script(c.script, commands, error)) << error;
    ScriptHost host(std::move(commands));
    set_host(&host);
    // Static so that the window procedure, which captures nothing, can reach them. They keep their
    // values from one case to the next, hence the resets below.
    static std::int64_t hold_at;
    static int timers;
    hold_at = -1;
    timers = 0;
    register_class(WindowClass{
        u"Holder",
        [](WindowHandle w, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
          if (id == msg::kCreate) set_timer(w, 1, 50);
          if (id == msg::kTimer) ++timers;
          // The call returns only when the press has been decided, so the time read after it is
          // that of the recognition and not of the press.
          if (id == msg::kPointerDown && recognize_hold_gesture(w, unpack_point(lp))) {
            hold_at = now_us();
          }
          return default_window_proc(w, id, wp, lp);
        },
        0, nullptr});
    CreateParams p;
    p.class_name = u"Holder";
    p.style = kStyleVisible;
    create_window(p);
    Message m;
    while (get_message(m)) dispatch_message(m);
    // Read before the virtual clock is disabled, since now_us() goes back to real time after that.
    std::int64_t end = now_us();
    vclock::remove_source(&source);
    reset_window_system();
    vclock::disable();

    EXPECT_EQ(end, 5000000) << c.script;
    // 5 s at one delivery every 100 ms makes 50. Fewer would mean that the clock jumped over due
    // times during the hold.
    EXPECT_EQ(source.deliveries, 50) << c.script;
    EXPECT_EQ(hold_at, c.hold_at_us) << c.script;
    // Every 50 ms for 5 s; the ten that fall due during the gesture come as one after it.
    EXPECT_EQ(timers, c.hold_at_us < 0 ? 100 : 91) << c.script;
  }
}

// An application for the entry: a window whose colour steps with a 10 ms timer and with taps.
int g_timer_count = 0;
std::u16string g_command_line;
std::vector<std::uint64_t> g_keys;  // key downs

// Clears the globals on entry, so each run counts from zero, then opens the window and pumps
// messages until the quit, whose wparam becomes the exit status. The globals keep their values
// after the return, which lets a test look at them once run_program is done.
int test_app(const void* instance, const std::u16string& command_line) {
  g_command_line = command_line;
  g_timer_count = 0;
  g_keys.clear();
  // Static so that the window procedure, which captures nothing, can reach it. The assignment
  // after it is needed because a static is initialised only once in a process, and a second run
  // must start from the same colour to give the same screenshots.
  static std::uint32_t color = 0;
  color = 0;
  register_class(WindowClass{
      u"ScriptApp",
      [](WindowHandle w, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kCreate) set_timer(w, 1, 10);
        if (id == msg::kTimer) {
          ++g_timer_count;
          // Each tick changes the colour, so a screenshot taken one tick earlier or later has
          // different pixels.
          color += 0x010203;
          invalidate_rect(w);
        }
        if (id == msg::kKeyDown) g_keys.push_back(wp);
        if (id == msg::kPointerDown) {
          color ^= 0xFF0000;
          invalidate_rect(w);
        }
        if (id == msg::kPaint) {
          PaintInfo info;
          begin_paint(w, info);
          // The sum outgrows 24 bits, without taps at tick 255, so the mask keeps only the colour
          // bits.
          for (auto& p : info.surface->pixels()) p = color & 0xFFFFFF;
          end_paint(w, info);
          return 0;
        }
        return default_window_proc(w, id, wp, lp);
      },
      0, instance});
  CreateParams p;
  p.class_name = u"ScriptApp";
  p.style = kStyleVisible;
  create_window(p);
  Message m;
  while (get_message(m)) {
    translate_message(m);
    dispatch_message(m);
  }
  return static_cast<int>(m.wparam);
}

class EntryTest : public ::testing::Test {
 protected:
  // Puts the real clock back for the next test, whichever clock the run left in use.
  void TearDown() override { vclock::disable(); }

  int run(const std::vector<std::string>& args) {
    std::vector<std::string> all{"metronome"};
    all.insert(all.end(), args.begin(), args.end());
    // Filled only after all is complete: these pointers lead into its strings, and adding to the
    // vector could move them.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    return run_program(static_cast<int>(argv.size()), argv.data(), test_app);
  }

  std::string write(const std::string& name, const std::string& text) {
    std::filesystem::path p = dir / name;
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the path is handed out.
    std::ofstream(p) << text;
    return p.string();
  }

  // A file that cannot be opened reads as an empty string, so the screenshot test checks for
  // emptiness before it compares; two missing files would otherwise count as equal.
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The process id keeps test processes that run side by side apart. Tests within one process
  // share the folder, so writing a name again replaces the earlier file.
  std::filesystem::path dir = [] {
    auto d =
        std::filesystem::temp_directory_path() / ("automation_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
};

TEST_F(EntryTest, BadOptionsExitWithTwo) {
  EXPECT_EQ(run({"--bogus"}), 2);
  EXPECT_EQ(run({"--device=tablet"}), 2);
  EXPECT_EQ(run({"--screen=240"}), 2);
  // 95 and 4097 lie one step outside the accepted range, tried for width and height in turn. The
  // script passed along is valid, so the size alone causes the failure, and it must be reported in
  // exactly one line.
  for (const char* screen : {"16x16", "95x320", "240x95", "4097x320", "240x4097", "0x0"}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run({std::string("--screen=") + screen, "--script=" + write("q.txt", "quit\n")}), 2)
        << screen;
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("96 to 4096"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  EXPECT_EQ(run({"--zoom=0"}), 2);
  EXPECT_EQ(run({"--audio=loud"}), 2);
  EXPECT_EQ(run({"--script=/nonexistent/file"}), 2);
  EXPECT_EQ(run({"--script=" + write("bad.txt", "wait 1s\nfly\n")}), 2);
  EXPECT_EQ(run({"--help"}), 0);
}

TEST_F(EntryTest, ScriptRunsTheApplicationWithTheRestOfTheCommandLine) {
  std::string script = write("s.txt", "wait 1s\n");
  EXPECT_EQ(run({"--screen=176x220", "--device=smartphone", "--script=" + script, "open", "a b"}),
            0);
  // What follows the options is joined with spaces, and an argument that itself contains a space
  // gets quotes, so the application can still tell "a b" from two words.
  EXPECT_EQ(g_command_line, u"open \"a b\"");
  // 1000 ms / 10 ms = 100, which includes the timer due at the very instant the wait ends.
  EXPECT_EQ(g_timer_count, 100);
  EXPECT_EQ(program_options().device.width, 176);
  EXPECT_EQ(program_options().device.kind, DeviceKind::kSmartphone);
}

TEST_F(EntryTest, HelpEndsWithTheScriptSyntax) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--help"}), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  for (const char* part : {"--script", "wait Nms | wait Ns", "key down|up|press NAME", "PAGEDOWN",
                           "hold X Y", "screenshot PATH.png", "docs/platform.md"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << " missing from:\n" << out;
  }
  // The only way to run a second copy of its own.
  EXPECT_NE(out.find("METRONOME_RUNTIME_DIR=DIR"), std::string::npos) << out;
}

TEST_F(EntryTest, ScriptKeysReachTheWindowAndF9Rotates) {
  EXPECT_EQ(run({"--script=" + write("k.txt",
                                     "key press HOME\nkey down PAGEDOWN\nkey up PAGEDOWN\n"
                                     "key press DELETE\nkey press F9\nwait 10ms\n")}),
            0);
  // F9 turns the screen and does not reach the window as a key. PAGEDOWN appears once because only
  // key downs are recorded.
  EXPECT_THAT(g_keys, ::testing::ElementsAre(key::kHome, key::kPageDown, key::kDelete));
  EXPECT_EQ(screen_size(), (Size{320, 240}));
}

TEST_F(EntryTest, SmallestScreenRuns) {
  EXPECT_EQ(run({"--screen=96x96", "--script=" + write("q.txt", "wait 10ms\n")}), 0);
  EXPECT_EQ(program_options().device.width, 96);
  EXPECT_EQ(program_options().device.height, 96);
}

// Succeeds without opening a window, so if the missing display went unnoticed the status would be
// 0 and not the expected 1.
int returns_at_once(const void*, const std::u16string&) {
  return 0;
}

// Without a display SDL would fall back to a driver that shows nothing; the program ends with
// status 1 and one line pointing to --headless instead of running unseen.
TEST_F(EntryTest, NoDisplayEndsWithAHintToUseHeadless) {
  // With access to the graphics device, SDL can draw on the console without X or Wayland, so the
  // failure cannot be provoked.
  if (::access("/dev/dri/card0", R_OK | W_OK) == 0) {
    GTEST_SKIP() << "a console display is usable here";
  }
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  // The environment belongs to the whole process, so the values are put back at the end. An empty
  // optional keeps a variable that was not set apart from one set to an empty value.
  std::vector<Saved> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  // The first entry means that SDL_VIDEODRIVER is left unset; the other two name SDL drivers that
  // show nothing on a screen.
  for (const char* driver : {"", "offscreen", "dummy"}) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (*driver) {
      setenv("SDL_VIDEODRIVER", driver, 1);
    } else {
      unsetenv("SDL_VIDEODRIVER");
    }
    std::vector<std::string> all{"metronome", "--audio=null"};
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    int status = run_program(static_cast<int>(argv.size()), argv.data(), returns_at_once);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << "driver \"" << driver << "\"";
    // Our own line; a display library may add its own complaints.
    auto ours = err.find("metronome: ");
    ASSERT_NE(ours, std::string::npos) << err;
    std::string line = err.substr(ours, err.find('\n', ours) - ours);
    EXPECT_NE(line.find("--headless"), std::string::npos) << line;
    // A second match would mean that the program printed more than one line of its own.
    EXPECT_EQ(err.find("metronome: ", ours + 1), std::string::npos) << err;
  }
  for (const Saved& s : saved) {
    if (s.value) {
      setenv(s.name, s.value->c_str(), 1);
    } else {
      unsetenv(s.name);
    }
  }
}

TEST_F(EntryTest, RegistryOptionMovesTheRegistryFolder) {
  // The option changes a setting that outlasts the run, so the folder in use before is kept here
  // and restored for later tests.
  std::string before = registry::registry_dir();
  std::string folder = (dir / "registry").string();
  EXPECT_EQ(run({"--registry=" + folder, "--script=" + write("r.txt", "quit\n")}), 0);
  EXPECT_EQ(registry::registry_dir(), folder);
  set_registry_dir(before);
}

TEST_F(EntryTest, SameScriptGivesIdenticalScreenshotsAndSixtySecondsRunFast) {
  std::string text;
  for (int run = 0; run < 2; ++run) {
    // The run number goes into the file names, so the second run does not overwrite the pictures
    // it is to be compared with.
    std::string base = (dir / ("shot" + std::to_string(run))).string();
    text = "wait 250ms\ntap 20 40\nscreenshot " + base +
           "a.png\nwait 60s\nhold 30 50\n"
           "wait 15ms\nscreenshot " +
           base + "b.png\nrotate\nwait 10ms\nscreenshot " + base + "c.png\nquit\n";
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(this->run({"--script=" + write("det.txt", text)}), 0);
    // Over 60 s of script time must pass in less than 20 s of real time, which works only if the
    // waits move the virtual clock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The waits add up to 250 + 60000 + 15 + 10 = 60275 ms; divided by 10 and rounded down that is
    // 6027. The tap and the hold add no ticks.
    EXPECT_EQ(g_timer_count, 6027);  // 60.275 s of a 10 ms timer
  }
  for (const char* s : {"a.png", "b.png", "c.png"}) {
    std::string first = read((dir / (std::string("shot0") + s)).string());
    ASSERT_FALSE(first.empty()) << s;
    EXPECT_EQ(first, read((dir / (std::string("shot1") + s)).string())) << s;
  }
  // Shows that the equality above means something: the picture does change between two moments of
  // one run.
  EXPECT_NE(read((dir / "shot0a.png").string()), read((dir / "shot0b.png").string()));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST_F(EntryTest, ScriptOnRealTimeWaitsOnTheRealClock) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(
      run({"--script-time=real", "--audio=null", "--script=" + write("r.txt", "wait 300ms\n")}), 0);
  // A lower bound only: the wait took real time, and the clock was never virtual.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_FALSE(vclock::enabled());
  EXPECT_TRUE(program_options().script_real_time);
  EXPECT_GT(g_timer_count, 0);  // the application's timers ran meanwhile, on the real clock
  // A value the option does not know ends with status 2, like the other bad options.
  EXPECT_EQ(run({"--script-time=sometimes", "--script=" + write("q.txt", "quit\n")}), 2);
}

TEST_F(EntryTest, LinkOptionIsHandedToTheApplication) {
  EXPECT_EQ(run({"--link", "--script=" + write("q.txt", "quit\n")}), 0);
  EXPECT_TRUE(link_requested());
  // The same process runs again without the option, so the request from the run before must be
  // gone.
  EXPECT_EQ(run({"--script=" + write("q.txt", "quit\n")}), 0);
  EXPECT_FALSE(link_requested());
}

}  // namespace
}  // namespace platform
