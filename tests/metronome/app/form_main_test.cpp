// The main form on the shipped Daylight and Stage skins, on a pocket computer at 240x320, in a
// program folder of its own (skins, languages and clicks copied from the build).
#include "metronome/app/form_main.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controls/stock_controls.h"
#include "foundation/os/registry.h"
#include "menus/menu_bars.h"
#include "menus/menu_entry.h"
#include "menus/menu_manager.h"
#include "metronome/app/skin_choice.h"
#include "metronome/engine/presets.h"
#include "platform/audio/waveout_fake.h"
#include "platform/core/clock.h"
#include "platform/storage/folders.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "skin/keys.h"
#include "tests/support/form_kit.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zazaviz::MenuEntry;

// Drives the whole main form as a user would, by commands, keys, taps and selectors, then compares
// the engine's state with what the selectors, soft keys, menus and stored presets show.
// open_main_form lays out a program folder and opens the form in it; the FormMain fixture wraps
// that for a 240x320 screen, and a test calls start() before it touches `form`. Setlists adds a
// user data folder, while ArrowTargets and BeatOnScreens build a kit for each pair of skin and
// screen size. Clock time is moved by advance_ms, so tap intervals and timers come out exact. The
// menu manager factory is shared by the whole process, so the fixtures clear it in TearDown.
const fs::path kBin = BIN_DIR;

// The main form in a program folder of the kit's own holding `skins` and `languages`, copied from
// the build.
std::unique_ptr<FormMainMetronome> open_main_form(form_kit::FormKit& kit,
                                                  const std::vector<std::string>& skins,
                                                  const std::vector<std::string>& languages,
                                                  const std::function<void()>& before = {}) {
  // Files come first, then the registrations, then the choice of skin and language, and the form
  // last. create_directories accepts an app folder that is already there, as when a test has
  // copied its sounds into it before start().
  const fs::path app = fs::path(kit.dir()) / "app";
  fs::create_directories(app / "skins");
  for (const std::string& s : skins)
    fs::copy(kBin / "skins" / s, app / "skins" / s, fs::copy_options::recursive);
  // Copied without options, so an existing target makes fs::copy throw: one kit takes one call of
  // open_main_form.
  for (const std::string& l : languages) fs::copy(kBin / (l + ".lng"), app / (l + ".lng"));
  for (const char* w : {"ding.wav", "chpok.wav"}) fs::copy(kBin / w, app / w);
  zazaviz::register_stock_controls();
  zazaviz::install_menu_managers();
  zazaviz::select_skin(kit.properties(), u"");
  zazaviz::select_language(kit.properties(), u"");
  // Runs after the copying and just before the constructor. A folder watch set here therefore
  // reports what the form itself opens, and not the copies made above, which open the same file
  // names.
  if (before) before();
  auto form = std::make_unique<FormMainMetronome>(kit.properties());
  kit.activate(*form);
  form->menu_manager().update(*form);  // as do_modal does first
  kit.pump();
  return form;
}

// start() is separate from SetUp so that a test can pick skins and languages, and put sounds or
// setlists in place, before the form is constructed. `kit` is declared before `form` because the
// form works on the kit's properties and has to go first.
class FormMain : public ::testing::Test {
 protected:
  // `skins` and `languages`: what the program folder holds.
  void start(const std::vector<std::string>& skins = {"Daylight", "Stage"},
             const std::vector<std::string>& languages = {"English", "German"}) {
    form = open_main_form(kit, skins, languages);
  }
  void TearDown() override {
    // The form is destroyed while the kit and the menu manager factory still exist; the factory is
    // cleared after it so that nothing is left for the next test.
    form.reset();
    zazaviz::set_menu_manager_factory(nullptr);
  }

  // Reads the text in the selector's frame, not the item at its index, so a selector whose index
  // moved while its text stayed behind fails the test.
  std::u16string shown(CyclicCombo& combo) { return combo.text_frame.text; }
  // Asks the form to fill an entry named "Menu", the name it answers to, and returns the names of
  // the top level only, in menu order. Each call fills a new entry, so the result is the menu as
  // it stands now.
  std::vector<std::u16string> menu() {
    MenuEntry entry;
    entry.name = u"Menu";
    form->on_fill_menu(entry);
    std::vector<std::u16string> names;
    for (const MenuEntry& child : entry.children) names.push_back(child.name);
    return names;
  }

  form_kit::FormKit kit{{.screen = {240, 320}}};
  std::unique_ptr<FormMainMetronome> form;
};

// Pins the state a fresh form starts in. Tempo 30 is the lowest allowed and pattern 7 the last of
// the eight, and the two soft keys show opposite visibility because the form is already playing.
TEST_F(FormMain, ConstructionEndsAtTempo30AndPattern7Playing) {
  start();
  EXPECT_EQ(form->current_tempo(), 30);
  EXPECT_EQ(form->current_pattern(), 7);
  EXPECT_EQ(shown(form->tempos()), u"30");
  EXPECT_EQ(shown(form->tempo_names()), u"Largo");
  EXPECT_EQ(shown(form->measures()), u"7/8");
  EXPECT_TRUE(form->playing());
  EXPECT_TRUE(form->stop_soft_key().visible);
  EXPECT_FALSE(form->play_soft_key().visible);
  EXPECT_EQ(form->tempo_names().items.size(), 11u);
  // One item for each tempo from 30 to 240, and 240 - 30 + 1 = 211. The index of a tempo is
  // therefore the tempo minus 30, which the tests below rely on.
  EXPECT_EQ(form->tempos().items.size(), 211u);
  EXPECT_EQ(form->measures().items.size(), 8u);
  EXPECT_EQ(form->skin_name().text, u"Daylight");
  // The soft keys' default texts when the language has none for them.
  EXPECT_EQ(form->play_soft_key().caption, kit.properties().translate(u"Play", u"Play:)"));
  EXPECT_EQ(form->stop_soft_key().caption, kit.properties().translate(u"Stop", u"Stop:)"));
}

// The order the program opens its files in, as the folder's watcher sees it.
TEST_F(FormMain, TheClicksLoadDingFirst) {
  const fs::path app = fs::path(kit.dir()) / "app";
  // Non-blocking, so that the read loop below ends with an error result once the queue is empty,
  // where a blocking read would wait for another event.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // Called directly because start() has no way to pass the hook. An ASSERT inside the lambda
  // leaves just the lambda; a watch that could not be added shows up below as an empty `opened`.
  form = open_main_form(kit, {"Daylight"}, {"English"},
                        [&] { ASSERT_GE(inotify_add_watch(watch, app.c_str(), IN_OPEN), 0); });
  std::vector<std::string> opened;
  // The events are read in place through a cast, so the buffer needs the alignment of
  // inotify_event.
  alignas(inotify_event) char buffer[8192];
  // One read can return several events of different lengths. Each is a fixed header followed by
  // `len` bytes of name, padding included, so the next one starts at header size plus `len`.
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // `len` is 0 for an event on the watched folder itself, which carries no name.
      const std::string name = event->len ? event->name : "";
      if (name.ends_with(".wav")) opened.push_back(name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.front(), "ding.wav");
  // Looked for anywhere in the list: the rule is that ding.wav comes first, and that chpok.wav is
  // opened as well.
  EXPECT_NE(std::find(opened.begin(), opened.end(), "chpok.wav"), opened.end());
}

