// The program's resources, and the screens the shell draws with them. ProgramScreens writes its
// pictures to SCREENSHOT_DIR (build/screenshots) for people to look at; each run writes the same
// bytes.
#include "metronome/app/resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/hosts/automation.h"
#include "platform/raster/dc.h"
#include "platform/ui/device.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"

namespace {

using namespace platform;
using namespace metronome_resources;

// The ids form two runs a thousand apart: 117 to 121 give command bars with one placeholder
// button, 1117 to 1121 give soft-key bars with two. The lookups pass a null program, so they find
// what install() put in place for the program itself.
TEST(ProgramResources, MenuBarRecordsStripsAndStrings) {
  install();
  const void* program = nullptr;
  for (std::uint32_t id = 117; id <= 121; ++id) {
    const MenuBarRecord* r = find_menu_bar_resource(program, id);
    ASSERT_NE(r, nullptr) << id;
    EXPECT_EQ(r->kind, shell::MenuBarKind::kCommandBar);
    ASSERT_EQ(r->buttons.size(), 1u);
    EXPECT_EQ(r->buttons[0].command, 40011u);
    EXPECT_EQ(r->buttons[0].text, u"Empty");
  }
  for (std::uint32_t id = 1117; id <= 1121; ++id) {
    const MenuBarRecord* r = find_menu_bar_resource(program, id);
    ASSERT_NE(r, nullptr) << id;
    EXPECT_EQ(r->kind, shell::MenuBarKind::kSoftKeys);
    ASSERT_EQ(r->buttons.size(), 2u);
    EXPECT_EQ(r->buttons[0].command, 40000u);
    EXPECT_EQ(r->buttons[1].command, 40001u);
    // The right key carries its own popup with a single "New" item. PocketSoftKeyBarAndItsMenu
    // relies on this, as it sets no command or popup hook.
    EXPECT_TRUE(r->buttons[1].popup);
    EXPECT_EQ(r->buttons[1].text, u"Menu");
    ASSERT_EQ(r->buttons[1].items.size(), 1u);
    EXPECT_EQ(r->buttons[1].items[0].text, u"New");
    EXPECT_EQ(r->buttons[1].items[0].command, 40002u);
  }
  // One id past the end of each run must find nothing, so adding a record there means changing
  // this test and the loops above.
  EXPECT_EQ(find_menu_bar_resource(program, 122), nullptr);
  EXPECT_EQ(find_menu_bar_resource(program, 1122), nullptr);
  for (std::uint32_t id : {1001u, 1002u, 2010u, 42101u}) {
    EXPECT_FALSE(load_string_resource(program, id).empty()) << id;
  }
  EXPECT_EQ(load_string_resource(program, 1001), u"Metronome");
}

// Every image has something on it; edges that lie on the pixel grid are sharp (fully opaque or
// fully clear) at both sizes, so the icons are not blurred by the rasteriser.
TEST(ProgramResources, ImageStripsAreWholeCrispImages) {
  install();
  // A strip is one row of kImageCount square images, so image i covers the columns from i * size
  // up to (i + 1) * size.
  for (auto [id, size] : {std::pair{kStrip16Id, 16}, std::pair{kStrip32Id, 32}}) {
    const Bitmap* strip = find_bitmap_resource(nullptr, id);
    ASSERT_NE(strip, nullptr) << id;
    EXPECT_EQ(strip->height(), size);
    EXPECT_EQ(strip->width(), size * kImageCount);
    for (int i = 0; i < kImageCount; ++i) {
      int opaque = 0;
      for (int y = 0; y < size; ++y) {
        // The shift binds tighter than the comparison, so this compares the top byte, the alpha,
        // with 0xFF and adds 1 for a fully opaque pixel.
        for (int x = 0; x < size; ++x) opaque += strip->pixel(i * size + x, y) >> 24 == 0xFF;
      }
      // The bar for "not blank" is low: 16 opaque pixels out of 256 in the small images, 32 out of
      // 1024 in the large ones.
      EXPECT_GE(opaque, size) << "image " << i << " of " << id;
    }
    // Only the kImageMenu image is held to the strict rule. A pixel there with alpha 0x80, half
    // covered by an edge, fails the test, while the other images may have such pixels.
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        std::uint32_t a = strip->pixel(kImageMenu * size + x, y) >> 24;
        EXPECT_TRUE(a == 0 || a == 0xFF) << "menu icon at " << x << "," << y << " of " << id;
      }
    }
  }
}

