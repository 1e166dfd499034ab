// Painting a form: 40 stock buttons (nine-part faces with texts) over a background picture and a
// beat indicator, on a 480 x 640 pocket computer at skin scale 2. "full repaint" (the whole form
// through the back buffer onto the window) is printed as a ratio to one copy of the 480 x 640
// screen bitmap, "one control repaint" as a ratio to a copy of that control's area within the
// screen, "beat indicator repaint" (the lit beat moves on: two cells) to a copy of the
// indicator's area; baselines measured in the same run. The "form layer only" lines repeat the
// first two with buttons that draw nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/ratio.h"
#include "canvas/canvas.h"
#include "canvas/font.h"
#include "canvas/keywords.h"
#include "controls/control_beat_indicator.h"
#include "controls/control_button.h"
#include "controls/stock_controls.h"
#include "platform/raster/raster.h"
#include "skin/form.h"
#include "tests/support/form_kit.h"

namespace {

constexpr int kScreenW = 480, kScreenH = 640;

// Off: the buttons draw nothing, which leaves the form layer's own cost (background, dirty
// area, back buffer and window copies).
void set_buttons_drawn(zazaviz::Form& form, bool drawn) {
  for (zazaviz::Control* c : form.controls)
    if (auto* b = dynamic_cast<zazaviz::ControlButtonBase*>(c))
      if (b->impl) b->impl->drawn = drawn;
}

// A measure of 4/4 whose lit beat the benchmark moves on.
class Beats : public zazaviz::BeatSource {
 public:
  zazaviz::BeatView beat_view() override {
    zazaviz::BeatView v;
    v.beats = 4;
    v.accents = 1;
    v.lit = lit;
    v.resting = false;
    return v;
  }
  int lit = 0;
};

std::string skin_source() {
  std::string s = R"(application "Viruvuror_1.0"
size 240 320
bitmap back
bitmap button
fontdesc "7 1 0 0 Tahoma"
form Bench
  point Size 240 268
  picture Background back 0 0 0 0 240 260 240 260 stretch
)";
  for (int i = 0; i < 40; ++i) {
    const int col = i % 4, row = i / 4;
    s += "  control B" + std::to_string(i) + " Auto.Button\n";
    s += "    point Position " + std::to_string(4 + col * 59) + " " + std::to_string(4 + row * 25) +
         "\n";
    s += "    point Size 56 24\n";
    s += "    picture Normal button 0 0 6 6 26 26 32 32 stretch\n";
    s += "    string Text \"Item " + std::to_string(i) + "\"\n";
    s += "    font Normal \"7 1 0 0 Tahoma\"\n";
    s += "    color Normal 16 24 48\n";
  }
  s += R"(  control Beats Auto.BeatIndicator
    point Position 4 254
    point Size 232 12
    picture Normal button 0 0 6 6 26 26 32 32 stretch
    color Lit 47 111 222
    color AccentLit 30 36 48
    integer Gap 4
    integer CellWidth 40
)";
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
    zazaviz::register_stock_controls();
    kit.load_skin(skin_source());
    form = std::make_unique<zazaviz::Form>(nullptr, kit.properties(), u"Bench");
    indicator().set_source(&beats);
    kit.pump();
  }
  ~Setup() { form.reset(); }

  void repaint() { platform::update_window(form->window_handle()); }
  zazaviz::ControlBeatIndicator& indicator() {
    return *dynamic_cast<zazaviz::ControlBeatIndicator*>(form->find_control(u"Beats"));
  }

  form_kit::FormKit kit;
  Beats beats;
  std::unique_ptr<zazaviz::Form> form;
};

// Made on first use and ended by main; never by exit-time destructors (after --help, say), which
// run when the window system's per-thread queue is gone.
Setup* the_setup = nullptr;
Setup& setup() {
  if (!the_setup) the_setup = new Setup;
  return *the_setup;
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

void BM_IndicatorAreaCopy(benchmark::State& state) {
  zazaviz::Control& c = setup().indicator();
  copy(state, c.position.x, c.position.y, c.size.width, c.size.height);
}
BENCHMARK(BM_IndicatorAreaCopy);

void BM_BeatIndicatorRepaint(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    s.beats.lit = (s.beats.lit + 1) % 4;
    s.indicator().refresh();
    s.repaint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BeatIndicatorRepaint);

void BM_FullRepaintLayerOnly(benchmark::State& state) {
  set_buttons_drawn(*setup().form, false);
  BM_FullRepaint(state);
  set_buttons_drawn(*setup().form, true);
}
BENCHMARK(BM_FullRepaintLayerOnly);

void BM_OneControlRepaintLayerOnly(benchmark::State& state) {
  set_buttons_drawn(*setup().form, false);
  BM_OneControlRepaint(state);
  set_buttons_drawn(*setup().form, true);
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
  times.print_ratio("BM_BeatIndicatorRepaint", "BM_IndicatorAreaCopy", "beat indicator repaint");
  // The same without the buttons' own drawing (nine-part face and text).
  times.print_ratio("BM_FullRepaintLayerOnly", "BM_ScreenCopy", "full repaint, form layer only");
  times.print_ratio("BM_OneControlRepaintLayerOnly", "BM_ControlAreaCopy",
                    "one control repaint, form layer only");
  delete the_setup;
  the_setup = nullptr;
  return 0;
}
