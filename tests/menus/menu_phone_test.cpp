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

// Checks how menu items and skin buttons end up on two soft keys, and how a key press finds its
// way back to the form. A test creates a form, often gives it the shared menu, and pumps so that
// the keys are set. It then presses a key or sends a command message and looks at the form's
// records. Opened menus are answered either by a chooser function, which returns a command at
// once, or by a script of key presses that runs the real pop-up. The Back key tests build on the
// same fixture.
class PhoneMenuTest : public ::testing::Test {
 protected:
  PhoneMenuTest() : kit({.smartphone = true, .screen = {240, 320}}) {}

  // Returns a snapshot of the bar's two keys. Messages must have been pumped after the last change
  // to the menu, or the texts may be those from before it.
  shell::SoftKeys keys(MenuForm& form) {
    shell::SoftKeys k;
    shell::soft_keys(form.window_handle(), k);
    return k;
  }
  // The phone's menu as the main form has it: Stop on the left, a sub-menu and two items on the
  // right.
  void fill(MenuForm& form) {
    // Play and Stop share a placement and only Stop is visible, so the left key can show it
    // directly. The add order makes Stop `items[1]`, which a test below depends on.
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
    // The shortcut is only shown, as "Tap tempo" with a 5 behind a tab. In the open menu the digit
    // 5 counts entries and picks the fifth, Exit, and not Tap.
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

// An owner that changes the menu inside its fill schedules no other rebuild: the queue runs dry.
TEST_F(PhoneMenuTest, ChangesMadeWhileFillingScheduleNoRebuild) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  fill(form);
  MenuMainButton& stop = *form.items[1];
  bool flip = false;
  // Flipping the text makes each call a real change of caption. If such a change queued another
  // rebuild, each rebuild would fill the menu and change the caption again, and pumping would not
  // come to an end.
  form.while_filling = [&] {
    flip = !flip;
    stop.set_caption(flip ? u"Halt" : u"Stop");
  };
  kit.pump();
  platform::Message m;
  // Passing false looks at the queue without removing anything. Together with the single entry in
  // `filled` it shows that one rebuild was enough.
  EXPECT_FALSE(platform::peek_message(m, false));
  EXPECT_EQ(form.filled.size(), 1u);
}

TEST_F(PhoneMenuTest, AKeyWithoutAnItemHasNoTextAndDoesNothing) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  kit.pump();
  EXPECT_EQ(keys(form).left, u"");
  EXPECT_EQ(keys(form).right, u"");
  kit.key(platform::key::kSoft1);
  // The command messages are sent directly as well, so the form's handling of both numbers is
  // tested even if the key press never gets that far.
  kit.send(form, platform::msg::kCommand, platform::kPhoneSoftKeyLeft);
  kit.send(form, platform::msg::kCommand, platform::kPhoneSoftKeyRight);
  EXPECT_TRUE(form.commands.empty());
}

