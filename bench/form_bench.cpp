// Painting a form: 40 nine-part controls with texts over a background picture, on a 480 x 640
// pocket computer at skin scale 2. "full repaint" (the whole form through the back buffer onto
// the window) is printed as a ratio to one copy of the 480 x 640 screen bitmap, "one control
// repaint" as a ratio to a copy of that control's area within the screen; baselines measured in
// the same run. The "form layer only" lines repeat both with buttons that draw nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio.h"
#include "canvas/canvas.h"
#include "canvas/font.h"
#include "canvas/keywords.h"
#include "platform/raster/raster.h"
#include "skin/form.h"
#include "tests/support/form_kit.h"

namespace {

constexpr int kScreenW = 480, kScreenH = 640;

// Off: the buttons draw nothing, which leaves the form layer's own cost (background, dirty
// area, back buffer and window copies).
bool draw_buttons = true;

// A button face with its text, as the stock buttons draw it.
class BenchButton : public zazaviz::Control {
 public:
  BenchButton(zazaviz::Container& c, const std::u16string& name) : Control(c, name, 0) {
    face = get_picture(u"Face", zazaviz::Picture());
    text = get_string(u"Text", u"");
    font = get_font(u"Font", zazaviz::Font());
    color = get_color(u"TextColor", {});
  }
  void paint(zazaviz::Canvas& canvas, zazaviz::Point dp, zazaviz::Size ds) override {
    if (draw_buttons) {
      face.draw(canvas, position, size);
      font.draw(canvas, color, text, position, size, zazaviz::HAlignment::CENTER,
                zazaviz::VAlignment::VCENTER);
    }
    Control::paint(canvas, dp, ds);
  }
  zazaviz::Picture face;
  std::u16string text;
  zazaviz::Font font;
  zazaviz::Color color;
};

std::string skin_source() {
  std::string s = R"(application "Viruvuror_1.0"
size 240 320
bitmap back
bitmap button
fontdesc "7 1 0 0 Tahoma"
form Bench
  point Size 240 260
  picture Background back 0 0 0 0 240 260 240 260 stretch
)";
  for (int i = 0; i < 40; ++i) {
    const int col = i % 4, row = i / 4;
    s += "  control B" + std::to_string(i) + " Bench.Button\n";
    s += "    point Position " + std::to_string(4 + col * 59) + " " + std::to_string(4 + row * 25) +
         "\n";
    s += "    point Size 56 24\n";
    s += "    picture Face button 0 0 6 6 26 26 32 32 stretch\n";
    s += "    string Text \"Item " + std::to_string(i) + "\"\n";
    s += "    font Font \"7 1 0 0 Tahoma\"\n";
    s += "    color TextColor 16 24 48\n";
  }
  return s;
}

struct Setup {
  Setup() : kit({.screen = {kScreenW, kScreenH}, .log = false}) {
    std::vector<std::uint32_t> back(240 * 260), button(32 * 32);
    for (int y = 0; y < 260; ++y)
      for (int x = 0; x < 240; ++x)
        back[static_cast<std::size_t>(y) * 240 + x] = static_cast<std::uint32_t>(x << 16 | y);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        // A dark 6-pixel frame around a lighter, shaded face.
        button[static_cast<std::size_t>(y) * 32 + x] =
            x < 6 || y < 6 || x >= 26 || y >= 26
                ? 0x203050u
                : static_cast<std::uint32_t>(0x50 + y * 4) * 0x010101u;
    kit.write_bitmap("back", 240, 260, back);
    kit.write_bitmap("button", 32, 32, button);
    zazaviz::register_control_kind(u"Bench.Button",
                                   [](zazaviz::Container& c, const std::u16string& name) {
                                     return std::make_unique<BenchButton>(c, name);
                                   });
    kit.load_skin(skin_source());
    form = std::make_unique<zazaviz::Form>(nullptr, kit.properties(), u"Bench");
    kit.pump();
  }
  ~Setup() { form.reset(); }

  void repaint() { platform::update_window(form->window_handle()); }

  form_kit::FormKit kit;
  std::unique_ptr<zazaviz::Form> form;
};

Setup& setup() {
  static Setup s;
  return s;
}

// Copies the rectangle (x, y, w, h) between two screen-sized bitmaps.
void copy(benchmark::State& state, int x, int y, int w, int h) {
  platform::Bitmap src(kScreenW, kScreenH, 0x123456), dst(kScreenW, kScreenH);
  const platform::Rect clip = platform::bounds_of(dst);
  for (auto _ : state) {
    platform::blit(dst, clip, x, y, w, h, src, x, y, platform::Rop::kCopy);
    benchmark::DoNotOptimize(dst.pixels().data());
    benchmark::ClobberMemory();
  }
}

void BM_ScreenCopy(benchmark::State& state) {
  copy(state, 0, 0, kScreenW, kScreenH);
}
BENCHMARK(BM_ScreenCopy);

void BM_ControlAreaCopy(benchmark::State& state) {
  zazaviz::Control* c = setup().form->find_control(u"B17");
  copy(state, c->position.x, c->position.y, c->size.width, c->size.height);
}
BENCHMARK(BM_ControlAreaCopy);

void BM_FullRepaint(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    s.form->invalidate_rect({0, 0}, s.form->size);
    s.repaint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullRepaint);

void BM_OneControlRepaint(benchmark::State& state) {
  Setup& s = setup();
  zazaviz::Control* c = s.form->find_control(u"B17");
  for (auto _ : state) {
    c->invalidate();
    s.repaint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OneControlRepaint);

void BM_FullRepaintLayerOnly(benchmark::State& state) {
  draw_buttons = false;
  BM_FullRepaint(state);
  draw_buttons = true;
}
BENCHMARK(BM_FullRepaintLayerOnly);

void BM_OneControlRepaintLayerOnly(benchmark::State& state) {
  draw_buttons = false;
  BM_OneControlRepaint(state);
  draw_buttons = true;
}
BENCHMARK(BM_OneControlRepaintLayerOnly);

}  // namespace

int main(int argc, char** argv) {
  bench::BestTimes times;
  setup();
  // --png=PATH: the painted form as a picture, then the benchmarks as usual.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--png=", 0) == 0) {
      setup().form->invalidate_rect({0, 0}, setup().form->size);
      setup().repaint();
      if (!setup().kit.write_png(*setup().form, arg.substr(6))) std::fprintf(stderr, "no png\n");
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  bench::run_all(argc, argv, times);
  const zazaviz::Control* c = setup().form->find_control(u"B17");
  std::printf("form %dx%d, control %dx%d, skin scale 2\n", setup().form->size.width,
              setup().form->size.height, c->size.width, c->size.height);
  times.print_ratio("BM_FullRepaint", "BM_ScreenCopy", "full repaint", 6);
  times.print_ratio("BM_OneControlRepaint", "BM_ControlAreaCopy", "one control repaint", 3);
  // The same without the buttons' own drawing (nine-part face and text).
  times.print_ratio("BM_FullRepaintLayerOnly", "BM_ScreenCopy", "full repaint, form layer only");
  times.print_ratio("BM_OneControlRepaintLayerOnly", "BM_ControlAreaCopy",
                    "one control repaint, form layer only");
  return 0;
}