TEST_F(FormMain, ChoosingATempoNameSetsItsFirstTempoAndStays) {
  start();
  // Choosing a name sets the tempo, and the tempo selector follows: the ninth name begins at 161,
  // which is item 161 - 30 = 131. The name must stay at the one chosen when the tempo reports
  // back.
  form->tempo_names().set_index(8);
  EXPECT_EQ(form->current_tempo(), 161);
  EXPECT_EQ(form->tempos().index, 131);
  EXPECT_EQ(shown(form->tempos()), u"161");
  EXPECT_EQ(shown(form->tempo_names()), u"Vivace");
  form->tempo_names().set_index(0);
  EXPECT_EQ(form->current_tempo(), 40);  // "Largo" begins at 40, not 30
}

// The two selectors drive each other, so a name that changes because the tempo changed must not
// act as a name that was chosen. The step down from 161 to 160 shows this: choosing "Allegro"
// would set its first tempo, which is 150 or less, and not 160.
TEST_F(FormMain, SteppingTheTempoMovesTheNameWithoutJumpingToItsThreshold) {
  start();
  form->set_tempo(160);
  EXPECT_EQ(shown(form->tempo_names()), u"Allegro");
  form->tempos().set_index(form->tempos().index + 1);
  EXPECT_EQ(form->current_tempo(), 161);
  EXPECT_EQ(shown(form->tempo_names()), u"Vivace");
  form->tempos().set_index(form->tempos().index - 1);
  EXPECT_EQ(form->current_tempo(), 160);
  EXPECT_EQ(shown(form->tempo_names()), u"Allegro");
}

// Tempo and pattern treat values out of range differently. The tempo stops at 30 and 240 with the
// arrow at that end disabled, while the pattern goes round its eight values.
TEST_F(FormMain, TempoAndPatternLimits) {
  start();
  form->set_tempo(500);
  EXPECT_EQ(form->current_tempo(), 240);
  EXPECT_FALSE(form->tempos().right_button.enabled);
  // Past the last item the index has nowhere to go, so the tempo stays at 240 and does not start
  // again at 30.
  form->tempos().set_index(form->tempos().index + 1);
  EXPECT_EQ(form->current_tempo(), 240);
  form->set_tempo(0);
  EXPECT_EQ(form->current_tempo(), 30);
  EXPECT_FALSE(form->tempos().left_button.enabled);

  form->set_pattern(7);
  // One step beyond the last measure, 7, comes round to 0.
  form->measures().set_index(form->measures().index + 1);
  EXPECT_EQ(form->current_pattern(), 0);
  EXPECT_EQ(shown(form->measures()), u"-1-");
  // Taken modulo the eight patterns: 9 gives 1, and -1 further down gives 7.
  form->set_pattern(9);
  EXPECT_EQ(form->current_pattern(), 1);
  EXPECT_EQ(shown(form->measures()), u"2/4");
  form->set_pattern(-1);
  EXPECT_EQ(form->current_pattern(), 7);
}

// The volume is held between 0 and 1, and the player and the position bar must agree after each
// kind of change.
TEST_F(FormMain, VolumeIsLimitedAndStepsByTheArrows) {
  start();
  form->set_volume(1.5);
  EXPECT_EQ(form->pcm_player().volume(), 1.0);
  EXPECT_EQ(form->volume().position_bar.value, 1.0);
  // The arrow key goes to the focused control, so the volume needs the focus before the key is
  // sent. One step is 0.05, from 1.0 to 0.95, compared with a tolerance because the sum is in
  // floating point.
  form->set_focused_control(&form->volume());
  kit.key(platform::key::kLeft);
  EXPECT_NEAR(form->pcm_player().volume(), 0.95, 1e-9);
  EXPECT_NEAR(form->volume().position_bar.value, 0.95, 1e-9);
  form->set_volume(-1);
  EXPECT_EQ(form->pcm_player().volume(), 0.0);
}

// The soft keys, the check box and the commands are three ways to start and stop. Whichever is
// used, the other two have to follow, so the test changes by one and looks at the others.
TEST_F(FormMain, SoftKeyAndCheckBoxAlternate) {
  start();
  // The left soft key carries the one visible item placed there, and gives its command.
  auto left_soft_key = [&] {
    MenuEntry entry;
    zazaviz::MenuManager::of(*form).left_soft_key(entry);
    // The manager may give the item as the entry itself or as its one child; the result is the
    // command's name in both cases.
    if (entry.children.empty()) return entry.name;
    EXPECT_EQ(entry.children.size(), 1u);
    return entry.children[0].name;
  };
  EXPECT_EQ(left_soft_key(), u"Stop");
  // The name read from the soft key is sent back as the command, which is what a press of the key
  // amounts to.
  form->on_command(left_soft_key());
  EXPECT_FALSE(form->playing());
  EXPECT_TRUE(form->play_soft_key().visible);
  EXPECT_FALSE(form->stop_soft_key().visible);
  EXPECT_EQ(left_soft_key(), u"Play");
  form->on_command(left_soft_key());
  EXPECT_TRUE(form->playing());
  EXPECT_TRUE(form->stop_soft_key().visible);
  // A tap on the check box stops again and shows "Play".
  zazaviz::ControlCheckBox& check = form->play_stop();
  // The tap goes to the middle of the check box, worked out from its position and size so that it
  // does not depend on the skin's layout.
  kit.tap(*form,
          {check.position.x + check.size.width / 2, check.position.y + check.size.height / 2});
  EXPECT_FALSE(form->playing());
  EXPECT_TRUE(form->play_soft_key().visible);
  form->on_command(u"Play");
  EXPECT_TRUE(form->playing());
  EXPECT_TRUE(form->play_stop().checked);
  form->on_command(u"Stop");
  EXPECT_FALSE(form->play_stop().checked);
}

TEST_F(FormMain, TheMenuOffersChoicesOnlyWhenThereAreSome) {
  start();
  // MenuSound is absent although two skins and two languages are installed: no sounds folder was
  // copied here, which leaves nothing to choose from.
  EXPECT_EQ(menu(), (std::vector<std::u16string>{u"MenuSkin", u"MenuLanguage", u"MenuSubdivision",
                                                 u"MenuPresets", u"MenuSetlist", u"Link",
                                                 u"Practice", u"About", u"Exit"}));
  MenuEntry entry;
  entry.name = u"Menu";
  form->on_fill_menu(entry);
  // Item 7 is About, so the separator sets Exit apart at the end.
  EXPECT_TRUE(entry.children[7].separator_after);
  EXPECT_EQ(entry.children[5].name, u"Link");
  EXPECT_FALSE(entry.children[5].checked);  // off unless asked for
  ASSERT_EQ(entry.children[0].children.size(), 2u);
  EXPECT_EQ(entry.children[0].children[0].name, u"Skin_Daylight");
  EXPECT_TRUE(entry.children[0].children[0].checked);
  // Other entries are left alone.
  MenuEntry other;
  other.name = u"Other";
  form->on_fill_menu(other);
  EXPECT_TRUE(other.children.empty());
}

// With one skin, one language and no sounds folder, the three sub-menus that choose among them
// disappear. The remaining items keep their order.
TEST_F(FormMain, OneSkinOneLanguageAndOneSoundGiveNoChoiceOfThem) {
  start({"Daylight"}, {"English"});
  EXPECT_EQ(menu(), (std::vector<std::u16string>{u"MenuSubdivision", u"MenuPresets", u"MenuSetlist",
                                                 u"Link", u"Practice", u"About", u"Exit"}));
}

