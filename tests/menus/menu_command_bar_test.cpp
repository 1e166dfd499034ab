// The touch screen's command bar (operating system 4: no soft keys): one button per menu item,
// with images from the strip that fits the screen. The device kind is fixed per process, hence a
// test program of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/resources.h"
#include "tests/menus/menu_fixture.h"

namespace zazaviz {
namespace {

using menutest::entry;
using menutest::MenuForm;
using menutest::narrow;
using menutest::texts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace shell = platform::shell;
namespace res = metronome_resources;

// Reads the finished command bar back as short strings, so that one expectation covers a button's
// number, text, picture, arrow and grey state. A test builds a form on a kit with one of two
// screen sizes, as a rule adds items, and pumps messages so that the bar gets built. It then reads
// the bar, or sends the messages that a tap or an opening drop-down would cause. Commands are
// numbered from 100 in bar order, and the form's own records of commands and fills show where a
// message ended up.
std::vector<std::string> bar_buttons(MenuForm& form) {
  std::vector<std::string> out;
  shell::MenuBarHandle bar = shell::menu_bar_of(form.window_handle());
  for (int i = 0; i < shell::menu_bar_button_count(bar); ++i) {
    shell::MenuBarButton b;
    shell::menu_bar_button(bar, i, b);
    if (b.separator) {
      out.push_back("|");
      continue;
    }
    out.push_back(std::to_string(b.command) + " " + narrow(b.text) + " img" +
                  std::to_string(b.image) + (b.dropdown ? " v" : "") +
                  (b.enabled ? "" : " (grey)"));
  }
  return out;
}

class CommandBarTest : public ::testing::TestWithParam<platform::Size> {
 protected:
  // GetParam() can be read here because the test framework sets the parameter before it constructs
  // the fixture. The kit has to be complete before a test body creates a form, since it loads the
  // skin that the form is built from.
  CommandBarTest() : kit({.screen = GetParam(), .os_major = 4}) {}

  // Adds items with orders 0 to 3, which become commands 100 to 103. The children of Menu are only
  // stored in `fills` under its name; they enter the menu when the form is asked to fill it.
  void fill(MenuForm& form) {
    auto& play = form.add(u"Play", u"Play", 0);
    play.set_image(res::kImagePlay);
    play.set_separator_after(true);
    // 99 is no valid image of the strip, so the bar logs an error and gives Stop the image -1, the
    // same as Menu, which has no image set.
    form.add(u"Stop", u"Stop", 1).set_image(99);
    form.add(u"About", u"&About", 2).set_image(res::kImageAbout);
    auto& menu = form.add<MenuMainSubMenu>(u"Menu", u"Menu", 3);
    menu.set_separator_after(true);  // the last button: no separator after it
    MenuEntry pattern = entry(u"Pattern");
    pattern.children.add(entry(u"3/4"));
    pattern.children.add(entry(u"4/4"));
    pattern.children[1].checked = true;
    pattern.separator_after = true;
    MenuEntry exit = entry(u"Exit");
    exit.shortcut = u"Ctrl+Q";
    MenuEntry greyed = entry(u"Skins");
    greyed.enabled = false;
    form.fills[u"Menu"] = {pattern, greyed, exit};
  }

  menutest::MenuKit kit;
};

TEST_P(CommandBarTest, EveryItemIsAButtonWithItsImage) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  fill(form);
  kit.pump();
  EXPECT_THAT(bar_buttons(form), ElementsAre("100 Play img0", "|", "101 Stop img-1",
                                             "102 About img3", "103 Menu img-1 v"));
  const std::string log = narrow(kit.log());
  EXPECT_THAT(log, HasSubstr("MenuManagerImplPocket::build() creating 121\n"
                             "MenuManagerImplPocket::build() loading bitmaps\n"));
  EXPECT_THAT(log, HasSubstr("Using bitmap with wince_bug_resource_id=0\n"
                             "wince_bug_resource_id=0 text=Play id=Play\n"));
  EXPECT_THAT(log, HasSubstr("ERROR: invalid toolbar image requested. "
                             "wince_bug_resource_id=99\n"
                             "wince_bug_resource_id=-1 text=Stop id=Stop\n"));
  EXPECT_THAT(log, HasSubstr("wince_bug_resource_id=3 text=About id=About\n"));
  // The bar holds the whole strip, not just the pictures that its buttons use.
  EXPECT_EQ(shell::menu_bar_image_count(shell::menu_bar_of(form.window_handle())),
            res::kImageCount);
  kit.send(form, platform::msg::kCommand, 102);
  EXPECT_THAT(form.commands, ElementsAre("About"));
}

// Play (order 1) and Stop (order 0) share the soft key's place and show one at a time: the
// toggling command is the first button in both states, before Menu (order 1).
TEST_P(CommandBarTest, TheTogglingCommandKeepsItsPlace) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  auto& play = form.add(u"Play", u"Play", 1, kPlacementOk);
  form.add<MenuMainSubMenu>(u"Menu", u"Menu", 1, kPlacementMenu);
  auto& stop = form.add(u"Stop", u"Stop", 0, kPlacementOk);
  play.set_visible(false);
  kit.pump();
  EXPECT_THAT(bar_buttons(form), ElementsAre("100 Stop img-1", "101 Menu img-1 v"));
  stop.set_visible(false);
  // Play comes back with the same order as Menu, so order alone does not put it first. Numbers go
  // by place among the visible items: Play takes over 100 from Stop and Menu stays 101, so a
  // command number must not be remembered across a rebuild.
  play.set_visible(true);
  kit.pump();
  EXPECT_THAT(bar_buttons(form), ElementsAre("100 Play img-1", "101 Menu img-1 v"));
  shell::PopupMenu popup;
  kit.send(form, platform::msg::kInitMenuPopup, reinterpret_cast<std::uint64_t>(&popup), 101);
  EXPECT_THAT(form.filled, ElementsAre("Menu"));
}

