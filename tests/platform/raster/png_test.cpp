/*
 * Writes a bitmap to a temporary PNG and reads it back pixel by pixel, then checks that an absent
 * or damaged file yields an empty bitmap.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/raster/bitmap.h"

namespace platform {
namespace {

// The process id keeps parallel runs apart.
std::string temp_name(const char* what) {
  return ::testing::TempDir() + "png_test_" + std::to_string(::getpid()) + "_" + what;
}

TEST(PngTest, ReadsBackWhatWasWrittenPixelForPixel) {
  Bitmap b(3, 2);
  const std::uint32_t colours[] = {0x000000, 0xFFFFFF, 0x123456, 0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 6; ++i) b.set_pixel(i % 3, i / 3, colours[i]);
  const std::string path = temp_name("round.png");
  ASSERT_TRUE(write_png(b, path));
  const Bitmap back = read_png(path);
  std::remove(path.c_str());
  ASSERT_EQ(back.width(), 3);
  ASSERT_EQ(back.height(), 2);
  EXPECT_EQ(back.pixels(), b.pixels());
}

TEST(PngTest, AMissingOrBrokenFileReadsAsAnEmptyBitmap) {
  EXPECT_TRUE(read_png(temp_name("missing.png")).empty());
  const std::string path = temp_name("broken.png");
  // The bytes begin with a valid PNG signature, so the failure comes after it; the temporary
  // stream closes before the read.
  std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
  EXPECT_TRUE(read_png(path).empty());
  std::remove(path.c_str());
}

}  // namespace
}  // namespace platform
