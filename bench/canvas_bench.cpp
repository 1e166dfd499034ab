// Drawing costs as ratios to a plain copy of a 240 x 320 32-bit bitmap measured in the same run:
// nine-part pictures stretched and tiled over the whole screen, an alpha-masked picture over the
// same area, and one line of 20 characters.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include "bench/ratio.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "canvas/picture.h"
#include "platform/raster/dc.h"
#include "tests/support/bmp_writer.h"

namespace {

constexpr int kW = 240, kH = 320;

// A 32 x 32 button-like picture with 6-pixel borders and a gradient centre, its mask beside it.
struct Assets {
  Assets() {
    char tmpl[] = "/tmp/canvas_bench_XXXXXX";
    dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    platform::Bitmap color(32, 32);
    std::vector<std::uint32_t> alpha(32 * 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        color.set_pixel(x, y, static_cast<std::uint32_t>(x * 8 << 16 | y * 8 << 8 | 0x40));
        alpha[static_cast<std::size_t>(y) * 32 + x] = static_cast<std::uint32_t>((x + y) * 4);
      }
    test_bmp::write_color(dir + "/button.bmp", color);
    test_bmp::write_color(dir + "/glass.bmp", color);
    test_bmp::write_mask8(dir + "/glass_8.bmp", 32, 32, alpha);
    const std::string s = dir + "/bench.skin";
    skin = std::u16string(s.begin(), s.end());
  }
  ~Assets() { std::filesystem::remove_all(dir); }
  std::string dir;
  std::u16string skin;
};

Assets& assets() {
  static Assets a;
  return a;
}

zazaviz::Picture nine_part(const char16_t* name, bool stretch) {
  zazaviz::Picture p(assets().skin, name, stretch, 1);
  p.set_p1({6, 6});
  p.set_p2({26, 26});
  return p;
}

struct Screen {
  platform::Bitmap bitmap{kW, kH, 0x808080};
  platform::DrawContext dc{&bitmap};
  zazaviz::Canvas canvas{dc, {0, 0}, {kW, kH}};
};

void BM_CopyBaseline(benchmark::State& state) {
  platform::Bitmap src(kW, kH, 0x123456), dst(kW, kH);
  const platform::Rect clip = platform::bounds_of(dst);
  for (auto _ : state) {
    platform::blit(dst, clip, 0, 0, kW, kH, src, 0, 0, platform::Rop::kCopy);
    benchmark::DoNotOptimize(dst.pixels().data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyBaseline);

void draw_picture(benchmark::State& state, const zazaviz::Picture& p) {
  Screen screen;
  for (auto _ : state) {
    p.draw(screen.canvas, {0, 0}, {kW, kH});
    benchmark::DoNotOptimize(screen.bitmap.pixels().data());
    benchmark::ClobberMemory();
  }
}

void BM_NinePartStretched(benchmark::State& state) {
  draw_picture(state, nine_part(u"button", true));
}
BENCHMARK(BM_NinePartStretched);

void BM_NinePartTiled(benchmark::State& state) {
  draw_picture(state, nine_part(u"button", false));
}
BENCHMARK(BM_NinePartTiled);

void BM_AlphaStretched(benchmark::State& state) {
  draw_picture(state, nine_part(u"glass", true));
}
BENCHMARK(BM_AlphaStretched);

void BM_AlphaTiled(benchmark::State& state) {
  draw_picture(state, nine_part(u"glass", false));
}
BENCHMARK(BM_AlphaTiled);

void BM_TextLine20(benchmark::State& state) {
  Screen screen;
  const zazaviz::Font font{zazaviz::FontDesc{}};
  const std::u16string text = u"Andante 76 beats 4/4";  // 20 characters
  font.draw(screen.canvas, {0, 0, 0}, text, {0, 0}, {kW, 40}, zazaviz::HAlignment::CENTER,
            zazaviz::VAlignment::VCENTER);  // glyphs rendered once, as in a running program
  for (auto _ : state) {
    font.draw(screen.canvas, {0, 0, 0}, text, {0, 0}, {kW, 40}, zazaviz::HAlignment::CENTER,
              zazaviz::VAlignment::VCENTER);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextLine20);

}  // namespace

int main(int argc, char** argv) {
  bench::BestTimes times;
  bench::run_all(argc, argv, times);
  std::printf("ratios to a plain copy of a 240x320 32-bit bitmap:\n");
  times.print_ratio("BM_NinePartStretched", "BM_CopyBaseline", "nine-part, stretched", 1.5);
  times.print_ratio("BM_NinePartTiled", "BM_CopyBaseline", "nine-part, tiled", 1.5);
  times.print_ratio("BM_AlphaStretched", "BM_CopyBaseline", "alpha-masked, stretched", 3);
  times.print_ratio("BM_AlphaTiled", "BM_CopyBaseline", "alpha-masked, tiled", 3);
  times.print_ratio("BM_TextLine20", "BM_CopyBaseline", "20-character text line");
  return 0;
}