// A plain form: a light page with its title, as the screens below show it.
std::int64_t form_proc(WindowHandle w, std::uint32_t id, std::uint64_t wp, std::int64_t lp);

// The hooks through which a test shapes the form. run() calls on_create itself, while form_proc
// calls the other two as messages arrive. An empty hook is skipped, so a test sets only those it
// needs.
struct Screens {
  std::filesystem::path dir = SCREENSHOT_DIR;
  std::function<void(WindowHandle)> on_create;
  std::function<void(WindowHandle, std::uint64_t)> on_command;
  std::function<void(WindowHandle, shell::PopupMenu&, std::int64_t)> on_popup;
};
// form_proc is a plain function with no fixture to reach, so it finds the hooks here. SetUp points
// this at the fixture's member and TearDown clears it. form_proc reads it without a null check, so
// the form's messages must be dispatched between the two.
Screens* g_screens = nullptr;

std::int64_t form_proc(WindowHandle w, std::uint32_t id, std::uint64_t wp, std::int64_t lp) {
  switch (id) {
    case msg::kPaint: {
      PaintInfo info;
      if (!begin_paint(w, info)) return 0;
      Size sz = client_size(w);
      DrawContext dc(*info.surface);
      dc.fill_rect(Rect{0, 0, sz.width, sz.height}, 0xF4F1E6);
      // The title is a sixteenth of the client height but at least 12: a client 320 high gives 20,
      // one 160 high would give 10 and is raised to 12. The same height goes to text_width below,
      // or the title would be off centre.
      int th = std::max(12, sz.height / 16);
      std::u16string title = window_text(w);
      dc.draw_text((sz.width - DrawContext::text_width(title, th)) / 2, sz.height / 3, title,
                   0x3050A0, th);
      end_paint(w, info);
      return 0;
    }
    case msg::kCommand:
      if (g_screens->on_command) g_screens->on_command(w, wp);
      return 0;
    case msg::kInitMenuPopup:
      if (g_screens->on_popup) {
        // For this message wp holds the address of the menu about to open. The hook gets a
        // reference to it and fills that very menu in place.
        g_screens->on_popup(w, *reinterpret_cast<shell::PopupMenu*>(wp), lp);
      }
      return 0;
    case msg::kHotKey:
      // Bit 16 of lp is set for the press, which is ignored, so one press and release of the key
      // leads to a single go_back().
      if (!(lp >> 16 & 1)) shell::go_back();  // on the release, as the phone's menu bar does
      return 0;
    case msg::kDestroy:
      // The quit message makes get_message return false, which is what ends the loop in run().
      post_quit_message(0);
      return 0;
    default:
      return default_window_proc(w, id, wp, lp);
  }
}

shell::MenuItem item(std::u16string text, std::uint64_t command = 0) {
  shell::MenuItem m;
  m.text = std::move(text);
  m.command = command;
  return m;
}

class ProgramScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    install();
    std::filesystem::create_directories(screens.dir);
    g_screens = &screens;
  }
  void TearDown() override { g_screens = nullptr; }

  // Runs `script` (its screenshot names are files in the screenshot folder) on the device.
  void run(DeviceProfile device, const std::string& script) {
    std::string text;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
      // "screenshot " is 11 characters long, so substr(11) is the bare file name and the folder is
      // put in front of it. Other lines pass through unchanged.
      if (line.rfind("screenshot ", 0) == 0)
        line = "screenshot " + (screens.dir / line.substr(11)).string();
      text += line + "\n";
    }
    // The virtual clock starts at 0 on each run, so what is drawn does not depend on the real
    // time. It is enabled before the host and the window exist.
    vclock::enable(0);
    set_device_profile(device);
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(parse_script(text, commands, error)) << error;
    ScriptHost host(std::move(commands));
    set_host(&host);
    register_class(WindowClass{u"Form", form_proc, 0, nullptr});
    CreateParams p;
    p.class_name = u"Form";
    p.title = u"Metronome";
    p.style = kStyleVisible;
    WindowHandle w = create_window(p);
    // The hook runs once the window exists and before the first message is fetched, so the menu
    // bar is there when the loop starts.
    if (screens.on_create) screens.on_create(w);
    Message m;
    while (get_message(m)) {
      translate_message(m);
      dispatch_message(m);
    }
    EXPECT_TRUE(host.ok());
    reset_window_system();
    // Messages left over after the reset are removed here, so that a second run() in the same test
    // does not begin with those of the first.
    while (peek_message(m, true)) {
    }
    vclock::disable();
  }

  bool written(const std::string& name) {
    // file_size throws when the file does not exist, so a picture that was not written fails the
    // test just as an empty one does.
    return std::filesystem::file_size(screens.dir / name) > 0;
  }

  Screens screens;
};

std::vector<shell::MenuItem> phone_menu() {
  std::vector<shell::MenuItem> v{item(u"Tap tempo\t5", 1), item(u"Accent first beat", 2),
                                 item(u"Pattern"),         item(u"Skins...", 4),
                                 item(u"About", 5),        item(u"Exit", 6)};
  v[1].checked = true;
  v[3].enabled = false;
  v[3].separator_after = true;
  for (const char16_t* name : {u"-1-", u"2/4", u"3/4", u"4/4", u"6/8"}) {
    // The size is read before the new child is added, so the commands count up from 10: "-1-" gets
    // 10 and "6/8" gets 14. They stay clear of the top-level commands 1 to 6.
    v[2].children.push_back(item(name, 10 + v[2].children.size()));
  }
  v[2].children[3].checked = true;
  v[2].children[0].separator_after = true;
  return v;
}

TEST_F(ProgramScreens, PhoneSoftKeysAndAMenuWithASubMenu) {
  std::vector<shell::MenuItem> menu = phone_menu();
  screens.on_create = [](WindowHandle w) {
    shell::MenuBarParams p{w, kPhoneMenuBar, load_resource_library(u"tapres.dll"), 0};
    ASSERT_TRUE(shell::create_menu_bar(p));
    shell::set_menu_bar_text(p.bar, kPhoneSoftKeyLeft, u"Stop");
    shell::set_menu_bar_text(p.bar, kPhoneSoftKeyRight, u"Menu");
  };
  screens.on_command = [&](WindowHandle w, std::uint64_t command) {
    // The menu opens from the command handler, so the right soft key has to reach form_proc as
    // kCommand first. The left key's command is dropped here.
    if (command != kPhoneSoftKeyRight) return;
    Rect wa = work_area_rect();
    // The anchor is the lower right corner of the work area, one pixel further down, and
    // kBottomRight names the menu corner that belongs there.
    shell::track_popup_menu(w, menu, Point{wa.right, wa.bottom + 1},
                            shell::MenuCorner::kBottomRight);
  };
  run(DeviceProfile{DeviceKind::kSmartphone, 240, 320, 5},
      "screenshot phone_soft_keys.png\n"
      "key press SOFT2\nkey press 3\nkey press DOWN\nkey press DOWN\nkey press DOWN\n"
      "screenshot phone_menu.png\nkey press SOFT2\n");
  EXPECT_TRUE(written("phone_soft_keys.png"));
  EXPECT_TRUE(written("phone_menu.png"));
}

TEST_F(ProgramScreens, PocketSoftKeyBarAndItsMenu) {
  screens.on_create = [](WindowHandle w) {
    shell::MenuBarParams p{w, 1117, nullptr, 0};
    ASSERT_TRUE(shell::create_menu_bar(p));
    shell::set_menu_bar_text(p.bar, 40000, u"Stop");
  };
  // The tap at x 200 of 240 and y 310 of 320 lands on the right-hand key at the bottom of the
  // screen, whose menu comes from the resource record.
  run(DeviceProfile{DeviceKind::kPocket, 240, 320, 5},
      "screenshot pocket_soft_keys.png\ntap 200 310\nscreenshot pocket_soft_key_menu.png\n"
      "key press ESCAPE\n");
  EXPECT_TRUE(written("pocket_soft_keys.png"));
}

