/*
 * Checks the WAV header builder field by field, then writes real files in the test temp directory
 * and reads them back. The round trips go open, write, close and only then read_all, because the
 * sizes in the header are patched at close. The last two tests cover a path that cannot be opened
 * and a device that takes no data.
 */
#include "platform/audio/wav_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace platform {
namespace {

// A file that cannot be opened reads as an empty vector, so the size assertions ahead of the field
// checks catch that too.
std::vector<std::uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian; needs four bytes from `at` on. The top byte is cast before its shift, since 128
// or more promoted to int would run into the sign bit.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(WavWriter, HeaderFields) {
  const auto h = wav_header(WavFormat{2, 16, 22050}, 1000);
  const std::vector<std::uint8_t> b(h.begin(), h.end());
  EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
  EXPECT_EQ(u32(b, 4), 1036u);  // 36 + data
  EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(u32(b, 16), 16u);         // fmt size
  EXPECT_EQ(b[20] | b[21] << 8, 1);   // PCM
  EXPECT_EQ(b[22] | b[23] << 8, 2);   // channels
  EXPECT_EQ(u32(b, 24), 22050u);      // rate
  EXPECT_EQ(u32(b, 28), 88200u);      // bytes per second
  EXPECT_EQ(b[32] | b[33] << 8, 4);   // block align
  EXPECT_EQ(b[34] | b[35] << 8, 16);  // bits
  EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
  EXPECT_EQ(u32(b, 40), 1000u);
}

TEST(WavWriter, WritesSamplesAndPatchesSizesAtClose) {
  const std::string path = testing::TempDir() + "wav_writer_test.wav";
  WavWriter w;
  ASSERT_TRUE(w.open(path, WavFormat{}));
  const std::uint8_t a[4] = {1, 2, 3, 4};
  const std::uint8_t b[2] = {5, 6};
  EXPECT_TRUE(w.write(a, 4));
  EXPECT_TRUE(w.write(b, 2));
  EXPECT_TRUE(w.write(nullptr, 0));
  ASSERT_TRUE(w.close());
  EXPECT_TRUE(w.error().empty());

  const auto bytes = read_all(path);
  // 44 header bytes + 6 data bytes; the RIFF size leaves out the first 8: 50 - 8 = 42.
  ASSERT_EQ(bytes.size(), 50u);
  EXPECT_EQ(u32(bytes, 4), 42u);
  EXPECT_EQ(u32(bytes, 40), 6u);
  EXPECT_EQ(u32(bytes, 24), 44100u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(WavWriter, OddDataGetsAPadByte) {
  const std::string path = testing::TempDir() + "wav_writer_odd.wav";
  WavWriter w;
  ASSERT_TRUE(w.open(path, WavFormat{1, 8, 8000}));
  const std::uint8_t a[3] = {128, 129, 130};
  EXPECT_TRUE(w.write(a, 3));
  ASSERT_TRUE(w.close());
  const auto bytes = read_all(path);
  // 44 + 3 + 1 pad byte. The RIFF size counts the pad (48 - 8 = 40), the data size does not.
  ASSERT_EQ(bytes.size(), 48u);
  EXPECT_EQ(u32(bytes, 4), 40u);
  EXPECT_EQ(u32(bytes, 40), 3u);
}

TEST(WavWriter, UnwritablePathFailsWithItsName) {
  WavWriter w;
  const std::string path = testing::TempDir() + "no/such/dir/x.wav";
  EXPECT_FALSE(w.open(path, WavFormat{}));
  EXPECT_FALSE(w.is_open());
  EXPECT_NE(w.error().find(path), std::string::npos);
  EXPECT_FALSE(w.write("ab", 2));
  EXPECT_FALSE(w.close());
}

TEST(WavWriter, FullDeviceIsReported) {
  WavWriter w;
  if (!w.open("/dev/full", WavFormat{})) GTEST_SKIP() << "no /dev/full";
  std::vector<std::uint8_t> block(1 << 16);
  bool ok = true;
  // A write may succeed into a buffer, so its result only ends the loop; close() has to report the
  // failure.
  for (int i = 0; i < 4 && ok; ++i) ok = w.write(block.data(), block.size());
  EXPECT_FALSE(w.close());
  EXPECT_NE(w.error().find("/dev/full"), std::string::npos);
}

}  // namespace
}  // namespace platform
