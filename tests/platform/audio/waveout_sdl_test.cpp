// The SDL2 backend through SDL's file-writing audio driver: what was written comes out of the
// driver in order, with the level applied, and every buffer comes back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/audio/waveout.h"
#include "platform/core/queue.h"

namespace platform {
namespace {

std::vector<std::uint8_t> ramp(int frames, int first) {
  std::vector<std::uint8_t> b;
  for (int i = 0; i < frames; ++i) {
    auto v = static_cast<std::uint16_t>(first + 3 * i);
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return b;
}

// The SDL backend on SDL's audio driver `driver`, mono 16-bit 44100 Hz.
WaveOutHandle open_on_driver(const char* driver) {
  setenv("SDL_AUDIODRIVER", driver, 1);
  EXPECT_EQ(set_waveout_backend("sdl"), "");
  ensure_message_queue();
  WaveOutHandle h = 0;
  EXPECT_EQ(waveout_open(&h, make_pcm_format(1, 44100, 16), current_thread_id(), 0),
            WaveResult::ok);
  return h;
}

// Closes, and puts the backend and driver choice back.
void close_on_driver(WaveOutHandle h) {
  EXPECT_EQ(waveout_close(h), WaveResult::ok);
  set_waveout_backend("auto");
  unsetenv("SDL_AUDIODRIVER");
}

// A buffer to write and its header (which points into it, so it stays where it is).
struct Buffer {
  explicit Buffer(std::vector<std::uint8_t> s) : samples(std::move(s)) {
    header.data = samples.data();
    header.length = static_cast<std::uint32_t>(samples.size());
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  std::vector<std::uint8_t> samples;
  WaveHeader header;
};

// The buffer-done messages that arrive within 20 s, up to `n`.
int wait_for_done(int n) {
  int done = 0;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Message m;
  while (done < n && std::chrono::steady_clock::now() < give_up) {
    if (peek_message(m, true)) {
      done += m.id == msg::kWaveOutDone;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return done;
}

// Whether the disk driver's file at `path` holds `a` followed at once by `b`; removes the file.
bool file_holds_in_a_row(const std::string& path, const Buffer& a, const Buffer& b) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  in.close();
  std::remove(path.c_str());
  std::vector<std::uint8_t> both = a.samples;
  both.insert(both.end(), b.samples.begin(), b.samples.end());
  return std::search(file.begin(), file.end(), both.begin(), both.end()) != file.end();
}

TEST(WaveOutSdl, DiskDriverGetsTheBuffersInOrder) {
  std::string path = ::testing::TempDir() + "waveout_sdl_disk." + std::to_string(getpid()) + ".raw";
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  WaveOutHandle h = open_on_driver("disk");
  ASSERT_NE(h, 0u);
  Buffer a(ramp(2205, 1)), b(ramp(2205, 20000));
  for (WaveHeader* hd : {&a.header, &b.header}) {
    ASSERT_EQ(waveout_prepare(h, hd), WaveResult::ok);
    ASSERT_EQ(waveout_write(h, hd), WaveResult::ok);
  }
  ASSERT_EQ(wait_for_done(2), 2);
  std::uint64_t pos = 0;
  ASSERT_EQ(waveout_get_position(h, &pos), WaveResult::ok);
  EXPECT_EQ(pos, 4410u);
  close_on_driver(h);
  // Silence may come before and after (the driver runs before the first write); the two
  // buffers follow each other without a gap.
  EXPECT_TRUE(file_holds_in_a_row(path, a, b));
}

// SDL's first callback comes at once when its device opens, before the writer (told of the open
// only afterwards) has queued what is to play, and nothing of it is heard before that callback
// returns. What the writer queues just after the first callback took the first buffer follows it
// without silence in between. The disk driver calls back every millisecond here.
// The callback's wait is bounded (20 ms): a test thread kept off the processor longer than that
// on a loaded machine sees the silence the bound allows, so a run without a gap out of a few
// passes. Without the wait every run has the gap.
TEST(WaveOutSdl, FirstCallbackWaitsForTheNextBufferInsteadOfPadding) {
  std::string path =
      ::testing::TempDir() + "waveout_sdl_first." + std::to_string(getpid()) + ".raw";
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  Buffer a(ramp(2205, 1)), b(ramp(2205, 20000));
  bool in_a_row = false;
  for (int run = 0; run < 5 && !in_a_row; ++run) {
    WaveOutHandle h = open_on_driver("disk");
    ASSERT_NE(h, 0u);
    ASSERT_EQ(waveout_prepare(h, &a.header), WaveResult::ok);
    ASSERT_EQ(waveout_prepare(h, &b.header), WaveResult::ok);
    ASSERT_EQ(waveout_write(h, &a.header), WaveResult::ok);
    // The second buffer comes once a callback has taken the first.
    std::uint64_t pos = 0;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pos < 2205 && std::chrono::steady_clock::now() < give_up) {
      ASSERT_EQ(waveout_get_position(h, &pos), WaveResult::ok);
      std::this_thread::yield();
    }
    ASSERT_EQ(pos, 2205u);
    ASSERT_EQ(waveout_write(h, &b.header), WaveResult::ok);
    ASSERT_EQ(wait_for_done(2), 2);
    ASSERT_EQ(waveout_unprepare(h, &a.header), WaveResult::ok);
    ASSERT_EQ(waveout_unprepare(h, &b.header), WaveResult::ok);
    close_on_driver(h);
    in_a_row = file_holds_in_a_row(path, a, b);
  }
  unsetenv("SDL_DISKAUDIODELAY");
  EXPECT_TRUE(in_a_row);
}

// SDL has no play position: the heard frame is estimated from what the callbacks took and when.
// On the dummy driver (which takes one buffer per buffer's time, with no server behind it) what
// is handed over and not yet heard stays within the obtained device buffer, the estimate never
// goes back, and once the device has nothing more it reaches the position.
TEST(WaveOutSdl, HeardTimeOnTheDummyDriverStaysWithinTheDeviceBuffer) {
  WaveOutHandle h = open_on_driver("dummy");
  ASSERT_NE(h, 0u);
  std::vector<std::uint8_t> a = ramp(22050, 1);  // 0.5 s
  WaveHeader ha;
  ha.data = a.data();
  ha.length = static_cast<std::uint32_t>(a.size());
  ASSERT_EQ(waveout_prepare(h, &ha), WaveResult::ok);
  ASSERT_EQ(waveout_write(h, &ha), WaveResult::ok);
  // SDL's buffer for the requested size, as it gives it to the dummy driver: at most 8192
  // frames whatever size the backend asks for.
  constexpr std::uint64_t kMaxDeviceBuffer = 8192;
  std::uint64_t last_heard = 0;
  bool done = false, moved = false;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Message m;
  while (!done && std::chrono::steady_clock::now() < give_up) {
    // SDL's thread may call back between the reads: the position before and after the heard
    // frame bound it.
    std::uint64_t pos = 0, heard = 0, pos_after = 0;
    ASSERT_EQ(waveout_get_position(h, &pos), WaveResult::ok);
    ASSERT_EQ(waveout_get_heard(h, &heard), WaveResult::ok);
    ASSERT_EQ(waveout_get_position(h, &pos_after), WaveResult::ok);
    ASSERT_LE(heard, pos_after);
    ASSERT_LE(pos > heard ? pos - heard : 0, kMaxDeviceBuffer)
        << "heard " << heard << " of " << pos;
    ASSERT_GE(heard, last_heard);
    moved = moved || (heard > 0 && heard < 22050);
    last_heard = heard;
    while (peek_message(m, true)) done = done || m.id == msg::kWaveOutDone;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(done);
  EXPECT_TRUE(moved);  // heard between the callbacks, not only at the end
  // The last frames take at most the buffer's time to be heard.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  std::uint64_t heard = 0;
  ASSERT_EQ(waveout_get_heard(h, &heard), WaveResult::ok);
  EXPECT_EQ(heard, 22050u);
  close_on_driver(h);
  while (peek_message(m, true)) {
  }
}

// No audio device: "sdl" fails to open, "auto" falls back to the silent device and says so once.
TEST(WaveOutSdl, AutoFallsBackToSilenceWhenNoDeviceOpens) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ensure_message_queue();
  Message m;
  while (peek_message(m, true)) {
  }
  WaveOutHandle h = 0;
  ASSERT_EQ(set_waveout_backend("sdl"), "");
  static bool first_sdl = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(waveout_open(&h, make_pcm_format(1, 44100, 16), current_thread_id(), 0),
            WaveResult::no_device);
  std::string sdl_err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sdl_err.find("no audio device opens") != std::string::npos, first_sdl) << sdl_err;
  EXPECT_EQ(std::count(sdl_err.begin(), sdl_err.end(), '\n'), first_sdl ? 1 : 0) << sdl_err;
  first_sdl = false;
  EXPECT_FALSE(peek_message(m, true));

  ASSERT_EQ(set_waveout_backend("auto"), "");
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(waveout_open(&h, make_pcm_format(1, 44100, 16), current_thread_id(), 0),
            WaveResult::ok);
  std::string err = ::testing::internal::GetCapturedStderr();
  // Said once per process.
  static bool first = true;
  EXPECT_EQ(err.find("playing silently") != std::string::npos, first) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), first ? 1 : 0);
  first = false;
  ASSERT_TRUE(peek_message(m, true));
  EXPECT_EQ(m.id, msg::kWaveOutOpened);
  EXPECT_EQ(waveout_close(h), WaveResult::ok);
  unsetenv("SDL_AUDIODRIVER");
  while (peek_message(m, true)) {
  }
}

}  // namespace
int playing_sdl_devices() {
  int n = 0;
  for (SDL_AudioDeviceID id = 1; id < 32; ++id)
    n += SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING;
  return n;
}

