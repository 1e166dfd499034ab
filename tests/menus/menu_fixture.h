// Forms with a main menu for the menu-layer tests: a skin with a main-menu control, a form that
// records the commands reaching it and fills sub-menus on demand, and a kit with the program's
// resources and the device's menu managers installed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controls/control_button.h"
#include "controls/stock_controls.h"
#include "menus/button_roles.h"
#include "menus/menu_bar_pocket.h"
#include "menus/menu_bar_smartphone.h"
#include "menus/menu_bars.h"
#include "menus/menu_entry.h"
#include "menus/menu_main.h"
#include "menus/menu_manager.h"
#include "metronome/app/resources.h"
#include "platform/hosts/automation.h"
#include "platform/raster/bitmap.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "tests/skin/form_fixture.h"
#include "tests/support/form_kit.h"

namespace menutest {

// Supplies what the menu tests run on: a skin as text, a form that records what reaches it, a kit
// that installs the process-wide hooks, and functions that turn menus and button roles into
// strings to compare. The kit comes first, because its constructor loads the skin in which a form
// looks up its name. A test then adds items to the form and pumps; the menu layer calls back into
// the form, which fills sub-menus from its own table and notes the request. The kit must outlive
// the forms made with it, and its destructor clears the hooks again.
inline const char* const kSkin = R"(application "Viruvuror_1.0"
size 240 320
size 176 220
bitmap face
form Main
  point Size 176 150
  control MenuMain ControlMenuMain
  control Pad Test.Recorder
    point Position 10 10
    point Size 50 50
form Face
  point Size 176 150
  integer StartPosition 4
  picture Background face 0 0 0 0 176 150 176 150 stretch
  control btnTitle Auto.Button
    string Action "CAPTION"
    string Text "Metronome"
  control MenuMain ControlMenuMain
  control Pad Test.Recorder
    point Position 16 16
    point Size 60 40
form Buttons
  point Size 176 150
  control MenuMain ControlMenuMain
  control btnNothing Auto.Button
    point Position 4 4
    point Size 40 22
    string Action "NOTHING"
    string Text "Tempo"
  control btnCaption Auto.Button
    point Position 46 4
    point Size 40 22
    string Action "CAPTION"
    string Text "Metronome"
  control btnBorder Auto.Button
    point Position 88 4
    point Size 40 22
    string Action "BORDER_LEFT"
    string Text "Border"
  control btnCorner Auto.Button
    point Position 130 4
    point Size 40 22
    string Action "CORNER_TOP_RIGHT"
    string Text "Corner"
  control btnClose Auto.Button
    point Position 4 30
    point Size 40 22
    string Action "BUTTON_CLOSE"
    string Text "Close"
  control btnMinimize Auto.Button
    point Position 46 30
    point Size 40 22
    string Action "BUTTON_MINIMIZE"
    string Text "Min"
  control btnSysmenu Auto.Button
    point Position 88 30
    point Size 40 22
    string Action "BUTTON_SYSMENU"
    string Text "Sys"
  control btnOk Auto.Button
    point Position 130 30
    point Size 40 22
    string Action "BUTTON_OK"
    string Text "Done"
  control btnCancel Auto.Button
    point Position 4 56
    point Size 40 22
    string Action "BUTTON_CANCEL"
    string Text "Cancel"
  control btnYes Auto.Button
    point Position 46 56
    point Size 40 22
    string Action "BUTTON_YES"
    string Text "Yes"
  control btnKeep Auto.Button
    point Position 88 56
    point Size 40 22
    string Action "BUTTON_NO_MENU"
    string Text "Keep"
  control chkAccent ControlCheckBox
    point Position 4 110
    point Size 80 22
    string Text "Accent"
  control chkKeep ControlCheckBox
    point Position 90 110
    point Size 80 22
    string Action "BUTTON_NO_MENU"
    string Text "Keep"
form Child
  point Size 100 60
  control MenuMain ControlMenuMain
)";