// The shipped sets copied into the program folder, and a user set that cannot be played.
TEST_F(FormMain, TheSoundAndSubdivisionMenusChooseAndCheckTheirItems) {
  // A user set with normal.wav but no accent.wav. It has to be listed all the same, disabled and
  // with the reason in its text, so that the user learns why it cannot be chosen.
  const fs::path user = fs::path(kit.dir()) / "user";
  fs::create_directories(user / "sounds" / "Broken");
  std::ofstream(user / "sounds" / "Broken" / "normal.wav") << "RIFF";
  platform::override_folder(platform::Folder::windows, user.string());
  fs::copy(kBin / "sounds", fs::path(kit.dir()) / "app" / "sounds", fs::copy_options::recursive);
  start({"Daylight"}, {"German"});
  // Fills the menu anew on each call, because the check marks are set while filling and an entry
  // kept from before a command would show the old choice. The lambda returns a value, so it
  // reports a failure with ADD_FAILURE, as ASSERT needs a void function.
  auto submenu = [&](const std::u16string& name) {
    MenuEntry entry;
    entry.name = u"Menu";
    form->on_fill_menu(entry);
    for (const MenuEntry& child : entry.children)
      if (child.name == name) return child;
    ADD_FAILURE() << "no sub-menu";
    return MenuEntry{};
  };
  EXPECT_EQ(menu(),
            (std::vector<std::u16string>{u"MenuSound", u"MenuSubdivision", u"MenuPresets",
                                         u"MenuSetlist", u"Link", u"Practice", u"About", u"Exit"}));
  MenuEntry sound = submenu(u"MenuSound");
  EXPECT_EQ(sound.text, u"Klang");
  std::vector<std::u16string> names;
  for (const MenuEntry& e : sound.children) names.push_back(e.name);
  // The default set comes first, then the other shipped sets by name, and the user's own after the
  // separator.
  EXPECT_EQ(names,
            (std::vector<std::u16string>{u"Sound_Classic", u"Sound_Beep", u"Sound_Clave",
                                         u"Sound_Click", u"Sound_Woodblock", u"Sound_Broken"}));
  EXPECT_TRUE(sound.children[0].checked);
  EXPECT_FALSE(sound.children[5].enabled);
  EXPECT_EQ(sound.children[5].text, u"Broken: accent.wav fehlt");
  EXPECT_TRUE(sound.children[4].separator_after);

  form->on_command(u"Sound_Click");
  EXPECT_EQ(form->current_sound(), u"Click");
  sound = submenu(u"MenuSound");
  EXPECT_FALSE(sound.children[0].checked);
  EXPECT_TRUE(sound.children[3].checked);
  form->on_command(u"Sound_Broken");  // not offered: the default
  EXPECT_EQ(form->current_sound(), u"Classic");

  MenuEntry subdivision = submenu(u"MenuSubdivision");
  EXPECT_EQ(subdivision.text, u"Unterteilung");
  // Stops the test here if the count is wrong, as the lines below index into the children.
  ASSERT_EQ(subdivision.children.size(), 4u);
  EXPECT_EQ(subdivision.children[0].text, u"Aus");
  EXPECT_TRUE(subdivision.children[0].checked);
  // The item's number is the subdivision itself, so Subdivision_3 is the third child, at index 2.
  // A number with no item leaves the value alone, unlike an unknown sound, which falls back to the
  // default.
  form->on_command(u"Subdivision_3");
  EXPECT_EQ(form->subdivision(), 3);
  subdivision = submenu(u"MenuSubdivision");
  EXPECT_EQ(subdivision.children[2].name, u"Subdivision_3");
  EXPECT_TRUE(subdivision.children[2].checked);
  form->on_command(u"Subdivision_9");  // no such item: unchanged
  EXPECT_EQ(form->subdivision(), 3);
  // The override belongs to the process and FormMain's TearDown does not touch it, so it is taken
  // back here.
  platform::override_folder(platform::Folder::windows, "");
}

// Each tap presses the pad for a moment; until the tempo follows (the fifth tap) the pad counts
// the taps, and a pause that starts the series anew gives it its own text back.
class TapPad : public FormMain, public ::testing::WithParamInterface<const char*> {};

// Follows the pad through a full series of taps and then through a reload in the middle of a new
// one. What is checked is both the pad's text and its painted colour.
TEST_P(TapPad, ShowsEachTapAndCountsUntilTheTempoFollows) {
  {
    start({GetParam()}, {"English"});
    // The cast gives null both for a missing control and for one that is not a frame, so one check
    // covers both.
    auto* pad = dynamic_cast<zazaviz::ControlFrame*>(form->find_control(u"frmTapPad"));
    ASSERT_NE(pad, nullptr);
    // A point one pixel inside the left edge at half height, where the pressed look differs from
    // the plain one.
    const zazaviz::Point edge{pad->position.x + 1, pad->position.y + pad->size.height / 2};
    // Repaints the whole form and handles the pending messages before it reads the pixel, since
    // the colour on screen is otherwise that of the last paint. It hides the fixture's shown()
    // within this test.
    const auto shown = [&] {
      form->invalidate_rect({}, form->size);
      kit.pump();
      return kit.pixel(*form, edge.x, edge.y);
    };
    const std::uint32_t plain = shown();
    kit.advance_ms(4000);
    const std::u16string own = pad->text;
    // Four taps show their count; the fifth sets the tempo, and the pad has its own text again.
    const std::u16string counts[] = {u"1 / 5", u"2 / 5", u"3 / 5", u"4 / 5", own};
    for (const std::u16string& want : counts) {
      form->tap();
      EXPECT_EQ(pad->text, want);
      EXPECT_NE(shown(), plain);  // pressed
      // The press has worn off after 150 ms. With the 350 ms that follow, the taps are 500 ms
      // apart, and 60000 / 500 gives the 120 expected below.
      kit.advance_ms(150);
      EXPECT_EQ(shown(), plain);
      kit.advance_ms(350);
    }
    EXPECT_EQ(form->current_tempo(), 120);
    // Long enough a pause to end the series, so the next tap counts as the first again.
    kit.advance_ms(4000);
    form->tap();
    EXPECT_EQ(pad->text, u"1 / 5");
    form->on_command(u"#ScreenResolution#");  // a reload keeps the count
    // Looked up again, as the pointer from before the reload need not be the control now in the
    // form.
    pad = dynamic_cast<zazaviz::ControlFrame*>(form->find_control(u"frmTapPad"));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->text, u"1 / 5");
    // The text returns by time alone, with no further tap: 3100 ms without one are enough to end
    // the series.
    kit.advance_ms(3100);
    EXPECT_EQ(pad->text, own);
  }
}
INSTANTIATE_TEST_SUITE_P(BothSkins, TapPad, ::testing::Values("Daylight", "Stage"));

// Return and '7' alternate, starting with Return, and both count as taps in one series. Five taps
// 500 ms apart make four intervals and a tempo of 120. The tempo selector keeps the focus
// throughout but does not take the keys for itself.
TEST_F(FormMain, DigitAndEnterKeysTapEvenWithASelectorFocused) {
  start();
  form->set_focused_control(&form->tempos());
  kit.advance_ms(4000);
  for (int i = 0; i < 5; ++i) {
    kit.key(i % 2 ? '7' : platform::key::kReturn);
    kit.advance_ms(500);
  }
  EXPECT_EQ(form->current_tempo(), 120);
  EXPECT_EQ(form->tap_series().tap_intervals().size(), 4u);
  EXPECT_EQ(form->focused, &form->tempos());
}

