// The menu model and the soft-key assembly, and the touch screen's soft-key bar (operating system
// 5: soft keys). The device kind is fixed per process, hence a test program of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/resources.h"
#include "tests/menus/menu_fixture.h"

namespace zazaviz {
namespace {

using menutest::entry;
using menutest::MenuForm;
using menutest::texts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace shell = platform::shell;

// Holds the kit of a 240 by 320 touch screen under system version 5. The model tests build a form
// from its properties, add items and ask the menu for its keys directly, with no message pumped;
// the bar tests further down derive from this class and pump first. The kit is a member, so it
// outlives the forms that are local to a test body.
class MenuModelTest : public ::testing::Test {
 protected:
  MenuModelTest() : kit({.screen = {240, 320}, .os_major = 5}) {}
  menutest::MenuKit kit;
};

using MenuModelDeathTest = MenuModelTest;

// A bad index ends the process with code 70 instead of throwing, so the check runs in a child
// process. With one element, 0 is the last valid position and 1 the first invalid one.
TEST(VBCollectionDeathTest, IndexingOutsideTheCollectionIsFatal) {
  VBCollection<MenuEntry> c;
  c.add(entry(u"a"));
  EXPECT_EQ(c[0].name, u"a");
  EXPECT_EXIT((void)c[1], ::testing::ExitedWithCode(70), "pos is invalid");
}

// Items are added with orders 5, 1 and 9 and must be listed as 1, 5, 9, whatever the order of the
// calls. Showing b again has to put it back at index 1, not at the end.
TEST_F(MenuModelTest, ItemsStaySortedByOrderAndLeaveWhenHidden) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  auto& b = form.add(u"B", u"b", 5);
  auto& a = form.add(u"A", u"a", 1);
  auto& c = form.add(u"C", u"c", 9);
  ASSERT_EQ(form.menu().items().size(), 3u);
  EXPECT_EQ(form.menu().items()[0], static_cast<MenuManager::Item*>(&a));
  EXPECT_EQ(form.menu().items()[2], static_cast<MenuManager::Item*>(&c));
  b.set_visible(false);
  EXPECT_EQ(form.menu().items().size(), 2u);
  b.set_visible(true);
  EXPECT_EQ(form.menu().items()[1], static_cast<MenuManager::Item*>(&b));
  // Emptying the form's own list must empty the model's list too, or the model would keep pointers
  // to items that have left the form.
  form.items.clear();
  EXPECT_TRUE(form.menu().items().empty());
}

// One visible item becomes the key itself, with its own name and text; from two on, the key turns
// into a menu. Stop is added last but has order 0, so it comes before Play, which has order 1.
TEST_F(MenuModelTest, TwoOkItemsOfWhichOneIsHiddenGiveTheVisibleOneOnTheLeftKey) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  auto& play = form.add(u"Play", u"Play:)", 1, kPlacementOk);
  form.add(u"Stop", u"Stop:)", 0, kPlacementOk);
  play.set_visible(false);
  MenuEntry left;
  form.menu().left_soft_key(left);
  EXPECT_EQ(left.name, u"Stop");
  EXPECT_EQ(left.text, u"Stop:)");
  // The absence of children is what tells a key that is a command from one that opens a menu.
  EXPECT_TRUE(left.children.empty());
  play.set_visible(true);
  MenuEntry both;
  form.menu().left_soft_key(both);  // two: a menu titled by the key's default
  EXPECT_EQ(both.text, u"Action");
  EXPECT_THAT(texts(both), ElementsAre("Stop:)", "Play:)"));
}

// With nothing to show, neither key falls back to its default title: Action and Menu appear only
// when there are entries to list under them.
TEST_F(MenuModelTest, NoItemLeavesBothKeysEmpty) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  MenuEntry left, right;
  form.menu().left_soft_key(left);
  form.menu().right_soft_key(right);
  EXPECT_EQ(left.text, u"");
  EXPECT_EQ(left.item, nullptr);
  EXPECT_EQ(right.text, u"");
}

