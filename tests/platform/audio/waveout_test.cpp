/*
 * Drives the wave-out calls against three kinds of device: a fake that plays only when told to,
 * and the "null" and "wav:" backends, which are paced by a clock. Results come back in two ways,
 * as return codes and as messages on the test thread's queue, which the tests empty with drain()
 * and match to buffers by header address. Most paced tests run on the virtual clock, so a position
 * or due time can be checked to the frame or microsecond. The fixture resets the queue, the clock
 * and the backend choice, which are shared between tests.
 */
#include "platform/audio/waveout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/audio/waveout_fake.h"
#include "platform/core/clock.h"
#include "platform/core/queue.h"

namespace platform {
namespace {

// Takes messages off the calling thread's queue until it is empty and returns them in order of
// arrival. Tests also call it just to drop what earlier steps posted, so that later counts start
// from zero.
std::vector<Message> drain() {
  std::vector<Message> out;
  Message m;
  while (peek_message(m, true)) out.push_back(m);
  return out;
}

// A buffer of 16-bit mono samples counting up from `first`.
struct Buffer {
  // Stores each sample low byte first. The header points into `bytes`, so the vector must not grow
  // afterwards, and a copied Buffer would still point at the original's bytes; the tests pass it
  // by reference or pointer. Zero frames give a header of length 0.
  Buffer(int frames, int first) {
    for (int i = 0; i < frames; ++i) {
      auto v = static_cast<std::uint16_t>(first + i);
      bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    header.data = bytes.data();
    header.length = static_cast<std::uint32_t>(bytes.size());
  }
  std::vector<std::uint8_t> bytes;
  WaveHeader header;
};

// The byte stream expected from a device at full level that plays these buffers back to back.
std::vector<std::uint8_t> concat(const std::vector<Buffer*>& bs) {
  std::vector<std::uint8_t> all;
  for (Buffer* b : bs) all.insert(all.end(), b->bytes.begin(), b->bytes.end());
  return all;
}

// A done message carries the address of the finished buffer's header in lparam. Comparing
// addresses tells buffers apart even when their samples are equal.
WaveHeader* done_header(const Message& m) {
  return reinterpret_cast<WaveHeader*>(static_cast<std::intptr_t>(m.lparam));
}

// Shared setup for the tests, with helpers that open a device for the current thread and queue a
// buffer on it.
class WaveOut : public ::testing::Test {
 protected:
  // The queue has to exist before a device is opened with this thread's id as the receiver of its
  // messages. Draining drops leftovers that would upset the message counts.
  void SetUp() override {
    ensure_message_queue();
    drain();
  }
  // The virtual clock and the backend choice outlive a test, so both are put back even when an
  // assertion ended the test early.
  void TearDown() override {
    drain();
    if (vclock::enabled()) vclock::disable();
    set_waveout_backend("auto");
  }
  // `instance` comes back as lparam of the opened message. A failed open is recorded but does not
  // stop the test.
  WaveOutHandle open(const WaveFormat& f, std::uintptr_t instance = 7) {
    WaveOutHandle h = 0;
    EXPECT_EQ(waveout_open(&h, f, current_thread_id(), instance), WaveResult::ok);
    return h;
  }
  // ASSERT in a helper leaves only the helper: the calling test goes on after a failure here.
  void write(WaveOutHandle h, Buffer& b) {
    ASSERT_EQ(waveout_prepare(h, &b.header), WaveResult::ok);
    ASSERT_EQ(waveout_write(h, &b.header), WaveResult::ok);
  }
  const WaveFormat mono16 = make_pcm_format(1, 44100, 16);
};

// A refused spec gives an error text and leaves the earlier choice in force. Matching is
// case-sensitive ("NULL" fails), and "wav:" needs a path behind it.
TEST_F(WaveOut, BackendChoiceAcceptsOnlyKnownSpecs) {
  struct Case {
    const char* spec;
    bool ok;
  } cases[] = {{"auto", true},  {"sdl", true}, {"null", true},   {"wav:/tmp/x.wav", true},
               {"wav:", false}, {"", false},   {"pulse", false}, {"NULL", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    // Read anew in each round, because an accepted spec from an earlier round is still the current
    // one.
    std::string before = waveout_backend();
    std::string err = set_waveout_backend(c.spec);
    EXPECT_EQ(err.empty(), c.ok) << err;
    EXPECT_EQ(waveout_backend(), c.ok ? std::string(c.spec) : before);
  }
}

TEST_F(WaveOut, OpenRefusesFormatsItCannotPlay) {
  WaveOutFake fake;
  WaveFormat bad_align = mono16;
  // One 16-bit channel takes 2 bytes per frame, so 4 contradicts the other fields.
  bad_align.block_align = 4;
  WaveFormat flt = mono16;
  flt.format_tag = 3;
  for (const WaveFormat& f : {make_pcm_format(3, 44100, 16), make_pcm_format(1, 44100, 24),
                              make_pcm_format(1, 500, 16), bad_align, flt}) {
    // Starts nonzero to show that a failed open writes 0 into the handle.
    WaveOutHandle h = 99;
    EXPECT_EQ(waveout_open(&h, f, current_thread_id(), 0), WaveResult::bad_format);
    EXPECT_EQ(h, 0u);
  }
  EXPECT_TRUE(drain().empty());
  // The format is refused before the backend is asked to open anything.
  EXPECT_EQ(fake.count(WaveOutFake::Call::open), 0);
}

TEST_F(WaveOut, FakePlaysBuffersInOrderAndReportsEach) {
  WaveOutFake fake;
  WaveOutHandle h = open(mono16, 42);
  auto opened = drain();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].id, msg::kWaveOutOpened);
  EXPECT_EQ(opened[0].wparam, h);
  EXPECT_EQ(opened[0].lparam, 42);