// Checks that a tap on the screen reaches the tap series, where the tests above call tap() or send
// keys. Three taps make two intervals, too few to change the tempo. The pad cannot take the focus,
// so tapping leaves the selectors' keys as they were.
TEST_F(FormMain, ATapOnThePadTaps) {
  start();
  kit.advance_ms(4000);
  zazaviz::Control* pad = form->find_control(u"EasyTap");
  ASSERT_NE(pad, nullptr);
  EXPECT_FALSE(pad->is_focusable());
  for (int i = 0; i < 3; ++i) {
    kit.tap(*form, {pad->position.x + 20, pad->position.y + 20});
    kit.advance_ms(250);
  }
  EXPECT_EQ(form->tap_series().tap_intervals().size(), 2u);
}

TEST_F(FormMain, TheWindowTimerKeepsTheDeviceAwakeWhilePlaying) {
  start();
  // The counter runs on for the whole process, so the test compares with its value at this point.
  // Ten seconds of playing add exactly one reset, and twenty seconds stopped add none.
  int before = platform::shell::idle_timer_resets();
  kit.advance_ms(10000);
  EXPECT_EQ(platform::shell::idle_timer_resets(), before + 1);
  form->on_command(u"Stop");
  kit.advance_ms(20000);
  EXPECT_EQ(platform::shell::idle_timer_resets(), before + 1);
}

// The skin's caption button titles the window; a language or skin change retitles it.
TEST_F(FormMain, TheWindowIsTitledWithTheProgramsNameInTheLanguage) {
  start();
  const auto title = [&] { return platform::window_text(form->window_handle()); };
  EXPECT_EQ(title(), u"Metronome");
  form->on_command(u"Language_German");
  EXPECT_EQ(title(), u"Metronom");
  // The new skin must be titled in the language chosen before it, not in the one the form started
  // with; the rotation below has to keep it too.
  form->on_command(u"Skin_Stage");
  EXPECT_EQ(title(), u"Metronom");
  kit.rotate();
  EXPECT_EQ(title(), u"Metronom");
}

// A language without the soft keys' keys gives their built-in texts, not the last language's.
TEST_F(FormMain, ALanguageWithoutTheKeysGivesTheBuiltInCaptions) {
  start();
  // Holds one line and none of the soft keys' keys. It is written after the form has opened, so
  // the command has to find a language that was not there at the start.
  std::ofstream(fs::path(kit.dir()) / "app" / "Bare.lng") << "Tap Tap\n";
  form->on_command(u"Language_German");
  // Makes sure the German captions are in place first; without them the built-in texts below would
  // prove nothing about the change of language.
  ASSERT_EQ(form->play_soft_key().caption, u"Start");
  ASSERT_EQ(form->menu_soft_key().caption, u"Men\u00fc");
  form->on_command(u"Language_Bare");
  EXPECT_EQ(form->play_soft_key().caption, u"Play:)");
  EXPECT_EQ(form->stop_soft_key().caption, u"Stop:)");
  EXPECT_EQ(form->menu_soft_key().caption, u"Menu");
}

// Gives every piece of state a value other than the one at start, reloads by skin, by language and
// by screen, and checks that nothing has moved. The loop checks once more after a rotation.
TEST_F(FormMain, ReloadsKeepTheState) {
  start();
  form->set_tempo(150);
  form->set_pattern(3);
  form->set_volume(0.5);
  form->on_command(u"Stop");
  // The pause starts a new series, and two taps 500 ms apart leave one interval in it. That is
  // short of the five taps that would replace the tempo of 150.
  kit.advance_ms(4000);
  form->tap();
  kit.advance_ms(500);
  form->tap();
  form->on_command(u"Skin_Stage");
  EXPECT_EQ(form->skin_name().text, u"Stage");
  form->on_command(u"Language_German");
  form->on_command(u"#ScreenResolution#");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(form->current_tempo(), 150);
    EXPECT_EQ(shown(form->tempos()), u"150");
    EXPECT_EQ(shown(form->tempo_names()), u"Allegro");
    EXPECT_EQ(form->current_pattern(), 3);
    EXPECT_EQ(shown(form->measures()), u"4/4");
    EXPECT_EQ(form->pcm_player().volume(), 0.5);
    EXPECT_EQ(form->volume().position_bar.value, 0.5);
    EXPECT_FALSE(form->playing());
    EXPECT_TRUE(form->play_soft_key().visible);
    EXPECT_EQ(form->tap_series().tap_intervals().size(), 1u);
    EXPECT_EQ(form->skin_name().text, u"Stage");
    kit.rotate();
  }
  // The current skin again: nothing to do.
  form->on_command(u"Skin_Stage");
  EXPECT_EQ(form->skin_name().text, u"Stage");
}

// A button counts a press only where its picture is opaque: the arrows take a tap anywhere in
// their rectangle (its corners, edges and middle), on every touch screen and both skins.
struct ArrowScreen {
  const char* skin;
  int width, height;
};
// GoogleTest finds this by the type's namespace and prints the parameter as "Stage 240x320" in a
// failure, instead of its raw bytes.
void PrintTo(const ArrowScreen& s, std::ostream* os) {
  *os << s.skin << " " << s.width << "x" << s.height;
}
// Not derived from FormMain, whose kit has a fixed screen: here the size comes from the parameter,
// so each test makes its own kit and form. Clearing the factory remains for TearDown.
class ArrowTargets : public ::testing::TestWithParam<ArrowScreen> {
 protected:
  void TearDown() override { zazaviz::set_menu_manager_factory(nullptr); }
};

TEST_P(ArrowTargets, TheWholeRectangleOfEveryArrowTakesATap) {
  const ArrowScreen& p = GetParam();
  form_kit::FormKit kit({.screen = {p.width, p.height}});
  auto form = open_main_form(kit, {p.skin}, {"English"});
  // Confirms that the skin under test is the one loaded. The name is plain ASCII, so widening it
  // character by character is enough.
  ASSERT_EQ(form->skin_name().text,
            std::u16string(p.skin, p.skin + std::char_traits<char>::length(p.skin)));
  // Starts each selector away from its ends. At an end an arrow may be disabled or go round to the
  // other side, and a tap would then not move the value the way the arrow points.
  form->set_tempo(100);
  form->set_pattern(3);
  form->set_volume(0.5);
  kit.pump();
  // Lets one loop handle both the cyclic selectors and the volume: references to the two arrows,
  // and a function that reads the current value as a double, be it an index or a volume.
  struct Selector {
    const char* name;
    zazaviz::Control& left;
    zazaviz::Control& right;
    std::function<double()> value;
  };
  const Selector selectors[] = {
      {"tempo name", form->tempo_names().left_button, form->tempo_names().right_button,
       [&] { return form->tempo_names().index; }},
      {"tempo", form->tempos().left_button, form->tempos().right_button,
       [&] { return form->tempos().index; }},
      {"measure", form->measures().left_button, form->measures().right_button,
       [&] { return form->measures().index; }},
      {"volume", form->volume().left_button, form->volume().right_button,
       [&] { return form->volume().position_bar.value; }},
  };
  for (const Selector& s : selectors)
    for (zazaviz::Control* arrow : {&s.left, &s.right}) {
      const zazaviz::Point at = arrow->position;
      const int w = arrow->size.width, h = arrow->size.height;
      // The smallest size an arrow may have, in pixels, on each of the screens, the 240x240 one
      // included.
      ASSERT_GE(w, 32);
      ASSERT_GE(h, 32);
      // Three columns by three rows, nine points. The last pixel inside is position plus size
      // minus one: an arrow at x = 10 and 32 wide is tapped at 10, 26 and 41.
      for (int x : {at.x, at.x + w / 2, at.x + w - 1})
        for (int y : {at.y, at.y + h / 2, at.y + h - 1}) {
          SCOPED_TRACE(std::string(s.name) + (arrow == &s.left ? " left" : " right") + " at " +
                       std::to_string(x) + "," + std::to_string(y));
          const double before = s.value();
          kit.tap(*form, {x, y});
          const double after = s.value();
          EXPECT_TRUE(arrow == &s.left ? after < before : after > before) << before << " " << after;
          // Back again by the other arrow's middle, so the next tap starts from the same place.
          zazaviz::Control& other = arrow == &s.left ? s.right : s.left;
          // For the tempo names this brings back the index but perhaps not the tempo, as a step by
          // name lands on that name's first tempo. The comparison uses the index, so it is not
          // affected.
          kit.tap(*form, {other.position.x + other.size.width / 2,
                          other.position.y + other.size.height / 2});
        }
    }
  form.reset();
}