TEST_F(MenuModelTest, SeveralPlainItemsGiveAMenuTitledByTheTranslatedKey) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  form.add(u"About", u"About", 2);
  form.add(u"Exit", u"Exit", 3);
  MenuEntry right;
  form.menu().right_soft_key(right);
  EXPECT_EQ(right.text, u"Menu");
  EXPECT_THAT(texts(right), ElementsAre("About", "Exit"));
  // Each line gives a lookup name and then its text. The existing items are not touched, yet the
  // next query returns new texts, so translation happens while the key is assembled. About has no
  // line here and keeps its own caption.
  kit.load_language("menuSoftButtonMenu Extras\nExit Quit\n");
  MenuEntry translated;
  form.menu().right_soft_key(translated);
  EXPECT_EQ(translated.text, u"Extras");
  // The caption is translated by the control name.
  EXPECT_THAT(texts(translated), ElementsAre("About", "Quit"));
}

// A group placed in the menu is dissolved: its entries join the right key's list instead of
// forming a sub-menu. Plain items come first even when their order is higher, so Other with order
// 5 still precedes Skin from the group with order 1.
TEST_F(MenuModelTest, AMenuGroupWithACaptionTitlesTheRightKeyAndItsChildrenBelongToIt) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  form.add(u"About", u"About", 0);
  auto& group = form.add<MenuMainSubMenu>(u"Menu", u"Options", 1, kPlacementMenu);
  MenuEntry owned = entry(u"Exit");
  // This placement names neither key, and the item still lands in the right key's menu.
  owned.item = &form.add(u"Other", u"Other", 5, u"elsewhere");
  form.fills[u"Menu"] = {entry(u"Skin"), entry(u"Language"), owned};
  MenuEntry right;
  form.menu().right_soft_key(right);
  EXPECT_EQ(right.text, u"Options");
  EXPECT_THAT(texts(right), ElementsAre("About", "Other", "Skin", "Language", "Exit"));
  // The owner is asked to fill the group exactly once for one query of the key.
  EXPECT_THAT(form.filled, ElementsAre("Menu"));
  EXPECT_EQ(right.children[2].item, &group);  // filled without an item: the group's control
  // Counting from About at 0 and Other at 1, Exit is entry 4. The item it was filled with is kept;
  // the group's control is put in only where the filler left none.
  EXPECT_EQ(right.children[4].item, owned.item);
}

// The placement decides the shape of a group. Without one, Pattern stays a single entry with its
// fills as children; as a tab group, its fills are merged into the list after the plain items.
TEST_F(MenuModelTest, APlainGroupIsOneSubMenuAndATabGroupSitsBetweenSeparators) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  form.add(u"About", u"About", 0);
  form.add<MenuMainSubMenu>(u"Pattern", u"Pattern", 1);
  form.add<MenuMainSubMenu>(u"Tabs", u"Tabs", 2, kPlacementTab);
  form.add(u"Exit", u"Exit", 3, kPlacementMenu);
  form.fills[u"Pattern"] = {entry(u"2/4"), entry(u"3/4")};
  form.fills[u"Tabs"] = {entry(u"One"), entry(u"Two")};
  MenuEntry right;
  form.menu().right_soft_key(right);
  EXPECT_EQ(right.text, u"Tabs");  // merged groups title the menu
  // In these texts ">" marks an entry with children and "-" a separator after it. An entry can
  // only carry a separator behind itself, so the one before the tab group is set on Exit, the
  // entry that precedes it.
  EXPECT_THAT(texts(right), ElementsAre("About", "Pattern>", "Exit -", "One", "Two -"));
  EXPECT_THAT(texts(right.children[1]), ElementsAre("2/4", "3/4"));
}

// Each property is set to a value that an untouched entry is not expected to have, so a field that
// describe() forgets to copy shows up.
TEST_F(MenuModelTest, AnItemDescribesItsControl) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  auto& item = form.add(u"Tap", u"Tap", 4);
  item.set_checked(true);
  item.set_separator_after(true);
  item.set_image(3);
  item.set_enabled(false);
  MenuEntry d;
  item.describe(d);
  EXPECT_EQ(d.name, u"Tap");
  EXPECT_EQ(d.item, &item);
  EXPECT_FALSE(d.enabled);
  EXPECT_TRUE(d.checked);
  EXPECT_TRUE(d.separator_after);
  EXPECT_EQ(d.image, 3);
  EXPECT_EQ(item.placement(), u"Tap");  // no placement: the control name
  EXPECT_EQ(item.order(), 4);
  EXPECT_FALSE(item.is_focusable());
}

