// The beat indicator and the tap pad's pulse on the main form, against what the speaker plays: a
// hand-driven wave-out device plays the stream in step with virtual time, millisecond by
// millisecond, and the clicks found in what it has played say which beat is heard. In the middle
// of every beat the indicator's cells must show that beat lit, exactly in the skin's colours.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/file_reader_wav.h"
#include "controls/layout.h"
#include "controls/stock_controls.h"
#include "menus/menu_bars.h"
#include "menus/menu_manager.h"
#include "metronome/app/form_main.h"
#include "metronome/engine/click.h"
#include "metronome/engine/patterns.h"
#include "platform/audio/waveout_fake.h"
#include "platform/ui/messages.h"
#include "tests/metronome/app/main_form_skin.h"
#include "tests/support/form_kit.h"

namespace {

namespace fs = std::filesystem;
const fs::path kBin = BIN_DIR;

// Cell colours by look, and the pad's two pulses.
constexpr std::uint32_t kNormal = 0x101010, kAccent = 0x202020, kLit = 0x00C800,
                        kAccentLit = 0xC80000, kRest = 0x505050, kAccentRest = 0x606060;
constexpr std::uint32_t kBack = 0x808080, kPulse = 0x0000FF, kPulseAccent = 0xFFFF00;

std::string indicator(int x, int y, int w, int h) {
  return "  control beats Auto.BeatIndicator\n    point Position " + std::to_string(x) + " " +
         std::to_string(y) + "\n    point Size " + std::to_string(w) + " " + std::to_string(h) +
         R"(
    color Normal 16 16 16
    color Accent 32 32 32
    color Lit 0 200 0
    color AccentLit 200 0 0
    color Rest 80 80 80
    color AccentRest 96 96 96
    integer Gap 4
)";
}

std::string pad(int x, int y) {
  return "  control EasyTap FormMainMetronome::EasyTapControl\n    point Position " +
         std::to_string(x) + " " + std::to_string(y) + R"(
    point Size 40 40
    picture Pulse pulse 0 0 0 0 4 4 4 4 stretch
    picture PulseAccent pulse 4 0 4 0 8 4 8 4 stretch
)";
}

// A portrait and a landscape variant, the indicator and the pad elsewhere in each.
std::string skin() {
  return R"(application "Viruvuror_1.0"
size 240 320
size 320 240
bitmap back
bitmap pulse
form FormMain_P240x268
  point Size 240 268
  integer StartPosition 4
  picture Background back 0 0 0 0 4 4 4 4 stretch
)" + indicator(10, 10, 100, 20) +
         pad(150, 150) + main_form_skin::others() + R"(form FormMain_P320x188
  point Size 320 188
  integer StartPosition 4
  picture Background back 0 0 0 0 4 4 4 4 stretch
)" + indicator(180, 120, 130, 16) +
         pad(20, 100) + main_form_skin::others() + main_form_skin::kTemplate;
}

// The accent click's samples, to tell the two clicks apart in what was played.
std::vector<std::int16_t> accent_samples() {
  audio::FileReaderWAVPCM reader((kBin / "ding.wav").u16string());
  const audio::PCMData click = fill_click(&reader);
  std::vector<std::int16_t> s(click.data.length() / 2);
  std::memcpy(s.data(), click.data.data(), s.size() * 2);
  return s;
}

struct Onset {
  std::int64_t frame;
  bool accent;
};

class BeatIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* w : {"ding.wav", "chpok.wav"})
      fs::copy(kBin / w, fs::path(kit.dir()) / "app" / w);
    std::vector<std::uint32_t> pulse(8 * 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) pulse[y * 8 + x] = x < 4 ? kPulse : kPulseAccent;
    kit.write_bitmap("back", 4, 4, kBack);
    kit.write_bitmap("pulse", 8, 4, pulse);
    zazaviz::register_stock_controls();
    zazaviz::install_menu_managers();
    kit.load_skin(skin());
    form = std::make_unique<FormMainMetronome>(kit.properties());
    kit.activate(*form);
    form->menu_manager().update(*form);
    form->begin_playing();
    accent = accent_samples();
  }
  void TearDown() override {
    form.reset();
    zazaviz::set_menu_manager_factory(nullptr);
  }

  // Lets `ms` pass, the device playing 44.1 frames a millisecond in step.
  void run_ms(int ms) {
    for (int i = 0; i < ms; ++i) {
      ++now_ms;
      if (playing) {
        const std::int64_t target = now_ms * 441 / 10 - paused_ms * 441 / 10;
        // The player refills on its own thread: give it the time to.
        for (int tries = 0; played < target && tries < 500; ++tries) {
          played += static_cast<std::int64_t>(
              fake.play_frames(static_cast<std::size_t>(target - played)));
          if (played < target) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(played, target);
      } else {
        ++paused_ms;
      }
      kit.advance_ms(1);
    }
  }

  // The clicks in what was played so far (read on from where the last call stopped).
  const std::vector<Onset>& onsets() {
    const std::vector<std::uint8_t> bytes = fake.played();
    const std::size_t n = bytes.size() / 2;
    auto at = [&](std::size_t i) {
      return static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    };
    // 16 frames ahead are needed to tell the clicks apart.
    for (; scanned + 16 < n; ++scanned) {
      const std::int16_t v = at(scanned);
      if (v != 0 && zeros >= 2000) {
        // The accent click from its start (or from a later frame, when a tap moved into it).
        bool is_accent = false;
        for (std::size_t o = 0; o + 16 < accent.size() && !is_accent; ++o) {
          bool same = accent[o] != 0;
          for (std::size_t k = 0; k < 16 && same; ++k) same = accent[o + k] == at(scanned + k);
          is_accent = same;
        }
        found.push_back({static_cast<std::int64_t>(scanned), is_accent});
      }
      zeros = v == 0 ? zeros + 1 : 0;
    }
    return found;
  }

  zazaviz::ControlBeatIndicator& cells() {
    return *dynamic_cast<zazaviz::ControlBeatIndicator*>(form->find_control(u"beats"));
  }
  std::uint32_t cell_pixel(int beats, int beat) {
    zazaviz::ControlBeatIndicator& c = cells();
    const zazaviz::Rect r =
        zazaviz::beat_cell(zazaviz::Rect(c.position, c.size), beats, beat, c.gap, c.cell_width);
    return kit.pixel(*form, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  std::uint32_t pad_pixel() {
    const zazaviz::Control& p = form->tap_pad();
    return kit.pixel(*form, p.position.x + p.size.width / 2, p.position.y + p.size.height / 2);
  }

  // Plays `measures` measures of `beats` (accent on the first only) at `tempo` and checks, in
  // the middle of each beat heard, that exactly that cell is lit and the pad rests; shortly
  // after each click, that the pad pulses.
  void expect_beats_followed(int tempo, int beats, int count) {
    const std::int64_t period = 2646000 / tempo;
    for (int k = 0; k < count; ++k) {
      // Up to the next click heard.
      const std::size_t before = onsets().size();
      for (int guard = 0; onsets().size() == before && guard < 800; ++guard) run_ms(5);
      const std::vector<Onset> heard = onsets();
      ASSERT_GT(heard.size(), before);
      const Onset last = heard.back();
      int index = 0;  // normal clicks since the last accent
      for (std::size_t i = heard.size() - 1; i > 0 && !heard[i].accent; --i) ++index;
      SCOPED_TRACE("click at frame " + std::to_string(last.frame) + ", beat " +
                   std::to_string(index) + " of " + std::to_string(beats));
      ASSERT_LT(index, beats);
      run_ms(30);
      EXPECT_EQ(pad_pixel(), last.accent ? kPulseAccent : kPulse);
      while (played < last.frame + period / 2) run_ms(1);
      for (int b = 0; b < beats; ++b) {
        const bool acc = b == 0;
        const std::uint32_t want = b == index ? (acc ? kAccentLit : kLit) : acc ? kAccent : kNormal;
        EXPECT_EQ(cell_pixel(beats, b), want) << "cell " << b;
      }
      EXPECT_EQ(pad_pixel(), kBack);
    }
  }

  void expect_rest(int beats) {
    for (int b = 0; b < beats; ++b)
      EXPECT_EQ(cell_pixel(beats, b), b == 0 ? kAccentRest : kRest) << "cell " << b;
    EXPECT_EQ(pad_pixel(), kBack);
  }

  form_kit::FormKit kit{{.screen = {240, 320}, .log = false}};
  platform::WaveOutFake fake;
  std::unique_ptr<FormMainMetronome> form;
  std::vector<std::int16_t> accent;
  std::int64_t now_ms = 0, paused_ms = 0, played = 0;
  bool playing = true;
  std::vector<Onset> found;
  std::size_t scanned = 0;
  std::int64_t zeros = 100000;
};

TEST_F(BeatIndicatorTest, LightsTheBeatHeardThroughChangesPausesTapsReloadAndRotation) {
  form->set_tempo(120);
  form->set_pattern(metronome::pattern_index(u"4/4"));
  // What the player pulled before lies ahead in its buffers at the start-up tempo: let a
  // measure of the new one reach the speaker first.
  run_ms(6000);
  {
    SCOPED_TRACE("4/4 at 120");
    expect_beats_followed(120, 4, 8);
  }
  {
    SCOPED_TRACE("a faster tempo");
    form->set_tempo(180);
    run_ms(1000);
    expect_beats_followed(180, 4, 6);
  }
  {
    SCOPED_TRACE("another measure");
    form->set_pattern(metronome::pattern_index(u"3/4"));
    run_ms(1500);
    expect_beats_followed(180, 3, 6);
  }
  {
    SCOPED_TRACE("stop and play by the Space key");
    kit.key(platform::key::kSpace);
    EXPECT_FALSE(form->playing());
    playing = false;
    run_ms(700);
    expect_rest(3);
    kit.key(platform::key::kSpace);
    EXPECT_TRUE(form->playing());
    playing = true;
    // The beat the speaker stopped in is not lit again: nothing until the next click.
    run_ms(1);
    for (int b = 0; b < 3; ++b)
      EXPECT_EQ(cell_pixel(3, b), b == 0 ? kAccent : kNormal) << "cell " << b;
    expect_beats_followed(180, 3, 6);
  }
  {
    SCOPED_TRACE("taps by the T key move the phase and the tempo");
    for (int i = 0; i < 6; ++i) {
      kit.key('T');
      run_ms(i == 5 ? 1 : 300 + 17);
    }
    EXPECT_NE(form->current_tempo(), 180);
    const int tempo = form->current_tempo();
    run_ms(2000);
    expect_beats_followed(tempo, 3, 6);
  }
  {
    SCOPED_TRACE("a reload");
    form->set_tempo(120);
    kit.load_skin(skin());
    run_ms(2000);
    expect_beats_followed(120, 3, 4);
  }
  {
    SCOPED_TRACE("a rotation");
    kit.rotate();
    ASSERT_EQ(form->size.width, 320);
    EXPECT_EQ(cells().position.x, 180);
    expect_beats_followed(120, 3, 4);
  }
}

TEST_F(BeatIndicatorTest, WakesOnceAtEachClickHeardAndRestsWithoutATimer) {
  form->set_tempo(60);
  form->set_pattern(metronome::pattern_index(u"4/4"));
  run_ms(4000);
  // The indicator's timer is set anew for each click heard, not on a fixed rate.
  int wakes = 0;
  std::uint64_t timer = cells().timer_id;
  for (int i = 0; i < 4000; ++i) {
    run_ms(1);
    if (cells().timer_id != timer) ++wakes;
    timer = cells().timer_id;
  }
  EXPECT_EQ(wakes, 4);
  EXPECT_NE(timer, 0u);
  form->on_command(u"Stop");
  playing = false;
  EXPECT_EQ(cells().timer_id, 0u);
  EXPECT_EQ(form->tap_pad().timer_id, 0u);
}

TEST_F(BeatIndicatorTest, APadWithoutPulsePicturesNeverWakes) {
  kit.load_skin(std::string("application \"Viruvuror_1.0\"\nsize 240 320\n") +
                main_form_skin::variant("FormMain_P240x268", 240, 268) + main_form_skin::kTemplate);
  run_ms(2000);
  EXPECT_EQ(form->tap_pad().timer_id, 0u);
  EXPECT_FALSE(form->tap_pad().pulsing);
}

}  // namespace
