/*
 * Links providers, processors and consumers into short chains and checks that blocks travel both
 * ways: a pull runs upstream to get_data(), a push runs downstream to on_data(), and a processor
 * in between applies process(). The helper classes record what reaches them or change bytes in a
 * way that shows the path taken. Pulls through a chain are made under the consumer's mutex, and
 * the last test relies on attach() waiting for that lock. Each test detaches its links before the
 * linked objects go out of scope.
 */
#include "audio/pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/level_meter.h"
#include "audio/pcm_data.h"
#include "foundation/liba/mutex.h"

namespace audio {
namespace {

// The size is in bytes, not frames: at mono 16 bit, 4 bytes are 2 frames.
PCMData block_of(std::uint32_t bytes, std::uint8_t fill) {
  PCMData b(liba::SharedBuffer(bytes), 1, 16, 44100);
  std::uint8_t* p = b.data.writable();
  for (std::uint32_t i = 0; i < bytes; ++i) p[i] = fill;
  return b;
}

// A provider that answers every pull with `frames` frames filled with `fill`.
class FillProvider : public Provider<PCMData> {
 public:
  // Two bytes a frame match the mono 16-bit format of block_of(). The request is recorded first,
  // so a test can see that the count came upstream unchanged.
  PCMData get_data(int frames) override {
    asked.push_back(frames);
    return block_of(static_cast<std::uint32_t>(frames) * 2, fill);
  }
  std::uint8_t fill = 7;
  std::vector<int> asked;
};

// A consumer that records what is pushed to it.
class RecordingConsumer : public Consumer<PCMData> {
 public:
  // The stored copy shares its samples with the pushed block, which lets tests tell passing on
  // from duplicating.
  void on_data(const PCMData& block) override { received.push_back(block); }
  // Holds this consumer's mutex for the whole pull, so the provider link cannot be changed by
  // attach() while the pull is using it.
  PCMData locked_pull(int frames) {
    liba::ScopedLock lock(mutex);
    return pull(frames);
  }
  std::vector<PCMData> received;
};

// Adds 1 to every byte, so that tests see the block went through process().
class AddOne : public Processor<PCMData, PCMData> {
 public:
  PCMData process(const PCMData& block) override {
    PCMData out = block;
    std::uint8_t* p = out.data.writable();
    // An empty block has length 0 and passes unchanged; a byte of 255 wraps to 0.
    for (std::uint32_t i = 0; i < out.data.length(); ++i)
      p[i] = static_cast<std::uint8_t>(p[i] + 1);
    return out;
  }
};

TEST(Consumer, PullWithoutProviderGivesEmptyBlockWithFormatZero) {
  RecordingConsumer sink;
  const PCMData block = sink.pull(4096);
  EXPECT_EQ(block.data.length(), 0u);
  EXPECT_EQ(block.channels, 0);
  EXPECT_EQ(block.bits_per_sample, 0);
  EXPECT_EQ(block.samples_per_second, 0);
}

TEST(Provider, AttachLinksBothSidesAndReplacesTheFirstConsumer) {
  FillProvider source;
  RecordingConsumer first, second;
  source.attach(&first);
  EXPECT_EQ(source.attached_consumer(), &first);
  EXPECT_EQ(first.attached_provider(), &source);

  source.attach(&second);
  EXPECT_EQ(source.attached_consumer(), &second);
  EXPECT_EQ(second.attached_provider(), &source);
  // Replacing a consumer must clear its link back as well, or the first one could go on pulling
  // from a source that now serves another.
  EXPECT_EQ(first.attached_provider(), nullptr);

  source.attach(nullptr);
  EXPECT_EQ(source.attached_consumer(), nullptr);
  EXPECT_EQ(second.attached_provider(), nullptr);
  source.attach(nullptr);  // detaching twice is harmless
}

TEST(Provider, PushReachesTheConsumerOrIsDropped) {
  FillProvider source;
  source.push(block_of(4, 1));  // nothing attached: dropped
  RecordingConsumer sink;
  source.attach(&sink);
  const PCMData block = block_of(4, 1);
  source.push(block);
  // A count of one also shows that the block pushed before attaching was dropped and not held back
  // for later.
  ASSERT_EQ(sink.received.size(), 1u);
  EXPECT_TRUE(sink.received[0].data.shares_block_with(block.data));
  source.attach(nullptr);
  source.push(block);
  EXPECT_EQ(sink.received.size(), 1u);
}

// There is nothing to compare: the test passes if the push returns. A consumer that only pulls
// therefore need not override on_data().
TEST(Consumer, BaseOnDataIgnoresPushedBlocks) {
  FillProvider source;
  Consumer<PCMData> plain;
  source.attach(&plain);
  source.push(block_of(4, 1));
  source.attach(nullptr);
}

TEST(Processor, PullGoesThroughProcess) {
  FillProvider source;
  AddOne middle;
  RecordingConsumer sink;
  source.attach(&middle);
  middle.attach(&sink);
  const PCMData block = sink.locked_pull(3);
  EXPECT_EQ(source.asked, std::vector<int>{3});
  ASSERT_EQ(block.data.length(), 6u);
  // The source fills with 7 and process() adds 1; an untouched block would show 7.
  EXPECT_EQ(block.data.data()[0], 8);
  middle.attach(nullptr);
  source.attach(nullptr);
}

TEST(Processor, PullWithNothingUpstreamGivesTheProcessedEmptyBlock) {
  AddOne middle;
  RecordingConsumer sink;
  middle.attach(&sink);
  EXPECT_TRUE(sink.locked_pull(10).empty());
  middle.attach(nullptr);
}

TEST(Processor, PushGoesThroughProcessToTheDownstreamConsumer) {
  FillProvider source;
  AddOne middle;
  RecordingConsumer sink;
  source.attach(&middle);
  // This block must not turn up once the sink is attached, so the single one received below is
  // from the second push, 41 + 1 = 42.
  source.push(block_of(2, 41));  // nothing downstream: dropped
  middle.attach(&sink);
  source.push(block_of(2, 41));
  ASSERT_EQ(sink.received.size(), 1u);
  EXPECT_EQ(sink.received[0].data.data()[0], 42);
  middle.attach(nullptr);
  source.attach(nullptr);
}

// A chain is driven in one direction at a time (pull and push take the locks in opposite
// orders), so each direction gets a chain of its own.
TEST(LevelMeter, PassesPulledBlocksThrough) {
  FillProvider source;
  LevelMeter meter;
  RecordingConsumer sink;
  source.attach(&meter);
  meter.attach(&sink);
  const PCMData pulled = sink.locked_pull(5);
  EXPECT_EQ(pulled.frames(), 5);
  // Five frames are 10 bytes, so index 9 is the last byte of the block.
  EXPECT_EQ(pulled.data.data()[9], 7);
  meter.attach(nullptr);
  source.attach(nullptr);
}

TEST(LevelMeter, PassesPushedBlocksThroughWithoutCopying) {
  FillProvider source;
  LevelMeter meter;
  RecordingConsumer sink;
  source.attach(&meter);
  meter.attach(&sink);
  const PCMData pushed = block_of(4, 3);
  source.push(pushed);
  ASSERT_EQ(sink.received.size(), 1u);
  EXPECT_TRUE(sink.received[0].data.shares_block_with(pushed.data));
  EXPECT_EQ(sink.received[0].channels, 1);
  EXPECT_EQ(sink.received[0].samples_per_second, 44100);
  meter.attach(nullptr);
  source.attach(nullptr);
}

// A provider whose get_data holds until released, to catch a pull in progress.
class GatedProvider : public Provider<PCMData> {
 public:
  // Signals that the pull has arrived, then blocks until the test lets it go. finished is set only
  // after that, and is atomic because the pulling thread writes it while the test thread reads it.
  PCMData get_data(int) override {
    entered.set();
    release.wait();
    finished = true;
    return PCMData();
  }
  liba::Event entered, release;
  std::atomic<bool> finished{false};
};

TEST(Processor, DetachWaitsForAPullInProgress) {
  GatedProvider source;
  LevelMeter meter;
  RecordingConsumer sink;
  source.attach(&meter);
  meter.attach(&sink);
  std::thread puller([&] { sink.locked_pull(4096); });
  // Without this wait the detach could get the lock before the pull does, and would then rightly
  // finish at once.
  source.entered.wait();
  std::atomic<bool> detached{false};
  std::thread detacher([&] {
    source.attach(nullptr);  // needs the meter's lock, held by the pull
    detached = true;
  });
  // Gives the detaching thread time to reach the lock. A slow start only makes the check below
  // weaker; it cannot make it fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // An EXPECT, since an ASSERT would return here with both threads still joinable, and destroying
  // them would end the program.
  EXPECT_FALSE(detached.load());
  // Must come before the joins: the pull waits for this event and the detach waits for the pull.
  source.release.set();
  detacher.join();
  puller.join();
  EXPECT_TRUE(source.finished.load());
  EXPECT_EQ(meter.attached_provider(), nullptr);
  meter.attach(nullptr);
}

}  // namespace
}  // namespace audio