// Cuts each UTF-16 unit down to one char without any encoding step, so only ASCII text comes
// through unchanged. That is enough for the names and captions in these tests.
inline std::string narrow(const std::u16string& s) {
  return std::string(s.begin(), s.end());
}
// Widens byte by byte and does not decode UTF-8: a character stored in two bytes would become two
// units. Use it for ASCII only.
inline std::u16string wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// Records commands; fills a sub-menu's children from `fills` (by entry name) when asked.
class MenuForm : public formtest::RecordingForm {
 public:
  // The control's name must match the MenuMain line in the skin. Pass false for `with_menu` to get
  // a form without a main menu control; `main_menu` is then null.
  MenuForm(zazaviz::Form* parent, zazaviz::Properties& p, const std::u16string& name,
           bool with_menu = true)
      : RecordingForm(parent, p, name) {
    if (with_menu) main_menu = std::make_unique<zazaviz::ControlMenuMain>(*this, u"MenuMain");
  }
  // The items go before the main menu control. Left to the language, members would be destroyed in
  // reverse order of declaration, which would take `main_menu` first and leave the items behind
  // it. Both still go while the form they refer to is alive.
  ~MenuForm() override {
    items.clear();
    main_menu.reset();
  }
  int on_click(zazaviz::Control* sender, int) override {
    clicks.push_back(narrow(sender->name));
    return 0;
  }
  // Records the request first, then runs the hook, then looks up the children, so a hook may still
  // change `fills` for the fill in progress. The stored list is only read, so a later request gets
  // the same children again. A name without a list leaves the entry as it was, but still shows up
  // in `filled`.
  int on_fill_menu(zazaviz::MenuEntry& entry) override {
    filled.push_back(narrow(entry.name));
    if (while_filling) while_filling();
    auto it = fills.find(entry.name);
    if (it != fills.end()) {
      for (const zazaviz::MenuEntry& child : it->second) entry.children.add(child);
    }
    return 0;
  }
  // The form owns the new item and returns a reference to it. The reference stays good while more
  // items are added, because the vector holds pointers and the items themselves do not move. Tests
  // also reach items by index, which is the order of the add calls and not the `order` argument.
  template <class T = zazaviz::MenuMainButton>
  T& add(const std::u16string& name, const std::u16string& caption, int order,
         const std::u16string& placement = {}) {
    items.push_back(std::make_unique<T>(*this, name, caption, order, placement));
    return static_cast<T&>(*items.back());
  }
  zazaviz::MenuManager& menu() { return zazaviz::MenuManager::of(*this); }

  // Keyed by the name of the sub-menu entry, not by the text it shows.
  std::map<std::u16string, std::vector<zazaviz::MenuEntry>> fills;
  std::vector<std::string> filled;
  std::function<void()> while_filling;  // run inside every fill
  // Clicks of controls on the form land here, apart from menu commands, so a test can tell a skin
  // button in the menu from an item added in code.
  std::vector<std::string> clicks;
  std::vector<std::unique_ptr<zazaviz::MenuMainButton>> items;
  std::unique_ptr<zazaviz::ControlMenuMain> main_menu;
};

// Without a text the name is shown, so entry(u"Exit") has the text "Exit". Tests that care about
// the difference pass both.
inline zazaviz::MenuEntry entry(const std::u16string& name, const std::u16string& text = {}) {
  zazaviz::MenuEntry e;
  e.name = name;
  e.text = text.empty() ? name : text;
  return e;
}

// The texts of an entry's children, "-" after one with a separator.
inline std::vector<std::string> texts(const zazaviz::MenuEntry& e) {
  std::vector<std::string> out;
  for (const zazaviz::MenuEntry& c : e.children) {
    out.push_back(narrow(c.text) + (c.children.empty() ? "" : ">") +
                  (c.separator_after ? " -" : ""));
  }
  return out;
}
// The marks come in a fixed order: checked, grey, sub-menu, separator. A sub-menu with a separator
// after it reads "Pattern > -". A shortcut is already part of the item's text, behind a tab.
inline std::vector<std::string> texts(const std::vector<platform::shell::MenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& m : items) {
    std::string t = narrow(m.text);
    if (m.checked) t += " [x]";
    if (!m.enabled) t += " (grey)";
    if (!m.children.empty()) t += " >";
    if (m.separator_after) t += " -";
    out.push_back(t);
  }
  return out;
}

// The button's role: its class, "drawn" and "focus" when set.
inline std::string role_of(zazaviz::Control* control) {
  using namespace zazaviz;
  // The cast also gives null for a null control, so a failed lookup reads "no button". A button
  // whose `impl` is empty reads "none" instead.
  auto* b = dynamic_cast<ControlButtonBase*>(control);
  if (!b) return "no button";
  ControlButtonImpl* r = b->impl.get();
  if (!r) return "none";
  std::string name = "plain";
  // The first cast that succeeds decides the name. A class that derives from another one in this
  // chain has to be tested before its base, or it would be reported under the base's name.
  if (dynamic_cast<ControlButtonCloseSmartphone*>(r)) {
    name = "CloseSmartphone";
  } else if (dynamic_cast<ControlCheckBoxImplMenuSmartphone*>(r)) {
    name = "CheckBoxMenuSmartphone";
  } else if (dynamic_cast<ControlButtonImplMenuSmartphone*>(r)) {
    name = "MenuSmartphone";
  } else if (dynamic_cast<ControlButtonImplMenu5PocketOK*>(r)) {
    name = "Menu5PocketOK";
  } else if (dynamic_cast<ControlButtonImplMenu5Pocket*>(r)) {
    name = "Menu5Pocket";
  } else if (dynamic_cast<ControlButtonImplOKPocket*>(r)) {
    name = "OKPocket";
  } else if (dynamic_cast<ControlButtonImplCaptionSmartphone*>(r)) {
    name = "CaptionSmartphone";
  } else if (dynamic_cast<ControlButtonImplCaptionPocket*>(r)) {
    name = "CaptionPocket";
  } else if (dynamic_cast<ControlButtonImplClosePocket*>(r)) {
    name = "ClosePocket";
  }
  // A role that is also a menu item shows its placement in quotes, even an empty one. That tells
  // `MenuSmartphone ""` from `MenuSmartphone "#smartphone_ok#"`.
  if (auto* item = dynamic_cast<MenuManager::Item*>(r))
    name += " \"" + narrow(item->placement()) + "\"";
  if (r->drawn) name += " drawn";
  if (r->focusable) name += " focus";
  return name;
}

