// The keypad phone's menu bar: soft keys 18201 and 18200, their pop-up menus and the Back key.
// The device kind is fixed per process, hence a test program of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "skin/keys.h"
#include "tests/menus/menu_fixture.h"

namespace zazaviz {
namespace {

using menutest::entry;
using menutest::MenuForm;
using menutest::narrow;
using menutest::texts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace shell = platform::shell;

class PhoneMenuTest : public ::testing::Test {
 protected:
  PhoneMenuTest() : kit({.smartphone = true, .screen = {240, 320}}) {}

  shell::SoftKeys keys(MenuForm& form) {
    shell::SoftKeys k;
    shell::soft_keys(form.window_handle(), k);
    return k;
  }
  // The phone's menu as the main form has it: Stop on the left, a sub-menu and two items on the
  // right.
  void fill(MenuForm& form) {
    form.add(u"Play", u"Play", 1, kPlacementOk).set_visible(false);
    form.add(u"Stop", u"Stop", 0, kPlacementOk);
    form.add<MenuMainSubMenu>(u"Menu", u"Menu", 1, kPlacementMenu);
    MenuEntry skins = entry(u"Skins");
    skins.children.add(entry(u"Daylight"));
    skins.children.add(entry(u"Stage"));
    skins.children[0].checked = true;
    skins.separator_after = true;
    MenuEntry languages = entry(u"Languages");
    languages.children.add(entry(u"English"));
    languages.children.add(entry(u"Deutsch"));
    MenuEntry tap = entry(u"Tap", u"Tap tempo");
    tap.shortcut = u"5";
    MenuEntry about = entry(u"About");
    about.separator_after = true;
    form.fills[u"Menu"] = {tap, skins, languages, about, entry(u"Exit")};
  }

  menutest::MenuKit kit;
};

TEST_F(PhoneMenuTest, TheSoftKeysShowTheAssembledEntries) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  fill(form);
  kit.pump();
  shell::SoftKeys k = keys(form);
  EXPECT_EQ(k.left, u"Stop");
  EXPECT_EQ(k.left_command, platform::kPhoneSoftKeyLeft);
  EXPECT_EQ(k.right, u"Menu");
  EXPECT_EQ(k.right_command, platform::kPhoneSoftKeyRight);
  EXPECT_TRUE(k.left_enabled);
  EXPECT_TRUE(k.right_enabled);
  EXPECT_TRUE(shell::back_key_reported(form.window_handle()));
  kit.key(platform::key::kSoft1);  // automation input: the left soft key
  EXPECT_THAT(form.commands, ElementsAre("Stop"));
}

TEST_F(PhoneMenuTest, AKeyWithoutAnItemHasNoTextAndDoesNothing) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  kit.pump();
  EXPECT_EQ(keys(form).left, u"");
  EXPECT_EQ(keys(form).right, u"");
  kit.key(platform::key::kSoft1);
  kit.send(form, platform::msg::kCommand, platform::kPhoneSoftKeyLeft);
  kit.send(form, platform::msg::kCommand, platform::kPhoneSoftKeyRight);
  EXPECT_TRUE(form.commands.empty());
}

TEST_F(PhoneMenuTest, TheRightKeyOpensItsMenuAtTheBottomOfTheWorkAreaAndRoutesTheChoice) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  fill(form);
  kit.pump();
  std::vector<shell::MenuItem> shown;
  shell::set_menu_chooser([&](const std::vector<shell::MenuItem>& items) {
    shown = items;
    return items[1].children[1].command;
  });
  kit.key(platform::key::kSoft2);
  EXPECT_THAT(texts(shown),
              ElementsAre("Tap tempo\t5", "Skins > -", "Languages >", "About -", "Exit"));
  EXPECT_THAT(texts(shown[1].children), ElementsAre("Daylight [x]", "Stage"));
  EXPECT_THAT(form.commands, ElementsAre("Stage"));
  shell::set_menu_chooser([](const std::vector<shell::MenuItem>&) { return 0; });  // cancelled
  kit.key(platform::key::kSoft2);
  EXPECT_THAT(form.commands, ElementsAre("Stage"));
  kit.send(form, platform::msg::kCommand, 100);  // not a soft key
  EXPECT_THAT(form.commands, ElementsAre("Stage"));
}