// The form has already made its main menu in its constructor, so a second one ends the process
// with code 70. The second menu is constructed only in the child process of the death test.
TEST_F(MenuModelDeathTest, ASecondMainMenuOnAFormIsFatal) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  EXPECT_EXIT(ControlMenuMain(form, u"MenuMain2", kModeCode), ::testing::ExitedWithCode(70),
              "Menu main is already exists");
}

// ---- the soft-key bar

class PocketSoftKeyTest : public MenuModelTest {
 protected:
  // The bar's two buttons: text, command, drop-down.
  std::vector<shell::MenuBarButton> buttons(MenuForm& form) {
    // Reads the buttons back from the shell's bar of the form's window, so the tests see what is
    // shown and not what the model holds. The result is a snapshot: index 0 is the left key and 1
    // the right, and it must be taken again after each pump.
    std::vector<shell::MenuBarButton> out;
    shell::MenuBarHandle bar = shell::menu_bar_of(form.window_handle());
    for (int i = 0; i < shell::menu_bar_button_count(bar); ++i) {
      shell::MenuBarButton b;
      shell::menu_bar_button(bar, i, b);
      out.push_back(b);
    }
    return out;
  }
};
using PocketSoftKeyDeathTest = PocketSoftKeyTest;

TEST_F(PocketSoftKeyTest, TheBarTakesAnIdentifierAndShowsBothKeys) {
  {
    // The inner scope destroys the form before the checks below, which need its identifier
    // returned and the destructor's line in the log.
    MenuForm form(nullptr, kit.properties(), u"Main");
    form.add(u"Stop", u"Stop", 0, kPlacementOk);
    form.add(u"About", u"About", 1);
    form.add(u"Exit", u"E&xit", 2);
    // The bar is built from the message queue, so it can be inspected only after pumping.
    kit.pump();
    auto b = buttons(form);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].text, u"Stop");
    // The left key has command 100 and the right key 101; the entries of the right key's pop-up
    // are numbered from 102 on.
    EXPECT_EQ(b[0].command, 100u);
    EXPECT_FALSE(b[0].dropdown);
    EXPECT_EQ(b[1].text, u"Menu");
    EXPECT_EQ(b[1].command, 101u);
    EXPECT_TRUE(b[1].dropdown);
    // The two arguments select separate pools of five identifiers: this form takes one from the
    // first and leaves the second whole.
    EXPECT_EQ(bar_ids_left(true), 4);
    EXPECT_EQ(bar_ids_left(false), 5);
    kit.send(form, platform::msg::kCommand, 100);
    EXPECT_THAT(form.commands, ElementsAre("Stop"));
  }
  EXPECT_EQ(bar_ids_left(true), 5);
  const std::u16string log = kit.log();
  EXPECT_THAT(menutest::narrow(log), HasSubstr("MenuManagerImplPocket::build() creating 1121\n"
                                               "MenuManagerImplPocket::build() creating "
                                               "softbuttons\n"));
  // The left key is the Stop item itself and logs its name. The right key is a menu assembled from
  // two items, so it has a text but an empty id.
  EXPECT_THAT(menutest::narrow(log), HasSubstr("wince_bug_resource_id=-1 text=Stop id=Stop\n"
                                               "wince_bug_resource_id=-1 text=Menu id=\n"));
  EXPECT_THAT(menutest::narrow(log), HasSubstr("~MenuManagerImplPocket() returning id1121\n"));
}