// A paused device leaves no SDL device running (a paused SDL device would still feed the sound
// server silence); restart plays what was queued meanwhile.
TEST(WaveOutSdl, PauseStopsSdlsDeviceAndRestartPlaysTheRest) {
  const std::string base = ::testing::TempDir() + "waveout_sdl_pause." + std::to_string(getpid());
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (base + ".1.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);  // milliseconds per buffer: the test need not wait
  ASSERT_EQ(set_waveout_backend("sdl"), "");
  waveout_warm_up();  // the device takes over the subsystem it started
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  ensure_message_queue();
  WaveOutHandle h = 0;
  ASSERT_EQ(waveout_open(&h, make_pcm_format(1, 44100, 16), current_thread_id(), 0),
            WaveResult::ok);
  ASSERT_EQ(waveout_pause(h), WaveResult::ok);
  EXPECT_EQ(playing_sdl_devices(), 0);
  std::vector<std::uint8_t> a = ramp(44100, 7);
  WaveHeader ha;
  ha.data = a.data();
  ha.length = static_cast<std::uint32_t>(a.size());
  ASSERT_EQ(waveout_prepare(h, &ha), WaveResult::ok);
  ASSERT_EQ(waveout_write(h, &ha), WaveResult::ok);
  std::uint64_t pos = 1;
  ASSERT_EQ(waveout_get_position(h, &pos), WaveResult::ok);
  EXPECT_EQ(pos, 0u);  // nothing plays while paused
  EXPECT_EQ(playing_sdl_devices(), 0);

  setenv("SDL_DISKAUDIOFILE", (base + ".2.raw").c_str(), 1);
  ASSERT_EQ(waveout_restart(h), WaveResult::ok);
  EXPECT_EQ(playing_sdl_devices(), 1);
  ASSERT_EQ(wait_for_done(1), 1);
  ASSERT_EQ(waveout_close(h), WaveResult::ok);
  // The last device gone (its closes finished), nothing of SDL's audio is left running.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  set_waveout_backend("auto");
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIODELAY");

  std::ifstream in(base + ".2.raw", std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(std::search(file.begin(), file.end(), a.begin(), a.end()), file.end());
  std::remove((base + ".1.raw").c_str());
  std::remove((base + ".2.raw").c_str());
}

}  // namespace platform