// A command bar the way the menu layer builds one: the placeholder out, the strip that fits the
// screen in, image buttons, separators and a drop-down.
void command_bar(WindowHandle w) {
  shell::MenuBarParams p{w, 117, nullptr, 0};
  ASSERT_TRUE(shell::create_menu_bar(p));
  // Removing the placeholder first means the buttons added below start at index 0.
  shell::remove_menu_bar_button(p.bar, 0);
  int size = shell::command_bar_image_size();
  const Bitmap* strip = find_bitmap_resource(nullptr, size == 32 ? kStrip32Id : kStrip16Id);
  ASSERT_NE(strip, nullptr);
  int base = shell::add_menu_bar_images(p.bar, *strip, size);
  // The kImage constants are passed to the buttons as they are, which is right only while the
  // strip is the first one added. With a base other than 0, each image index would need the base
  // added to it.
  ASSERT_EQ(base, 0);
  using B = shell::MenuBarButton;
  // An image of -1 means none, as for the separators and the text button "Skins". The separators
  // also have command 0 and an empty text.
  for (const B& b :
       {B{100, u"", kImagePlay}, B{101, u"", kImageStop, false}, B{0, u"", -1, true, false, true},
        B{102, u"", kImageTap}, B{103, u"", kImageVolume}, B{0, u"", -1, true, false, true},
        B{104, u"Skins", -1, true, true}, B{105, u"", kImageAbout}, B{106, u"", kImageExit}}) {
    ASSERT_TRUE(shell::add_menu_bar_button(p.bar, b));
  }
}

TEST_F(ProgramScreens, CommandBarWithImagesAtBothResolutions) {
  screens.on_create = command_bar;
  // The "Skins" button is added without any items. They are supplied here each time its menu is
  // about to open.
  screens.on_popup = [](WindowHandle, shell::PopupMenu& menu, std::int64_t) {
    menu.items = {item(u"Default", 1), item(u"Test", 2), item(u"More skins...\tCtrl+K", 3)};
    menu.items[0].checked = true;
    menu.items[1].separator_after = true;
  };
  run(DeviceProfile{DeviceKind::kPocket, 240, 320, 4},
      "screenshot command_bar_240x320.png\ntap 150 305\nscreenshot command_bar_menu_240x320.png\n"
      "key press ESCAPE\n");
  // The second run builds everything again with the same hooks. command_bar asks the shell for the
  // image size anew, so the strip is chosen for this screen.
  run(DeviceProfile{DeviceKind::kPocket, 480, 640, 4}, "screenshot command_bar_480x640.png\n");
  EXPECT_TRUE(written("command_bar_240x320.png"));
  EXPECT_TRUE(written("command_bar_480x640.png"));
}

TEST_F(ProgramScreens, HomeScreenAfterBackAndTheWayBack) {
  screens.on_create = [](WindowHandle w) {
    shell::MenuBarParams p{w, kPhoneMenuBar, load_resource_library(u"tapres.dll"), 0};
    ASSERT_TRUE(shell::create_menu_bar(p));
    shell::set_menu_bar_text(p.bar, kPhoneSoftKeyLeft, u"Stop");
    shell::set_menu_bar_text(p.bar, kPhoneSoftKeyRight, u"Menu");
    // This hands the BACK key to the form as kHotKey, and form_proc answers with go_back(). The
    // script then takes one picture after BACK and another after RETURN.
    shell::set_menu_bar_hot_keys(p.bar, shell::kHotKeyBack);
  };
  run(DeviceProfile{DeviceKind::kSmartphone, 240, 320, 5},
      "key press BACK\nscreenshot home_screen.png\nkey press RETURN\nscreenshot home_back.png\n");
  EXPECT_TRUE(written("home_screen.png"));
  EXPECT_TRUE(written("home_back.png"));
}

}  // namespace