TEST_P(CommandBarTest, ADropDownIsFilledByItsGroupAndRoutesTheChoice) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  fill(form);
  kit.pump();
  shell::PopupMenu popup;
  // The message carries the address of the pop-up in its first parameter and the button's command,
  // 103, in the second. The handler fills the pop-up in place, so it can be examined as soon as
  // send returns.
  kit.send(form, platform::msg::kInitMenuPopup, reinterpret_cast<std::uint64_t>(&popup), 103);
  EXPECT_THAT(form.filled, ElementsAre("Menu"));
  EXPECT_THAT(texts(popup.items), ElementsAre("Pattern > -", "Skins (grey)", "Exit\tCtrl+Q"));
  EXPECT_THAT(texts(popup.items[0].children), ElementsAre("3/4", "4/4 [x]"));
  // Numbering goes on from the last button, 103, children first, and an entry that has children
  // takes no number: 3/4 is 104, 4/4 is 105, the grey Skins is 106 and Exit is 107.
  EXPECT_EQ(popup.items[0].children[0].command, 104u);
  EXPECT_EQ(popup.items[2].command, 107u);
  kit.send(form, platform::msg::kCommand, 107);
  kit.send(form, platform::msg::kCommand, 108);  // past the lists
  kit.send(form, platform::msg::kCommand, 40011);
  EXPECT_THAT(form.commands, ElementsAre("Exit"));
}

TEST_P(CommandBarTest, ScreenshotOfTheCommandBarAndItsDropDown) {
  MenuForm form(nullptr, kit.properties(), u"Face");
  fill(form);
  auto* pad = formtest::find(form, u"Pad");
  pad->fill = true;
  pad->color = Color{200, 80, 40};
  form.items[1]->set_visible(false);  // Stop: room for the drop-down's arrow on a small screen
  const platform::Size s = GetParam();
  const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
  kit.pump();
  std::vector<platform::Rect> rects = shell::command_bar_rects(form.window_handle());
  // Calling back() on an empty vector is undefined, so the test stops here if the bar has no
  // buttons. Menu has the highest order, so the last rectangle is its button and a tap in the
  // middle of it opens the drop-down.
  ASSERT_FALSE(rects.empty());
  const platform::Rect r = rects.back();
  EXPECT_TRUE(
      menutest::run_script(form, "screenshot form_command_bar_" + size + ".png\ntap " +
                                     std::to_string((r.left + r.right) / 2) + " " +
                                     std::to_string((r.top + r.bottom) / 2) +
                                     "\nkey press RETURN\nscreenshot form_command_bar_menu_" +
                                     size + ".png\nkey press ESCAPE\nkey press ESCAPE\nquit\n"));
}

TEST_P(CommandBarTest, EachActionGetsItsRole) {
  MenuForm form(nullptr, kit.properties(), u"Buttons");
  // BUTTON_OK and BUTTON_YES get the same class, but only the first gives up its drawing and focus
  // on the form. The shell's done button, checked below, is shown instead.
  EXPECT_THAT(menutest::roles(form),
              ElementsAre("btnNothing: plain drawn focus", "btnCaption: CaptionPocket",
                          "btnBorder: plain", "btnCorner: plain",
                          "btnClose: ClosePocket drawn focus", "btnMinimize: plain drawn focus",
                          "btnSysmenu: none", "btnOk: OKPocket", "btnCancel: plain drawn focus",
                          "btnYes: OKPocket drawn focus", "btnKeep: plain drawn focus"));
  kit.pump();
  EXPECT_TRUE(shell::done_button_shown(form.window_handle()));
  EXPECT_TRUE(bar_buttons(form).empty());  // no menu items: an empty bar
}

INSTANTIATE_TEST_SUITE_P(Screens, CommandBarTest,
                         ::testing::Values(platform::Size{240, 320}, platform::Size{480, 640}),
                         [](const ::testing::TestParamInfo<platform::Size>& p) {
                           // Gives test names such as 240x320. The framework accepts only letters,
                           // digits and underscores here, so the sizes are joined by an x.
                           return std::to_string(p.param.width) + "x" +
                                  std::to_string(p.param.height);
                         });

}  // namespace
}  // namespace zazaviz