TEST_F(PocketSoftKeyTest, TheRightKeysPopUpIsFilledAnewAndRoutesTheChoice) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  form.add(u"About", u"About", 1);
  form.add<MenuMainSubMenu>(u"Menu", u"Menu", 2, kPlacementMenu);
  MenuEntry skins = entry(u"Skins");
  skins.children.add(entry(u"Daylight"));
  skins.children.add(entry(u"Stage"));
  skins.children[1].checked = true;
  skins.separator_after = true;
  MenuEntry exit = entry(u"Exit");
  exit.shortcut = u"F4";
  exit.enabled = false;
  form.fills[u"Menu"] = {skins, exit};
  kit.pump();
  // The pop-up starts with a placeholder entry, which must be gone after filling: the handler
  // replaces the contents instead of appending to them.
  shell::PopupMenu popup;
  shell::MenuItem placeholder;
  placeholder.text = u"New";
  placeholder.command = 40002;
  popup.items.push_back(placeholder);
  // The message carries the pop-up to fill and the command of the button that opens it, here 101
  // for the right key.
  kit.send(form, platform::msg::kInitMenuPopup, reinterpret_cast<std::uint64_t>(&popup), 101);
  EXPECT_THAT(texts(popup.items), ElementsAre("About", "Skins > -", "Exit\tF4 (grey)"));
  EXPECT_THAT(texts(popup.items[1].children), ElementsAre("Daylight", "Stage [x]"));
  // Numbers are given out in list order after the bar's two: About gets 102, Daylight 103 and
  // Stage 104. Skins takes no number ahead of its children, as it only opens their list.
  EXPECT_EQ(popup.items[0].command, 102u);
  EXPECT_EQ(popup.items[1].children[1].command, 104u);
  kit.send(form, platform::msg::kCommand, 104);
  EXPECT_THAT(form.commands, ElementsAre("Stage"));  // to the group's control, then up
  // Opening again cuts the identifiers back to the bar's.
  form.fills[u"Menu"] = {entry(u"Quit")};
  kit.send(form, platform::msg::kInitMenuPopup, reinterpret_cast<std::uint64_t>(&popup), 101);
  EXPECT_THAT(texts(popup.items), ElementsAre("About", "Quit"));
  EXPECT_EQ(popup.items[1].command, 103u);
  // 104 was Stage a moment ago, but the refilled list ends with Quit at 103, so the old number
  // must reach nobody. 99 lies below the bar's first command, and 40002 belonged to the
  // placeholder.
  kit.send(form, platform::msg::kCommand, 104);  // past the lists now
  kit.send(form, platform::msg::kCommand, 99);
  kit.send(form, platform::msg::kCommand, 40002);
  EXPECT_THAT(form.commands, ElementsAre("Stage"));
  // Identifiers outside the bar's do not open anything.
  popup.items.clear();
  kit.send(form, platform::msg::kInitMenuPopup, reinterpret_cast<std::uint64_t>(&popup), 5);
  // 102 is a valid choice, About's, but not a button of the bar, so it fills nothing. The pop-up
  // was emptied beforehand so that any filling would be noticed.
  kit.send(form, platform::msg::kInitMenuPopup, reinterpret_cast<std::uint64_t>(&popup), 102);
  EXPECT_TRUE(popup.items.empty());
}

TEST_F(PocketSoftKeyTest, ChangesRebuildLazilyAndActivationShowsTheBar) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  auto& play = form.add(u"Play", u"Play", 1, kPlacementOk);
  auto& stop = form.add(u"Stop", u"Stop", 0, kPlacementOk);
  kit.pump();
  EXPECT_EQ(buttons(form)[0].text, u"Action");
  // Hiding Play leaves one item for the left key, which must turn from the Action menu into the
  // Stop command. The button changes only once the queue is pumped, which is why each change here
  // is followed by a pump.
  play.set_visible(false);
  kit.pump();
  EXPECT_EQ(buttons(form)[0].text, u"Stop");
  stop.set_enabled(false);
  kit.pump();
  EXPECT_FALSE(buttons(form)[0].enabled);
  kit.activate(form, true);
  EXPECT_THAT(menutest::narrow(kit.log()), HasSubstr("MenuManagerImplPocket::set_visible=true\n"));
  form.menu_manager().set_visible(form, false);
  EXPECT_FALSE(shell::menu_bar_shown(shell::menu_bar_of(form.window_handle())));
  EXPECT_THAT(menutest::narrow(kit.log()), HasSubstr("MenuManagerImplPocket::set_visible=false\n"));
}

