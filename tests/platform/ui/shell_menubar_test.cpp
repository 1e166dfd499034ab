// Menu bars from resource records, their drawing, pop-up menus by key and the home screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/raster/dc.h"
#include "platform/ui/device.h"
#include "platform/ui/host.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/window_fixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using K = InputEvent::Kind;

shell::MenuItem item(std::u16string text, std::uint64_t command, bool enabled = true,
                     bool checked = false) {
  shell::MenuItem m;
  m.text = std::move(text);
  m.command = command;
  m.enabled = enabled;
  m.checked = checked;
  return m;
}

constexpr std::uint32_t kRed = 0xFFE00000;  // an opaque image pixel
constexpr std::uint32_t kBlue = 0xFF0000E0;

// Two 16 x 16 images (red, blue) and one 32 x 32 (blue); a soft-key and a command-bar record.
ResourceTable test_table() {
  ResourceTable t;
  MenuBarRecord soft;
  soft.kind = shell::MenuBarKind::kSoftKeys;
  shell::MenuItem item;
  item.text = u"New";
  item.command = 40002;
  soft.buttons = {MenuBarButtonRecord{40000, u"", false, {}},
                  MenuBarButtonRecord{40001, u"Menu", true, {item}}};
  t.menu_bars[1117] = soft;
  MenuBarRecord bar;
  bar.kind = shell::MenuBarKind::kCommandBar;
  bar.buttons = {MenuBarButtonRecord{40011, u"Empty", false, {}}};
  t.menu_bars[117] = bar;
  Bitmap strip(32, 16, kRed);
  for (int y = 0; y < 16; ++y) {
    for (int x = 16; x < 32; ++x) strip.set_pixel(x, y, kBlue);
  }
  t.bitmaps[115] = strip;
  t.bitmaps[125] = Bitmap(32, 32, kBlue);
  t.strings[1001] = u"Metronome";
  return t;
}

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vclock::enable(0);
    set_device_profile(DeviceProfile{});
    set_program_resources(test_table());
    WindowClass c;
    c.name = u"Form";
    c.proc = [this](WindowHandle w, std::uint32_t id, std::uint64_t wp,
                    std::int64_t lp) -> std::int64_t {
      if (id == msg::kCommand) commands.push_back(wp);
      if (id == msg::kTimer) ++timers;
      if (id == msg::kHotKey) hot_keys.push_back(lp);
      if (id == msg::kInitMenuPopup) {
        auto* menu = reinterpret_cast<shell::PopupMenu*>(wp);
        seen_in_popup.push_back(menu->items.empty() ? u"" : menu->items[0].text);
        if (on_init_popup) on_init_popup(*menu, lp);
      }
      return default_window_proc(w, id, wp, lp);
    };
    ASSERT_TRUE(register_class(c));
  }
  void TearDown() override {
    reset_window_system();
    Message m;
    while (peek_message(m, true)) {
    }
    set_program_resources(ResourceTable{});
    vclock::disable();
  }

  WindowHandle make(std::u16string title = u"Form") {
    CreateParams p;
    p.class_name = u"Form";
    p.title = std::move(title);
    p.style = kStyleVisible;
    WindowHandle w = create_window(p);
    pump();
    return w;
  }

  int pump() { return window_testing::pump_messages(); }

  void key(std::uint32_t k) {
    InputEvent e;
    e.kind = K::kKeyDown;
    e.key = k;
    push_input(e);
    e.kind = K::kKeyUp;
    push_input(e);
  }
  void tap(Point p) {
    InputEvent e;
    e.kind = K::kPointerDown;
    e.point = p;
    push_input(e);
    e.kind = K::kPointerUp;
    push_input(e);
  }

  Bitmap screen() {
    Bitmap b;
    compose_screen(b);
    return b;
  }

  std::vector<std::uint64_t> commands;
  std::vector<std::u16string> seen_in_popup;
  std::vector<std::int64_t> hot_keys;
  std::function<void(shell::PopupMenu&, std::int64_t)> on_init_popup;
  int timers = 0;
};

