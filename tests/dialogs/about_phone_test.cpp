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

// The link's text keeps clear of its focus frame in every shipped language.
TEST(AboutPhone, TheLinkTextKeepsClearOfItsFocusFrame) {
  form_kit::FormKit kit({.smartphone = true, .screen = {176, 220}});
  zazaviz::register_stock_controls();
  about_test::use_shipped_dialogs(kit, APP_DIR);
  for (const char* language : {"English", "French", "German", "Russian", "Spanish"}) {
    SCOPED_TRACE(language);
    const std::filesystem::path file =
        std::filesystem::path(APP_DIR) / (std::string(language) + ".lng");
    ASSERT_TRUE(kit.properties().load_language(form_kit::FormKit::u16(file)));
    dialogs::FormAbout about(nullptr, kit.properties(), dialogs::kAboutForm, dialogs::kProductText);
    const zazaviz::ControlButton& link = about.controls.orvek_button;
    const zazaviz::Size text = link.looks[0].font.measure(link.text);
    ASSERT_GT(text.width, 0);
    // The frame's slices are 7 pixels wide; 3 more keep the text off its inner edge.
    EXPECT_LE(text.width + 2 * (7 + 3), link.size.width) << text.width;
  }
  zazaviz::clear_control_kinds();
}

}  // namespace
