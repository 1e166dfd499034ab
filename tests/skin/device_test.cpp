/*
 * Checks the work-area calculation against a table of screens, then the recognition of the
 * smartphone type text, and last the process-wide functions that read the platform's device
 * profile. The table cases hand their facts over in a struct, so no profile has to be set for
 * them. The last test replaces the global profile and the log callback. It has to make the first
 * is_smartphone() call of the process, because the answer and its log line are produced once.
 */
#include "skin/device.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/device.h"

namespace zazaviz {
namespace {

// One screen and the work area expected on it. The height loses a bar at the top and one at the
// bottom: a phone of 240 x 320 with bars of 27 has its origin at y 27 and 320 - 2 * 27 = 266 rows.
struct WorkAreaCase {
  bool smartphone;
  int w, h;
  platform::Point origin;
  platform::Size size;
};

class WorkArea : public ::testing::TestWithParam<WorkAreaCase> {};

TEST_P(WorkArea, FollowsTheBarRule) {
  const WorkAreaCase& c = GetParam();
  WorkAreaFacts f;
  f.smartphone = c.smartphone;
  f.screen = platform::Size{c.w, c.h};
  platform::Point origin;
  platform::Size size;
  work_area_for(f, origin, size);
  EXPECT_EQ(origin, c.origin);
  EXPECT_EQ(size, c.size);
  // The input-panel adjustment changes nothing while no panel shows.
  f.input_panel_adjustment = true;
  work_area_for(f, origin, size);
  EXPECT_EQ(size, c.size);
  // The shell's bars have the same height, so forms and bars tile the screen.
  auto kind = c.smartphone ? platform::DeviceKind::kSmartphone : platform::DeviceKind::kPocket;
  EXPECT_EQ(platform::bar_height_for(kind, c.w), c.origin.y);
}

// The 320 x 240 phone has no bars, while the 640 x 480 pocket computer keeps both: 480 - 2 * 52 =
// 376. The generated names, such as phone_176x220, must be unique in the suite, so two rows cannot
// share both kind and screen size.
INSTANTIATE_TEST_SUITE_P(Devices, WorkArea,
                         ::testing::Values(WorkAreaCase{true, 176, 220, {0, 20}, {176, 180}},
                                           WorkAreaCase{true, 240, 320, {0, 27}, {240, 266}},
                                           WorkAreaCase{true, 320, 240, {0, 0}, {320, 240}},
                                           WorkAreaCase{true, 480, 640, {0, 54}, {480, 532}},
                                           WorkAreaCase{false, 240, 320, {0, 26}, {240, 268}},
                                           WorkAreaCase{false, 480, 640, {0, 52}, {480, 536}},
                                           WorkAreaCase{false, 640, 480, {0, 52}, {640, 376}}),
                         [](const auto& p) {
                           // Named by the case, not by the struct's bytes (padding included).
                           return std::string(p.param.smartphone ? "phone_" : "pocket_") +
                                  std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
                         });

TEST(WorkArea, ShownInputPanelLimitsThePocketComputerOnly) {
  WorkAreaFacts f;
  f.screen = platform::Size{240, 320};
  f.input_panel_adjustment = true;
  f.input_panel_shown = true;
  // The edges are left, top, right and bottom, so 214 - 26 = 188 rows stay visible above the
  // panel.
  f.visible_desktop = platform::Rect{0, 26, 240, 214};
  platform::Point origin;
  platform::Size size;
  work_area_for(f, origin, size);
  EXPECT_EQ(size, (platform::Size{240, 188}));
  // With the same facts a smartphone ignores the visible desktop and keeps 320 - 2 * 27 = 266
  // rows.
  f.smartphone = true;
  work_area_for(f, origin, size);
  EXPECT_EQ(size, (platform::Size{240, 266}));
}

TEST(DeviceType, SmartphoneTextInAnyCase) {
  EXPECT_TRUE(is_smartphone_type(u"smartphone"));
  EXPECT_TRUE(is_smartphone_type(u"SmartPhone"));
  EXPECT_TRUE(is_smartphone_type(u"SMARTPHONE"));
  EXPECT_FALSE(is_smartphone_type(u"PocketComputer"));
  // Case is ignored but the length is not: a trailing space makes it another text.
  EXPECT_FALSE(is_smartphone_type(u"smartphone "));
  EXPECT_FALSE(is_smartphone_type(u""));
}

TEST(DeviceType, ComputedOnceWithItsLogLine) {
  std::u16string logged;
  set_device_log([&](const std::u16string& line) { logged += line; });
  platform::set_device_profile(
      platform::DeviceProfile{platform::DeviceKind::kSmartphone, 176, 220, 5});
  EXPECT_TRUE(is_smartphone());
  // A changed profile must not change the answer, nor add a second log line.
  platform::set_device_profile(platform::DeviceProfile{});
  EXPECT_TRUE(is_smartphone());  // kept for the life of the program
  EXPECT_EQ(logged, u"static_capability_is_smartphone=SmartPhone\n");
  platform::set_device_profile(
      platform::DeviceProfile{platform::DeviceKind::kSmartphone, 176, 220, 5});
  platform::Point origin;
  platform::Size size;
  work_area(origin, size, true);
  EXPECT_EQ(origin, (platform::Point{0, 20}));
  EXPECT_EQ(size, (platform::Size{176, 180}));
  EXPECT_EQ(screen_size(), (platform::Size{176, 220}));
  // The callback refers to the local string, so it is removed before that string goes out of
  // scope.
  set_device_log({});
}

}  // namespace
}  // namespace zazaviz