TEST_F(MenuBarTest, ResourcesOfTheProgramAndOfTheShellLibrary) {
  const void* program = reinterpret_cast<const void*>(0x1234);  // any token but the library's
  ASSERT_NE(find_menu_bar_resource(program, 1117), nullptr);
  EXPECT_EQ(find_menu_bar_resource(nullptr, 117)->buttons[0].command, 40011u);
  EXPECT_EQ(find_menu_bar_resource(program, 118), nullptr);
  EXPECT_EQ(find_bitmap_resource(program, 115)->width(), 32);
  EXPECT_EQ(find_bitmap_resource(program, 116), nullptr);
  EXPECT_EQ(load_string_resource(program, 1001), u"Metronome");
  EXPECT_EQ(load_string_resource(program, 1002), u"");

  const void* library = load_resource_library(u"tapres.dll");
  ASSERT_EQ(library, shell_resource_library());
  EXPECT_EQ(load_resource_library(u"other.dll"), nullptr);
  const MenuBarRecord* phone = find_menu_bar_resource(library, kPhoneMenuBar);
  ASSERT_NE(phone, nullptr);
  ASSERT_EQ(phone->buttons.size(), 2u);
  EXPECT_EQ(phone->buttons[0].command, kPhoneSoftKeyLeft);
  EXPECT_EQ(phone->buttons[1].command, kPhoneSoftKeyRight);
  EXPECT_EQ(find_menu_bar_resource(library, 1117), nullptr);
  free_resource_library(library);
}

TEST_F(MenuBarTest, SoftKeyBarFromItsRecordWithTextsEnabledStatesAndAKeptPopup) {
  WindowHandle w = make();
  shell::MenuBarParams p{w, 1117, nullptr, 0};
  ASSERT_TRUE(shell::create_menu_bar(p));
  ASSERT_NE(p.bar, 0u);
  EXPECT_EQ(shell::menu_bar_of(w), p.bar);
  EXPECT_EQ(shell::menu_bar_kind(p.bar), shell::MenuBarKind::kSoftKeys);
  shell::SoftKeys keys;
  ASSERT_TRUE(shell::soft_keys(w, keys));
  EXPECT_EQ(keys.left, u"");
  EXPECT_EQ(keys.right, u"Menu");

  EXPECT_TRUE(shell::set_menu_bar_text(p.bar, 40000, u"Play"));
  EXPECT_FALSE(shell::set_menu_bar_text(p.bar, 49999, u"nothing"));
  key(key::kSoft1);
  pump();
  EXPECT_THAT(commands, ElementsAre(40000));
  EXPECT_TRUE(shell::enable_menu_bar_button(p.bar, 40000, false));
  key(key::kSoft1);  // greyed: nothing
  pump();
  EXPECT_THAT(commands, ElementsAre(40000));

  // The pop-up first holds the record's placeholder; what the window puts in it stays.
  on_init_popup = [](shell::PopupMenu& menu, std::int64_t) {
    menu.items.clear();
    menu.items.push_back(item(u"Exit", 100));
  };
  shell::set_menu_chooser([](const std::vector<shell::MenuItem>& v) { return v[0].command; });
  key(key::kSoft2);
  pump();
  key(key::kSoft2);
  pump();
  EXPECT_THAT(seen_in_popup, ElementsAre(u"New", u"Exit"));
  EXPECT_THAT(commands, ElementsAre(40000, 100, 100));

  // Hidden, the window has no soft keys; a second bar replaces the first.
  EXPECT_TRUE(shell::show_menu_bar(p.bar, false));
  EXPECT_FALSE(shell::soft_keys(w, keys));
  EXPECT_TRUE(shell::show_menu_bar(p.bar, true));
  EXPECT_TRUE(shell::soft_keys(w, keys));
  shell::MenuBarParams again{w, 117, nullptr, 0};
  ASSERT_TRUE(shell::create_menu_bar(again));
  EXPECT_FALSE(shell::show_menu_bar(p.bar, true));
  EXPECT_FALSE(shell::soft_keys(w, keys));
  EXPECT_TRUE(shell::destroy_menu_bar(again.bar));
  std::vector<shell::BarButton> buttons;
  EXPECT_FALSE(shell::command_bar(w, buttons));
  reset_window_system();  // before the procedure's captured state goes
}

