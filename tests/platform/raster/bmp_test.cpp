#include "platform/raster/bmp.h"

#include <gtest/gtest.h>

#include "tests/support/bmp_writer.h"

namespace platform {
namespace {

std::vector<std::uint32_t> pixels_of(const Bitmap& b) {
  return b.pixels();
}

TEST(BmpTest, DecodesEveryDepthTheSkinsUse) {
  const std::vector<std::uint32_t> colors = {0x000000, 0xFFFFFF, 0x123456,
                                             0xFF0000, 0x00FF00, 0x0000FF};
  struct Case {
    int bits;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint32_t> values;
    std::vector<std::uint32_t> expected;
  };
  std::vector<std::uint32_t> grey(256);
  for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
  const Case cases[] = {
      {1, {0x000000, 0xFFFFFF}, {1, 0, 1, 0, 1, 0}, {0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0}},
      {4,
       {0, 0xFF0000, 0x00FF00, 0x0000FF},
       {1, 2, 3, 3, 2, 1},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x0000FF, 0x00FF00, 0xFF0000}},
      {8, grey, {0, 128, 255, 1, 2, 3}, {0, 0x808080, 0xFFFFFF, 0x010101, 0x020202, 0x030303}},
      {24, {}, colors, colors},
      {32, {}, colors, colors},
  };
  for (const Case& c : cases) {
    for (bool top_down : {false, true}) {
      const auto bytes = test_bmp::encode(3, 2, c.bits, c.palette, c.values, top_down);
      auto b = decode_bmp(bytes.data(), bytes.size());
      ASSERT_TRUE(b) << c.bits << " bits";
      EXPECT_EQ(b->width(), 3);
      EXPECT_EQ(b->height(), 2);
      EXPECT_EQ(pixels_of(*b), c.expected) << c.bits << " bits, top-down " << top_down;
    }
  }
}

TEST(BmpTest, BrokenFilesFailCleanly) {
  const auto good = test_bmp::encode(2, 2, 24, {}, {1, 2, 3, 4});
  std::vector<std::vector<std::uint8_t>> broken = {
      {},                                                          // nothing
      {'B', 'M'},                                                  // header cut short
      std::vector<std::uint8_t>(good.begin(), good.begin() + 30),  // info header cut short
  };
  const auto with = [&good](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b(good);
    b.at(at) = value;
    return b;
  };
  broken.push_back(with(0, 'X'));    // not "BM"
  broken.push_back(with(28, 7));     // 7 bits per pixel
  broken.push_back(with(19, 0x7F));  // 32514 pixels wide: more rows than the file holds
  broken.push_back(std::vector<std::uint8_t>(good.begin(), good.end() - 1));  // last byte missing
  // A compressed header promising 65535 x 65535 pixels.
  auto huge = with(18, 0xFF);
  huge.at(19) = 0xFF;
  huge.at(22) = 0xFF;
  huge.at(23) = 0xFF;
  huge.at(30) = 1;
  broken.push_back(huge);
  for (std::size_t i = 0; i < broken.size(); ++i)
    EXPECT_FALSE(decode_bmp(broken[i].data(), broken[i].size())) << "case " << i;
}

// A run-length BMP (compression 1: 8 bits, 2: 4 bits) with a two-colour palette.
std::vector<std::uint8_t> rle_bmp(int width, int height, int compression,
                                  const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b = {'B', 'M'};
  const std::uint32_t offset = 14 + 40 + 8;
  test_bmp::put32(b, offset + static_cast<std::uint32_t>(data.size()));
  test_bmp::put32(b, 0);
  test_bmp::put32(b, offset);
  test_bmp::put32(b, 40);
  test_bmp::put32(b, static_cast<std::uint32_t>(width));
  test_bmp::put32(b, static_cast<std::uint32_t>(height));
  test_bmp::put16(b, 1);
  test_bmp::put16(b, compression == 1 ? 8 : 4);
  test_bmp::put32(b, static_cast<std::uint32_t>(compression));
  test_bmp::put32(b, static_cast<std::uint32_t>(data.size()));
  test_bmp::put32(b, 2835);
  test_bmp::put32(b, 2835);
  test_bmp::put32(b, 2);
  test_bmp::put32(b, 0);
  test_bmp::put32(b, 0x000000);  // palette: black, red
  test_bmp::put32(b, 0xFF0000);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(BmpTest, RunLengthFilesDecodeToWhatTheirDataCanPaint) {
  // 4 x 2, bottom row red, top row black: a run, an end of line, a run, the end.
  const auto small = rle_bmp(4, 2, 1, {4, 1, 0, 0, 4, 0, 0, 1});
  auto b = decode_bmp(small.data(), small.size());
  ASSERT_TRUE(b);
  EXPECT_EQ(pixels_of(*b),
            (std::vector<std::uint32_t>{0, 0, 0, 0, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}));
  // A few bytes claiming 16 M pixels (64 MB decoded, more when enlarged) fail to load, 8 or 4
  // bits, even when the runs they hold are real.
  const std::vector<std::vector<std::uint8_t>> hostile = {
      rle_bmp(4096, 4096, 1, {0, 1}),
      rle_bmp(4096, 4096, 2, {0, 1}),
      rle_bmp(4096, 4096, 1, {255, 1, 255, 1, 0, 0, 0, 1}),
      rle_bmp(1 << 16, 64, 1, std::vector<std::uint8_t>(4096, 0)),
  };
  for (std::size_t i = 0; i < hostile.size(); ++i)
    EXPECT_FALSE(decode_bmp(hostile[i].data(), hostile[i].size())) << "case " << i;
}

TEST(BmpTest, MissingFileGivesNothing) {
  EXPECT_FALSE(load_bmp("/nonexistent/picture.bmp"));
}

}  // namespace
}  // namespace platform