  // 12 frames in all; `empty` has none, yet it must still come back with a done message of its
  // own.
  Buffer a(5, 100), b(3, 200), empty(0, 0), c(4, 300);
  for (Buffer* x : {&a, &b, &empty, &c}) write(h, *x);
  EXPECT_EQ(fake.queued(), 4u);

  // 6 frames: all of a, one frame of b.
  EXPECT_EQ(fake.play_frames(6), 6u);
  auto done = drain();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].id, msg::kWaveOutDone);
  EXPECT_EQ(done_header(done[0]), &a.header);
  std::uint64_t pos = 0;
  ASSERT_EQ(waveout_get_position(h, &pos), WaveResult::ok);
  // 5 frames of a + 1 of b: the position counts frames played, not whole buffers finished.
  EXPECT_EQ(pos, 6u);
  std::uint64_t heard = 0;
  ASSERT_EQ(waveout_get_heard(h, &heard), WaveResult::ok);
  EXPECT_EQ(heard, 6u);  // the fake is the speaker: what it played is heard

  // The rest of b; the empty buffer behind it comes back at once.
  EXPECT_EQ(fake.finish_buffers(1), 2);
  done = drain();
  // One buffer was asked for and two came back: a zero-length buffer has nothing to play, so it is
  // returned together with the one before it.
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done_header(done[0]), &b.header);
  EXPECT_EQ(done_header(done[1]), &empty.header);
  // Asking for more buffers than are queued is allowed; the result is the number that came back,
  // here only c.
  EXPECT_EQ(fake.finish_buffers(5), 1);
  EXPECT_EQ(fake.played(), concat({&a, &b, &c}));
  EXPECT_TRUE(c.header.flags & wave_flag::kDone);
  EXPECT_FALSE(c.header.flags & wave_flag::kQueued);
}