TEST(ShortenWithEllipsis, KeepsTheStartAndEndsInAnEllipsis) {
  const int th = 12;
  const std::u16string long_text = u"Wiedergabe beenden";
  const int whole = DrawContext::text_width(long_text, th);
  struct Case {
    int width;
    bool whole;
  };
  for (const Case& c : {Case{whole, true}, Case{whole + 10, true}, Case{whole - 1, false},
                        Case{whole / 2, false}, Case{0, false}}) {
    const std::u16string got = shell::shorten_with_ellipsis(long_text, c.width, th);
    if (c.whole) {
      EXPECT_EQ(got, long_text) << c.width;
      continue;
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), u'\u2026') << c.width;
    EXPECT_EQ(long_text.compare(0, got.size() - 1, got, 0, got.size() - 1), 0) << c.width;
    if (got.size() > 1) {
      EXPECT_LE(DrawContext::text_width(got, th), c.width) << c.width;
    }
  }
  // A surrogate pair is never cut in two.
  const std::u16string pairs = u"\U0001D11E\U0001D11E\U0001D11E\U0001D11E";
  const std::u16string cut = shell::shorten_with_ellipsis(pairs, 2 * th, th);
  EXPECT_EQ(cut.size() % 2, 1u);
}

// A soft-key label wider than its half is shortened, not cut at both ends: the half's outer
// edge keeps the bar's colour.
TEST_F(MenuBarTest, ALongSoftKeyLabelKeepsItsStart) {
  set_device_profile(DeviceProfile{DeviceKind::kSmartphone, 176, 220, 5});
  WindowHandle w = make();
  shell::SoftKeys keys;
  keys.left = u"Wiedergabe beenden jetzt";
  keys.right = u"Men\u00fc";
  shell::set_soft_keys(w, keys);
  pump();
  const Bitmap shot = screen();
  const Rect bottom = shell::bottom_bar_rect();
  const std::uint32_t bar = shot.pixel(1, bottom.top + 1);
  for (int y = bottom.top; y < bottom.bottom; ++y) {
    EXPECT_EQ(shot.pixel(0, y), bar) << y;
    EXPECT_EQ(shot.pixel(1, y), bar) << y;
  }
  reset_window_system();
}

// Eight German items do not fit a 240-pixel bar: every button shown lies on the bar, and the rest
// are reached through the overflow button's drop-down (a drop-down's entry opens its own).
TEST_F(MenuBarTest, WhatDoesNotFitTheCommandBarGoesIntoAnOverflowDropDown) {
  WindowHandle w = make();
  const char16_t* const texts[] = {u"Abspielen",       u"Anhalten", u"Tempo",   u"Takt",
                                   u"Lautst\u00e4rke", u"Info",     u"Beenden", u"Men\u00fc"};
  std::vector<shell::BarButton> buttons;
  for (int i = 0; i < 8; ++i) {
    shell::BarButton b;
    b.text = texts[i];
    b.command = 200 + static_cast<std::uint64_t>(i);
    b.popup = i == 7;
    buttons.push_back(b);
  }
  shell::set_command_bar(w, buttons);
  pump();
  const Rect bottom = shell::bottom_bar_rect();
  const Rect more = shell::command_bar_overflow_rect(w);
  ASSERT_FALSE(more.empty());
  EXPECT_LE(more.right, bottom.right);
  std::vector<std::uint64_t> hidden;
  const std::vector<Rect> rects = shell::command_bar_rects(w);
  ASSERT_EQ(rects.size(), 8u);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].empty()) {
      hidden.push_back(buttons[i].command);
      continue;
    }
    EXPECT_LE(rects[i].right, more.left) << i;
  }
  ASSERT_FALSE(hidden.empty());
  EXPECT_EQ(hidden.back(), 207u);
  // The drop-down lists the hidden ones; choosing a plain one commands it.
  std::vector<std::uint64_t> listed;
  shell::set_menu_chooser([&](const std::vector<shell::MenuItem>& items) {
    listed.clear();
    for (const shell::MenuItem& m : items) listed.push_back(m.command);
    return items.front().command;
  });
  tap(Point{(more.left + more.right) / 2, (more.top + more.bottom) / 2});
  pump();
  EXPECT_EQ(listed, hidden);
  EXPECT_THAT(commands, ElementsAre(hidden.front()));
  // The drop-down button's entry opens its own drop-down.
  on_init_popup = [](shell::PopupMenu& menu, std::int64_t) { menu.items = {item(u"Exit", 300)}; };
  shell::set_menu_chooser(
      [&](const std::vector<shell::MenuItem>& items) { return items.back().command; });
  tap(Point{(more.left + more.right) / 2, (more.top + more.bottom) / 2});
  pump();
  EXPECT_THAT(commands, ElementsAre(hidden.front(), 300u));
  reset_window_system();
}