TEST_F(PhoneMenuTest, PopUpMenusAreDrivenByKeys) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  fill(form);
  // Down to Skins, Right opens it, Down to Stage, Return picks; then the digit 5 picks Exit.
  EXPECT_TRUE(menutest::run_script(form,
                                   "key press SOFT2\nkey press DOWN\nkey press RIGHT\n"
                                   "key press DOWN\nkey press RETURN\n"
                                   "key press SOFT2\nkey press 5\n"
                                   "key press SOFT2\nkey press DOWN\nkey press BACK\n"
                                   "key press SOFT2\nquit\n"));
  EXPECT_THAT(form.commands, ElementsAre("Stage", "Exit"));
}

// Back: the form's Escape and Backspace, then going back when nothing used them.
class PhoneBackTest : public PhoneMenuTest {
 protected:
  void press_back(MenuForm& form) {
    kit.send(form, platform::msg::kHotKey, shell::kHotKeyBack,
             platform::key::kBackspace | (1 << 16));
    kit.send(form, platform::msg::kHotKey, shell::kHotKeyBack, platform::key::kBackspace);
  }
};

TEST_F(PhoneBackTest, UnusedBackOnATopLevelFormGoesBack) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  kit.pump();
  auto* pad = formtest::find(form, u"Pad");
  form.set_focused_control(pad);
  pad->take();
  const int before = shell::go_back_count();
  kit.key(platform::key::kBackspace);  // the device's Back key
  EXPECT_THAT(pad->take(), ElementsAre("key-down 8", "key-down 11", "key-up 8", "key-up 11"));
  EXPECT_EQ(shell::go_back_count(), before + 1);
  EXPECT_TRUE(shell::home_screen_shown());
  EXPECT_THAT(narrow(kit.log()), HasSubstr("want_to_go_back = true\nSHSendBackToFocusWindow\n"));
}

TEST_F(PhoneBackTest, AHandledKeyOrAParentFormKeepsTheProgram) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  kit.pump();
  auto* pad = formtest::find(form, u"Pad");
  form.set_focused_control(pad);
  pad->handles_keys = true;
  const int before = shell::go_back_count();
  press_back(form);
  EXPECT_EQ(shell::go_back_count(), before);
  MenuForm child(&form, kit.properties(), u"Child");
  kit.pump();
  press_back(child);
  EXPECT_EQ(shell::go_back_count(), before);
  EXPECT_THAT(narrow(kit.log()), Not(HasSubstr("want_to_go_back")));
}

// An edit field of the platform: Backspace deletes its last character.
struct EditField {
  static std::int64_t proc(platform::WindowHandle w, std::uint32_t id, std::uint64_t wparam,
                           std::int64_t lparam) {
    if (id == platform::msg::kKeyDown && wparam == platform::key::kBackspace && !text.empty()) {
      text.pop_back();
      return 0;
    }
    return platform::default_window_proc(w, id, wparam, lparam);
  }
  static inline std::u16string text;
};

TEST_F(PhoneBackTest, BackInAnEditFieldDeletesACharacterAndNeverLeaves) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  kit.pump();
  auto* pad = formtest::find(form, u"Pad");
  form.set_focused_control(pad);
  pad->take();
  platform::register_class(platform::WindowClass{u"Edit", EditField::proc, 0, nullptr});
  platform::CreateParams p;
  p.class_name = u"Edit";  // the class is compared without case
  p.owner = form.window_handle();
  p.style = platform::kStyleVisible | platform::kStylePopup;
  platform::WindowHandle edit = platform::create_window(p);
  EditField::text = u"120";
  platform::set_focus(edit);
  const int before = shell::go_back_count();
  press_back(form);
  EXPECT_EQ(EditField::text, u"12");
  EXPECT_TRUE(pad->take().empty());
  EXPECT_EQ(shell::go_back_count(), before);
  platform::destroy_window(edit);
}

TEST_F(PhoneMenuTest, ScreenshotsOfSoftKeysAndAnOpenMenu) {
  MenuForm form(nullptr, kit.properties(), u"Face");
  fill(form);
  auto* pad = formtest::find(form, u"Pad");
  pad->fill = true;
  pad->color = Color{40, 120, 200};
  EXPECT_TRUE(menutest::run_script(form,
                                   "screenshot phone_form_soft_keys.png\n"
                                   "key press SOFT2\nkey press DOWN\nkey press RIGHT\n"
                                   "screenshot phone_form_menu.png\nkey press BACK\n"
                                   "key press SOFT2\nquit\n"));
}

}  // namespace
}  // namespace zazaviz
