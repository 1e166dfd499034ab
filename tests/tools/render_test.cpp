// Runs metronome-render as a process and checks what it writes and how it fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Passed to `posix_spawn` so the child inherits this process's environment. It is declared here
// because the standard headers need not declare it.
extern char** environ;

namespace {

// A status of -1 means the program could not be started or did not exit normally; real exit codes
// are 0 to 255, so the two cannot be confused.
struct Result {
  int status = -1;
  std::string out, err;
};

// The list is shared by `temp()`, which adds to it, and the fixture's `TearDown`, which empties
// it.
std::vector<std::string>& temp_files() {
  static std::vector<std::string> files;
  return files;
}

// Per test and process, since ctest runs the tests of this file in parallel processes (and
// other build trees may run the same tests at once); removed by the fixture when the test ends.
std::string temp(const std::string& name) {
  // In LengthInFrames of process 1234, "frames.wav" becomes
  // "render_test_1234_LengthInFrames_frames.wav" in the temporary folder. There is no current test
  // outside a running one, so this may be called only from inside a test.
  const std::string path = testing::TempDir() + "render_test_" + std::to_string(::getpid()) + "_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                           name;
  // The same name gives the same path again within a test, and tests rely on that to reread a
  // file. The path is then listed twice, which is harmless: removing a missing file just fails.
  temp_files().push_back(path);
  return path;
}

class Render : public testing::Test {
 protected:
  // Runs after a failed assertion too. Clearing the list keeps the next test in this process from
  // starting with old paths.
  void TearDown() override {
    for (const std::string& path : temp_files()) std::remove(path.c_str());
    temp_files().clear();
  }
};

// A file that cannot be opened gives an empty string, so callers notice it through their checks on
// size or content.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Runs the program to its end and returns its exit code with both output streams. The streams go
// to files, so the child cannot block on a full pipe while the parent waits. A second call in the
// same test overwrites both files, but the earlier `Result` keeps its own copy.
Result render(const std::vector<std::string>& args, const std::string& bin = RENDER_BIN) {
  const std::string out_path = temp("stdout.txt"), err_path = temp("stderr.txt");
  // `argv_s` owns the text and `argv` points into it, so the strings must stay unchanged until the
  // spawn is done. The list starts with the program's own path and ends with a null pointer, as
  // `posix_spawn` requires.
  std::vector<std::string> argv_s{bin};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's descriptors 1 and 2 are replaced. `O_TRUNC` removes what a previous call left
  // behind.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  Result r;
  if (posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // Read after `waitpid`, when the child has finished writing. If the spawn failed, the files may
  // not exist and the text is empty.
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  return r;
}

// Reads four bytes, lowest first: 44 AC 00 00 gives 0xAC44, or 44100. The top byte is widened
// before the shift so that a value of 128 or more does not overflow a signed int. The caller makes
// sure that four bytes exist at `at`.
std::uint32_t u32(const std::string& b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The samples of a written file after checking its plain 16-bit mono 44100 Hz header.
std::vector<std::int16_t> wav_samples(const std::string& path) {
  const std::string b = slurp(path);
  std::vector<std::int16_t> s;
  EXPECT_GE(b.size(), 44u);
  // An ASSERT cannot be used in a function that returns a value, so the early return is what keeps
  // a short file from being read past its end.
  if (b.size() < 44) return s;
  EXPECT_EQ(b.compare(0, 4, "RIFF"), 0);
  // The RIFF size counts what follows the tag and the size field themselves, hence 8 less than the
  // file.
  EXPECT_EQ(u32(b, 4), b.size() - 8);
  EXPECT_EQ(b.compare(8, 8, "WAVEfmt "), 0);
  EXPECT_EQ(u32(b, 16), 16u);
  // One read covers two 16-bit fields: the low half is the format, the high half the channel
  // count.
  EXPECT_EQ(u32(b, 20), 1u | 1u << 16);  // PCM, mono
  EXPECT_EQ(u32(b, 24), 44100u);
  EXPECT_EQ(u32(b, 28), 88200u);
  EXPECT_EQ(u32(b, 32), 2u | 16u << 16);  // block align 2, 16 bits
  EXPECT_EQ(b.compare(36, 4, "data"), 0);
  EXPECT_EQ(u32(b, 40), b.size() - 44);
  s.resize((b.size() - 44) / 2);
  // An empty track leaves nothing to copy, and the vector's data pointer may then be null, which
  // `memcpy` does not allow.
  if (!s.empty()) std::memcpy(s.data(), b.data() + 44, s.size() * 2);  // little-endian host
  return s;
}

// A plain-header click file whose frame i holds sign * (i + 1).
std::string numbered_click_file(const std::string& name, int sign, int frames) {
  // Distinct values make a click that is shifted, cut or repeated show up at the exact frame, and
  // the sign tells accent from normal. Counting from 1 keeps the first frame distinct from
  // silence. `frames` must not exceed 32767, or the values no longer fit 16 bits.
  std::string data;
  for (int i = 0; i < frames; ++i) {
    // Going through the signed type and then the unsigned one gives the two's complement bytes: -1
    // is 0xFFFF and -2 is 0xFFFE, stored low byte first.
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(sign * (i + 1)));
    data += static_cast<char>(v & 0xFF);
    data += static_cast<char>(v >> 8);
  }
  auto le32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  // The explicit length 4 is needed because these fields contain zero bytes, at which a plain
  // literal would end. The RIFF size is the 36 header bytes after its own field plus the data.
  const std::string header = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) +
                             std::string("\x01\x00\x01\x00", 4) + le32(44100) + le32(88200) +
                             std::string("\x02\x00\x10\x00", 4) + "data" + le32(data.size());
  const std::string path = temp(name);
  // The unnamed stream closes at the end of the statement, so the file is complete before a child
  // process opens it.
  std::ofstream(path, std::ios::binary) << header << data;
  return path;
}

// The length of a click in frames: a tenth of a second at 44100 Hz.
constexpr int kClick = 4410;

TEST_F(Render, Tempo41In3Plus2ClicksEvery64536FramesWithAccentsOnBeats1And3) {
  const std::string accent = numbered_click_file("accent.wav", 1, kClick);
  const std::string normal = numbered_click_file("normal.wav", -1, kClick);
  const std::string out = temp("41.wav");
  const Result r = render({"--tempo", "41", "--pattern=3+2", "--seconds", "10", "--accent", accent,
                           "--normal", normal, "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto s = wav_samples(out);
  ASSERT_EQ(s.size(), 441000u);
  // 44100 * 60 / 41 is 64536.59; the fraction is dropped, and each beat starts a whole 64536
  // frames after the one before.
  const std::size_t period = 64536;
  int clicks = 0;
  for (std::size_t start = 0; start < s.size(); start += period, ++clicks) {
    // The pattern has five beats, with accents at indices 0 and 2. Clicks 0, 2 and 5 are therefore
    // positive, and 1, 3, 4 and 6 negative.
    const int sign = (clicks % 5 == 0 || clicks % 5 == 2) ? 1 : -1;
    for (std::size_t i = 0; i < period && start + i < s.size(); ++i) {
      const int want = i < kClick ? sign * static_cast<int>(i + 1) : 0;
      ASSERT_EQ(s[start + i], want) << "click " << clicks << ", frame " << start + i;
    }
  }
  // The seventh click starts at 6 * 64536 = 387216. An eighth would start at 451752, past the
  // 441000 frames of the track.
  EXPECT_EQ(clicks, 7);
}

TEST_F(Render, DefaultClicksDifferAndRepeatByPattern) {
  const std::string out = temp("synth.wav");
  const Result r = render({"--tempo", "41", "--pattern=3+2", "--seconds", "10", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto s = wav_samples(out);
  ASSERT_EQ(s.size(), 441000u);
  const std::size_t period = 64536;
  // Takes one whole click at beat k. The last one used, k = 6, ends at frame 391626, still inside
  // the track, so the range is valid.
  auto click = [&](int k) {
    return std::vector<std::int16_t>(s.begin() + k * period, s.begin() + k * period + kClick);
  };
  // The first two clicks of the track serve as the reference for the rest, so the test does not
  // depend on how the default sounds are made. Comparing them with silence rules out a match
  // between empty clicks.
  const auto accent = click(0), normal = click(1);
  EXPECT_NE(accent, normal);
  EXPECT_NE(accent, std::vector<std::int16_t>(kClick, 0));
  EXPECT_NE(normal, std::vector<std::int16_t>(kClick, 0));
  for (int k = 2; k < 7; ++k)
    EXPECT_EQ(click(k), (k % 5 == 2 || k % 5 == 0) ? accent : normal) << k;
  // The space from the end of a click to the next beat must be silent. The last gap is cut short
  // by the end of the track.
  for (int k = 0; k < 7; ++k)
    for (std::size_t i = k * period + kClick; i < (k + 1) * period && i < s.size(); ++i)
      ASSERT_EQ(s[i], 0) << "frame " << i;
}

TEST_F(Render, WithoutTheClickFilesTheSameClicksAreSynthesised) {
  // A copy of the program in a folder of its own has no ding.wav or chpok.wav next to it.
  const std::string dir = temp("alone");
  // `temp()` lists this folder for the fixture, but the fixture's `remove` cannot delete a folder
  // with files in it, so the test removes it itself.
  std::filesystem::create_directory(dir);
  const std::string alone = dir + "/metronome-render";
  std::filesystem::copy_file(RENDER_BIN, alone);
  const std::vector<std::string> args{"--tempo", "120", "--pattern=4/4", "--seconds", "2"};
  auto with = [&](const std::string& out) {
    std::vector<std::string> a = args;
    a.insert(a.end(), {"-o", out});
    return a;
  };
  const Result built = render(with(temp("built.wav")));
  const Result synthesised = render(with(temp("synthesised.wav")), alone);
  // Done before the assertions, so a failed run does not leave the copied program behind.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(built.status, 0) << built.err;
  ASSERT_EQ(synthesised.status, 0) << synthesised.err;
  EXPECT_EQ(built.err, "");
  EXPECT_NE(synthesised.err.find("ding.wav is missing"), std::string::npos) << synthesised.err;
  EXPECT_NE(synthesised.err.find("chpok.wav is missing"), std::string::npos) << synthesised.err;
  // The two names lead to the same paths as before, so these are the files the runs wrote. Equal
  // bytes mean that the synthesised clicks match the built files sample for sample.
  EXPECT_EQ(slurp(temp("synthesised.wav")), slurp(temp("built.wav")));
}

TEST_F(Render, SameBytesForEveryRunAndBlockSize) {
  const std::vector<std::string> base{"--tempo", "41", "--pattern=3+2", "--seconds", "10"};
  // Writes one file with the extra arguments and returns its bytes. A failed exit code is reported
  // under the file's name, and the comparison with the first run still follows.
  auto run = [&](const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-o");
    args.push_back(temp(name));
    EXPECT_EQ(render(args).status, 0) << name;
    return slurp(temp(name));
  };
  const std::string first = run("a.wav", {});
  // Ten seconds at 88200 bytes per second, after a 44-byte header.
  ASSERT_EQ(first.size(), 44u + 882000u);
  EXPECT_EQ(run("b.wav", {}), first);
  EXPECT_EQ(run("c.wav", {"--block", "1000"}), first);
  EXPECT_EQ(run("d.wav", {"--block", "1"}), first);
  // The blocks range from one frame to 64536, exactly one beat at 41 BPM. State carried from block
  // to block must not depend on where the cuts fall.
  EXPECT_EQ(run("e.wav", {"--block", "64536"}), first);
}

TEST_F(Render, LengthInFrames) {
  // Zero frames must still give a valid header with no data. 4411 is one frame more than a click.
  // The same output path is overwritten in each pass.
  for (int frames : {0, 1, 4411, 100000}) {
    const std::string out = temp("frames.wav");
    ASSERT_EQ(
        render({"--tempo", "60", "--pattern=0", "--frames", std::to_string(frames), "-o", out})
            .status,
        0);
    EXPECT_EQ(wav_samples(out).size(), static_cast<std::size_t>(frames));
  }
}

TEST_F(Render, ShortAndLongClickFilesAreFittedToATenthOfASecond) {
  const std::string accent = numbered_click_file("short.wav", 1, 2000);
  const std::string normal = numbered_click_file("long.wav", -1, 9000);
  const std::string out = temp("fitted.wav");
  // At 240 BPM a beat lasts 44100 * 60 / 240 = 11025 frames, so 22050 frames hold one accent and
  // one normal click.
  ASSERT_EQ(render({"--tempo", "240", "--pattern=2/4", "--frames", "22050", "--accent", accent,
                    "--normal", normal, "-o", out})
                .status,
            0);
  const auto s = wav_samples(out);
  ASSERT_EQ(s.size(), 22050u);
  // The short file sounds for its 2000 frames and is followed by silence up to the next beat.
  for (int i = 0; i < 11025; ++i) ASSERT_EQ(s[i], i < 2000 ? i + 1 : 0) << i;
  // Of the 9000 frames of the long file the first 4410 are kept; frame 4409 of the beat is -4410
  // and the one after it is 0.
  for (int i = 0; i < 11025; ++i) ASSERT_EQ(s[11025 + i], i < kClick ? -(i + 1) : 0) << i;
}

TEST_F(Render, OutOfRangeTempoAndPatternAreLimitedWithAWarning) {
  const std::string out = temp("limited.wav");
  const std::string accent = numbered_click_file("accent.wav", 1, kClick);
  const std::string normal = numbered_click_file("normal.wav", -1, kClick);
  // Both values are numbers but out of range, so the run succeeds. The warnings must name the
  // option and the value used in its place: 240 for the tempo and "2/4" for the pattern.
  const Result r = render({"--tempo", "300", "--pattern=9", "--frames", "44100", "--accent", accent,
                           "--normal", normal, "-o", out});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("--tempo"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("240"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--pattern"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2/4"), std::string::npos) << r.err;
  const auto s = wav_samples(out);  // 240 BPM, "2/4": accent, normal, accent, normal
  // Four beats of 11025 frames. Looking at the first frame of each is enough, since it is 1 for an
  // accent and -1 for a normal click.
  ASSERT_EQ(s.size(), 44100u);
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(s[11025], -1);
  EXPECT_EQ(s[22050], 1);
  EXPECT_EQ(s[33075], -1);
}

TEST_F(Render, BadArgumentsExit2WithOneLineNamingTheArgument) {
  const std::string out = temp("bad.wav");
  const std::string stereo = temp("stereo.wav");
  // The file exists and is longer than a WAV header, but 64 zero bytes carry no RIFF tag, so it
  // must be refused for its contents.
  std::ofstream(stereo, std::ios::binary) << std::string(64, '\0');
  // Each case pairs a command line with the option its message must name. The table covers missing
  // options, text that is not a number, values out of range, options that exclude each other and
  // unreadable click files. Set names are case-sensitive: "click" is refused, while "Click" is
  // refused only because `--accent` is given with it.
  struct Case {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"--tempo", "abc", "--pattern=1", "--seconds", "1", "-o", out}, "--tempo"},
      {{"--pattern=1", "--seconds", "1", "-o", out}, "--tempo"},
      // A clamped tempo warns only once the arguments are good: still one line.
      {{"--tempo", "300", "--pattern=4/5", "--seconds", "1", "-o", out}, "--pattern"},
      {{"--tempo", "60", "--seconds", "1", "-o", out}, "--pattern"},
      {{"--tempo", "60", "--pattern=1", "-o", out}, "--seconds"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1", "--frames", "5", "-o", out}, "--frames"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "-1", "-o", out}, "--seconds"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "x", "-o", out}, "--seconds"},
      {{"--tempo", "60", "--pattern=1", "--frames", "-3", "-o", out}, "--frames"},
      {{"--tempo", "60", "--pattern=1", "--frames", "9999999999999", "-o", out}, "--frames"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1", "--block", "0", "-o", out}, "--block"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1"}, "--output"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1", "--accent", temp("none.wav"), "-o", out},
       "--accent"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1", "--normal", stereo, "-o", out},
       "--normal"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1", "--bogus", "-o", out}, "--bogus"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1", "--sound=Nope", "-o", out}, "--sound"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1", "--sound=click", "-o", out}, "--sound"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1", "--sound=Click", "--accent",
        numbered_click_file("a.wav", 1, kClick), "-o", out},
       "--sound"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1", "--subdivide=0", "-o", out},
       "--subdivide"},
      {{"--tempo", "60", "--pattern=1", "--seconds", "1", "--subdivide=5", "-o", out},
       "--subdivide"},
  };
  for (const Case& c : cases) {
    const Result r = render(c.args);
    EXPECT_EQ(r.status, 2) << c.named << ": " << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    // The first newline must be the last character. Empty output would pass too, as both sides
    // become `npos`, so the search for the option's name above is needed as well.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

// Brings a set's file to exactly one click's length, padding with zeros or cutting, so it can be
// compared with a piece of the track.
std::vector<std::int16_t> file_click(const std::string& path) {
  auto s = wav_samples(path);
  s.resize(kClick);
  return s;
}

// A set's clicks where its beats and subdivisions fall; the default set by name is the default.
TEST_F(Render, SoundAndSubdivideChooseTheSetAndTheClicksBetweenTheBeats) {
  // The shipped sets are looked up in a "sounds" folder beside the program, so the expected files
  // are found from the program's own path.
  const std::string bin = std::filesystem::path(RENDER_BIN).parent_path().string();
  const std::string plain = temp("plain.wav"), classic = temp("classic.wav");
  ASSERT_EQ(render({"--tempo", "97", "--pattern=3+2", "--seconds", "5", "-o", plain}).status, 0);
  ASSERT_EQ(render({"--tempo", "97", "--pattern=3+2", "--seconds", "5", "--sound=Classic",
                    "--subdivide=1", "-o", classic})
                .status,
            0);
  // Whole files are compared, so naming the Classic set and asking for one click per beat must
  // change nothing at all.
  EXPECT_EQ(slurp(plain), slurp(classic));

  const std::string out = temp("woodblock.wav");
  // At 60 BPM a beat is 44100 frames and a third of it 14700, which puts the added clicks at 14700
  // and 29400 and the second beat at 44100.
  const Result r = render({"--tempo", "60", "--pattern=2/4", "--seconds", "2", "--sound=Woodblock",
                           "--subdivide=3", "--describe", "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("subdivision: 3 clicks per beat, the others at frames 14700, 29400"),
            std::string::npos)
      << r.out;
  const auto s = wav_samples(out);
  ASSERT_EQ(s.size(), 88200u);
  const auto at = [&](std::size_t from) {
    return std::vector<std::int16_t>(s.begin() + from, s.begin() + from + kClick);
  };
  const std::string set = bin + "/sounds/Woodblock/";
  EXPECT_EQ(at(0), file_click(set + "accent.wav"));
  EXPECT_EQ(at(14700), file_click(set + "subdivision.wav"));
  EXPECT_EQ(at(29400), file_click(set + "subdivision.wav"));
  EXPECT_EQ(at(44100), file_click(set + "normal.wav"));
  // The frame just before the first added click is silent, so that click does not start early.
  EXPECT_EQ(s[14699], 0);
}

TEST_F(Render, UnwritableOutputExits1) {
  // Two ways to fail: a parent folder that does not exist, and a path that is itself a folder. The
  // arguments are well formed, so the exit code is 1 and not the 2 of a bad argument.
  for (const std::string& out : {temp("no/such/dir/x.wav"), testing::TempDir()}) {
    const Result r = render({"--tempo", "60", "--pattern=1", "--seconds", "1", "-o", out});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST_F(Render, HelpAndDescription) {
  // Help needs none of the otherwise required options, exits with 0 and goes to standard output.
  const Result help = render({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word :
       {"--tempo", "--pattern", "--seconds", "--frames", "--accent", "--normal", "--block",
        "--output", "--describe", "--play", "--audio", "ding.wav", "--sound", "--subdivide"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;

  // Ten seconds at 120 BPM hold 20 beats of 22050 frames, or five measures of four: 5 accents and
  // 15 normal clicks. The second row shows click 2 at frame 22050, which is 0.500 s. "... and 4
  // more" means that the list stops before the last four clicks.
  const Result r = render({"--tempo", "120", "--pattern=4/4", "--seconds", "10", "--describe", "-o",
                           temp("described.wav")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"tempo 120 BPM (Moderato), pattern 4/4", "period 22050 frames",
                           "20 clicks start in the track (5 accent, 15 normal)",
                           "      1            0     0.000   1/4  accent\n",
                           "      2        22050     0.500   2/4  normal\n", "... and 4 more"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

}  // namespace