// The shipped skins' beat indicator sits in the tempo selector's template: it wakes there, one
// beat after another, and every screen shows the measure's cells. A hand-driven device plays in
// step with virtual time.
class BeatOnScreens : public ArrowTargets {};

// Steps the sound device and the clock together, one millisecond at a time, and samples the
// indicator once for each beat over two measures of 4/4.
TEST_P(BeatOnScreens, TheBeatIndicatorUnderTheTempoLightsEachBeatInTurn) {
  const ArrowScreen& p = GetParam();
  form_kit::FormKit kit({.screen = {p.width, p.height}});
  // Made before the form, so that the player opens this device. It consumes frames when
  // play_frames is called, which puts the pace of the sound in the test's hands.
  platform::WaveOutFake fake;
  auto form = open_main_form(kit, {p.skin}, {"English"});
  form->set_tempo(120);
  form->set_pattern(3);  // 4/4
  form->begin_playing();
  // The indicator belongs to the template inside the tempo selector, so it is looked up in the
  // selector's inner container and not on the form.
  auto* cells = dynamic_cast<zazaviz::ControlBeatIndicator*>(
      form->tempos().inner_container()->find_control(u"beatIndicator"));
  ASSERT_NE(cells, nullptr);
  std::int64_t ms = 0, played = 0;
  const auto run_ms = [&](int n) {
    for (int i = 0; i < n; ++i) {
      // 44.1 frames for each millisecond, worked out from the total time so that rounding does not
      // add up: 44 frames after 1 ms, 88 after 2, 441 after 10.
      const std::int64_t target = ++ms * 441 / 10;
      // The player fills its buffers on a thread of its own and may be behind, so play_frames can
      // return fewer frames than asked for. The loop waits in real time, up to 500 times 200
      // microseconds, and then lets the clock go on regardless.
      for (int tries = 0; played < target && tries < 500; ++tries) {
        played +=
            static_cast<std::int64_t>(fake.play_frames(static_cast<std::size_t>(target - played)));
        if (played < target) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      // The clock moves after the frames have been played, so a timer that fires now finds the
      // sound already at this moment.
      kit.advance_ms(1);
    }
  };
  // What was buffered at the start-up tempo is heard by then; then the middle of each beat.
  run_ms(3000);
  std::vector<int> lit;
  for (int i = 0; i < 8; ++i) {
    // At 120 beats a minute a beat lasts 500 ms, so each pass moves on by exactly one beat.
    run_ms(500);
    lit.push_back(cells->shown.lit);
    EXPECT_EQ(cells->shown.beats, 4);
    // The fourth cell lies wholly to the right of the first, so the cells are really laid out side
    // by side on this screen and not squeezed into one place.
    EXPECT_GT(cells->cell_rect(3).left, cells->cell_rect(0).right);
  }
  // Each beat is compared with the one before it, because the beat that is lit at the first sample
  // is not fixed. After cell 3 comes cell 0 again: (3 + 1) % 4 = 0.
  for (std::size_t i = 1; i < lit.size(); ++i)
    EXPECT_EQ(lit[i], (lit[i - 1] + 1) % 4) << i << " " << testing::PrintToString(lit);
  form.reset();
}

// Both skins on five screens: portrait and landscape at two sizes each, and one square. The arrow
// and the beat tests run on the same ten.
const ArrowScreen kPocketScreens[] = {
    {"Daylight", 240, 320}, {"Daylight", 480, 640}, {"Daylight", 320, 240}, {"Daylight", 640, 480},
    {"Daylight", 240, 240}, {"Stage", 240, 320},    {"Stage", 480, 640},    {"Stage", 320, 240},
    {"Stage", 640, 480},    {"Stage", 240, 240}};
// GoogleTest allows letters, digits and underscores in these names, and each must be unique within
// its suite, as "Daylight_240x320" is.
std::string screen_name(const testing::TestParamInfo<ArrowScreen>& i) {
  return std::string(i.param.skin) + "_" + std::to_string(i.param.width) + "x" +
         std::to_string(i.param.height);
}
INSTANTIATE_TEST_SUITE_P(Pocket, ArrowTargets, testing::ValuesIn(kPocketScreens), screen_name);
INSTANTIATE_TEST_SUITE_P(Pocket, BeatOnScreens, testing::ValuesIn(kPocketScreens), screen_name);

}  // namespace

// ---- Presets and setlists

TEST_F(FormMain, APresetSavedFromTheMenuComesBackWithEveryField) {
  // The preset names the set "Click", and an unknown set falls back to the default, so the shipped
  // sounds have to be present for the sound to come back.
  fs::copy(kBin / "sounds", fs::path(kit.dir()) / "app" / "sounds", fs::copy_options::recursive);
  start();
  // No pulls: a practice program in the stream would move the tempo word under the test.
  form->BeatEngine::attach(nullptr);
  form->set_tempo(132);
  form->set_pattern(3);
  form->set_volume(0.75);
  form->on_command(u"Sound_Click");
  form->on_command(u"Subdivision_3");
  metronome::PracticeSettings practice;
  practice.gap = true;
  practice.count_in = 1;
  form->set_practice(practice);
  form->on_command(u"PresetSave_3");
  // Each field saved above now gets another value, so a field that the load left out would be seen
  // below.
  form->set_practice({});
  form->set_tempo(60);
  form->set_pattern(0);
  form->set_volume(0.2);
  form->on_command(u"Sound_Beep");
  form->on_command(u"Subdivision_1");
  form->on_command(u"PresetLoad_3");
  EXPECT_EQ(form->current_sound(), u"Click");
  EXPECT_EQ(form->subdivision(), 3);
  EXPECT_EQ(form->practice_settings(), practice);
  EXPECT_EQ(form->current_tempo(), 132);
  EXPECT_EQ(shown(form->tempos()), u"132");
  EXPECT_EQ(form->current_pattern(), 3);
  EXPECT_EQ(shown(form->measures()), u"4/4");
  EXPECT_EQ(form->pcm_player().volume(), 0.75);
  EXPECT_EQ(form->volume().position_bar.value, 0.75);
  // An empty slot changes nothing.
  form->set_tempo(90);
  form->on_command(u"PresetLoad_4");
  EXPECT_EQ(form->current_tempo(), 90);
}

