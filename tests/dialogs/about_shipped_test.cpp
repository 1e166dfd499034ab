// The About dialog on the shipped dialogs skin, logos, portal.txt and English texts, copied into
// the test's program folder; its picture goes to SCREENSHOT_DIR/about_P240x320.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "menus/menu_bars.h"
#include "platform/raster/bitmap.h"
#include "platform/raster/dc.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "tests/dialogs/about_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(AboutShipped, ThePocketDialogShowsTheMediumLogoAndOpensTheShippedAddresses) {
  form_kit::FormKit kit({.screen = {240, 320}});
  zazaviz::register_stock_controls();
  zazaviz::install_menu_managers();  // the buttons' roles, the caption's among them
  about_test::use_shipped_dialogs(kit, APP_DIR);
  {
    dialogs::FormAbout about(nullptr, kit.properties(), dialogs::kAboutForm, dialogs::kProductText);
    kit.activate(about);
    EXPECT_EQ(about.controls.portal, u"Orvek");
    EXPECT_EQ(platform::window_text(about.window_handle()), u"About");
    ASSERT_TRUE(about.controls.logo.visible);
    EXPECT_EQ(about.controls.logo.picture.size().width, 160);  // the medium one fits
    EXPECT_TRUE(about.controls.logo_button.visible);
    const zazaviz::Control& site = about.controls.orvek_button;
    kit.tap(about, {site.position.x + site.size.width / 2, site.position.y + site.size.height / 2});
    EXPECT_EQ(platform::shell::opened_url_records(),
              std::vector<std::u16string>{u"https://www.orvek.example/"});
    fs::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(platform::write_png(kit.window_pixels(about),
                                    std::string(SCREENSHOT_DIR) + "/about_P240x320.png"));
  }
  platform::shell::reset_shell();
  zazaviz::set_menu_manager_factory(nullptr);
  zazaviz::clear_control_kinds();
}

// On a 192-dpi screen the logo is drawn from its own double-size art, not enlarged: some 2 x 2
// block of its pixels is not one colour.
TEST(AboutShipped, TheLogoIsCrispOnADoubleSizeScreen) {
  form_kit::FormKit kit({.screen = {480, 640}});
  zazaviz::register_stock_controls();
  about_test::use_shipped_dialogs(kit, APP_DIR);
  {
    dialogs::FormAbout about(nullptr, kit.properties(), dialogs::kAboutForm, dialogs::kProductText);
    kit.activate(about);
    ASSERT_TRUE(about.controls.logo.visible);
    const zazaviz::Picture& logo = about.controls.logo.picture;
    const zazaviz::Size size = logo.size();
    EXPECT_EQ(size.width, 320);  // the medium one, 160 wide at scale 1
    platform::Bitmap drawn(size.width, size.height, 0xFFFFFF);
    platform::DrawContext dc(drawn);
    zazaviz::Canvas canvas(dc, {0, 0}, size);
    logo.draw(canvas, {0, 0}, size);
    bool crisp = false;
    for (int y = 0; y + 1 < size.height && !crisp; y += 2) {
      for (int x = 0; x + 1 < size.width && !crisp; x += 2) {
        const std::uint32_t p = drawn.pixel(x, y);
        crisp = drawn.pixel(x + 1, y) != p || drawn.pixel(x, y + 1) != p ||
                drawn.pixel(x + 1, y + 1) != p;
      }
    }
    EXPECT_TRUE(crisp);
  }
  zazaviz::clear_control_kinds();
}

// Turned while it is open, the dialog takes the variant of the new screen: the card, the OK
// button and the links within the landscape work area, not cut off by it.
TEST(AboutShipped, ARotationLaysTheDialogOutForTheNewScreen) {
  form_kit::FormKit kit({.screen = {240, 320}});
  zazaviz::register_stock_controls();
  zazaviz::install_menu_managers();
  about_test::use_shipped_dialogs(kit, APP_DIR);
  {
    dialogs::FormAbout about(nullptr, kit.properties(), dialogs::kAboutForm, dialogs::kProductText);
    kit.activate(about);
    EXPECT_EQ(about.size.height, 268);
    kit.rotate();
    EXPECT_EQ(about.size.width, 320);
    EXPECT_EQ(about.size.height, 188);
    for (const zazaviz::Control* c :
         {static_cast<const zazaviz::Control*>(&about.controls.product),
          static_cast<const zazaviz::Control*>(&about.controls.logo),
          static_cast<const zazaviz::Control*>(&about.controls.orvek_button)}) {
      SCOPED_TRACE(std::string(c->name.begin(), c->name.end()));
      EXPECT_LE(c->position.x + c->size.width, about.size.width);
      EXPECT_LE(c->position.y + c->size.height, about.size.height);
    }
    EXPECT_EQ(platform::window_text(about.window_handle()), u"About");
    fs::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(platform::write_png(kit.window_pixels(about),
                                    std::string(SCREENSHOT_DIR) + "/about_P320x240.png"));
  }
  platform::shell::reset_shell();
  zazaviz::set_menu_manager_factory(nullptr);
  zazaviz::clear_control_kinds();
}

}  // namespace
