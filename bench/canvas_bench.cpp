// Drawing costs as ratios to a plain copy of a 240 x 320 32-bit bitmap into the same screen
// bitmap the drawings write: nine-part pictures stretched and tiled over the whole screen, an
// alpha-masked picture over the same area, and one line of 20 characters.
//
// The library's benchmarks print each case's own time. The ratios come from paired rounds
// measured after them: each round times a batch of baseline copies and a batch of the case back
// to back (in alternating order, on this thread's CPU clock), so a change of clock speed or of
// load on a shared machine moves both; the table gives the min / median / max of the rounds'
// ratios, and the median is held against the aim.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include "bench/ratio.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The baseline: the same 240 x 320 source copied whole into the screen, every time the same
// bytes.
struct Baseline {
  platform::Bitmap src{kW, kH, 0x123456};
  void operator()(Screen& screen) const {
    platform::blit(screen.bitmap, platform::bounds_of(screen.bitmap), 0, 0, kW, kH, src, 0, 0,
                   platform::Rop::kCopy);
  }
};

void BM_CopyBaseline(benchmark::State& state) {
  Screen screen;
  const Baseline copy;
  for (auto _ : state) {
    copy(screen);
    benchmark::DoNotOptimize(screen.bitmap.pixels().data());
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

const std::u16string kText = u"Andante 76 beats 4/4";  // 20 characters

void draw_text(const zazaviz::Font& font, Screen& screen) {
  font.draw(screen.canvas, {0, 0, 0}, kText, {0, 0}, {kW, 40}, zazaviz::HAlignment::CENTER,
            zazaviz::VAlignment::VCENTER);
}

void BM_TextLine20(benchmark::State& state) {
  Screen screen;
  const zazaviz::Font font{zazaviz::FontDesc{}};
  draw_text(font, screen);  // glyphs rendered once, as in a running program
  for (auto _ : state) {
    draw_text(font, screen);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextLine20);

// Nanoseconds of this thread's CPU time.
double thread_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

using Work = std::function<void(Screen&)>;

// Nanoseconds per call of `n` calls in a row.
double batch_ns(const Work& work, Screen& screen, int n) {
  const double t0 = thread_ns();
  for (int i = 0; i < n; ++i) {
    work(screen);
    benchmark::ClobberMemory();
  }
  return (thread_ns() - t0) / n;
}

// Calls enough for a batch of about 0.5 ms (short, so that the two halves of a pair meet the
// same load), found while warming up (clock speed, caches, the pictures' row buffers) for at
// least 50 ms.
int warmed_batch(const Work& work, Screen& screen) {
  int n = 1;
  const double start = thread_ns();
  for (;;) {
    const double each = batch_ns(work, screen, n);
    if (each * n < 0.5e6) {
      n *= 2;
      continue;
    }
    if (thread_ns() - start >= 50e6) return std::max(1, static_cast<int>(0.5e6 / each));
  }
}

struct Spread {
  double min, median, max;
};

Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

struct Case {
  const char* label;
  Work work;
  double aim;  // 0: none
};

// The paired rounds; prints one line per case.
void print_paired_ratios(int rounds) {
  Screen screen;
  const Baseline copy;
  const zazaviz::Picture stretched = nine_part(u"button", true),
                         tiled = nine_part(u"button", false);
  const zazaviz::Picture glass_stretched = nine_part(u"glass", true);
  const zazaviz::Picture glass_tiled = nine_part(u"glass", false);
  const zazaviz::Font font{zazaviz::FontDesc{}};
  const auto picture = [](const zazaviz::Picture& p) {
    return [&p](Screen& s) { p.draw(s.canvas, {0, 0}, {kW, kH}); };
  };
  const Case cases[] = {
      {"nine-part, stretched", picture(stretched), 1.5},
      {"nine-part, tiled", picture(tiled), 1.5},
      {"alpha-masked, stretched", picture(glass_stretched), 3},
      {"alpha-masked, tiled", picture(glass_tiled), 3},
      {"20-character text line", [&font](Screen& s) { draw_text(font, s); }, 0},
  };
  const Work base = [&copy](Screen& s) { copy(s); };
  const int base_n = warmed_batch(base, screen);
  std::vector<double> base_all;
  std::printf("paired rounds: %d, baseline batches of %d copies of %d bytes\n", rounds, base_n,
              kW * kH * 4);
  std::printf("%-26s %28s %24s\n", "", "ns min / median / max", "ratio min / median / max");
  bool first = true;
  for (const Case& c : cases) {
    const int n = warmed_batch(c.work, screen);
    std::vector<double> ns, base_ns, ratios;
    for (int r = 0; r < rounds; ++r) {
      double b, t;
      if (r % 2 == 0) {
        b = batch_ns(base, screen, base_n);
        t = batch_ns(c.work, screen, n);
      } else {
        t = batch_ns(c.work, screen, n);
        b = batch_ns(base, screen, base_n);
      }
      ns.push_back(t);
      base_ns.push_back(b);
      ratios.push_back(t / b);
    }
    if (first) {
      const Spread b = spread(base_ns);
      std::printf("%-26s %8.0f / %7.0f / %7.0f\n", "baseline copy", b.min, b.median, b.max);
      first = false;
    }
    base_all.insert(base_all.end(), base_ns.begin(), base_ns.end());
    const Spread t = spread(ns), q = spread(ratios);
    std::printf("%-26s %8.0f / %7.0f / %7.0f %10.2f / %5.2f / %5.2f", c.label, t.min, t.median,
                t.max, q.min, q.median, q.max);
    if (c.aim > 0)
      std::printf("  (aim: median at most %g)%s", c.aim, q.median <= c.aim ? "" : "  ** over **");
    std::printf("\n");
  }
  const Spread b = spread(base_all);
  std::printf("%-26s %8.0f / %7.0f / %7.0f  (every round)\n", "baseline copy", b.min, b.median,
              b.max);
}

}  // namespace

int main(int argc, char** argv) {
  // --rounds=N (ours, taken out before the library sees the rest): the paired rounds, default 101.
  int rounds = 101;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      rounds = std::atoi(argv[i] + 9);
      if (rounds < 1 || rounds > 10000) {
        std::fprintf(stderr, "canvas_bench: --rounds wants 1 to 10000, not %s\n", argv[i] + 9);
        return 2;
      }
      std::copy(argv + i + 1, argv + argc + 1, argv + i);
      --argc;
      --i;
    }
  bench::BestTimes times;
  bench::run_all(argc, argv, times);
  std::printf("alpha blend copy run: %s\n", zazaviz::alpha_blend_copy());
  print_paired_ratios(rounds);
  return 0;
}