TEST_F(PhoneMenuTest, TheRightKeyOpensItsMenuAtTheBottomOfTheWorkAreaAndRoutesTheChoice) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  fill(form);
  kit.pump();
  std::vector<shell::MenuItem> shown;
  // The chooser stands in for the user: it gets the items that would be shown and returns the
  // command of the chosen one. Here that is the second child of the second entry, Stage. The items
  // are copied out so that their texts can be checked after the key press.
  shell::set_menu_chooser([&](const std::vector<shell::MenuItem>& items) {
    shown = items;
    return items[1].children[1].command;
  });
  kit.key(platform::key::kSoft2);
  EXPECT_THAT(texts(shown),
              ElementsAre("Tap tempo\t5", "Skins > -", "Languages >", "About -", "Exit"));
  EXPECT_THAT(texts(shown[1].children), ElementsAre("Daylight [x]", "Stage"));
  EXPECT_THAT(form.commands, ElementsAre("Stage"));
  // A chooser that returns 0 picks nothing, so `commands` still holds just the first choice
  // afterwards.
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
  // The two messages make up one press of Back: the first has bit 16 set in its last parameter,
  // the second has not. An edit field loses one character for the pair, not two.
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
  // Throws away what the pad recorded while it was set up and focused, so that the list below
  // holds only the keys that Back caused.
  pad->take();
  const int before = shell::go_back_count();
  kit.key(platform::key::kBackspace);  // the device's Back key
  // One Back reaches the focused control as two keys, 8 and 11, and both go down before either
  // comes up. As the pad uses neither, the form goes back once.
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
  // The count belongs to the shell and not to this form, so tests compare it with its value at the
  // start instead of with zero.
  const int before = shell::go_back_count();
  press_back(form);
  EXPECT_EQ(shell::go_back_count(), before);
  // Nothing in the child uses the key, so here it is only the parent form that stops Back from
  // leaving the program. The child is declared later and is therefore destroyed before its parent.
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
    // With no text left the key falls through to the default handling, since pop_back on an empty
    // string is undefined.
    if (id == platform::msg::kKeyDown && wparam == platform::key::kBackspace && !text.empty()) {
      text.pop_back();
      return 0;
    }
    return platform::default_window_proc(w, id, wparam, lparam);
  }
  // A window procedure is a plain function without an object, so the text is static. It is shared
  // by all windows of the class and keeps its value between tests, so set it before use.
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
  // The pad is still the form's focused control, but the edit window has the platform focus. Both
  // ways of sending Back, the hot-key messages and the device key, must reach the field: 120
  // becomes 12 and then 1, while the pad sees nothing.
  const int before = shell::go_back_count();
  press_back(form);
  EXPECT_EQ(EditField::text, u"12");
  kit.key(platform::key::kBackspace);  // the device's Back key while the field has the focus
  EXPECT_EQ(EditField::text, u"1");
  EXPECT_TRUE(pad->take().empty());
  EXPECT_EQ(shell::go_back_count(), before);
  // Destroys the window while the form that owns it still exists.
  platform::destroy_window(edit);
}

TEST_F(PhoneMenuTest, ScreenshotsOfSoftKeysAndAnOpenMenu) {
  MenuForm form(nullptr, kit.properties(), u"Face");
  fill(form);
  auto* pad = formtest::find(form, u"Pad");
  pad->fill = true;
  pad->color = Color{40, 120, 200};
  // Only the run of the script is checked; the pictures are not compared with anything.
  EXPECT_TRUE(menutest::run_script(form,
                                   "screenshot phone_form_soft_keys.png\n"
                                   "key press SOFT2\nkey press DOWN\nkey press RIGHT\n"
                                   "screenshot phone_form_menu.png\nkey press BACK\n"
                                   "key press SOFT2\nquit\n"));
}

// ---- skin buttons on a phone

TEST_F(PhoneMenuTest, EachActionGetsItsRole) {
  MenuForm form(nullptr, kit.properties(), u"Buttons");
  EXPECT_THAT(
      menutest::roles(form),
      ElementsAre("btnNothing: MenuSmartphone \"\"", "btnCaption: CaptionSmartphone",
                  "btnBorder: plain", "btnCorner: plain", "btnClose: CloseSmartphone \"\"",
                  "btnMinimize: plain", "btnSysmenu: none",
                  "btnOk: MenuSmartphone \"#smartphone_ok#\"",
                  "btnCancel: MenuSmartphone \"#smartphone_menu#\"",
                  "btnYes: MenuSmartphone \"#smartphone_ok#\"", "btnKeep: plain drawn focus"));
  // A button that may not take the focus stays on the form, drawn.
  auto* nothing = dynamic_cast<ControlButton*>(form.find_control(u"btnNothing"));
  // Changing whether the button may take the focus makes it choose its role anew, so the menu role
  // is replaced on the spot. Do not keep a pointer to `impl` across such a call.
  nothing->set_focusable(false);
  EXPECT_EQ(menutest::role_of(nothing), "plain drawn");
  // So does one created in code.
  ControlButton code(form, u"btnCode", kModeCode);
  // The mode decides this: the button is not taken from the skin, so it gets no place in the menu
  // although it sits on the same form.
  EXPECT_EQ(menutest::role_of(&code), "plain drawn");
}