// Looks at three kinds of slot in one menu: a filled one (3), an empty one, and one whose stored
// text cannot be read (5). The last two look alike to the user, and the log tells them apart.
TEST_F(FormMain, ThePresetsMenuShowsWhatEachSlotHolds) {
  start({"Daylight"}, {"German"});
  form->set_tempo(132);
  form->set_pattern(3);
  form->on_command(u"PresetSave_3");
  // Written straight into the store under the presets' key, with the slot's number as the value
  // name, because saving from the menu would not produce such a text.
  ASSERT_TRUE(os::write_string(std::u16string(metronome::presets::key), u"5", u"garbage"));
  MenuEntry entry;
  entry.name = u"Menu";
  form->on_fill_menu(entry);
  // Points into `entry`, which stays unchanged for the rest of the test, so the pointer remains
  // valid.
  const MenuEntry* found = nullptr;
  for (const MenuEntry& child : entry.children)
    if (child.name == u"MenuPresets") found = &child;
  ASSERT_TRUE(found);
  const MenuEntry& presets = *found;
  EXPECT_EQ(presets.text, u"Voreinstellungen");
  // Nine slots to load from, and the sub-menu for saving as the tenth.
  ASSERT_EQ(presets.children.size(), 10u);
  for (int n = 1; n <= 9; ++n) {
    const MenuEntry& load = presets.children[static_cast<std::size_t>(n - 1)];
    // Builds the slot's digit from its number: for n = 3 this is "3", giving "PresetLoad_3" at
    // index 2.
    const std::u16string digit(1, static_cast<char16_t>(u'0' + n));
    EXPECT_EQ(load.name, u"PresetLoad_" + digit);
    EXPECT_EQ(load.text, n == 3 ? u"3: 132 4/4 Classic" : digit + u": leer");
    EXPECT_EQ(load.enabled, n == 3) << n;  // a damaged slot (5) shows as empty
    EXPECT_EQ(load.separator_after, n == 9);
  }
  const MenuEntry& save = presets.children[9];
  EXPECT_EQ(save.name, u"MenuPresetSave");
  EXPECT_EQ(save.text, u"Speichern in");
  ASSERT_EQ(save.children.size(), 9u);
  // Saving offers all nine slots with the same texts as loading, so the user sees what would be
  // replaced.
  EXPECT_EQ(save.children[2].name, u"PresetSave_3");
  EXPECT_EQ(save.children[2].text, u"3: 132 4/4 Classic");
  EXPECT_EQ(save.children[4].text, u"5: leer");
  EXPECT_NE(kit.log().find(u"preset 5 is damaged and shown as empty"), std::u16string::npos);
}

// Control with a digit loads; the digits alone go on tapping, and so does Control with 0.
TEST_F(FormMain, ControlAndADigitLoadsAPresetWithoutTapping) {
  start();
  form->set_tempo(100);
  form->set_pattern(2);
  form->on_command(u"PresetSave_7");
  form->set_tempo(60);
  kit.advance_ms(4000);
  // Control is held down across the digit and let go afterwards, so the '7' arrives with the
  // modifier on and the later ones without it.
  kit.key_down(platform::key::kControl);
  kit.key('7');
  kit.key_up(platform::key::kControl);
  EXPECT_EQ(form->current_tempo(), 100);
  EXPECT_EQ(form->current_pattern(), 2);
  EXPECT_EQ(form->tap_series().tap_intervals().size(), 0u);
  // The same digit without Control taps again. Two taps make one interval, which shows that the
  // '7' sent with Control was not counted, and the tempo stays at the preset's 100.
  kit.advance_ms(500);
  kit.key('7');
  kit.advance_ms(500);
  kit.key('7');
  EXPECT_EQ(form->tap_series().tap_intervals().size(), 1u);
  EXPECT_EQ(form->current_tempo(), 100);
}

// A preset loaded between two pulls changes only tempo and pattern: the beat in progress goes
// on (same phase and beat), exactly as a tempo and measure change through the selectors.
TEST_F(FormMain, LoadingAPresetKeepsTheStreamContinuous) {
  start();
  // The test pulls the stream itself: the player's thread pulls no more once the engine is out
  // of its chain (detaching waits for a pull in progress).
  form->BeatEngine::attach(nullptr);
  // The preset is saved with tempo 132 and pattern 6, then the engine goes back to 60 and 3, so
  // that loading has two words to change.
  form->set_tempo(60);
  form->set_pattern(3);
  form->set_tempo(132);
  form->set_pattern(6);
  form->on_command(u"PresetSave_1");
  form->set_tempo(60);
  form->set_pattern(3);
  // Puts the engine at the very start of a measure, so the position reached by the pull below is
  // known. with_lock passes on what the function returns, and the 0 is not used here.
  form->with_lock([](BeatEngine::Words w) {
    w.phase = 0;
    w.beat = 0;
    return 0;
  });
  // At 44100 frames a second a beat at tempo 60 is 44100 frames long, so 30000 frames stop in the
  // middle of the first one. They come to 60000 bytes, two for each frame, as the last line
  // checks.
  const audio::PCMData before = form->get_data(30000);
  // Phase and beat are read right before the load; they are the two words it must leave as they
  // are.
  const auto [phase, beat] = form->with_lock([](BeatEngine::Words w) {
    return std::pair{w.phase, w.beat};
  });
  form->on_command(u"PresetLoad_1");
  const auto words = form->with_lock([](BeatEngine::Words w) {
    return std::array{w.tempo, w.pattern, w.phase, w.beat};
  });
  EXPECT_EQ(words, (std::array{132, 6, phase, beat}));
  // A beat at tempo 132 is about 20045 frames, so 100000 frames reach across several clicks and
  // not merely the silence after the load.
  const audio::PCMData after = form->get_data(100000);
  // The same words set by hand give the same frames.
  form->with_lock([&](BeatEngine::Words w) {
    w.tempo = 132;
    w.pattern = 6;
    w.phase = phase;
    w.beat = beat;
    return 0;
  });
  const audio::PCMData by_hand = form->get_data(100000);
  ASSERT_EQ(after.data.length(), by_hand.data.length());
  EXPECT_EQ(std::memcmp(after.data.data(), by_hand.data.data(), after.data.length()), 0);
  // No click starts anew at the load: the frames right after it are silence, as the beat's
  // silence was before it (30000 frames into a 60 BPM beat).
  for (std::size_t i = 0; i < 200; ++i) EXPECT_EQ(after.data.data()[i], 0) << i;
  EXPECT_EQ(before.data.length(), 60000u);
}

// A setlist folder of the test's own, in place of the user data folder.
class Setlists : public FormMain {
 protected:
  void SetUp() override {
    // Runs before start(), so the setlists folder and the override are in place when the form is
    // constructed.
    fs::create_directories(windows / "setlists");
    platform::override_folder(platform::Folder::windows, windows.string());
  }
  void TearDown() override {
    // The form goes first, while the user data folder still points to the test's own; the override
    // is removed after it.
    FormMain::TearDown();
    platform::override_folder(platform::Folder::windows, "");
  }
  // Writes the file and returns its path as the setlist commands carry it, starting with %windows%
  // and not with the real folder. The name is widened character by character, so it has to be
  // ASCII.
  std::u16string write(const std::string& name, const std::string& text) {
    test_support::write_file((windows / "setlists" / name).string(), text);
    return u"%windows%/setlists/" + std::u16string(name.begin(), name.end());
  }
  // Returns a copy, since the filled menu ends with the call. A missing sub-menu is recorded as a
  // failure and an empty entry returned, and the test goes on.
  MenuEntry setlist_menu() {
    MenuEntry entry;
    entry.name = u"Menu";
    form->on_fill_menu(entry);
    for (const MenuEntry& child : entry.children)
      if (child.name == u"MenuSetlist") return child;
    ADD_FAILURE() << "no Setlist sub-menu";
    return {};
  }
  std::vector<std::u16string> names(const MenuEntry& menu) {
    std::vector<std::u16string> n;
    for (const MenuEntry& child : menu.children) n.push_back(child.name);
    return n;
  }
  // Joins the names of the checked items, each followed by a space, so the expected texts end in a
  // space too. Comparing the whole text also catches a mark that is there in excess.
  std::u16string checked(const MenuEntry& menu) {
    std::u16string n;
    for (const MenuEntry& child : menu.children)
      if (child.checked) n += child.name + u" ";
    return n;
  }

