// The metronome program end to end: the real executable on the shipped skins and languages,
// driven by automation scripts on virtual time, each run with a registry of its own. What it
// stores at exit, what it plays (the captured speaker), and how it ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// 16-bit mono samples of a WAV file with a 44-byte header.
std::vector<std::int16_t> samples_of(const std::string& wav) {
  if (wav.size() < 44) return {};
  std::vector<std::int16_t> out((wav.size() - 44) / 2);
  if (!out.empty()) std::memcpy(out.data(), wav.data() + 44, out.size() * 2);
  return out;
}

// The first 4410 frames of a click file, padded with zeros, as the program loads it.
std::vector<std::int16_t> click_of(const fs::path& wav) {
  std::string bytes = read(wav);
  std::vector<std::int16_t> out(4410, 0);
  // The data chunk: find "data" and take what follows its size.
  std::size_t at = bytes.find("data");
  if (at == std::string::npos) return out;
  at += 8;
  std::size_t n = std::min<std::size_t>(4410, (bytes.size() - at) / 2);
  std::memcpy(out.data(), bytes.data() + at, n * 2);
  return out;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "registry");
    fs::create_directories(dir / "runtime");
    ::setenv("METRONOME_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Values of the "Metronome" key before the run, in the registry file's syntax.
  void seed(const std::string& values) {
    std::ofstream(dir / "registry" / "HKEY_CURRENT_USER.reg")
        << "Windows Registry Editor Version "
           "5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvek\\Metronome]\n"
        << values;
  }

  std::string command(const std::string& script, const std::string& audio,
                      const std::string& registry, const std::string& extra = {}) {
    std::ofstream(dir / "script.txt") << script;
    return std::string(METRONOME_BIN) + " --registry=" + registry + " --audio=" + audio +
           " --script=" + (dir / "script.txt").string() + " " + extra + " >>" +
           (dir / "out.txt").string() + " 2>&1";
  }
  // The exit status of a scripted run.
  int run(const std::string& script, const std::string& audio = "null",
          const std::string& extra = {}) {
    int status = std::system(command(script, audio, (dir / "registry").string(), extra).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string registry() const { return read(dir / "registry" / "HKEY_CURRENT_USER.reg"); }
  // A value of the "Metronome" key after the run: a dword as its decimal number (signed), a
  // string as itself.
  std::optional<std::string> value(const std::string& name) const {
    std::string text = registry();
    std::size_t key = text.find("[HKEY_CURRENT_USER\\Software\\Orvek\\Metronome]");
    if (key == std::string::npos) return std::nullopt;
    std::size_t end = text.find("\n[", key + 1);
    std::string section = text.substr(key, end == std::string::npos ? end : end - key);
    // One value a line: "Name"=dword:0000003c or "Name"="text".
    const std::string start = "\n\"" + name + "\"=";
    const std::size_t at = section.find(start);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + start.size();
    const std::string line = section.substr(from, section.find('\n', from) - from);
    if (line.rfind("dword:", 0) == 0 && line.size() == 14)
      return std::to_string(static_cast<std::int32_t>(std::stoul(line.substr(6), nullptr, 16)));
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
      return line.substr(1, line.size() - 2);
    return std::nullopt;
  }
  std::string output() const { return read(dir / "out.txt"); }

  fs::path dir = fs::temp_directory_path() / ("program_test_" + std::to_string(::getpid()));
};

TEST_F(Program, EmptyRegistrySavesTheDefaultsAndTheFirstSkinAndLanguage) {
  ASSERT_EQ(run("wait 1s\nquit\n"), 0) << output();
  EXPECT_EQ(value("TempoBPM"), "60");
  EXPECT_EQ(value("Pattern"), "0");
  EXPECT_EQ(value("Volume"), "1.000000");
  // The finder lists the shipped skins by name, the languages come sorted by file name.
  EXPECT_EQ(value("Skin"), "Daylight");
  EXPECT_EQ(value("Language"), "English");
  EXPECT_NE(registry().find("\"Log\"=dword:00000001"), std::string::npos);
}

TEST_F(Program, TheEndOfTheScriptAlsoSaves) {
  ASSERT_EQ(run("wait 1s\n"), 0) << output();
  EXPECT_EQ(value("TempoBPM"), "60");
}

struct Stored {
  const char* values;  // registry lines of the "Metronome" key
  const char* name;
  const char* expected;
};

TEST_F(Program, StoredValuesComeBackLimited) {
  const Stored cases[] = {
      {"\"TempoBPM\"=dword:000001f4\n", "TempoBPM", "240"},
      {"\"TempoBPM\"=dword:00000000\n", "TempoBPM", "30"},
      {"\"TempoBPM\"=dword:00000078\n", "TempoBPM", "120"},
      {"\"Pattern\"=dword:00000009\n", "Pattern", "1"},
      {"\"Pattern\"=dword:ffffffff\n", "Pattern", "7"},
      {"\"Volume\"=\"0.5\"\n", "Volume", "0.500000"},
      {"\"Volume\"=\"1.7\"\n", "Volume", "1.000000"},
      {"\"Volume\"=\"abc\"\n", "Volume", "0.000000"},
      {"\"Volume\"=\"  \"\n", "Volume", "1.000000"},
      {"\"Volume\"=\"1e999\"\n", "Volume", "1.000000"},
      {"\"Skin\"=\"Stage\"\n", "Skin", "Stage"},
      {"\"Skin\"=\"stage\"\n", "Skin", "Daylight"},  // names match exactly
      {"\"Skin\"=\"Deleted\"\n", "Skin", "Daylight"},
      {"\"Language\"=\"German\"\n", "Language", "German"},
      {"", "Sound", "Classic"},
      {"\"Sound\"=\"Woodblock\"\n", "Sound", "Woodblock"},
      {"\"Sound\"=\"woodblock\"\n", "Sound", "Classic"},  // names match exactly
      {"\"Sound\"=\"Deleted\"\n", "Sound", "Classic"},
      {"\"Sound\"=dword:00000002\n", "Sound", "Classic"},
      {"", "Subdivision", "1"},
      {"\"Subdivision\"=dword:00000004\n", "Subdivision", "4"},
      {"\"Subdivision\"=dword:00000005\n", "Subdivision", "1"},
      {"\"Subdivision\"=dword:00000000\n", "Subdivision", "1"},
  };
  for (const Stored& c : cases) {
    SCOPED_TRACE(c.values);
    fs::remove_all(dir / "registry");
    fs::create_directories(dir / "registry");
    seed(c.values);
    ASSERT_EQ(run("wait 500ms\nquit\n"), 0) << output();
    EXPECT_EQ(value(c.name), c.expected);
  }
}

TEST_F(Program, FiveTapsHalfASecondApartSetTheTempo) {
  const char* cases[][2] = {{"RETURN", "--device=pocket"},
                            {"5", "--device=pocket"},
                            {"5", "--device=smartphone --screen=176x220"},
                            {"RETURN", "--device=smartphone --screen=240x320"}};
  for (const auto& [key, device] : cases) {
    SCOPED_TRACE(std::string(key) + " " + device);
    fs::remove_all(dir / "registry");
    fs::create_directories(dir / "registry");
    // More than 3 s after the start, so the first tap starts a series.
    std::string script = "wait 4s\n";
    for (int i = 0; i < 5; ++i) script += std::string("key press ") + key + "\nwait 500ms\n";
    ASSERT_EQ(run(script + "quit\n", "null", device), 0) << output();
    EXPECT_EQ(value("TempoBPM"), "120");
  }
}

TEST_F(Program, FourTapsDoNotSetTheTempo) {
  std::string script = "wait 4s\n";
  for (int i = 0; i < 4; ++i) script += "key press 1\nwait 500ms\n";
  ASSERT_EQ(run(script + "quit\n"), 0) << output();
  EXPECT_EQ(value("TempoBPM"), "60");
}

// The captured speaker at a stored tempo and pattern: every click starts exactly one period
// after the one before, the pattern's beats take the accent click and the rest of each beat is
// silence.
struct Rhythm {
  const char* values;  // stored tempo and pattern
  int tempo;
  std::vector<bool> accents;  // per beat of the measure
};

TEST_F(Program, ClicksComeOnePeriodApartWithThePatternsAccents) {
  const Rhythm cases[] = {
      {"\"TempoBPM\"=dword:00000064\n\"Pattern\"=dword:00000005\n",
       100,  // "3+2"
       {true, false, true, false, false}},
      {"\"TempoBPM\"=dword:000000f0\n\"Pattern\"=dword:00000009\n",
       240,  // 9 is "2/4"
       {true, false}},
      {"\"TempoBPM\"=dword:00000029\n\"Pattern\"=dword:00000003\n",
       41,  // "4/4"
       {true, false, false, false}},
  };
  const fs::path bin = fs::path(METRONOME_BIN).parent_path();
  const std::vector<std::int16_t> accent = click_of(bin / "ding.wav");
  const std::vector<std::int16_t> normal = click_of(bin / "chpok.wav");
  ASSERT_NE(accent, normal);
  for (const Rhythm& c : cases) {
    SCOPED_TRACE(c.tempo);
    fs::remove_all(dir / "registry");
    fs::create_directories(dir / "registry");
    seed(c.values);
    const fs::path wav = dir / "audio.wav";
    ASSERT_EQ(run("wait 10s\nquit\n", "wav:" + wav.string()), 0) << output();
    std::vector<std::int16_t> s = samples_of(read(wav));
    const std::size_t period = static_cast<std::size_t>(2646000 / c.tempo);
    ASSERT_GT(s.size(), 6 * period);
    auto click_of_beat = [&](std::size_t beat) -> const std::vector<std::int16_t>& {
      return c.accents[beat % c.accents.size()] ? accent : normal;
    };
    // The first click starts the stream; it is the accent in every pattern.
    for (std::size_t k = 0; k < 4410; ++k) ASSERT_EQ(s[k], accent[k]) << "frame " << k;
    // The player pulls only once the stored tempo and pattern are applied: the first beat is
    // one period long like every other.
    const std::vector<std::int16_t>& second = click_of_beat(1);
    std::size_t lead = 0;
    while (lead < second.size() && second[lead] == 0) ++lead;
    std::size_t onset = 4410;
    while (onset < s.size() && s[onset] == 0) ++onset;
    ASSERT_EQ(onset - lead, period);
    std::size_t beats = 1;
    for (std::size_t start = onset - lead; start + period <= s.size(); start += period, ++beats) {
      const std::vector<std::int16_t>& click = click_of_beat(beats);
      for (std::size_t k = 0; k < 4410; ++k)
        ASSERT_EQ(s[start + k], click[k]) << "beat " << beats << " frame " << k;
      for (std::size_t k = 4410; k < period; ++k)
        ASSERT_EQ(s[start + k], 0) << "beat " << beats << " frame " << k;
    }
    EXPECT_GE(beats, 6u);
  }
}

// In real time the player's thread starts pulling while the main thread goes on with start-up:
// the first beat must still be one stored period long, with the stored pattern's second click.
// Twenty copies start, ten at a time, each with a registry, runtime folder and capture of its own,
// and each is stopped by SIGTERM once its capture holds the second click.
TEST_F(Program, TheFirstBeatIsExactInRealTime) {
  struct Case {
    const char* values;
    int tempo;
    bool second_accented;
  } cases[] = {
      {"\"TempoBPM\"=dword:000000f0\n\"Pattern\"=dword:00000001\n", 240, false},  // "2/4"
      {"\"TempoBPM\"=dword:00000061\n\"Pattern\"=dword:00000005\n", 97, false},   // "3+2"
      {"\"TempoBPM\"=dword:0000001e\n\"Pattern\"=dword:00000000\n", 30, true},    // "-1-"
  };
  constexpr int kStarts = 20, kBatch = 10;
  const fs::path bin = fs::path(METRONOME_BIN).parent_path();
  const std::vector<std::int16_t> accent = click_of(bin / "ding.wav");
  const std::vector<std::int16_t> normal = click_of(bin / "chpok.wav");
  const auto lead = static_cast<std::size_t>(
      std::find_if(accent.begin(), accent.end(), [](std::int16_t v) { return v != 0; }) -
      accent.begin());
  ASSERT_LT(lead, 4410u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    const std::size_t period = static_cast<std::size_t>(2646000 / c.tempo);
    const std::vector<std::int16_t>& second = c.second_accented ? accent : normal;
    std::vector<pid_t> pids;
    std::vector<fs::path> wavs;
    // Where the first click starts in a capture (the capture begins before the device opens).
    auto first_click = [&](const std::vector<std::int16_t>& s) -> std::optional<std::size_t> {
      auto it = std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; });
      if (it == s.end() || static_cast<std::size_t>(it - s.begin()) < lead) return std::nullopt;
      return static_cast<std::size_t>(it - s.begin()) - lead;
    };
    std::vector<bool> stopped(kStarts, false);
    // Ten at a time: twenty copies at once on a busy machine can starve one's capture, which
    // would shift its clicks for reasons that are not the first beat's.
    for (int first = 0; first < kStarts; first += kBatch) {
      for (int i = first; i < first + kBatch; ++i) {
        const fs::path run_dir = dir / ("start" + std::to_string(i));
        fs::create_directories(run_dir / "registry");
        fs::create_directories(run_dir / "runtime");
        std::ofstream(run_dir / "registry" / "HKEY_CURRENT_USER.reg")
            << "Windows Registry Editor Version "
               "5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvek\\Metronome]\n"
            << c.values;
        wavs.push_back(run_dir / "audio.wav");
        const std::string audio = "--audio=wav:" + wavs.back().string();
        const std::string registry = "--registry=" + (run_dir / "registry").string();
        const std::string out = (run_dir / "out.txt").string();
        const std::string runtime = (run_dir / "runtime").string();
        const pid_t pid = ::fork();
        if (pid < 0) {
          for (pid_t started : pids) {  // none left running behind the test
            ::kill(started, SIGTERM);
            ::waitpid(started, nullptr, 0);
          }
          FAIL() << "fork failed";
        }
        if (pid == 0) {
          ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies leaves no copy running
          ::setenv("METRONOME_RUNTIME_DIR", runtime.c_str(), 1);
          if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(out.c_str(), "a", stderr))
            ::_exit(126);
          ::execl(METRONOME_BIN, METRONOME_BIN, "--headless", audio.c_str(), registry.c_str(),
                  static_cast<char*>(nullptr));
          ::_exit(127);
        }
        pids.push_back(pid);
      }
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      for (int left = kBatch; left > 0 && std::chrono::steady_clock::now() < give_up;) {
        for (int i = first; i < first + kBatch; ++i) {
          if (stopped[i]) continue;
          // Two periods after the first click: room for a first beat of the wrong length to
          // show. The capture is read only once its size allows that, so watching costs little.
          std::error_code error;
          const auto bytes = fs::file_size(wavs[i], error);
          if (error || bytes < 44 + 2 * (2 * period + 4410)) continue;
          const std::vector<std::int16_t> s = samples_of(read(wavs[i]));
          const std::optional<std::size_t> start = first_click(s);
          if (start && s.size() >= *start + 2 * period + 4410) {
            ::kill(pids[i], SIGTERM);
            stopped[i] = true;
            --left;
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    int off = 0;
    for (int i = 0; i < kStarts; ++i) {
      if (!stopped[i]) ::kill(pids[i], SIGTERM);
      int status = 0;
      ::waitpid(pids[i], &status, 0);
      EXPECT_TRUE(stopped[i]) << "start " << i << ": no second click within 60 s";
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "start " << i;
      if (!stopped[i]) continue;
      const std::vector<std::int16_t> s = samples_of(read(wavs[i]));
      const std::optional<std::size_t> found = first_click(s);
      if (!found || s.size() < *found + period + 4410) {
        ADD_FAILURE() << "start " << i << ": the capture ends before the second click";
        ++off;
        continue;
      }
      const std::size_t start = *found;
      bool exact = true;
      for (std::size_t k = 0; k < period + 4410 && exact; ++k) {
        const std::int16_t want = k < 4410     ? accent[k]
                                  : k < period ? std::int16_t{0}
                                               : second[k - period];
        exact = s[start + k] == want;
        if (!exact) ADD_FAILURE() << "start " << i << ": frame " << k << " of the first beat";
      }
      off += !exact;
    }
    EXPECT_EQ(off, 0) << "of " << kStarts << " starts";
  }
}

// A stored sound set and subdivision are what the speaker plays: the first click is the set's
// accent, and from the second beat on every beat
// is the accent ("-1-") and half a period later the set's subdivision click, silence between.
TEST_F(Program, TheStoredSoundAndSubdivisionArePlayed) {
  const fs::path set = fs::path(METRONOME_BIN).parent_path() / "sounds" / "Click";
  const std::vector<std::int16_t> accent = click_of(set / "accent.wav");
  const std::vector<std::int16_t> between = click_of(set / "subdivision.wav");
  seed("\"Sound\"=\"Click\"\n\"Subdivision\"=dword:00000002\n");
  const fs::path wav = dir / "audio.wav";
  ASSERT_EQ(run("wait 8s\nquit\n", "wav:" + wav.string()), 0) << output();
  const std::vector<std::int16_t> s = samples_of(read(wav));
  const std::size_t period = 44100;
  ASSERT_GT(s.size(), 4410u);
  for (std::size_t k = 0; k < 4410; ++k) ASSERT_EQ(s[k], accent[k]) << "frame " << k;
  // The second beat: the next place the accent sounds whole.
  std::size_t onset = 4410;
  while (onset + 4410 < s.size() &&
         !std::equal(accent.begin(), accent.end(), s.begin() + static_cast<std::ptrdiff_t>(onset)))
    ++onset;
  ASSERT_LT(onset, 4410 + 2 * period);
  std::size_t beats = 0;
  for (std::size_t start = onset; start + period <= s.size(); start += period, ++beats) {
    for (std::size_t k = 0; k < period; ++k) {
      const std::int16_t want = k < 4410                                   ? accent[k]
                                : k >= period / 2 && k < period / 2 + 4410 ? between[k - period / 2]
                                                                           : 0;
      ASSERT_EQ(s[start + k], want) << "beat " << beats << " frame " << k;
    }
  }
  EXPECT_GE(beats, 5u);
  EXPECT_EQ(value("Sound"), "Click");
  EXPECT_EQ(value("Subdivision"), "2");
}

// Practice settings stored beside the "Metronome" key, in the registry file's syntax.
std::string practice_key(const std::string& values) {
  return "\n[HKEY_CURRENT_USER\\Software\\Orvek\\Practice]\n" + values;
}

// Start on the one: Play begins a measure with its accent at once, within one block of the
// press, instead of resuming mid-measure behind what the device still held.
TEST_F(Program, StartOnTheOneGivesTheAccentWithinOneBlockOfPlay) {
  seed("\"Pattern\"=dword:00000003\n" + practice_key("\"StartOnOne\"=dword:00000001\n"));
  const fs::path wav = dir / "audio.wav";
  // 60 BPM 4/4: stopped at 2.7 s (mid-beat), Play at 3.7 s.
  ASSERT_EQ(run("wait 2700ms\nkey press SOFT1\nwait 1s\nkey press SOFT1\nwait 2s\nquit\n",
                "wav:" + wav.string()),
            0)
      << output();
  const std::vector<std::int16_t> s = samples_of(read(wav));
  const std::vector<std::int16_t> accent =
      click_of(fs::path(METRONOME_BIN).parent_path() / "ding.wav");
  const std::size_t play = 37 * 4410;
  ASSERT_GT(s.size(), play + 44100);
  std::size_t onset = play;
  while (onset < s.size() && s[onset] == 0) ++onset;
  std::size_t lead = 0;
  while (accent[lead] == 0) ++lead;
  EXPECT_LT(onset - play, 4096u) << "the first click after Play";
  for (std::size_t k = 0; k + lead < 4410; ++k)
    ASSERT_EQ(s[onset + k], accent[lead + k]) << "the accent, frame " << k;
  EXPECT_EQ(value("TempoBPM"), "60");
}

// A stored practice program plays from the start, and metronome-render with the same settings
// writes the same samples.
TEST_F(Program, APracticeProgramPlaysAsMetronomeRenderWritesIt) {
  seed("\"TempoBPM\"=dword:00000064\n\"Pattern\"=dword:00000003\n" +
       practice_key("\"Trainer\"=dword:00000001\n\"Gap\"=dword:00000001\n"
                    "\"CountIn\"=dword:00000001\n"));
  const fs::path wav = dir / "audio.wav";
  ASSERT_EQ(run("wait 20s\nquit\n", "wav:" + wav.string()), 0) << output();
  const std::vector<std::int16_t> s = samples_of(read(wav));
  const fs::path rendered = dir / "render.wav";
  const std::string render = (fs::path(METRONOME_BIN).parent_path() / "metronome-render").string() +
                             " --tempo=100 --pattern=4/4 --frames=" + std::to_string(18 * 44100) +
                             " --trainer=100:120:5:2 --gap=2:1 --count-in=1 -o " +
                             rendered.string() + " >>" + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(render.c_str()), 0) << output();
  const std::vector<std::int16_t> r = samples_of(read(rendered));
  ASSERT_EQ(r.size(), 18u * 44100);
  ASSERT_GE(s.size(), r.size());
  for (std::size_t k = 0; k < r.size(); ++k) ASSERT_EQ(s[k], r[k]) << "frame " << k;
  // The trainer has climbed: the tempo shown (and saved) follows it.
  EXPECT_EQ(value("TempoBPM"), "120");
}

// The left soft key is "Stop" while playing and "Play" while stopped: the speaker falls silent
// at once and resumes where the stream stopped.
TEST_F(Program, TheLeftSoftKeyStopsAndResumes) {
  for (const char* device : {"--device=pocket", "--device=smartphone --screen=176x220"}) {
    SCOPED_TRACE(device);
    const fs::path wav = dir / "audio.wav";
    ASSERT_EQ(run("wait 2500ms\nkey press SOFT1\nwait 2s\nkey press SOFT1\nwait 2s\nquit\n",
                  "wav:" + wav.string(), device),
              0)
        << output();
    std::vector<std::int16_t> s = samples_of(read(wav));
    ASSERT_GE(s.size(), 6u * 44100);
    auto loud = [&](std::size_t second_tenths) {
      int peak = 0;
      for (std::size_t k = second_tenths * 4410; k < second_tenths * 4410 + 2000; ++k)
        peak = std::max(peak, std::abs(int{s[k]}));
      return peak > 1000;
    };
    // 60 BPM: clicks at 0, 1 and 2 s; stopped from 2.5 to 4.5 s; the click due at 3 s of the
    // stream sounds at 5 s.
    EXPECT_TRUE(loud(0) && loud(10) && loud(20));
    for (std::size_t k = 25 * 4410; k < 45 * 4410; ++k) ASSERT_EQ(s[k], 0) << k;
    EXPECT_FALSE(loud(45));
    EXPECT_TRUE(loud(50));
    EXPECT_TRUE(loud(60) || s.size() < 61 * 4410);
  }
}

// "Exit" is the last item of the right soft key's menu: the program ends there, before the
// rest of the script, and saves.
TEST_F(Program, ExitFromTheMenuSaves) {
  for (const char* device : {"--device=pocket", "--device=smartphone --screen=176x220"}) {
    SCOPED_TRACE(device);
    fs::remove_all(dir / "registry");
    fs::create_directories(dir / "registry");
    seed("\"TempoBPM\"=dword:000000c8\n");
    const fs::path shot = dir / "never.png";
    ASSERT_EQ(run("wait 1s\nkey press RIGHT\nkey press SOFT2\nkey press UP\nkey press RETURN\n"
                  "wait 100s\nscreenshot " +
                      shot.string() + "\nquit\n",
                  "null", device),
              0)
        << output();
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_EQ(value("TempoBPM"), "201");  // the right arrow moved "Presto" on
  }
}

// "About", above "Exit", shows the dialog on the dialogs skin; the clicks go on meanwhile, and
// its OK button brings the main form back.
TEST_F(Program, TheAboutDialogLeavesTheMetronomePlaying) {
  const fs::path wav = dir / "audio.wav";
  ASSERT_EQ(run("wait 1s\nkey press SOFT2\nkey press UP\nkey press UP\nkey press RETURN\n"
                "wait 3s\ntap 120 257\nwait 1s\nkey press SOFT1\nwait 1s\nquit\n",
                "wav:" + wav.string()),
            0)
      << output();
  std::vector<std::int16_t> s = samples_of(read(wav));
  ASSERT_GE(s.size(), 6u * 44100);
  for (int second = 0; second < 5; ++second) EXPECT_NE(s[second * 44100 + 100], 0) << second;
  // The soft key worked on the main form again: stopped for the last second.
  for (std::size_t k = 5 * 44100 + 4410; k < s.size(); ++k) ASSERT_EQ(s[k], 0) << k;
}

// A rotation reloads the skin for the new screen; the metronome plays on unchanged.
TEST_F(Program, ARotationKeepsTempoPatternVolumeAndPlaying) {
  seed("\"TempoBPM\"=dword:00000096\n\"Pattern\"=dword:00000003\n\"Volume\"=\"0.75\"\n");
  const fs::path wav = dir / "audio.wav";
  ASSERT_EQ(run("wait 1s\nrotate\nwait 2s\nquit\n", "wav:" + wav.string()), 0) << output();
  EXPECT_EQ(value("TempoBPM"), "150");
  EXPECT_EQ(value("Pattern"), "3");
  EXPECT_EQ(value("Volume"), "0.750000");
  std::vector<std::int16_t> s = samples_of(read(wav));
  ASSERT_GE(s.size(), 3u * 44100);
  // Clicks every 17640 frames all through, before and after the rotation.
  int loud = 0;
  for (std::size_t start = 0; start + 17640 <= s.size(); start += 17640)
    loud += s[start + 100] != 0;
  EXPECT_EQ(loud, static_cast<int>(s.size() / 17640));
}

// Every device turns both ways with the main form and with the about dialog open (the smallest
// phone's turned screen included), and keeps its settings.
TEST_F(Program, EveryScreenTurnsBothWaysWithTheMainFormAndTheAboutDialog) {
  struct Screen {
    const char* device;
    const char* size;
  };
  for (const Screen& s : {Screen{"smartphone", "176x220"}, Screen{"smartphone", "240x320"},
                          Screen{"smartphone", "320x240"}, Screen{"pocket", "240x320"},
                          Screen{"pocket", "480x640"}, Screen{"pocket", "240x240"}}) {
    SCOPED_TRACE(std::string(s.device) + " " + s.size);
    fs::remove_all(dir / "registry");
    fs::create_directories(dir / "registry");
    seed("\"TempoBPM\"=dword:00000096\n");
    // Rotated, back, then the about dialog (the item before the last) rotated with it open,
    // and back.
    ASSERT_EQ(run("wait 200ms\nrotate\nwait 200ms\nrotate\nwait 200ms\nkey press SOFT2\n"
                  "key press UP\nkey press UP\nkey press RETURN\nwait 200ms\nrotate\n"
                  "wait 200ms\nrotate\nwait 200ms\nquit\n",
                  "null", std::string("--device=") + s.device + " --screen=" + s.size),
              0)
        << output();
    EXPECT_EQ(value("TempoBPM"), "150");
  }
}

// A copy started while one runs hands over its command line and ends with 0, without reading
// or writing the "Metronome" key; the running copy then quits on SIGTERM, SIGINT or SIGHUP (its
// terminal closed) and saves.
TEST_F(Program, ASecondCopyHandsOverAndTheFirstQuitsOnASignal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    fs::remove_all(dir / "registry");
    fs::remove_all(dir / "registry2");
    fs::create_directories(dir / "registry");
    seed("\"TempoBPM\"=dword:0000005a\n");
    pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
      std::string reg = "--registry=" + (dir / "registry").string();
      std::freopen((dir / "first.txt").c_str(), "w", stdout);
      std::freopen((dir / "first.txt").c_str(), "a", stderr);
      ::execl(METRONOME_BIN, METRONOME_BIN, "--headless", "--audio=null", reg.c_str(),
              static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    // The first copy listens once its main window exists.
    const fs::path socket = dir / "runtime" / "zazaviz" / "ZazavizClass_Zumbrakel.sock";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(socket)) << read(dir / "first.txt");

    fs::create_directories(dir / "registry2");
    fs::remove(dir / "out.txt");
    int second = std::system(
        command("wait 1s\nquit\n", "null", (dir / "registry2").string(), "hello").c_str());
    EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0) << output();
    // The script never ran: one line says why and how to run a copy of its own.
    const std::string said = output();
    EXPECT_NE(said.find("a running copy took the command line"), std::string::npos) << said;
    EXPECT_NE(said.find("METRONOME_RUNTIME_DIR"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    std::string second_registry = read(dir / "registry2" / "HKEY_CURRENT_USER.reg");
    EXPECT_NE(second_registry.find("\"Log\"=dword:00000001"), std::string::npos);
    EXPECT_EQ(second_registry.find("Metronome"), std::string::npos) << second_registry;

    ASSERT_EQ(::kill(first, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read(dir / "first.txt");
    EXPECT_EQ(value("TempoBPM"), "90");
    EXPECT_EQ(value("Volume"), "1.000000");
  }
}

// Pictures of the program on the standard screens with both shipped skins, for people to look
// at: build/screenshots/program/SKIN_DEVICE_WxH.png, playing and with the menu open.
TEST_F(Program, ScreenshotsOfTheStandardScreens) {
  const fs::path out = fs::path(SCREENSHOT_DIR) / "program";
  fs::create_directories(out);
  const char* screens[][2] = {{"pocket", "240x320"},
                              {"pocket", "480x640"},
                              {"pocket", "320x240"},
                              {"smartphone", "176x220"},
                              {"smartphone", "240x320"}};
  for (const char* skin : {"Daylight", "Stage"}) {
    for (const auto& [device, size] : screens) {
      const std::string name = std::string(skin) + "_" + device + "_" + size;
      SCOPED_TRACE(name);
      fs::remove_all(dir / "registry");
      fs::create_directories(dir / "registry");
      seed(std::string("\"Skin\"=\"") + skin +
           "\"\n\"TempoBPM\"=dword:00000078\n\"Pattern\"=dword:00000003\n");
      const fs::path shot = out / (name + ".png"), menu = out / (name + "_menu.png");
      fs::remove(shot);
      fs::remove(menu);
      ASSERT_EQ(run("wait 1s\nscreenshot " + shot.string() + "\nkey press SOFT2\nscreenshot " +
                        menu.string() + "\nkey press ESCAPE\nquit\n",
                    "null", std::string("--device=") + device + " --screen=" + size),
                0)
          << output();
      EXPECT_GT(fs::file_size(shot), 1000u);
      EXPECT_GT(fs::file_size(menu), 1000u);
      EXPECT_EQ(value("Skin"), skin);
    }
  }
}

// A minute of virtual time passes in a moment, and the same script gives the same pictures
// and sound.
TEST_F(Program, SameScriptSameScreenshotsAndAudio) {
  for (int i = 0; i < 2; ++i) {
    fs::remove_all(dir / "registry");
    fs::create_directories(dir / "registry");
    std::string n = std::to_string(i);
    std::string script = "wait 2s\ntap 120 230\nkey press 5\nscreenshot " +
                         (dir / ("a" + n + ".png")).string() + "\nwait 60s\nscreenshot " +
                         (dir / ("b" + n + ".png")).string() + "\nquit\n";
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(script, "wav:" + (dir / ("audio" + n + ".wav")).string()), 0) << output();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
  for (const char* f : {"a", "b", "audio"}) {
    std::string ext = std::string(f) == "audio" ? ".wav" : ".png";
    std::string first = read(dir / (std::string(f) + "0" + ext));
    ASSERT_GT(first.size(), 1000u) << f;
    EXPECT_TRUE(first == read(dir / (std::string(f) + "1" + ext))) << f << " differs";
  }
  EXPECT_EQ(read(dir / "audio0.wav").size(), 44u + 62u * 88200u);
}

}  // namespace
