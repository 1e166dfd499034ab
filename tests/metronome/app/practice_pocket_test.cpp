// The practice dialog on the pocket computer (240x320, Daylight): opened from the menu, changed
// by stylus and keys; OK applies the choices to the main form, Cancel leaves them.
#include "metronome/app/form_practice.h"
#include "tests/metronome/app/practice_fixture.h"

namespace {

class PracticePocket : public practice_test::PracticeDialog {
 public:
  PracticePocket() : PracticeDialog({.screen = {240, 320}}) {}
};

// Screen points (the work area starts 26 pixels down) of the dialog's controls.
const std::string kTrainer = "46 50", kStartUp = "102 94", kSilentUp = "220 138",
                  kCancel = "208 50";

TEST_F(PracticePocket, StylusChangesAndOkApplies) {
  start("Daylight");
  ASSERT_TRUE(run(practice_test::kOpenPractice + "tap " + kTrainer + "\ntap " + kStartUp +
                  "\ntap " + kStartUp + "\ntap " + kSilentUp +
                  "\nwait 200ms\nscreenshot practice_P240x320.png\nkey press SOFT1\nwait 200ms\n"));
  metronome::PracticeSettings want;
  want.trainer = true;
  want.trainer_start = 102;
  want.gap_silent = 2;
  EXPECT_EQ(form->practice_settings(), want);
}

TEST_F(PracticePocket, KeysChangeAndCancelLeavesTheSettings) {
  start("Stage");
  // The first check box has the focus: Enter toggles it, Down moves on, Right steps up.
  ASSERT_TRUE(run(practice_test::kOpenPractice +
                  "key press RETURN\nkey press DOWN\nkey press RIGHT\ntap " + kCancel +
                  "\nwait 200ms\n"));
  EXPECT_EQ(form->practice_settings(), metronome::PracticeSettings{});
  // The same keys and OK do change them.
  ASSERT_TRUE(run(practice_test::kOpenPractice +
                  "key press RETURN\nkey press DOWN\nkey press RIGHT\nkey press SOFT1\n"
                  "wait 200ms\n"));
  metronome::PracticeSettings want;
  want.trainer = true;
  want.trainer_start = 101;
  EXPECT_EQ(form->practice_settings(), want);
}

}  // namespace

namespace {

TEST(PracticeTimeText, MinutesAndSecondsUnderAnHourThenHoursAndMinutes) {
  const struct {
    std::int64_t ms;
    std::u16string shown;
  } cases[] = {{-5, u"0:00"},          {0, u"0:00"},
               {999, u"0:00"},         {61'000, u"1:01"},
               {3'599'999, u"59:59"},  {3'600'000, u"1:00 h"},
               {3'723'000, u"1:02 h"}, {36'000'000, u"10:00 h"}};
  for (const auto& c : cases) EXPECT_EQ(practice_time_text(c.ms, u"h"), c.shown) << c.ms;
}

}  // namespace
