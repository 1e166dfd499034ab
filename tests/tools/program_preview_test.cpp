/*
 * Checks the skin preview that runs the real program and collects its pictures, both through the
 * command-line tool and through direct calls to `preview_in_program`. The tool test reads the
 * finished sheet back from disk. The library tests look at the returned shots and problems, which
 * run in step with `standard_screens()`. The failure tests share one helper that pairs problem i
 * with screen i, so the order of screens matters throughout. The last test starts no program and
 * lays out a sheet from empty shots.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/child.h"
#include "platform/raster/bitmap.h"
#include "tests/support/temp_dir.h"
#include "tools/skin/program_preview.h"

namespace {

namespace fs = std::filesystem;

// Leaves the other options at their defaults. The timeout turns a program that hangs into a
// reported problem instead of a stuck test.
skintool::ProgramPreviewOptions options_for(const std::string& program) {
  skintool::ProgramPreviewOptions o;
  o.program = program;
  o.timeout_ms = 30000;
  return o;
}

// Gives, for example, "phone 176x220". The failure checks expect this exact text before the colon
// in a problem line, so it has to be spelled as the preview code spells it.
std::string label(const skintool::PreviewScreen& s) {
  return std::string(s.smartphone ? "phone " : "pocket ") + std::to_string(s.width) + "x" +
         std::to_string(s.height);
}

// Every screen failed, each with one line that starts with its label and says `why`.
void expect_each_screen_failed(const skintool::ProgramPreview& r, const std::string& why) {
  // The count is asserted first because the loop indexes both lists with the same i. A failed
  // assertion here leaves this helper, not the test that called it.
  const auto& screens = skintool::standard_screens();
  ASSERT_EQ(r.problems.size(), screens.size());
  for (std::size_t i = 0; i < screens.size(); ++i) {
    SCOPED_TRACE(r.problems[i]);
    // `rfind` with position 0 can match at the very start and nowhere else, so this is a "starts
    // with" check.
    EXPECT_EQ(r.problems[i].rfind(label(screens[i]) + ": ", 0), 0u);
    EXPECT_NE(r.problems[i].find(why), std::string::npos);
    EXPECT_EQ(r.problems[i].find('\n'), std::string::npos);
    // A failed screen keeps its entry in `shots`, with an empty main picture, so indices still
    // agree with the screens.
    EXPECT_TRUE(r.shots[i].main.empty());
  }
}

// The tool on each shipped skin: the program's pictures of every screen in one sheet of the
// expected size, kept in build/previews for people to look at.
class ProgramSheet : public testing::TestWithParam<const char*> {};

// Runs once for each skin name below; the name is both the folder and the file stem, as in
// skins/Stage/Stage.skin.
TEST_P(ProgramSheet, ToolWritesTheSheetOfTheProgramsScreens) {
  const std::string name = GetParam();
  fs::create_directories(PREVIEW_DIR);
  const std::string out = std::string(PREVIEW_DIR) + "/" + name + "-program.png";
  // The folder outlives the test, so a sheet from an earlier run could otherwise satisfy the
  // checks when the tool writes nothing.
  fs::remove(out);
  platform::ChildRun run;
  run.argv = {SKIN_TOOL, "preview", std::string(APP_DIR) + "/skins/" + name + "/" + name + ".skin",
              "-o",      out,       "--program",
              PROGRAM};
  // One child is run, so its result is `done[0]`. Whether it started is asserted before its exit
  // status is looked at.
  const std::vector<platform::ChildResult> done = platform::run_children({run}, 1, 120000);
  ASSERT_TRUE(done[0].started) << done[0].error;
  EXPECT_EQ(done[0].status, 0);
  const platform::Bitmap sheet = platform::read_png(out);
  ASSERT_FALSE(sheet.empty());
  // The literal size catches a layout change that `program_sheet_size()` would simply follow; the
  // comparison after it ties that function to the sheet really written.
  EXPECT_EQ(sheet.width(), 2016);
  EXPECT_EQ(sheet.height(), 3048);
  EXPECT_EQ((platform::Size{sheet.width(), sheet.height()}), skintool::program_sheet_size());
  // Single pictures are written beside the sheet, named from the sheet's stem, the screen and the
  // dialog. One small phone screen stands for the rest.
  EXPECT_TRUE(
      fs::exists(std::string(PREVIEW_DIR) + "/" + name + "-program-phone-176x220-about.png"));
  EXPECT_TRUE(
      fs::exists(std::string(PREVIEW_DIR) + "/" + name + "-program-phone-176x220-practice.png"));
}

INSTANTIATE_TEST_SUITE_P(Skins, ProgramSheet, testing::Values("Daylight", "Stage"));

TEST(ProgramPreview, ShowsTheMainFormAndBothDialogsOnEveryScreen) {
  const skintool::ProgramPreview r = skintool::preview_in_program(
      std::string(APP_DIR) + "/skins/Daylight/Daylight.skin", options_for(PROGRAM));
  // The message is evaluated only when the check fails, so `front()` is not reached on an empty
  // list.
  EXPECT_TRUE(r.problems.empty()) << r.problems.front();
  ASSERT_EQ(r.shots.size(), skintool::standard_screens().size());
  for (const skintool::ProgramShot& shot : r.shots) {
    SCOPED_TRACE(label(shot.screen));
    EXPECT_EQ(shot.main.width(), shot.screen.width);
    EXPECT_EQ(shot.main.height(), shot.screen.height);
    EXPECT_EQ(shot.about.width(), shot.screen.width);
    // Sizes alone would also match if the same form were captured three times. Comparing the three
    // pictures pairwise shows that each dialog was really on screen.
    EXPECT_NE(shot.main.pixels(), shot.about.pixels());
    EXPECT_EQ(shot.practice.width(), shot.screen.width);
    EXPECT_NE(shot.practice.pixels(), shot.main.pixels());
    EXPECT_NE(shot.practice.pixels(), shot.about.pixels());
  }
}

// Three causes in turn: a program path that does not exist, a skin that does not exist, and a
// program that runs but exits with 1. Each must be told apart by its own wording.
TEST(ProgramPreview, ReportsEachScreenOnItsOwnLineWhenTheProgramFails) {
  test_support::TempDir dir;
  const std::string daylight = std::string(APP_DIR) + "/skins/Daylight/Daylight.skin";
  expect_each_screen_failed(skintool::preview_in_program(daylight, options_for(dir / "none")),
                            "no program at");
  expect_each_screen_failed(
      skintool::preview_in_program(dir / "missing.skin", options_for(PROGRAM)),
      "cannot read the skin");
  // A program that ends at once with a failure and writes no pictures.
  expect_each_screen_failed(skintool::preview_in_program(daylight, options_for("/bin/false")),
                            "ended with status 1");
}

// The copy holds Stage's valid contents under Daylight's name, so the clash of names is what gets
// it refused.
TEST(ProgramPreview, RefusesASkinThatAShippedSkinOfTheSameNameWouldHide) {
  test_support::TempDir dir;
  fs::copy_file(std::string(APP_DIR) + "/skins/Stage/Stage.skin", dir / "Daylight.skin");
  expect_each_screen_failed(
      skintool::preview_in_program(dir / "Daylight.skin", options_for(PROGRAM)),
      "ships a skin of the same name");
}

TEST(ProgramPreview, SaysWhenTheProgramShowsAnotherSkin) {
  // A skin the program does not take (another application's): it falls back to a shipped one.
  test_support::TempDir dir;
  fs::copy_file(std::string(APP_DIR) + "/skins/dialogs/dialogs.skin", dir / "Other.skin");
  const skintool::ProgramPreview r =
      skintool::preview_in_program(dir / "Other.skin", options_for(PROGRAM));
  // The program does run here and can draw, yet pictures of the fallback skin must not be passed
  // off as the requested one: each screen is a problem and has no main picture.
  expect_each_screen_failed(r, "instead");
}

// Builds the result by hand with three empty bitmaps per screen. The sheet must keep its full
// size, so the other screens stay where a reader expects them.
TEST(ProgramPreview, AFailedScreenStillHasItsPlaceOnTheSheet) {
  skintool::ProgramPreview r;
  for (const skintool::PreviewScreen& s : skintool::standard_screens())
    r.shots.push_back({s, {}, {}, {}});
  const platform::Bitmap sheet = skintool::program_contact_sheet(r, {}, "none");
  EXPECT_EQ((platform::Size{sheet.width(), sheet.height()}), skintool::program_sheet_size());
}

}  // namespace