  // Initialised from kit.dir(), which is ready because `kit` belongs to the base class and is
  // constructed earlier.
  const fs::path windows = fs::path(kit.dir()) / "windows";
};

TEST_F(Setlists, AChosenSetlistStartsAtItsFirstSongAndStepsToTheEnds) {
  start();
  // The first line is a comment and makes no song, so "Opening" is song 0. The measures are given
  // as the selector shows them, and "4/4" becomes pattern 3.
  const std::u16string gig = write("gig.txt",
                                   "# Friday\nOpening; 132; 4/4\nWaltz; 96; 3/4\n"
                                   "Take Five; 172; 3+2\n");
  write("rehearsal.txt", "Warm-up; 80; 2/4\n");
  form->set_tempo(60);
  form->on_command(u"Setlist_" + gig);
  EXPECT_EQ(form->setlist_path(), gig);
  EXPECT_EQ(form->song_index(), 0u);
  EXPECT_EQ(form->current_tempo(), 132);
  EXPECT_EQ(form->current_pattern(), 3);
  EXPECT_EQ(form->song_name().text, u"Opening");
  EXPECT_EQ(form->skin_name().text, u"");

  MenuEntry menu = setlist_menu();
  EXPECT_EQ(menu.text, u"Setlist");
  // The steps come first, then the songs numbered from 0, then the setlists by file name, and last
  // the item that ends the use of a setlist.
  EXPECT_EQ(names(menu),
            (std::vector<std::u16string>{
                u"SongNext", u"SongPrevious", u"Song_0", u"Song_1", u"Song_2", u"Setlist_" + gig,
                u"Setlist_%windows%/setlists/rehearsal.txt", u"SetlistNone"}));
  EXPECT_EQ(menu.children[2].text, u"1. Opening");
  EXPECT_EQ(checked(menu), u"Song_0 Setlist_" + gig + u" ");
  EXPECT_TRUE(menu.children[0].enabled);
  EXPECT_FALSE(menu.children[1].enabled);  // Previous on the first song

  // Previous on the first song stays; Next walks to the last and stays there.
  kit.key(platform::key::kPageUp);
  EXPECT_EQ(form->song_index(), 0u);
  kit.key(platform::key::kPageDown);
  EXPECT_EQ(form->song_index(), 1u);
  EXPECT_EQ(form->current_tempo(), 96);
  EXPECT_EQ(form->song_name().text, u"Waltz");
  form->on_command(u"SongNext");
  EXPECT_EQ(form->current_tempo(), 172);
  EXPECT_EQ(form->current_pattern(), 5);
  // At the end a tempo changed by hand stays.
  form->set_tempo(170);
  // Next on the last song must not load that song again, or its own 172 would replace the 170 set
  // by hand.
  form->on_command(u"SongNext");
  kit.key(platform::key::kPageDown);
  EXPECT_EQ(form->song_index(), 2u);
  EXPECT_EQ(form->current_tempo(), 170);
  menu = setlist_menu();
  EXPECT_FALSE(menu.children[0].enabled);  // Next on the last song
  EXPECT_EQ(checked(menu), u"Song_2 Setlist_" + gig + u" ");
  form->on_command(u"SongPrevious");
  EXPECT_EQ(form->song_index(), 1u);
  form->on_command(u"Song_0");
  EXPECT_EQ(form->song_name().text, u"Opening");
  form->on_command(u"Song_3");  // beyond the list: nothing
  EXPECT_EQ(form->song_index(), 0u);

  // Chosen afresh, even the same one: its first song again.
  form->on_command(u"Song_2");
  form->on_command(u"Setlist_" + gig);
  EXPECT_EQ(form->song_index(), 0u);
  EXPECT_EQ(form->current_tempo(), 132);

  // The song's name outlives skin changes and rotations.
  form->on_command(u"Skin_Stage");
  EXPECT_EQ(form->song_name().text, u"Opening");
  kit.rotate();
  EXPECT_EQ(form->song_name().text, u"Opening");
  EXPECT_EQ(form->skin_name().text, u"");

  // None: the skin's name comes back, the keys are the selectors' again.
  form->on_command(u"SetlistNone");
  EXPECT_EQ(form->setlist_path(), u"");
  EXPECT_EQ(form->song_name().text, u"");
  EXPECT_EQ(form->skin_name().text, u"Stage");
  EXPECT_EQ(names(setlist_menu()),
            (std::vector<std::u16string>{
                u"Setlist_" + gig, u"Setlist_%windows%/setlists/rehearsal.txt", u"SetlistNone"}));
  // With no setlist in use, Page Down does not move to "Waltz" and its tempo of 96; the tempo
  // remains the 132 of the song last loaded.
  kit.key(platform::key::kPageDown);
  EXPECT_EQ(form->current_tempo(), 132);
}