// Follows one header through its states: it must be prepared before a write, can be neither
// written again nor unprepared while queued, and can be unprepared once the device has given it
// back.
TEST_F(WaveOut, HeaderRulesAndStaleHandles) {
  WaveOutFake fake;
  WaveOutHandle h = open(mono16);
  Buffer a(4, 0);
  EXPECT_EQ(waveout_write(h, &a.header), WaveResult::unprepared);
  write(h, a);
  EXPECT_EQ(waveout_write(h, &a.header), WaveResult::still_playing);
  EXPECT_EQ(waveout_unprepare(h, &a.header), WaveResult::still_playing);
  EXPECT_EQ(waveout_write(h, nullptr), WaveResult::invalid_param);
  fake.finish_buffers(1);
  EXPECT_EQ(waveout_unprepare(h, &a.header), WaveResult::ok);
  ASSERT_EQ(waveout_close(h), WaveResult::ok);

  // Every call on the closed handle (and on 0) fails without effect.
  std::uint64_t pos = 5;
  // `pos` and `level` start at 5 so that the checks after the loop show that failed getters leave
  // their output alone.
  std::uint32_t level = 5;
  for (WaveOutHandle stale : {h, WaveOutHandle{0}}) {
    EXPECT_EQ(waveout_prepare(stale, &a.header), WaveResult::invalid_handle);
    EXPECT_EQ(waveout_write(stale, &a.header), WaveResult::invalid_handle);
    EXPECT_EQ(waveout_pause(stale), WaveResult::invalid_handle);
    EXPECT_EQ(waveout_restart(stale), WaveResult::invalid_handle);
    EXPECT_EQ(waveout_reset(stale), WaveResult::invalid_handle);
    EXPECT_EQ(waveout_set_volume(stale, 0), WaveResult::invalid_handle);
    EXPECT_EQ(waveout_get_volume(stale, &level), WaveResult::invalid_handle);
    EXPECT_EQ(waveout_get_position(stale, &pos), WaveResult::invalid_handle);
    EXPECT_EQ(waveout_get_heard(stale, &pos), WaveResult::invalid_handle);
    EXPECT_EQ(waveout_close(stale), WaveResult::invalid_handle);
  }
  EXPECT_EQ(pos, 5u);
  EXPECT_EQ(level, 5u);
}

TEST_F(WaveOut, PauseKeepsQueuedBuffersAndRestartGoesOn) {
  WaveOutFake fake;
  WaveOutHandle h = open(mono16);
  Buffer a(4, 10), b(4, 20);
  write(h, a);
  write(h, b);
  EXPECT_EQ(fake.play_frames(2), 2u);
  ASSERT_EQ(waveout_pause(h), WaveResult::ok);
  EXPECT_TRUE(fake.paused());
  // A paused device plays nothing, however many frames are asked for, and both buffers stay
  // queued, including the half-played a.
  EXPECT_EQ(fake.play_frames(100), 0u);
  EXPECT_EQ(fake.queued(), 2u);
  ASSERT_EQ(waveout_restart(h), WaveResult::ok);
  // 8 frames queued - 2 played before the pause = 6, so playback goes on in the middle of a and
  // repeats nothing.
  EXPECT_EQ(fake.play_frames(100), 6u);
  EXPECT_EQ(fake.played(), concat({&a, &b}));
  EXPECT_EQ(drain().size(), 3u);  // opened, two done
}