TEST_F(PhoneMenuTest, ASkinButtonBecomesAMenuEntryAfterTheCodeItemsAndIsNotDrawn) {
  MenuForm form(nullptr, kit.properties(), u"Buttons");
  form.add(u"About", u"About", 5);
  form.add(u"Exit", u"Exit", 6);
  kit.pump();
  EXPECT_EQ(keys(form).left, u"Action");  // btnOk and btnYes
  std::vector<shell::MenuItem> shown;
  shell::set_menu_chooser([&](const std::vector<shell::MenuItem>& items) {
    shown = items;
    // The third entry is Tempo, the text of btnNothing. Choosing it ends in `clicks` and not in
    // `commands`, because the control handles it like a press on the form.
    return items[2].command;
  });
  kit.key(platform::key::kSoft2);
  EXPECT_THAT(texts(shown), ElementsAre("About", "Exit", "Tempo", "Close", "Cancel"));
  EXPECT_THAT(form.clicks, ElementsAre("btnNothing"));  // the button clicked itself
  auto* nothing = form.find_control(u"btnNothing");
  // Even its own corner no longer counts as a hit, and it cannot take the focus, so the menu is
  // the only way left to reach the button.
  EXPECT_FALSE(nothing->contains_point(nothing->position));
  EXPECT_FALSE(nothing->is_focusable());
  // Hidden, it leaves the menu; its text and state follow.
  nothing->set_visible(false);
  MenuEntry right;
  // Asks the menu manager directly for the assembled entry, so the change shows without pumping
  // messages first.
  form.menu().right_soft_key(right);
  EXPECT_THAT(texts(right), ElementsAre("About", "Exit", "Close", "Cancel"));
  nothing->set_visible(true);
  dynamic_cast<ControlButton*>(nothing)->set_text(u"Tap");
  nothing->set_enabled(false);
  MenuEntry again;
  form.menu().right_soft_key(again);
  // Back after Close (equal orders); Cancel is merged in after the plain items.
  EXPECT_THAT(texts(again), ElementsAre("About", "Exit", "Close", "Tap", "Cancel"));
  // The text list leaves out the grey state, so it is checked on the entry. Index 3 is Tap, after
  // About, Exit and Close.
  EXPECT_FALSE(again.children[3].enabled);
}

TEST_F(PhoneMenuTest, CaptionAndCloseRoles) {
  MenuForm form(nullptr, kit.properties(), u"Buttons");
  kit.pump();
  EXPECT_EQ(platform::window_text(form.window_handle()), u"Metronome");
  auto* caption = dynamic_cast<ControlButton*>(form.find_control(u"btnCaption"));
  // The caption button passes its text on to the window title, at the start as well as on later
  // changes. The log holds one line for each.
  caption->set_text(u"Tempo 120");
  EXPECT_EQ(platform::window_text(form.window_handle()), u"Tempo 120");
  const std::string w = std::to_string(form.window_handle());
  const std::string log = narrow(kit.log());
  EXPECT_THAT(log, HasSubstr("Setting gext of hwnd=" + w + " to {Metronome}\n"));
  EXPECT_THAT(log, HasSubstr("Setting gext of hwnd=" + w + " to {Tempo 120}\n"));
  // Runs the command on the control itself, without a menu in between. The role closes the form,
  // which is no longer visible afterwards.
  form.find_control(u"btnClose")->on_command(u"btnClose");
  EXPECT_THAT(narrow(kit.log()),
              HasSubstr("ControlButtonCloseSmartphone WM_CLOSE sent\nForm WM_CLOSE sent\n"));
  EXPECT_FALSE(platform::is_visible(form.window_handle()));
}

TEST_F(PhoneMenuTest, ACheckBoxBecomesAMenuEntryWithItsState) {
  MenuForm form(nullptr, kit.properties(), u"Buttons");
  // The check boxes of the skin take part only once they are created here; the menus of the tests
  // above, on the same form, do not list them. They are declared after the form and so are
  // destroyed before it.
  ControlCheckBox accent(form, u"chkAccent", kModeSkin);
  ControlCheckBox keep(form, u"chkKeep", kModeSkin);
  EXPECT_EQ(menutest::role_of(&accent), "CheckBoxMenuSmartphone \"\"");
  EXPECT_EQ(menutest::role_of(&keep), "plain drawn focus");
  accent.set_checked(true);
  MenuEntry right;
  form.menu().right_soft_key(right);
  // The indexes below need these entries, so a wrong count ends the test. Accent comes after
  // Close, and Cancel stays last because its placement is merged in after the plain items.
  ASSERT_EQ(right.children.size(), 4u);  // Tempo, Close, Accent, Cancel
  EXPECT_EQ(right.children[2].text, u"Accent");
  EXPECT_TRUE(right.children[2].checked);
}

}  // namespace
}  // namespace zazaviz
