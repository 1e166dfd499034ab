// The practice dialog on the keypad phone (176x220): keys alone. Up and Down move the focus,
// Left and Right change a selector, Enter toggles a check box; the left soft key is OK, the
// right one Cancel.
#include "tests/metronome/app/practice_fixture.h"

namespace {

class PracticePhone : public practice_test::PracticeDialog {
 public:
  PracticePhone() : PracticeDialog({.smartphone = true, .screen = {176, 220}}) {}
};

// From the first check box through every control in focus order.
const std::string kChanges =
    "key press RETURN\n"                                  // trainer on
    "key press DOWN\nkey press RIGHT\nkey press RIGHT\n"  // start 102
    "key press DOWN\nkey press LEFT\n"                    // target 119
    "key press DOWN\nkey press RIGHT\n"                   // step 10
    "key press DOWN\nkey press LEFT\n"                    // every 1
    "key press DOWN\nkey press RETURN\n"                  // gap on
    "key press DOWN\nkey press RIGHT\n"                   // play 4
    "key press DOWN\nkey press RIGHT\n"                   // silent 2
    "key press DOWN\nkey press RIGHT\nkey press RIGHT\n"  // count-in 2
    "key press DOWN\nkey press RETURN\n";                 // start on the one

TEST_F(PracticePhone, EveryChoiceByKeysAndOkApplies) {
  start("Daylight");
  ASSERT_TRUE(run(practice_test::kOpenPractice + kChanges +
                  "wait 200ms\nscreenshot practice_S176x220.png\nkey press SOFT1\nwait 200ms\n"));
  const metronome::PracticeSettings want{.trainer = true,
                                         .trainer_start = 102,
                                         .trainer_target = 119,
                                         .trainer_step = 10,
                                         .trainer_every = 1,
                                         .gap = true,
                                         .gap_play = 4,
                                         .gap_silent = 2,
                                         .count_in = 2,
                                         .start_on_one = true};
  EXPECT_EQ(form->practice_settings(), want);
}

TEST_F(PracticePhone, TheRightSoftKeyCancels) {
  start("Stage");
  ASSERT_TRUE(run(practice_test::kOpenPractice + kChanges + "key press SOFT2\nwait 200ms\n"));
  EXPECT_EQ(form->practice_settings(), metronome::PracticeSettings{});
  // The dialog closed: the menu opens it again, and OK takes what it shows.
  ASSERT_TRUE(
      run(practice_test::kOpenPractice + "key press RETURN\nkey press SOFT1\nwait 200ms\n"));
  EXPECT_EQ(form->practice_settings(), metronome::PracticeSettings{.trainer = true});
}

}  // namespace