TEST_F(MenuBarTest, BarsNeedAWindowAndARecordAndGoWithTheirWindow) {
  WindowHandle w = make();
  shell::MenuBarParams none{w, 4242, nullptr, 0};
  EXPECT_FALSE(shell::create_menu_bar(none));
  EXPECT_EQ(none.bar, 0u);
  shell::MenuBarParams no_window{0x7777, 117, nullptr, 0};
  EXPECT_FALSE(shell::create_menu_bar(no_window));
  shell::MenuBarParams p{w, 117, nullptr, 0};
  ASSERT_TRUE(shell::create_menu_bar(p));
  destroy_window(w);
  EXPECT_EQ(shell::menu_bar_button_count(p.bar), 0);
  EXPECT_FALSE(shell::destroy_menu_bar(p.bar));
}

TEST_F(MenuBarTest, CommandBarButtonsWithImagesSeparatorsAndDropDowns) {
  WindowHandle w = make();
  shell::MenuBarParams p{w, 117, nullptr, 0};
  ASSERT_TRUE(shell::create_menu_bar(p));
  EXPECT_EQ(shell::menu_bar_button_count(p.bar), 1);
  ASSERT_TRUE(shell::remove_menu_bar_button(p.bar, 0));
  EXPECT_FALSE(shell::remove_menu_bar_button(p.bar, 0));

  EXPECT_EQ(shell::add_menu_bar_images(p.bar, Bitmap(20, 16), 16), -1);  // not whole images
  EXPECT_EQ(shell::add_menu_bar_images(p.bar, *find_bitmap_resource(nullptr, 115), 16), 0);
  EXPECT_EQ(shell::add_menu_bar_images(p.bar, *find_bitmap_resource(nullptr, 115), 16), 2);
  EXPECT_EQ(shell::menu_bar_image_count(p.bar), 4);
  EXPECT_FALSE(shell::add_menu_bar_button(p.bar, shell::MenuBarButton{100, u"", 4}));

  ASSERT_TRUE(shell::add_menu_bar_button(p.bar, shell::MenuBarButton{100, u"", 0}));
  ASSERT_TRUE(
      shell::add_menu_bar_button(p.bar, shell::MenuBarButton{0, u"", -1, true, false, true}));
  ASSERT_TRUE(
      shell::add_menu_bar_button(p.bar, shell::MenuBarButton{101, u"Tools", 1, true, true}));
  ASSERT_TRUE(shell::add_menu_bar_button(p.bar, shell::MenuBarButton{102, u"Off", 0, false}));
  std::vector<shell::BarButton> buttons;
  ASSERT_TRUE(shell::command_bar(w, buttons));
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_TRUE(buttons[0].separator_after);
  EXPECT_TRUE(buttons[1].popup);
  std::vector<Rect> r = shell::command_bar_rects(w);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_GE(r[1].left - r[0].right, 8);  // the separator's gap

  // The images are drawn: red in the first button, blue in the drop-down, the disabled red one
  // greyed.
  Bitmap s = screen();
  auto centre_pixel = [&](const Rect& b, int dx) {
    return s.pixel(b.left + 4 + dx, b.top + b.height() / 2);
  };
  EXPECT_EQ(centre_pixel(r[0], 8), 0xE00000u);
  EXPECT_EQ(centre_pixel(r[1], 8), 0x0000E0u);
  std::uint32_t grey = centre_pixel(r[2], 8);
  EXPECT_NE(grey, 0xE00000u);
  EXPECT_EQ(grey >> 16 & 0xFF, grey & 0xFF);

  // A drop-down opens its pop-up (empty until the window fills it); a plain button commands.
  on_init_popup = [](shell::PopupMenu& menu, std::int64_t button) {
    if (button == 101) menu.items = {item(u"Tap", 103)};
  };
  shell::set_menu_chooser([](const std::vector<shell::MenuItem>& v) { return v[0].command; });
  tap(Point{r[0].left + 2, r[0].top + 2});
  tap(Point{r[1].left + 2, r[1].top + 2});
  tap(Point{r[2].left + 2, r[2].top + 2});  // disabled
  pump();
  EXPECT_THAT(seen_in_popup, ElementsAre(u""));
  EXPECT_THAT(commands, ElementsAre(100, 103));
  reset_window_system();
}