TEST_F(Setlists, BadLinesAreShownOnceAndTheOtherSongsLoad) {
  start();
  const std::u16string path = write("gig.txt",
                                    "One; 100; 4/4\nTwo; fast; 4/4\nThree; 120; 9/4\n"
                                    "Four; 300; 3/4\n");
  // The records pile up over the process, so the test compares with the number from before the
  // command.
  const std::size_t boxes = platform::shell::message_box_records().size();
  testing::internal::CaptureStderr();
  form->on_command(u"Setlist_" + path);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(form->songs().size(), 2u);
  EXPECT_EQ(form->songs()[1].name, u"Four");
  EXPECT_EQ(form->songs()[1].tempo, 240);  // limited
  const std::string two =
      (windows / "setlists/gig.txt:2: the tempo \"fast\" is not a whole number").string();
  const std::string three = (windows / "setlists/gig.txt:3: unknown measure \"9/4\"").string();
  EXPECT_NE(err.find("setlist: " + two + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("setlist: " + three), std::string::npos) << err;
  const std::u16string log = kit.log();
  EXPECT_NE(log.find(u"setlist: " + std::u16string(two.begin(), two.end())), std::u16string::npos);
  const auto records = platform::shell::message_box_records();
  // Two bad lines, but one message box for both.
  ASSERT_EQ(records.size(), boxes + 1);
  EXPECT_EQ(records.back().caption, u"Setlist");
  // Found at 0 means that the box opens with the first bad line, and the line break shows that the
  // message ends there.
  EXPECT_EQ(records.back().text.find(std::u16string(two.begin(), two.end()) + u"\n"), 0u);
  EXPECT_NE(records.back().text.find(u"gig.txt:3: "), std::u16string::npos);
  // Stepping through the songs shows nothing again.
  form->on_command(u"SongNext");
  EXPECT_EQ(platform::shell::message_box_records().size(), boxes + 1);
}

TEST_F(Setlists, ManyBadLinesShowTheFirstFiveAndTheCount) {
  start({"Daylight"}, {"German"});
  std::string text;
  for (int i = 0; i < 8; ++i) text += "bad line\n";
  const std::u16string path = write("gig.txt", text);
  testing::internal::CaptureStderr();
  form->on_command(u"Setlist_" + path);
  // Ends the capture; the text itself is of no interest here.
  testing::internal::GetCapturedStderr();
  const std::u16string shown = platform::shell::message_box_records().back().text;
  EXPECT_NE(shown.find(u"gig.txt:5: "), std::u16string::npos);
  EXPECT_EQ(shown.find(u"gig.txt:6: "), std::u16string::npos);
  EXPECT_NE(shown.find(u"\nWeitere im Protokoll: 3"), std::u16string::npos);
  // No songs: the setlist is in use, with nothing to step through.
  EXPECT_EQ(form->setlist_path(), path);
  EXPECT_TRUE(form->songs().empty());
  EXPECT_EQ(form->song_name().text, u"");
}

TEST_F(Setlists, LargeAndSpecialFilesAreRefusedWithoutWaiting) {
  start();
  const std::u16string big = write("big.txt", std::string(1024 * 1024 + 1, '#'));
  // The song's line is 14 bytes with its line break, and the filling brings the file to exactly 1
  // MiB, the most that is accepted. The filling is one long comment line, so one song remains.
  const std::u16string exact =
      write("exact.txt", "One; 100; 4/4\n" + std::string(1024 * 1024 - 14, '#'));
  // Opening a pipe that has no writer would block, so the form has to recognise it by its type
  // without trying to read it. A hang of this test means that it did.
  ASSERT_EQ(::mkfifo((windows / "setlists" / "fifo.txt").c_str(), 0600), 0);
  fs::create_directory(windows / "setlists" / "folder.txt");
  // Only regular files are offered.
  EXPECT_EQ(names(setlist_menu()),
            (std::vector<std::u16string>{u"Setlist_" + big, u"Setlist_" + exact, u"SetlistNone"}));
  struct Case {
    std::u16string path;
    std::string message;
  } cases[] = {
      {big, "big.txt: larger than 1 MiB (1048576 bytes), the most a setlist may hold; not loaded"},
      {u"%windows%/setlists/fifo.txt", "fifo.txt: not a regular file; skipped"},
      {u"%windows%/setlists/folder.txt", "folder.txt: not a regular file; skipped"},
      {u"%windows%/setlists/gone.txt", "gone.txt: no such file"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // Given directly as a command, since the menu does not offer most of these files. The check
    // has to hold here too, as a path can also arrive by other ways.
    form->on_command(u"Setlist_" + c.path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/setlists/" + c.message), std::string::npos) << err;
    EXPECT_EQ(form->setlist_path(), u"");
    const std::string shown = (windows / "setlists/").string();
    // The message starts with the real folder, not with %windows%, so the user can find the file.
    EXPECT_EQ(platform::shell::message_box_records().back().text.find(
                  std::u16string(shown.begin(), shown.end())),
              0u);
  }
  form->on_command(u"Setlist_" + exact);
  EXPECT_EQ(form->songs().size(), 1u);
}

// Restoring brings back the setlist and the place in it but leaves tempo and measure as they are:
// song "Two" would set 120 and 3/4, yet 77 and pattern 5 remain. A song number beyond the end
// becomes the last one, so 9 gives 1.
TEST_F(Setlists, RestoringKeepsTheTempoAndMeasureAndLimitsTheSong) {
  start();
  const std::u16string gig = write("gig.txt", "One; 100; 4/4\nTwo; 120; 3/4\n");
  form->set_tempo(77);
  form->set_pattern(5);
  form->restore_setlist(gig, 1);
  EXPECT_EQ(form->song_index(), 1u);
  EXPECT_EQ(form->song_name().text, u"Two");
  EXPECT_EQ(form->current_tempo(), 77);
  EXPECT_EQ(form->current_pattern(), 5);
  form->restore_setlist(gig, 9);
  EXPECT_EQ(form->song_index(), 1u);
  form->restore_setlist(u"%windows%/setlists/gone.txt", 0);  // kept as it was, said on stderr
  EXPECT_EQ(form->setlist_path(), gig);
}

// Another copy's "--setlist=FILE" chooses that setlist afresh.
TEST_F(Setlists, AnotherCopysSetlistIsChosen) {
  start();
  write("my gig.txt", "One; 100; 4/4\nTwo; 120; 3/4\n");
  const std::string path = (windows / "setlists" / "my gig.txt").string();
  // The argument is wrapped in quotation marks because the file name contains a space, and it must
  // still arrive as one argument.
  form->on_instance_message(u"\"--setlist=" + std::u16string(path.begin(), path.end()) + u"\"");
  EXPECT_EQ(form->song_name().text, u"One");
  EXPECT_EQ(form->current_tempo(), 100);
  // A message without arguments leaves the setlist and its song in place.
  form->on_instance_message(u"");
  EXPECT_EQ(form->song_name().text, u"One");
}

// A skin made before songs had a place (Daylight without its frmSong) still loads, and shows the
// song where the skin's name goes.
TEST_F(Setlists, ASkinWithoutASongPlaceShowsTheSongInTheSkinsName) {
  start();
  form->on_command(u"Setlist_" + write("gig.txt", "Opening; 132; 4/4\n"));
  std::istringstream source(test_support::read_file(SKIN_SOURCES "/Daylight/Daylight.txt"));
  std::string without, line;
  bool song = false;
  // A line that begins with "  control " opens a new control, so everything from frmSong's line up
  // to the next such line is dropped. rfind with position 0 tests whether the line starts with the
  // text.
  while (std::getline(source, line)) {
    if (line.rfind("  control ", 0) == 0) song = line.rfind("  control frmSong ", 0) == 0;
    if (!song) without += line + "\n";
  }
  const std::vector<std::uint8_t> image = form_kit::compile_skin(without);
  const fs::path old = fs::path(kit.dir()) / "app/skins/Daylight/Old.skin";
  std::ofstream(old, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  // Loads the compiled skin by its path, with the language kept and for this screen, in place of
  // choosing it by command. Its file name gives the name "Old" that appears further down.
  kit.properties().load_skin(old.u16string(), kit.properties().language_path(), {240, 320});
  // The control still exists without a place in the skin: it is empty in size and text, and the
  // skin's name shows the song instead.
  EXPECT_FALSE(form->song_name().in_skin());
  EXPECT_EQ(form->song_name().size, (zazaviz::Size{}));
  EXPECT_EQ(form->skin_name().text, u"Opening");
  EXPECT_EQ(form->song_name().text, u"");
  form->on_command(u"SetlistNone");
  EXPECT_EQ(form->skin_name().text, u"Old");
  // And back on a skin with the place.
  form->on_command(u"Setlist_%windows%/setlists/gig.txt");
  form->on_command(u"Skin_Stage");
  EXPECT_EQ(form->song_name().text, u"Opening");
  EXPECT_TRUE(form->song_name().in_skin());
}

// A song's sound set and subdivision come with it; a song without them keeps those in use.
TEST_F(Setlists, ASongsSoundSetAndSubdivisionComeWithIt) {
  // Without the shipped sets "Click" would be unknown as well, and the test could not tell it from
  // "Nowhere".
  fs::copy(kBin / "sounds", fs::path(kit.dir()) / "app" / "sounds", fs::copy_options::recursive);
  start();
  form->on_command(u"Setlist_" + write("gig.txt",
                                       "One; 100; 4/4; Click; 2\nTwo; 90; 3/4\n"
                                       "Three; 80; 2/4; Nowhere\n"));
  EXPECT_EQ(form->current_sound(), u"Click");
  EXPECT_EQ(form->subdivision(), 2);
  // "Two" names neither a sound nor a subdivision, so Click and 2 stay from the song before.
  form->on_command(u"SongNext");
  EXPECT_EQ(form->current_sound(), u"Click");
  EXPECT_EQ(form->subdivision(), 2);
  form->on_command(u"SongNext");  // a set that is not there: the default, as the menu gives it
  EXPECT_EQ(form->current_sound(), u"Classic");
}
