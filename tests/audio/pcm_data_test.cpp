#include "audio/pcm_data.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

TEST(PCMData, DefaultBlockIsEmptyWithFormatZero) {
  PCMData block;
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(block.frames(), 0);
  EXPECT_EQ(block.channels, 0);
  EXPECT_EQ(block.bits_per_sample, 0);
  EXPECT_EQ(block.samples_per_second, 0);
}

TEST(PCMData, FramesAreWholeFramesOfTheFormat) {
  struct Case {
    std::uint32_t bytes;
    std::int32_t channels, bits, frames;
  } cases[] = {
      {8, 2, 16, 2},  // stereo 16 bit: 4 bytes a frame
      {7, 2, 16, 1},  // a partial frame does not count
      {3, 1, 8, 3},   // 8 bit mono
      {6, 1, 12, 3},  // 12 bits round up to 2 bytes
      {0, 1, 16, 0},  // empty
      {8, 0, 16, 0},  // frame size 0
      {8, 2, 0, 0},
  };
  for (const Case& c : cases) {
    PCMData block(liba::SharedBuffer(c.bytes), c.channels, c.bits, 44100);
    EXPECT_EQ(block.frames(), c.frames) << c.bytes << " bytes, " << c.channels << "x" << c.bits;
  }
}

TEST(PCMData, BlockAlignment) {
  EXPECT_EQ(block_align(2, 16), 4);
  EXPECT_EQ(block_align(1, 8), 1);
  EXPECT_EQ(block_align(1, 16), 2);
}

TEST(PCMData, CopiesShareTheSamples) {
  PCMData a(liba::SharedBuffer(16), 1, 16, 44100);
  PCMData b = a;
  EXPECT_TRUE(b.data.shares_block_with(a.data));
  EXPECT_EQ(b.frames(), 8);
}

}  // namespace
}  // namespace audio