TEST_F(MenuBarTest, ImageSizeFollowsTheScreensResolution) {
  struct Case {
    int width, height, dpi, image;
  };
  for (const Case& c : {Case{240, 320, 96, 16}, Case{320, 240, 96, 16}, Case{176, 220, 96, 16},
                        Case{480, 640, 192, 32}, Case{640, 480, 192, 32}, Case{640, 240, 96, 16},
                        Case{480, 800, 192, 32}}) {
    set_device_profile(DeviceProfile{DeviceKind::kPocket, c.width, c.height, 3});
    EXPECT_EQ(screen_dots_per_inch(), c.dpi) << c.width << "x" << c.height;
    EXPECT_EQ(shell::command_bar_image_size(), c.image) << c.width << "x" << c.height;
  }
}

TEST_F(MenuBarTest, HotKeysChooseWhetherBackComesToTheWindow) {
  WindowHandle w = make();
  shell::MenuBarParams p{w, kPhoneMenuBar, shell_resource_library(), 0};
  ASSERT_TRUE(shell::create_menu_bar(p));
  EXPECT_TRUE(shell::set_menu_bar_hot_keys(p.bar, shell::kHotKeyBack));
  key(key::kBackspace);
  pump();
  EXPECT_THAT(hot_keys, ElementsAre(key::kBackspace | (1 << 16), key::kBackspace));
  EXPECT_TRUE(shell::set_menu_bar_hot_keys(p.bar, 0));
  EXPECT_FALSE(shell::back_key_reported(w));
  reset_window_system();
}

// A menu opened from the window's procedure, with `input` waiting; returns the choice.
class PopupKeysTest : public MenuBarTest {
 protected:
  std::vector<shell::MenuItem> menu;
  std::uint64_t run(const std::vector<std::uint32_t>& keys) {
    WindowHandle w = make();
    std::uint64_t chosen = 99;
    set_window_proc(
        w,
        [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
          if (id == msg::kUser) {
            for (std::uint32_t k : keys) key(k);
            chosen = shell::track_popup_menu(h, menu, Point{10, 60}, shell::MenuCorner::kTopLeft);
          }
          return default_window_proc(h, id, wp, lp);
        });
    post_message(w, msg::kUser);
    pump();
    EXPECT_EQ(find_window(shell::kPopupMenuClass), 0u);
    reset_window_system();
    return chosen;
  }
  // Opens `menu` at `anchor` from a window's message; `at_open` acts on the open pop-up, then its
  // rectangle and the screen with it are taken and it closes.
  void shoot(Point anchor, shell::MenuCorner corner, Rect& seen, Bitmap& shot,
             const std::function<void(WindowHandle)>& at_open = {}) {
    WindowHandle w = make();
    set_window_proc(
        w,
        [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
          if (id == msg::kUser) {
            post_message(h, msg::kUser + 1);
            shell::track_popup_menu(h, menu, anchor, corner);
          }
          if (id == msg::kUser + 1) {
            WindowHandle popup = find_window(shell::kPopupMenuClass);
            if (at_open) at_open(popup);
            seen = window_rect(popup);
            update_window(popup);
            compose_screen(shot);
            shell::close_popup_menu();
          }
          return default_window_proc(h, id, wp, lp);
        });
    post_message(w, msg::kUser);
    pump();
  }
  void SetUp() override {
    MenuBarTest::SetUp();
    menu.resize(4);
    menu[0] = item(u"One", 11);
    menu[1] = item(u"Two\tCtrl+T", 12, false);
    menu[2] = item(u"Sub", 0);
    menu[2].children = {item(u"A", 21), item(u"B", 22, true, true)};
    menu[3] = item(u"Three", 13);
  }
};

TEST_F(PopupKeysTest, DigitsPickTheNthItemAtEachLevel) {
  struct Case {
    std::vector<std::uint32_t> keys;
    std::uint64_t chosen;
  };
  const Case cases[] = {
      {{'1'}, 11},
      {{'4'}, 13},
      {{'2', key::kEscape}, 0},           // a greyed item: nothing, the menu stays open
      {{'5', key::kEscape}, 0},           // past the end: nothing
      {{'3', '2'}, 22},                   // opens the sub-menu, then picks its second
      {{'3', key::kBackspace, '1'}, 11},  // Back closes one level
      {{key::kUp, key::kReturn}, 13},     // wraps from the first to the last
      {{key::kDown, key::kDown, key::kDown, key::kReturn}, 11},  // and from the last to the first
  };
  bool first = true;
  for (const Case& c : cases) {
    if (!first) SetUp();  // run() resets the window system
    first = false;
    EXPECT_EQ(run(c.keys), c.chosen) << "first key " << c.keys[0];
  }
}