// An owner that changes the menu inside its fill: the rebuild takes what it filled and schedules
// no other (the queue runs dry, one fill per rebuild); a change outside a fill still rebuilds.
TEST_F(PocketSoftKeyTest, ChangesMadeWhileFillingScheduleNoRebuild) {
  MenuForm form(nullptr, kit.properties(), u"Main");
  auto& about = form.add(u"About", u"About", 1);
  form.add<MenuMainSubMenu>(u"Menu", u"Menu", 2, kPlacementMenu);
  form.fills[u"Menu"] = {entry(u"Exit")};
  // The value flips with each fill so that the caption and the check mark really differ every
  // time. With constant values, a later fill might change nothing and the test would prove little.
  bool flip = false;
  form.while_filling = [&] {
    flip = !flip;
    about.set_caption(flip ? u"Info" : u"About");
    about.set_checked(flip);
  };
  kit.pump();
  platform::Message m;
  // An empty queue right after pumping shows that the change made during the fill has posted no
  // further rebuild; otherwise fills and rebuilds would feed each other.
  EXPECT_FALSE(platform::peek_message(m, false));
  // The count is cumulative: one fill for the first build, a second for opening the pop-up, and a
  // third for the change made outside a fill.
  EXPECT_EQ(form.filled.size(), 1u);
  shell::PopupMenu popup;
  kit.send(form, platform::msg::kInitMenuPopup, reinterpret_cast<std::uint64_t>(&popup), 101);
  kit.pump();
  EXPECT_FALSE(platform::peek_message(m, false));
  EXPECT_EQ(form.filled.size(), 2u);
  // The hook is removed first, so the caption set next is a change from outside a fill and has to
  // schedule a rebuild.
  form.while_filling = nullptr;
  about.set_caption(u"Later");
  kit.pump();
  EXPECT_EQ(form.filled.size(), 3u);
}

TEST_F(PocketSoftKeyTest, AFormWithoutAMainMenuGetsNoBar) {
  // The last argument leaves out the main menu. The item alone must not bring up a bar, so the
  // window has none and no identifier is taken from the pool.
  MenuForm form(nullptr, kit.properties(), u"Main", false);
  form.add(u"About", u"About", 1);
  kit.pump();
  EXPECT_EQ(shell::menu_bar_of(form.window_handle()), 0u);
  EXPECT_EQ(bar_ids_left(true), 5);
}

TEST_F(PocketSoftKeyDeathTest, ASixthFormWithAMenuRunsOutOfBarIdentifiers) {
  // Keeps the forms alive, as a form returns its bar identifier when it is destroyed. Each one is
  // pumped after its creation, because the identifier is taken when the bar is built.
  std::vector<std::unique_ptr<MenuForm>> forms;
  for (int i = 0; i < 5; ++i) {
    forms.push_back(std::make_unique<MenuForm>(nullptr, kit.properties(), u"Main"));
    kit.pump();
  }
  EXPECT_EQ(bar_ids_left(true), 0);
  EXPECT_EXIT(
      {
        MenuForm sixth(nullptr, kit.properties(), u"Main");
        kit.pump();
      },
      ::testing::ExitedWithCode(70), "Add more tolbar ids to the resource file! :\\)");
  // Destroying one form gives back one identifier, and the next form takes it: the count is 0
  // again and the process goes on. The sixth form above existed only in the child process, so it
  // does not affect this count.
  forms.pop_back();
  MenuForm again(nullptr, kit.properties(), u"Main");
  kit.pump();
  EXPECT_EQ(bar_ids_left(true), 0);
}

// ---- skin buttons on a touch screen with soft keys

TEST_F(PocketSoftKeyTest, EachActionGetsItsRole) {
  // Each button of this form is one case of the choice of role. OK and Yes share the role that
  // feeds the left soft key, and Cancel has the one for the right.
  MenuForm form(nullptr, kit.properties(), u"Buttons");
  EXPECT_THAT(menutest::roles(form),
              ElementsAre("btnNothing: plain drawn focus", "btnCaption: CaptionPocket",
                          "btnBorder: plain", "btnCorner: plain",
                          "btnClose: ClosePocket drawn focus", "btnMinimize: plain drawn focus",
                          "btnSysmenu: none", "btnOk: Menu5PocketOK \"#smartphone_ok#\"",
                          "btnCancel: Menu5Pocket \"#smartphone_menu#\" drawn focus",
                          "btnYes: Menu5PocketOK \"#smartphone_ok#\" drawn focus",
                          "btnKeep: plain drawn focus"));
  ControlCheckBox accent(form, u"chkAccent", kModeSkin);
  EXPECT_EQ(menutest::role_of(&accent), "plain drawn focus");
}

