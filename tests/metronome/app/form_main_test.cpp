// The main form on the shipped Daylight and Stage skins, on a pocket computer at 240x320, in a
// program folder of its own (skins, languages and clicks copied from the build).
#include "metronome/app/form_main.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/stock_controls.h"
#include "menus/menu_bars.h"
#include "menus/menu_entry.h"
#include "menus/menu_manager.h"
#include "metronome/app/skin_choice.h"
#include "platform/core/clock.h"
#include "platform/storage/folders.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "skin/keys.h"
#include "tests/support/form_kit.h"

namespace {

namespace fs = std::filesystem;
using zazaviz::MenuEntry;

const fs::path kBin = BIN_DIR;

// The main form in a program folder of the kit's own holding `skins` and `languages`, copied from
// the build.
std::unique_ptr<FormMainMetronome> open_main_form(form_kit::FormKit& kit,
                                                  const std::vector<std::string>& skins,
                                                  const std::vector<std::string>& languages,
                                                  const std::function<void()>& before = {}) {
  const fs::path app = fs::path(kit.dir()) / "app";
  fs::create_directories(app / "skins");
  for (const std::string& s : skins)
    fs::copy(kBin / "skins" / s, app / "skins" / s, fs::copy_options::recursive);
  for (const std::string& l : languages) fs::copy(kBin / (l + ".lng"), app / (l + ".lng"));
  for (const char* w : {"ding.wav", "chpok.wav"}) fs::copy(kBin / w, app / w);
  zazaviz::register_stock_controls();
  zazaviz::install_menu_managers();
  zazaviz::select_skin(kit.properties(), u"");
  zazaviz::select_language(kit.properties(), u"");
  if (before) before();
  auto form = std::make_unique<FormMainMetronome>(kit.properties());
  kit.activate(*form);
  form->menu_manager().update(*form);  // as do_modal does first
  kit.pump();
  return form;
}

class FormMain : public ::testing::Test {
 protected:
  // `skins` and `languages`: what the program folder holds.
  void start(const std::vector<std::string>& skins = {"Daylight", "Stage"},
             const std::vector<std::string>& languages = {"English", "German"}) {
    form = open_main_form(kit, skins, languages);
  }
  void TearDown() override {
    form.reset();
    zazaviz::set_menu_manager_factory(nullptr);
  }

