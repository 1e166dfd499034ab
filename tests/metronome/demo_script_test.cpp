// The metronome executable under automation: the same script twice gives byte-identical
// screenshots and captured audio, and a minute of virtual time passes in a moment.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DemoScript : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  int run(const std::string& script, const std::string& audio) {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = std::string(METRONOME_BIN) + " --registry=" + (dir / "registry").string() +
                      " --audio=wav:" + audio + " --script=" + (dir / "script.txt").string() +
                      " >" + (dir / "out.txt").string() + " 2>&1";
    return std::system(cmd.c_str());
  }

  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("demo_script_test_" + std::to_string(::getpid()));
};

TEST_F(DemoScript, SameScriptSameScreenshotsAndAudioAndAMinuteRunsFast) {
  for (int i = 0; i < 2; ++i) {
    std::string n = std::to_string(i);
    std::string script =
        "wait 2s\ntap 40 80\nkey press 5\nscreenshot " + (dir / ("a" + n + ".png")).string() +
        "\nkey press SOFT1\nwait 1s\nkey press SOFT1\nwait 60s\nkey press 7\nscreenshot " +
        (dir / ("b" + n + ".png")).string() + "\nquit\n";
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(script, (dir / ("audio" + n + ".wav")).string()), 0) << read(dir / "out.txt");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
  for (const char* f : {"a", "b", "audio"}) {
    std::string ext = std::string(f) == "audio" ? ".wav" : ".png";
    std::string first = read(dir / (std::string(f) + "0" + ext));
    ASSERT_GT(first.size(), 1000u) << f;
    EXPECT_TRUE(first == read(dir / (std::string(f) + "1" + ext))) << f << " differs";
  }
  EXPECT_FALSE(read(dir / "a0.png") == read(dir / "b0.png"));

  // The speaker over the script's 63 s, 16-bit mono 44100 Hz: a click every half second, and
  // silence for the second paused.
  std::string wav = read(dir / "audio0.wav");
  ASSERT_EQ(wav.size(), 44u + 63u * 88200u);
  std::vector<std::int16_t> samples((wav.size() - 44) / 2);
  std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
  int loud_half_seconds = 0;
  for (std::size_t at = 0; at < samples.size(); at += 22050) {
    int peak = 0;
    for (std::size_t k = at; k < at + 2000 && k < samples.size(); ++k) {
      peak = std::max(peak, std::abs(int{samples[k]}));
    }
    loud_half_seconds += peak > 1000;
  }
  EXPECT_EQ(loud_half_seconds, 124);
  // Stopped from 2 s to 3 s by the soft key: the speaker was silent, in place.
  for (std::size_t k = 2 * 44100; k < 3 * 44100; ++k) ASSERT_EQ(samples[k], 0) << k;
}

}  // namespace