TEST_F(WaveOut, ResetAndCloseReturnEveryQueuedBuffer) {
  WaveOutFake fake;
  WaveOutHandle h = open(mono16);
  drain();
  Buffer a(4, 0), b(4, 0), c(4, 0);
  write(h, a);
  write(h, b);
  fake.play_frames(1);
  // Reset also returns a, of which one frame had played, and keeps the order of writing. The
  // position goes back to 0.
  ASSERT_EQ(waveout_reset(h), WaveResult::ok);
  auto m = drain();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(done_header(m[0]), &a.header);
  EXPECT_EQ(done_header(m[1]), &b.header);
  std::uint64_t pos = 9;
  waveout_get_position(h, &pos);
  EXPECT_EQ(pos, 0u);

  // The device is still usable after a reset. Closing it with c queued posts c's done message
  // first and the closed message last, so the owner has its buffers back by then.
  write(h, c);
  ASSERT_EQ(waveout_close(h), WaveResult::ok);
  m = drain();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].id, msg::kWaveOutDone);
  EXPECT_EQ(done_header(m[0]), &c.header);
  EXPECT_EQ(m[1].id, msg::kWaveOutClosed);
  EXPECT_EQ(m[1].wparam, h);
  EXPECT_FALSE(fake.is_open());
  EXPECT_EQ(fake.records().back().call, WaveOutFake::Call::close);
  // The record of the close shows that c was still queued when the device was closed.
  EXPECT_EQ(fake.records().back().queued, 1u);
}