  std::u16string shown(CyclicCombo& combo) { return combo.text_frame.text; }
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
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  form = open_main_form(kit, {"Daylight"}, {"English"},
                        [&] { ASSERT_GE(inotify_add_watch(watch, app.c_str(), IN_OPEN), 0); });
  std::vector<std::string> opened;
  alignas(inotify_event) char buffer[8192];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const std::string name = event->len ? event->name : "";
      if (name.ends_with(".wav")) opened.push_back(name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.front(), "ding.wav");
  EXPECT_NE(std::find(opened.begin(), opened.end(), "chpok.wav"), opened.end());
}

TEST_F(FormMain, ChoosingATempoNameSetsItsFirstTempoAndStays) {
  start();
  form->tempo_names().set_index(8);
  EXPECT_EQ(form->current_tempo(), 161);
  EXPECT_EQ(form->tempos().index, 131);
  EXPECT_EQ(shown(form->tempos()), u"161");
  EXPECT_EQ(shown(form->tempo_names()), u"Vivace");
  form->tempo_names().set_index(0);
  EXPECT_EQ(form->current_tempo(), 40);  // "Largo" begins at 40, not 30
}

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

TEST_F(FormMain, TempoAndPatternLimits) {
  start();
  form->set_tempo(500);
  EXPECT_EQ(form->current_tempo(), 240);
  EXPECT_FALSE(form->tempos().right_button.enabled);
  form->tempos().set_index(form->tempos().index + 1);
  EXPECT_EQ(form->current_tempo(), 240);
  form->set_tempo(0);
  EXPECT_EQ(form->current_tempo(), 30);
  EXPECT_FALSE(form->tempos().left_button.enabled);

  form->set_pattern(7);
  form->measures().set_index(form->measures().index + 1);
  EXPECT_EQ(form->current_pattern(), 0);
  EXPECT_EQ(shown(form->measures()), u"-1-");
  form->set_pattern(9);
  EXPECT_EQ(form->current_pattern(), 1);
  EXPECT_EQ(shown(form->measures()), u"2/4");
  form->set_pattern(-1);
  EXPECT_EQ(form->current_pattern(), 7);
}

TEST_F(FormMain, VolumeIsLimitedAndStepsByTheArrows) {
  start();
  form->set_volume(1.5);
  EXPECT_EQ(form->pcm_player().volume(), 1.0);
  EXPECT_EQ(form->volume().position_bar.value, 1.0);
  form->set_focused_control(&form->volume());
  kit.key(platform::key::kLeft);
  EXPECT_NEAR(form->pcm_player().volume(), 0.95, 1e-9);
  EXPECT_NEAR(form->volume().position_bar.value, 0.95, 1e-9);
  form->set_volume(-1);
  EXPECT_EQ(form->pcm_player().volume(), 0.0);
}

TEST_F(FormMain, SoftKeyAndCheckBoxAlternate) {
  start();
  // The left soft key carries the one visible item placed there, and gives its command.
  auto left_soft_key = [&] {
    MenuEntry entry;
    zazaviz::MenuManager::of(*form).left_soft_key(entry);
    if (entry.children.empty()) return entry.name;
    EXPECT_EQ(entry.children.size(), 1u);
    return entry.children[0].name;
  };
  EXPECT_EQ(left_soft_key(), u"Stop");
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
  EXPECT_EQ(menu(), (std::vector<std::u16string>{u"MenuSkin", u"MenuLanguage", u"MenuSubdivision",
                                                 u"Link", u"Practice", u"About", u"Exit"}));
  MenuEntry entry;
  entry.name = u"Menu";
  form->on_fill_menu(entry);
  EXPECT_TRUE(entry.children[5].separator_after);
  EXPECT_EQ(entry.children[3].name, u"Link");
  EXPECT_FALSE(entry.children[3].checked);  // off unless asked for
  ASSERT_EQ(entry.children[0].children.size(), 2u);
  EXPECT_EQ(entry.children[0].children[0].name, u"Skin_Daylight");
  EXPECT_TRUE(entry.children[0].children[0].checked);
  // Other entries are left alone.
  MenuEntry other;
  other.name = u"Other";
  form->on_fill_menu(other);
  EXPECT_TRUE(other.children.empty());
}

TEST_F(FormMain, OneSkinOneLanguageAndOneSoundGiveNoChoiceOfThem) {
  start({"Daylight"}, {"English"});
  EXPECT_EQ(menu(), (std::vector<std::u16string>{u"MenuSubdivision", u"Link", u"Practice", u"About",
                                                 u"Exit"}));
}

// The shipped sets copied into the program folder, and a user set that cannot be played.
TEST_F(FormMain, TheSoundAndSubdivisionMenusChooseAndCheckTheirItems) {
  const fs::path user = fs::path(kit.dir()) / "user";
  fs::create_directories(user / "sounds" / "Broken");
  std::ofstream(user / "sounds" / "Broken" / "normal.wav") << "RIFF";
  platform::override_folder(platform::Folder::windows, user.string());
  fs::copy(kBin / "sounds", fs::path(kit.dir()) / "app" / "sounds", fs::copy_options::recursive);
  start({"Daylight"}, {"German"});
  auto submenu = [&](const std::u16string& name) {
    MenuEntry entry;
    entry.name = u"Menu";
    form->on_fill_menu(entry);
    for (const MenuEntry& child : entry.children)
      if (child.name == name) return child;
    ADD_FAILURE() << "no sub-menu";
    return MenuEntry{};
  };
  EXPECT_EQ(menu(), (std::vector<std::u16string>{u"MenuSound", u"MenuSubdivision", u"Link",
                                                 u"Practice", u"About", u"Exit"}));
  MenuEntry sound = submenu(u"MenuSound");
  EXPECT_EQ(sound.text, u"Klang");
  std::vector<std::u16string> names;
  for (const MenuEntry& e : sound.children) names.push_back(e.name);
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
  ASSERT_EQ(subdivision.children.size(), 4u);
  EXPECT_EQ(subdivision.children[0].text, u"Aus");
  EXPECT_TRUE(subdivision.children[0].checked);
  form->on_command(u"Subdivision_3");
  EXPECT_EQ(form->subdivision(), 3);
  subdivision = submenu(u"MenuSubdivision");
  EXPECT_EQ(subdivision.children[2].name, u"Subdivision_3");
  EXPECT_TRUE(subdivision.children[2].checked);
  form->on_command(u"Subdivision_9");  // no such item: unchanged
  EXPECT_EQ(form->subdivision(), 3);
  platform::override_folder(platform::Folder::windows, "");
}

// Each tap presses the pad for a moment; until the tempo follows (the fifth tap) the pad counts
// the taps, and a pause that starts the series anew gives it its own text back.
class TapPad : public FormMain, public ::testing::WithParamInterface<const char*> {};

TEST_P(TapPad, ShowsEachTapAndCountsUntilTheTempoFollows) {
  {
    start({GetParam()}, {"English"});
    auto* pad = dynamic_cast<zazaviz::ControlFrame*>(form->find_control(u"frmTapPad"));
    ASSERT_NE(pad, nullptr);
    const zazaviz::Point edge{pad->position.x + 1, pad->position.y + pad->size.height / 2};
    const auto shown = [&] {
      form->invalidate_rect({}, form->size);
      kit.pump();
      return kit.pixel(*form, edge.x, edge.y);
    };
    const std::uint32_t plain = shown();
    kit.advance_ms(4000);
    const std::u16string own = pad->text;
    const std::u16string counts[] = {u"1 / 5", u"2 / 5", u"3 / 5", u"4 / 5", own};
    for (const std::u16string& want : counts) {
      form->tap();
      EXPECT_EQ(pad->text, want);
      EXPECT_NE(shown(), plain);  // pressed
      kit.advance_ms(150);
      EXPECT_EQ(shown(), plain);
      kit.advance_ms(350);
    }
    EXPECT_EQ(form->current_tempo(), 120);
    kit.advance_ms(4000);
    form->tap();
    EXPECT_EQ(pad->text, u"1 / 5");
    form->on_command(u"#ScreenResolution#");  // a reload keeps the count
    pad = dynamic_cast<zazaviz::ControlFrame*>(form->find_control(u"frmTapPad"));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->text, u"1 / 5");
    kit.advance_ms(3100);
    EXPECT_EQ(pad->text, own);
  }
}
INSTANTIATE_TEST_SUITE_P(BothSkins, TapPad, ::testing::Values("Daylight", "Stage"));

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
  form->on_command(u"Skin_Stage");
  EXPECT_EQ(title(), u"Metronom");
  kit.rotate();
  EXPECT_EQ(title(), u"Metronom");
}