// The roles of the "Buttons" form's buttons, in skin order.
inline std::vector<std::string> roles(zazaviz::Form& form) {
  std::vector<std::string> out;
  for (const char16_t* n :
       {u"btnNothing", u"btnCaption", u"btnBorder", u"btnCorner", u"btnClose", u"btnMinimize",
        u"btnSysmenu", u"btnOk", u"btnCancel", u"btnYes", u"btnKeep"}) {
    out.push_back(narrow(n) + ": " + role_of(form.find_control(n)));
  }
  return out;
}

class MenuKit : public form_kit::FormKit {
 public:
  // The bitmap is written before the skin is loaded, because the skin refers to it by name.
  // Resetting the id pools for each kit keeps the fixed ids that tests look for from depending on
  // which tests ran earlier in the process.
  explicit MenuKit(const form_kit::Options& options) : FormKit(options) {
    metronome_resources::install();
    zazaviz::install_menu_managers();
    zazaviz::reset_bar_id_pools();
    zazaviz::register_stock_controls();
    write_face();
    load_skin(kSkin);
  }
  // These hooks are process-wide. A menu chooser often captures locals of the test body by
  // reference, and those are gone by the time the fixture destroys the kit, so it must not stay
  // installed.
  ~MenuKit() {
    platform::shell::set_menu_chooser(nullptr);
    zazaviz::set_menu_manager_factory(nullptr);
    zazaviz::set_button_role_chooser(nullptr);
  }
  // A soft vertical gradient behind the "Face" form.
  void write_face() {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 176; ++x) {
        // The value runs from 96 in the top row to 191 in the last: 149 * 96 / 150 is 95 in whole
        // numbers. With 48 from the base colour and 16 on every 44th column, the middle byte peaks
        // at 255, so it never carries into the next colour. A steeper gradient would.
        const std::uint32_t g = 0x60 + static_cast<std::uint32_t>(y) * 0x60 / 150;
        pixels.push_back(0x203040u + (g << 8) + (x % 44 == 0 ? 0x101010u : 0u));
      }
    }
    write_bitmap("face", 176, 150, pixels);
  }
  // A language file in the sandbox, made current.
  void load_language(const std::string& lines) {
    const std::string path = dir() + "/test.lng";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the next line loads it. A second call overwrites the same file.
    std::ofstream(path) << lines;
    properties().load_language(u16(path));
  }
  // The whole screen, bars included, as a PNG under the build folder.
  static void screenshot(const std::string& name) {
    std::filesystem::create_directories(SCREENSHOT_DIR);
    platform::Bitmap screen;
    platform::compose_screen(screen);
    platform::write_png(screen, std::string(SCREENSHOT_DIR) + "/" + name);
  }
  // As a member it is constructed before the constructor's body runs, so it exists when the skin
  // with its Test.Recorder controls is loaded.
  formtest::RecorderKind kind;
};

}  // namespace menutest

namespace menutest {

// Runs `form` modally under an automation script (its screenshot names become files in the
// screenshot folder); the script should end with "quit". False when the script failed.
inline bool run_script(zazaviz::Form& form, const std::string& script) {
  std::string text;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("screenshot ", 0) == 0) {
      // "screenshot " has 11 characters, so the rest of the line from there on is the file name.
      line = "screenshot " + std::string(SCREENSHOT_DIR) + "/" + line.substr(11);
    }
    text += line + "\n";
  }
  std::vector<platform::ScriptCommand> commands;
  std::string error;
  if (!platform::parse_script(text, commands, error)) return false;
  std::filesystem::create_directories(SCREENSHOT_DIR);
  platform::ScriptHost host(std::move(commands));
  platform::set_host(&host);
  form.do_modal();
  // The host is a local variable, so the platform must let go of it before this function returns.
  platform::set_host(nullptr);
  return host.ok();
}

}  // namespace menutest
