// metronome-render --play through the real SDL2 backend, with SDL's file-writing audio driver
// (SDL_AUDIODRIVER=disk) in place of a sound card: the written samples hold the clicks.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::vector<std::int16_t> raw_samples(const std::string& path, std::size_t skip) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> s;
  if (b.size() < skip) return s;
  s.resize((b.size() - skip) / 2);
  std::memcpy(s.data(), b.data() + skip, s.size() * 2);
  return s;
}

TEST(PlaySdl, TwoSecondsThroughTheDiskDriverHoldFourClicksHalfASecondApart) {
  const std::string raw = testing::TempDir() + "play_sdl_" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  std::vector<std::string> args{RENDER_BIN,  "--tempo", "120",    "--pattern=4/4",
                                "--seconds", "2",       "--play", "--audio=sdl"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, RENDER_BIN, nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const std::vector<std::int16_t> got = raw_samples(raw, 0);
  const std::vector<std::int16_t> ding = raw_samples(CLICK_DIR "/ding.wav", 44);
  const std::vector<std::int16_t> chpok = raw_samples(CLICK_DIR "/chpok.wav", 44);
  ASSERT_EQ(ding.size(), 4410u);
  // The driver writes silence until the first buffer arrives: the first click starts at the
  // first sample that is not zero (every click begins with a zero sample, so one before it).
  std::size_t first = 0;
  while (first < got.size() && got[first] == 0) ++first;
  ASSERT_LT(first, got.size()) << "nothing but silence";
  ASSERT_GT(first, 0u);
  const std::size_t onset = first - 1;
  ASSERT_GE(got.size(), onset + 88200);
  for (int beat = 0; beat < 4; ++beat) {
    const std::vector<std::int16_t>& click = beat == 0 ? ding : chpok;
    for (std::size_t i = 0; i < 22050; ++i) {
      const std::int16_t want = i < 4410 ? click[i] : 0;
      ASSERT_EQ(got[onset + beat * 22050 + i], want) << "beat " << beat << ", frame " << i;
    }
  }
  // And nothing after the two seconds.
  for (std::size_t i = onset + 88200; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << i;
  std::remove(raw.c_str());
}

}  // namespace
