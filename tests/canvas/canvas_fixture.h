// Pictures written as BMP files into a fresh folder, and a canvas over a small bitmap.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "canvas/canvas.h"
#include "platform/raster/dc.h"
#include "tests/support/bmp_writer.h"

namespace zazaviz::test {

// A w x h bitmap whose pixel (x, y) is 1 + x + y * w: "a", "b", ... in rows().
inline platform::Bitmap numbered(int w, int h) {
  platform::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.set_pixel(x, y, static_cast<std::uint32_t>(1 + x + y * w));
  return b;
}

// One character a pixel: '.' for 0, 'a' + v - 1 for the small values of numbered(), '#' else.
inline std::string rows(const platform::Bitmap& b) {
  std::string s;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const std::uint32_t p = b.pixel(x, y);
      s += p == 0 ? '.' : p <= 26 ? static_cast<char>('a' + p - 1) : '#';
    }
    s += '/';
  }
  return s;
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/canvas_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string file(const std::string& name) const { return dir_ + "/" + name + ".bmp"; }
  // The skin file the pictures belong to (it need not exist).
  std::u16string skin() const {
    const std::string p = dir_ + "/test.skin";
    return std::u16string(p.begin(), p.end());
  }

  std::string dir_;
};

// A canvas over its own w x h bitmap, clipped to all of it.
struct TestCanvas {
  TestCanvas(int w, int h, std::uint32_t fill = 0)
      : bitmap(w, h, fill), dc(&bitmap), canvas(dc, Point{0, 0}, Size{w, h}) {}
  platform::Bitmap bitmap;
  platform::DrawContext dc;
  Canvas canvas;
};

}  // namespace zazaviz::test
