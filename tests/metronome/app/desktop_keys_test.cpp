// The desktop keyboard's habits on the main form, beside the device's own keys: Space starts and
// stops, "+" and "-" (the keypad's too, which the host maps to the same keys) step the tempo by 1,
// "T" taps. Built once for each device kind (KEYS_ON_PHONE), as the kind is fixed per process.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "controls/stock_controls.h"
#include "menus/menu_bars.h"
#include "menus/menu_manager.h"
#include "metronome/app/form_main.h"
#include "metronome/engine/patterns.h"
#include "platform/ui/messages.h"
#include "tests/metronome/app/main_form_skin.h"
#include "tests/support/form_kit.h"

namespace {

namespace key = platform::key;

class DesktopKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    zazaviz::register_stock_controls();
    zazaviz::install_menu_managers();
    kit.load_skin(std::string("application \"Viruvuror_1.0\"\nsize 240 320\nsize 176 220\n") +
                  main_form_skin::variant("FormMain_P240x268", 240, 268) +
                  main_form_skin::variant("FormMain_S176x180", 176, 180) +
                  main_form_skin::kTemplate);
    form = std::make_unique<FormMainMetronome>(kit.properties());
    kit.activate(*form);
    form->menu_manager().update(*form);
    form->begin_playing();
    kit.pump();
  }
  void TearDown() override {
    form.reset();
    zazaviz::set_menu_manager_factory(nullptr);
  }

  form_kit::FormKit kit{KEYS_ON_PHONE ? form_kit::Options{.smartphone = true, .screen = {176, 220}}
                                      : form_kit::Options{.screen = {240, 320}}};
  std::unique_ptr<FormMainMetronome> form;
};

TEST_F(DesktopKeys, SpaceStartsAndStopsLikeTheSoftKey) {
  ASSERT_TRUE(form->playing());
  kit.key(key::kSpace);
  EXPECT_FALSE(form->playing());
  EXPECT_TRUE(form->play_soft_key().visible);
  EXPECT_FALSE(form->stop_soft_key().visible);
  kit.key(key::kSpace);
  EXPECT_TRUE(form->playing());
  EXPECT_TRUE(form->stop_soft_key().visible);
  EXPECT_FALSE(form->play_soft_key().visible);
}

TEST_F(DesktopKeys, PlusAndMinusStepTheTempoByOneWithinItsRange) {
  struct Case {
    int from;
    std::uint32_t key;
    int presses, to;
  } cases[] = {{100, key::kPlus, 1, 101},
               {100, key::kMinus, 3, 97},
               {239, key::kPlus, 3, 240},
               {31, key::kMinus, 2, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.key == key::kPlus ? " +" : " -"));
    form->set_tempo(c.from);
    for (int i = 0; i < c.presses; ++i) kit.key(c.key);
    EXPECT_EQ(form->current_tempo(), c.to);
    const std::string shown = std::to_string(c.to);
    EXPECT_EQ(form->tempos().text_frame.text, std::u16string(shown.begin(), shown.end()));
  }
}

TEST_F(DesktopKeys, TTapsAsTheActionKeyAndTheDigitsStillDo) {
  // Five taps 500 ms apart set 120, whichever of the tapping keys gives them (the first counts
  // its interval from the start, within 3 s).
  const std::uint32_t keys[] = {'T', key::kReturn, '5', 'T', 'T'};
  for (std::uint32_t k : keys) {
    kit.advance_ms(500);
    kit.key(k);
  }
  EXPECT_EQ(form->tap_series().tap_intervals().size(), 5u);
  EXPECT_EQ(form->current_tempo(), 120);
}

TEST_F(DesktopKeys, OtherLettersDoNothing) {
  form->set_tempo(100);
  for (char c : std::string("ABSPQZ")) kit.key(static_cast<std::uint32_t>(c));
  EXPECT_EQ(form->current_tempo(), 100);
  EXPECT_TRUE(form->playing());
  EXPECT_TRUE(form->tap_series().tap_intervals().empty());
}

}  // namespace