// A language without the soft keys' keys gives their built-in texts, not the last language's.
TEST_F(FormMain, ALanguageWithoutTheKeysGivesTheBuiltInCaptions) {
  start();
  std::ofstream(fs::path(kit.dir()) / "app" / "Bare.lng") << "Tap Tap\n";
  form->on_command(u"Language_German");
  ASSERT_EQ(form->play_soft_key().caption, u"Start");
  ASSERT_EQ(form->menu_soft_key().caption, u"Men\u00fc");
  form->on_command(u"Language_Bare");
  EXPECT_EQ(form->play_soft_key().caption, u"Play:)");
  EXPECT_EQ(form->stop_soft_key().caption, u"Stop:)");
  EXPECT_EQ(form->menu_soft_key().caption, u"Menu");
}

TEST_F(FormMain, ReloadsKeepTheState) {
  start();
  form->set_tempo(150);
  form->set_pattern(3);
  form->set_volume(0.5);
  form->on_command(u"Stop");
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
void PrintTo(const ArrowScreen& s, std::ostream* os) {
  *os << s.skin << " " << s.width << "x" << s.height;
}
class ArrowTargets : public ::testing::TestWithParam<ArrowScreen> {
 protected:
  void TearDown() override { zazaviz::set_menu_manager_factory(nullptr); }
};

TEST_P(ArrowTargets, TheWholeRectangleOfEveryArrowTakesATap) {
  const ArrowScreen& p = GetParam();
  form_kit::FormKit kit({.screen = {p.width, p.height}});
  auto form = open_main_form(kit, {p.skin}, {"English"});
  ASSERT_EQ(form->skin_name().text,
            std::u16string(p.skin, p.skin + std::char_traits<char>::length(p.skin)));
  form->set_tempo(100);
  form->set_pattern(3);
  form->set_volume(0.5);
  kit.pump();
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
      ASSERT_GE(w, 32);
      ASSERT_GE(h, 32);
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
          kit.tap(*form, {other.position.x + other.size.width / 2,
                          other.position.y + other.size.height / 2});
        }
    }
  form.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Pocket, ArrowTargets,
    testing::Values(ArrowScreen{"Daylight", 240, 320}, ArrowScreen{"Daylight", 480, 640},
                    ArrowScreen{"Daylight", 320, 240}, ArrowScreen{"Daylight", 640, 480},
                    ArrowScreen{"Daylight", 240, 240}, ArrowScreen{"Stage", 240, 320},
                    ArrowScreen{"Stage", 480, 640}, ArrowScreen{"Stage", 320, 240},
                    ArrowScreen{"Stage", 640, 480}, ArrowScreen{"Stage", 240, 240}),
    [](const testing::TestParamInfo<ArrowScreen>& i) {
      return std::string(i.param.skin) + "_" + std::to_string(i.param.width) + "x" +
             std::to_string(i.param.height);
    });

}  // namespace
