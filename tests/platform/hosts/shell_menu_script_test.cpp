// Pop-up menus driven by automation scripts, as a user drives them on the phone: the right soft
// key opens a menu above the bar, keys move through it and its sub-menu, digits pick.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/hosts/automation.h"
#include "platform/ui/device.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"

namespace platform {
namespace {

using ::testing::ElementsAreArray;

shell::MenuItem item(std::u16string text, std::uint64_t command, bool enabled = true) {
  shell::MenuItem m;
  m.text = std::move(text);
  m.command = command;
  m.enabled = enabled;
  return m;
}

// One, Two (greyed), Sub > (A, B), Three.
std::vector<shell::MenuItem> phone_menu() {
  std::vector<shell::MenuItem> v{item(u"One", 11), item(u"Two", 12, false), item(u"Sub", 0),
                                 item(u"Three", 13)};
  v[2].children = {item(u"A", 21), item(u"B", 22)};
  return v;
}

// Runs `script` on a phone whose form has the phone's bar: the left soft key commands 1, the
// right one opens phone_menu() on the work area's bottom edge. Returns the commands the form
// got, menu choices included, and the keys that reached it.
struct Outcome {
  std::vector<std::uint64_t> commands;
  std::vector<std::uint64_t> keys;
};
Outcome run_phone(const std::string& script) {
  Outcome out;
  vclock::enable(0);
  set_device_profile(DeviceProfile{DeviceKind::kSmartphone, 240, 320, 5});
  std::vector<ScriptCommand> commands;
  std::string error;
  EXPECT_TRUE(parse_script(script, commands, error)) << error;
  ScriptHost host(std::move(commands));
  set_host(&host);
  std::vector<shell::MenuItem> menu = phone_menu();
  register_class(WindowClass{
      u"Form",
      [&](WindowHandle w, std::uint32_t id, std::uint64_t wp, std::int64_t lp) -> std::int64_t {
        if (id == msg::kKeyDown) out.keys.push_back(wp);
        if (id == msg::kCommand) {
          out.commands.push_back(wp);
          if (wp == kPhoneSoftKeyRight) {
            Rect wa = work_area_rect();
            std::uint64_t chosen = shell::track_popup_menu(w, menu, Point{wa.right, wa.bottom + 1},
                                                           shell::MenuCorner::kBottomRight);
            if (chosen != 0) out.commands.push_back(chosen);
          }
        }
        if (id == msg::kDestroy) post_quit_message(0);
        return default_window_proc(w, id, wp, lp);
      },
      0, nullptr});
  CreateParams p;
  p.class_name = u"Form";
  p.title = u"Form";
  p.style = kStyleVisible;
  WindowHandle w = create_window(p);
  shell::MenuBarParams bar{w, kPhoneMenuBar, load_resource_library(u"tapres.dll"), 0};
  EXPECT_TRUE(shell::create_menu_bar(bar));
  shell::set_menu_bar_text(bar.bar, kPhoneSoftKeyLeft, u"Play");
  shell::set_menu_bar_text(bar.bar, kPhoneSoftKeyRight, u"Menu");
  Message m;
  while (get_message(m)) {
    translate_message(m);
    dispatch_message(m);
  }
  EXPECT_EQ(find_window(shell::kPopupMenuClass), 0u);
  reset_window_system();
  while (peek_message(m, true)) {  // a quit posted again by a menu, for the next run
  }
  vclock::disable();
  return out;
}

TEST(ShellMenuScript, KeyboardNavigationSubMenusAndDigits) {
  constexpr std::uint64_t L = kPhoneSoftKeyLeft;
  constexpr std::uint64_t R = kPhoneSoftKeyRight;
  struct Case {
    const char* what;
    const char* script;
    std::vector<std::uint64_t> commands;
  };
  const Case cases[] = {
      {"Return picks the first item, highlighted on opening",
       "key press SOFT2\nkey press RETURN\n",
       {R, 11}},
      {"Down skips the greyed item; Right opens the sub-menu",
       "key press SOFT2\nkey press DOWN\nkey press RIGHT\nkey press DOWN\nkey press RETURN\n",
       {R, 22}},
      {"Return on a sub-menu opens it too",
       "key press SOFT2\nkey press DOWN\nkey press RETURN\nkey press RETURN\n",
       {R, 21}},
      {"Up wraps to the last item", "key press SOFT2\nkey press UP\nkey press RETURN\n", {R, 13}},
      {"Down wraps to the first item",
       "key press SOFT2\nkey press UP\nkey press DOWN\nkey press RETURN\n",
       {R, 11}},
      {"Left closes the sub-menu only",
       "key press SOFT2\nkey press 3\nkey press LEFT\nkey press DOWN\nkey press RETURN\n",
       {R, 13}},
      {"Back closes one level",
       "key press SOFT2\nkey press 3\nkey press BACK\nkey press 4\n",
       {R, 13}},
      {"Back on the top level closes the menu",
       "key press SOFT2\nkey press BACK\nwait 10ms\n",
       {R}},
      {"digits pick the n-th item", "key press SOFT2\nkey press 4\n", {R, 13}},
      {"a digit on a sub-menu opens it, the next picks in it",
       "key press SOFT2\nkey press 3\nkey press 2\n",
       {R, 22}},
      {"a digit on a greyed item does nothing",
       "key press SOFT2\nkey press 2\nkey press 1\n",
       {R, 11}},
      {"the soft key that opened the menu closes it",
       "key press SOFT2\nkey press SOFT2\nkey press SOFT1\n",
       {R, L}},
      {"a left soft key command", "key press SOFT1\n", {L}},
  };
  for (const Case& c : cases) {
    Outcome o = run_phone(c.script);
    EXPECT_THAT(o.commands, ElementsAreArray(c.commands)) << c.what;
  }
}

// Keys the menu takes never reach the form; once it is closed they do again.
TEST(ShellMenuScript, KeysGoToTheFormOnlyWhileNoMenuIsOpen) {
  Outcome o = run_phone("key press SOFT2\nkey press DOWN\nkey press ESCAPE\nkey press DOWN\n");
  EXPECT_THAT(o.keys, ElementsAreArray({std::uint64_t{key::kDown}}));
  EXPECT_THAT(o.commands, ElementsAreArray({kPhoneSoftKeyRight}));
}

}  // namespace
}  // namespace platform