TEST_F(PopupKeysTest, LevelsStayBetweenTheBarsWithTheirFrameOnEverySide) {
  // Twenty rows do not fit between the bars of a 240 x 320 screen.
  menu.clear();
  for (int i = 0; i < 20; ++i) menu.push_back(item(u"Item", std::uint64_t(30 + i)));
  Rect seen;
  Bitmap shot;
  shoot(Point{0, 294}, shell::MenuCorner::kBottomLeft, seen, shot, [](WindowHandle popup) {
    send_message(popup, msg::kKeyDown, key::kUp);  // to the last row, which scrolls into view
  });
  EXPECT_GE(seen.top, shell::top_bar_rect().bottom);
  EXPECT_LE(seen.bottom, shell::bottom_bar_rect().top);
  ASSERT_FALSE(shot.empty());
  for (int x = seen.left; x < seen.right; ++x) {
    EXPECT_EQ(shot.pixel(x, seen.top), 0u) << x;
    EXPECT_EQ(shot.pixel(x, seen.bottom - 1), 0u) << x;
  }
  for (int y = seen.top; y < seen.bottom; ++y) {
    EXPECT_EQ(shot.pixel(seen.left, y), 0u) << y;
    EXPECT_EQ(shot.pixel(seen.right - 1, y), 0u) << y;
  }
  // The selected last row is drawn just above the bottom border.
  EXPECT_EQ(shot.pixel(seen.left + 5, seen.bottom - 4), 0x3050A0u);
  reset_window_system();
}

// On a 192-dpi screen the check mark and the sub-menu arrow are the 96-dpi ones with every pixel
// doubled, beside the doubled text: nothing of the pop-up stays at single size.
TEST_F(PopupKeysTest, CheckMarksAndArrowsFollowTheScreensScale) {
  using Pixels = std::set<std::pair<int, int>>;
  struct Drawn {
    Pixels check, arrow;
  };
  auto draw = [&](int width, int height) {
    reset_window_system();
    SetUp();
    set_device_profile(DeviceProfile{DeviceKind::kPocket, width, height, 5});
    const int s = screen_dots_per_inch() / 96;
    menu.clear();
    menu.push_back(item(u"Top", 1));
    menu.push_back(item(u"Checked", 2, true, true));
    menu.push_back(item(u"Sub", 0));
    menu.back().children = {item(u"A", 21)};
    Rect seen;
    Bitmap shot;
    shoot(Point{0, 60 * s}, shell::MenuCorner::kTopLeft, seen, shot);
    reset_window_system();
    Drawn d;
    // Black pixels of the check column and of the arrow column, the frame left out.
    for (int y = seen.top + s; y < seen.bottom - s; ++y) {
      for (int x = seen.left + s; x < seen.left + 14 * s; ++x)
        if (shot.pixel(x, y) == 0u) d.check.insert({x - seen.left, y - seen.top});
      for (int x = seen.right - 14 * s; x < seen.right - s; ++x)
        if (shot.pixel(x, y) == 0u) d.arrow.insert({x - seen.right, y - seen.top});
    }
    return d;
  };
  const Drawn single = draw(240, 320);
  ASSERT_FALSE(single.check.empty());
  ASSERT_FALSE(single.arrow.empty());
  auto doubled = [](const Pixels& p) {
    Pixels out;
    for (auto [x, y] : p)
      for (int dx = 0; dx < 2; ++dx)
        for (int dy = 0; dy < 2; ++dy) out.insert({2 * x + dx, 2 * y + dy});
    return out;
  };
  for (auto [width, height] : {std::pair{480, 640}, std::pair{640, 480}}) {
    const Drawn twice = draw(width, height);
    EXPECT_EQ(twice.check, doubled(single.check)) << width << "x" << height;
    EXPECT_EQ(twice.arrow, doubled(single.arrow)) << width << "x" << height;
  }
}

