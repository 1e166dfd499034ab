// The About dialog on a keypad phone: the logo shows, its link never does.
#include <gtest/gtest.h>

#include "platform/raster/bitmap.h"
#include "tests/dialogs/about_fixture.h"

namespace {

TEST(AboutPhone, TheLogoShowsWithoutItsLink) {
  about_test::Session session({.smartphone = true, .screen = {240, 320}});
  session.write_logo("Orvek_LOGO_S", 20, 10);
  dialogs::FormAbout about(nullptr, session.kit.properties(), u"About", u"Metronome v 1.0");
  EXPECT_TRUE(about.controls.logo.visible);
  EXPECT_FALSE(about.controls.logo_button.visible);
}

TEST(AboutPhone, TheSmallestShippedVariantTakesTheSmallLogo) {
  form_kit::FormKit kit({.smartphone = true, .screen = {176, 220}});
  zazaviz::register_stock_controls();
  about_test::use_shipped_dialogs(kit, APP_DIR);
  {
    dialogs::FormAbout about(nullptr, kit.properties(), dialogs::kAboutForm, dialogs::kProductText);
    kit.activate(about);
    ASSERT_TRUE(about.controls.logo.visible);
    EXPECT_EQ(about.controls.logo.picture.size().width, 96);  // the medium one is too wide
    EXPECT_FALSE(about.controls.logo_button.visible);
    std::filesystem::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(platform::write_png(kit.window_pixels(about),
                                    std::string(SCREENSHOT_DIR) + "/about_S176x220.png"));
  }
  zazaviz::clear_control_kinds();
}

}  // namespace