TEST_F(WaveOut, LevelScalesEachChannel) {
  WaveOutFake fake;
  WaveOutHandle h = open(make_pcm_format(2, 22050, 16));
  std::uint32_t level = 0;
  ASSERT_EQ(waveout_get_volume(h, &level), WaveResult::ok);
  EXPECT_EQ(level, 0xFFFFFFFFu);
  // The low 16 bits are the left level, the high 16 bits the right; 0xFFFF is full level.
  ASSERT_EQ(waveout_set_volume(h, 0x0000'8000u), WaveResult::ok);  // left about half, right 0
  // One frame: left 1000, right -1000.
  std::vector<std::uint8_t> bytes = {0xE8, 0x03, 0x18, 0xFC};
  WaveHeader hd;
  hd.data = bytes.data();
  hd.length = 4;
  ASSERT_EQ(waveout_prepare(h, &hd), WaveResult::ok);
  ASSERT_EQ(waveout_write(h, &hd), WaveResult::ok);
  fake.finish_buffers(1);
  // 1000 * 32768 / 65535 = 500 (truncated)
  EXPECT_EQ(fake.played(), (std::vector<std::uint8_t>{0xF4, 0x01, 0x00, 0x00}));
  EXPECT_EQ(bytes[0], 0xE8);  // the writer's bytes are untouched
  EXPECT_EQ(fake.level(), 0x8000u);
}

TEST_F(WaveOut, EightBitLevelKeepsTheZeroLine) {
  WaveOutFake fake;
  WaveOutHandle h = open(make_pcm_format(1, 8000, 8));
  waveout_set_volume(h, 0);
  // 8-bit samples are unsigned with silence at 128. At level 0 the distance from 128 is scaled
  // away, so 0, 128 and 255 all become 128; scaling the raw byte would give 0 instead.
  std::vector<std::uint8_t> bytes = {0, 128, 255};
  WaveHeader hd;
  hd.data = bytes.data();
  hd.length = 3;
  waveout_prepare(h, &hd);
  waveout_write(h, &hd);
  fake.finish_buffers(1);
  EXPECT_EQ(fake.played(), (std::vector<std::uint8_t>{128, 128, 128}));
}

// Each fault is armed for one call: the next open or write fails and the one after it works. A
// refused buffer is not queued.
TEST_F(WaveOut, FaultsFailedOpenAndRefusedBuffer) {
  WaveOutFake fake;
  fake.fail_opens(1);
  WaveOutHandle h = 5;
  EXPECT_EQ(waveout_open(&h, mono16, current_thread_id(), 0), WaveResult::no_device);
  EXPECT_EQ(h, 0u);
  EXPECT_TRUE(drain().empty());
  h = open(mono16);
  fake.refuse_writes(1);
  Buffer a(2, 0), b(2, 0);
  ASSERT_EQ(waveout_prepare(h, &a.header), WaveResult::ok);
  EXPECT_EQ(waveout_write(h, &a.header), WaveResult::refused);
  write(h, b);
  EXPECT_EQ(fake.queued(), 1u);
  // The fake counts attempts, so the failed open and the refused write are included.
  EXPECT_EQ(fake.count(WaveOutFake::Call::open), 2);
  EXPECT_EQ(fake.count(WaveOutFake::Call::write), 2);
}

TEST_F(WaveOut, NullDeviceFollowsVirtualTime) {
  vclock::enable(0);
  ASSERT_EQ(set_waveout_backend("null"), "");
  WaveOutHandle h = open(mono16);
  drain();
  Buffer a(2205, 0), b(2205, 0);  // 50 ms each
  write(h, a);
  write(h, b);
  // 2205 / 44100 s = 50 ms. Only the end of the buffer now playing is due; b's end appears once a
  // is done.
  EXPECT_EQ(vclock::next_due_us(), 50'000);
  vclock::advance_to(49'999);
  EXPECT_TRUE(drain().empty());
  vclock::advance_to(vclock::next_due_us());
  auto m = drain();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(done_header(m[0]), &a.header);
  EXPECT_EQ(vclock::next_due_us(), 100'000);

  // Paused at 75 ms: half of b played, nothing due until restart.
  vclock::advance_to(75'000);
  ASSERT_EQ(waveout_pause(h), WaveResult::ok);
  std::uint64_t pos = 0;
  waveout_get_position(h, &pos);
  // 25 ms into b is 1102.5 frames, rounded down to whole frames.
  EXPECT_EQ(pos, 2205u + 1102u);
  // -1 means that nothing is scheduled. The loops that run a queue to its end rely on this to
  // stop.
  EXPECT_EQ(vclock::next_due_us(), -1);
  vclock::advance_to(1'000'000);
  ASSERT_EQ(waveout_restart(h), WaveResult::ok);
  // Due times count from the restart, not from the pause: 1103 / 44100 s = 25011.3 us, rounded up
  // so that the last frame has fully played when the buffer is reported.
  EXPECT_EQ(vclock::next_due_us(), 1'000'000 + 25'012);  // 1103 frames left, rounded up
  vclock::advance_to(vclock::next_due_us());
  EXPECT_EQ(drain().size(), 1u);
  EXPECT_EQ(vclock::next_due_us(), -1);
  waveout_close(h);
}

TEST_F(WaveOut, CaptureWritesWhatWasPlayedWithTheLevel) {
  vclock::enable(0);
  std::string path = ::testing::TempDir() + "waveout_capture." + std::to_string(getpid()) + ".wav";
  ASSERT_EQ(set_waveout_backend("wav:" + path), "");
  WaveOutHandle h = open(mono16);
  // Mono takes its level from the low 16 bits; 0x7FFF is just under half.
  waveout_set_volume(h, 0x7FFF);
  Buffer a(441, 1000), b(441, 2000);
  write(h, a);
  write(h, b);
  while (vclock::next_due_us() >= 0) vclock::advance_to(vclock::next_due_us());
  waveout_close(h);
  // A second device of the same format appends to the same capture.
  h = open(mono16);
  Buffer c(10, 3000);
  write(h, c);
  while (vclock::next_due_us() >= 0) vclock::advance_to(vclock::next_due_us());
  waveout_close(h);

  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  // 441 + 441 + 10 = 892 frames of 2 bytes behind the 44-byte header. Virtual time stands still
  // between the close and the second open, so no silence lies between them.
  ASSERT_EQ(file.size(), 44u + 2 * 892);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  // 1784 fits in 16 bits, so the two low bytes of the data size are enough here.
  EXPECT_EQ(file[40] | file[41] << 8, 2 * 892);
  // Sample i of the capture, read low byte first from behind the header.
  auto sample = [&](int i) {
    return static_cast<std::int16_t>(file[44 + 2 * i] | file[45 + 2 * i] << 8);
  };
  // 32767000 / 65535 = 499.99, truncated to 499.
  EXPECT_EQ(sample(0), 1000 * 0x7FFF / 0xFFFF);
  EXPECT_EQ(sample(441), 2000 * 0x7FFF / 0xFFFF);
  EXPECT_EQ(sample(882), 3000);  // the new device starts at full level
  std::remove(path.c_str());
}

// Tap tempo reads the position between buffer ends: it follows the pacing clock, frozen while
// paused and never beyond what was queued.
TEST_F(WaveOut, PacedPositionFollowsTheClockCappedAtWhatIsQueued) {
  const std::string capture =
      ::testing::TempDir() + "waveout_position." + std::to_string(getpid()) + ".wav";
  for (const std::string& spec : {std::string("null"), "wav:" + capture}) {
    SCOPED_TRACE(spec);
    vclock::enable(0);
    ASSERT_EQ(set_waveout_backend(spec), "");
    WaveOutHandle h = open(mono16);
    // These devices are the speaker: the frame heard is the position, exactly, at any moment.
    auto position = [&] {
      // Different start values, so that a call that left its output unwritten would fail the
      // comparison.
      std::uint64_t pos = 99, heard = 98;
      EXPECT_EQ(waveout_get_position(h, &pos), WaveResult::ok);
      EXPECT_EQ(waveout_get_heard(h, &heard), WaveResult::ok);
      EXPECT_EQ(heard, pos);
      return pos;
    };
    EXPECT_EQ(position(), 0u);
    Buffer second(44100, 0), tail(1000, 0);
    write(h, second);
    vclock::advance_to(300'000);
    EXPECT_EQ(position(), 13230u);  // 300 ms into the 1 s buffer, none of it finished
    vclock::advance_to(500'000);
    ASSERT_EQ(waveout_pause(h), WaveResult::ok);
    vclock::advance_to(800'000);
    EXPECT_EQ(position(), 22050u);  // paused: the clock runs on, the position does not
    ASSERT_EQ(waveout_restart(h), WaveResult::ok);
    vclock::advance_to(900'000);
    // 100 ms after the restart at 800 ms: 4410 more frames on top of the 22050 from before the
    // pause.
    EXPECT_EQ(position(), 22050u + 4410u);
    write(h, tail);
    vclock::advance_to(5'000'000);
    // 44100 + 1000 frames. The clock is seconds past the end of the queue, and the position stops
    // there.
    EXPECT_EQ(position(), 45100u);  // the queue ran dry: only what was queued has played
    waveout_close(h);
    drain();
    // The next spec starts again from time 0 with an empty queue.
    vclock::disable();
  }
  std::remove(capture.c_str());
}

// The capture is what the speaker gave: silence while the device was paused, had nothing queued
// or was closed, so frame k of the file was heard at k / rate seconds after the capture began.
TEST_F(WaveOut, CaptureHoldsSilenceWhilePausedStarvedOrClosed) {
  vclock::enable(0);
  std::string path = ::testing::TempDir() + "waveout_speaker." + std::to_string(getpid()) + ".wav";
  ASSERT_EQ(set_waveout_backend("wav:" + path), "");
  WaveOutHandle h = open(mono16);
  Buffer a(4410, 1), b(441, 20000), c(100, 30000);
  vclock::advance_to(100'000);  // open, nothing queued yet: 4410 silent frames
  write(h, a);
  vclock::advance_to(150'000);  // 2205 frames of a
  ASSERT_EQ(waveout_pause(h), WaveResult::ok);
  vclock::advance_to(1'150'000);  // paused for 1 s
  ASSERT_EQ(waveout_restart(h), WaveResult::ok);
  while (vclock::next_due_us() >= 0) vclock::advance_to(vclock::next_due_us());  // a ends at 1.2 s
  vclock::advance_to(1'300'000);  // nothing queued for 100 ms
  write(h, b);
  while (vclock::next_due_us() >= 0) vclock::advance_to(vclock::next_due_us());  // b ends 1.31 s
  waveout_close(h);
  vclock::advance_to(2'000'000);  // closed for 690 ms
  // Opening again goes on with the same capture and fills the time it was closed with silence.
  h = open(mono16);
  write(h, c);
  vclock::advance_to(2'001'000);  // 44 of c's 100 frames heard when it closes
  waveout_close(h);
  vclock::advance_to(3'000'000);  // after the last close nothing more is captured

  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(file.size(), 44u);
  std::vector<std::uint16_t> got;
  // Steps over the 44-byte header and joins two bytes into one sample; the bound leaves out a
  // single trailing byte.
  for (std::size_t i = 44; i + 1 < file.size(); i += 2)
    got.push_back(static_cast<std::uint16_t>(file[i] | file[i + 1] << 8));
  // The expected frames are laid out along the timeline above, starting with 100 ms of silence =
  // 4410 frames.
  std::vector<std::uint16_t> want(4410, 0);
  for (int i = 0; i < 2205; ++i) want.push_back(static_cast<std::uint16_t>(1 + i));
  // The 1 s pause falls in the middle of a, so its samples go on after the silence exactly where
  // they stopped.
  want.insert(want.end(), 44100, 0);
  for (int i = 2205; i < 4410; ++i) want.push_back(static_cast<std::uint16_t>(1 + i));
  want.insert(want.end(), 4410, 0);
  for (int i = 0; i < 441; ++i) want.push_back(static_cast<std::uint16_t>(20000 + i));
  // 2.0 s is 88200 frames, of which 57771 are laid out so far; the other 30429 are the 690 ms
  // while closed.
  want.insert(want.end(), 2000 * 441 / 10 - want.size(), 0);  // up to 2.0 s
  for (int i = 0; i < 44; ++i) want.push_back(static_cast<std::uint16_t>(30000 + i));
  // 88200 + 44 frames. The second from the last close to 3.0 s must add nothing, and c's other 56
  // frames are not in the file.
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  // 176488 bytes no longer fit in 16 bits, so a third byte is read.
  EXPECT_EQ(file[40] | file[41] << 8 | file[42] << 16, 2 * static_cast<int>(want.size()));
  std::remove(path.c_str());
}

// Choosing the backend succeeds; the failure shows at waveout_open, which zeroes the handle and
// posts no opened message.
TEST_F(WaveOut, CaptureThatCannotBeWrittenFailsTheOpen) {
  vclock::enable(0);
  ASSERT_EQ(set_waveout_backend("wav:/dev/full"), "");  // opens, but every write fails
  WaveOutHandle h = 1;
  EXPECT_EQ(waveout_open(&h, mono16, current_thread_id(), 7), WaveResult::no_device);
  EXPECT_EQ(h, 0u);
  EXPECT_TRUE(drain().empty());
}

// The one real-time case: the pacing thread plays a 10 ms buffer within a generous deadline.
TEST_F(WaveOut, NullDevicePlaysInRealTime) {
  // The virtual clock is not enabled here, so the device runs on real time and the test has to
  // poll for the message.
  ASSERT_EQ(set_waveout_backend("null"), "");
  WaveOutHandle h = open(mono16);
  drain();
  Buffer a(441, 0);
  write(h, a);
  // The deadline only keeps a stuck device from hanging the test; the loop ends at the first done
  // message.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  Message m;
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < give_up) {
    if (peek_message(m, true)) {
      done = m.id == msg::kWaveOutDone;
    } else {
      std::this_thread::yield();
    }
  }
  EXPECT_TRUE(done);
  std::uint64_t pos = 0;
  waveout_get_position(h, &pos);
  // Once the done message is out, the position covers the whole buffer and stays there, as nothing
  // else is queued.
  EXPECT_EQ(pos, 441u);
  waveout_close(h);
}

}  // namespace
}  // namespace platform
