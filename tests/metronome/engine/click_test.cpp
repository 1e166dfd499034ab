#include "metronome/engine/click.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine_fixture.h"

namespace {

using test_engine::numbered_click;
using test_engine::samples;

// A reader stand-in: hands out a numbered recording `block` frames at a time, then empty blocks.
class Recording : public audio::Provider<audio::PCMData> {
 public:
  Recording(int frames, int block) : all(numbered_click(1, frames)), block_frames(block) {}
  audio::PCMData get_data(int frames) override {
    ++calls;
    EXPECT_EQ(frames, 4410);
    const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(block_frames) * 2,
                                                    all.data.length() - at);
    audio::PCMData out(all.data.slice(at, n), 1, 16, 44100);
    at += n;
    return out;
  }
  audio::PCMData all;
  int block_frames;
  std::uint32_t at = 0;
  int calls = 0;
};

TEST(Click, FillTakesTheFirstTenthOfASecondAndPadsWithSilence) {
  struct Case {
    int file_frames, block_frames, calls;
  } cases[] = {
      {2000, 4410, 2},   // short file: frames 2000..4409 are zero
      {4410, 4410, 1},   // exact: no further call once full
      {10000, 4410, 1},  // long file: cut after 4410 frames
      {10000, 3000, 2},  // the second block is cut to the room left
      {0, 4410, 1},      // no data: all silence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_frames);
    Recording reader(c.file_frames, c.block_frames);
    const audio::PCMData click = fill_click(&reader);
    EXPECT_EQ(click.data.length(), 8820u);
    EXPECT_EQ(click.channels, 1);
    EXPECT_EQ(click.bits_per_sample, 16);
    EXPECT_EQ(click.samples_per_second, 44100);
    EXPECT_EQ(reader.calls, c.calls);
    const auto s = samples(click);
    for (int i = 0; i < 4410; ++i) {
      const int want = i < c.file_frames ? i + 1 : 0;
      ASSERT_EQ(s[i], want) << "frame " << i;
    }
  }
}

TEST(Click, NullReaderAndSilentClickAreZero) {
  for (const audio::PCMData& click : {fill_click(nullptr), silent_click()}) {
    const auto s = samples(click);
    ASSERT_EQ(s.size(), 4410u);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](std::int16_t v) { return v == 0; }));
  }
}

TEST(Click, ExactClickSharesARightSizedClickAndFixesOthers) {
  const audio::PCMData right = numbered_click(1);
  EXPECT_TRUE(exact_click(right).data.shares_block_with(right.data));
  const audio::PCMData longer = numbered_click(1, 5000);
  EXPECT_EQ(exact_click(longer).data.length(), 8820u);
  EXPECT_EQ(exact_click(audio::PCMData()).data.length(), 8820u);
}

}  // namespace