// A sub-menu opens to the right of its row, or to the left of its level where the right has no
// room, so it never covers the level it came from.
TEST_F(PopupKeysTest, SubMenusOpenBesideTheirLevel) {
  for (bool at_right_edge : {false, true}) {
    if (at_right_edge) SetUp();
    Rect parent, sub;
    WindowHandle w = make();
    set_window_proc(
        w,
        [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
          if (id == msg::kUser) {
            post_message(h, msg::kUser + 1);
            Rect wa = work_area_rect();
            shell::track_popup_menu(
                h, menu, Point{at_right_edge ? wa.right : 0, wa.bottom},
                at_right_edge ? shell::MenuCorner::kBottomRight : shell::MenuCorner::kBottomLeft);
          }
          if (id == msg::kUser + 1) {
            WindowHandle level = capture_window();
            parent = window_rect(level);
            send_message(level, msg::kKeyDown, '3');
            sub = window_rect(capture_window());
            shell::close_popup_menu();
          }
          return default_window_proc(h, id, wp, lp);
        });
    post_message(w, msg::kUser);
    pump();
    ASSERT_FALSE(sub.empty());
    EXPECT_NE(sub, parent);
    if (at_right_edge) {
      EXPECT_LE(sub.right, parent.left + 2);
    } else {
      EXPECT_GE(sub.left, parent.right - 2);
    }
    EXPECT_LE(sub.bottom, shell::bottom_bar_rect().top);
    reset_window_system();
  }
}

// Rotation closes an open menu (its layout was for the other screen) and moves a message box
// into the new one.
TEST_F(MenuBarTest, RotationClosesMenusAndPlacesMessageBoxesAnew) {
  WindowHandle w = make();
  std::uint64_t chosen = 99;
  std::vector<shell::MenuItem> items{item(u"One", 1)};
  Rect box_after;
  int escapes = 0;
  set_window_proc(
      w, [&](WindowHandle h, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kUser) {
          InputEvent e;
          e.kind = K::kRotate;
          push_input(e);
          key(key::kEscape);  // ends the menu should rotation not; else it reaches the window
          chosen = shell::track_popup_menu(h, items, Point{10, 60}, shell::MenuCorner::kTopLeft);
        }
        if (id == msg::kKeyDown && wp == key::kEscape) ++escapes;
        if (id == msg::kUser + 1) {
          post_message(h, msg::kUser + 2);
          shell::message_box(h, u"Note", u"A box that is as wide as the screen allows.");
        }
        if (id == msg::kUser + 2) {
          rotate_screen();
          box_after = window_rect(find_window(shell::kMessageBoxClass));
          key(key::kReturn);
        }
        return default_window_proc(h, id, wp, lp);
      });
  post_message(w, msg::kUser);
  pump();
  EXPECT_EQ(chosen, 0u);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(screen_size(), (Size{320, 240}));

  shell::set_message_box_mode(shell::MessageBoxMode::kShow);
  post_message(w, msg::kUser + 1);
  pump();
  Rect wa = work_area_rect();  // back to 240 x 320 now
  EXPECT_EQ(screen_size(), (Size{240, 320}));
  EXPECT_EQ(box_after.left, wa.left + 4);
  EXPECT_EQ(box_after.right, wa.right - 4);
  EXPECT_NEAR(box_after.top - wa.top, wa.bottom - box_after.bottom, 1);
  reset_window_system();
}

TEST_F(MenuBarTest, HomeScreenListsTheProgramWhichKeepsRunningAndComesBack) {
  WindowHandle w = make(u"Metronome");
  set_timer(w, 1, 100);
  shell::go_back();
  EXPECT_TRUE(shell::home_screen_shown());
  EXPECT_EQ(foreground_window(), 0u);
  EXPECT_THAT(shell::home_screen_entries(), ElementsAre(w));
  for (int step = 1; step <= 10; ++step) {
    vclock::advance_to(step * 100000);
    pump();
  }
  EXPECT_EQ(timers, 10);  // still running behind the home screen
  key('5');               // keys go to the home screen, not the program
  pump();
  EXPECT_EQ(foreground_window(), 0u);

  // Return on the selected entry brings it back.
  key(key::kDown);
  key(key::kReturn);
  pump();
  EXPECT_EQ(foreground_window(), w);
  EXPECT_FALSE(shell::home_screen_shown());

  // So does a tap on the entry; a tap beside the entries does nothing.
  shell::go_back();
  Rect entry = shell::home_screen_entry_rect(0);
  tap(Point{entry.left + 3, entry.bottom + 20});
  pump();
  EXPECT_EQ(foreground_window(), 0u);
  tap(Point{entry.left + 3, entry.top + 3});
  pump();
  EXPECT_EQ(foreground_window(), w);
}

}  // namespace
}  // namespace platform