TEST_F(PocketSoftKeyTest, TheDoneButtonClicksTheOkButtonAndGoesWithIt) {
  {
    // Scoped so that this form and its buttons are gone before the second form starts without a
    // done button.
    MenuForm form(nullptr, kit.properties(), u"Buttons");
    kit.pump();
    EXPECT_TRUE(shell::done_button_shown(form.window_handle()));
    EXPECT_EQ(platform::window_text(form.window_handle()), u"Metronome");
    kit.send(form, platform::msg::kCommand, shell::kCommandDone);
    EXPECT_THAT(form.clicks, ElementsAre("btnYes"));  // the last done-button role attached
    // btnOk and btnYes make the left key a menu; Cancel is the right key's command.
    auto b = buttons(form);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].text, u"Action");
    EXPECT_EQ(b[1].text, u"Cancel");
    // Cancel is the right key's single entry, so 101 is a command that clicks the button at once,
    // where a key with several entries would open a menu.
    kit.send(form, platform::msg::kCommand, 101);
    EXPECT_THAT(form.clicks, ElementsAre("btnYes", "btnCancel"));
    form.find_control(u"btnClose")->on_command(u"btnClose");
    EXPECT_THAT(menutest::narrow(kit.log()),
                HasSubstr("ControlButtonImplClosePocket WM_CLOSE sent\nForm WM_CLOSE sent\n"));
  }
  MenuForm form(nullptr, kit.properties(), u"Main");
  EXPECT_FALSE(shell::done_button_shown(form.window_handle()));
  {
    ControlButton ok(form, u"btnDone", kModeCode);
    // The action has to be in place before the setter below, since that call is what makes the
    // button pick its role and bring up the done button.
    ok.action = kActionButtonOk;
    ok.set_focusable(true);  // the role is chosen anew
    EXPECT_TRUE(shell::done_button_shown(form.window_handle()));
    kit.send(form, platform::msg::kCommand, shell::kCommandDone);
    EXPECT_THAT(form.clicks, ElementsAre("btnDone"));
  }
  // The button left its scope while the form lives on, so the done button must go with the control
  // that asked for it, not with the window.
  EXPECT_FALSE(shell::done_button_shown(form.window_handle()));
}

// Drives a form through a script and takes one picture with the menu closed and one with it open.
// On the 240 by 320 screen, the tap at 200, 310 lies right of the middle at 120 and close to the
// bottom edge, so it meets the right key.
TEST_F(PocketSoftKeyTest, ScreenshotOfTheSoftKeysAndTheRightKeysMenu) {
  MenuForm form(nullptr, kit.properties(), u"Face");
  form.add(u"Stop", u"Stop", 0, kPlacementOk);
  form.add<MenuMainSubMenu>(u"Menu", u"Menu", 1, kPlacementMenu);
  MenuEntry skins = entry(u"Skins");
  skins.children.add(entry(u"Daylight"));
  skins.children.add(entry(u"Stage"));
  skins.children[1].checked = true;
  MenuEntry about = entry(u"About");
  about.separator_after = true;
  form.fills[u"Menu"] = {skins, entry(u"Languages"), about, entry(u"Exit")};
  auto* pad = formtest::find(form, u"Pad");
  pad->fill = true;
  pad->color = Color{230, 160, 40};
  // The right soft key by a tap on the right half of the bottom bar.
  EXPECT_TRUE(menutest::run_script(form,
                                   "screenshot pocket_form_soft_keys.png\ntap 200 310\n"
                                   "key press DOWN\nscreenshot pocket_form_menu.png\n"
                                   "key press ESCAPE\nkey press ESCAPE\nquit\n"));
}

}  // namespace
}  // namespace zazaviz
