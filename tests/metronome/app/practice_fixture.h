// The main form on the shipped skins in a program folder of the kit's own, run modally under an
// automation script that opens the practice dialog from the "Menu" soft key.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controls/stock_controls.h"
#include "menus/menu_bars.h"
#include "metronome/app/form_main.h"
#include "metronome/app/resources.h"
#include "metronome/app/skin_choice.h"
#include "platform/hosts/automation.h"
#include "platform/ui/host.h"
#include "tests/support/form_kit.h"

namespace practice_test {

namespace fs = std::filesystem;

// "Practice" is the third item from the menu's end (Practice, About, Exit): Up from the first
// item wraps round to the last.
inline const std::string kOpenPractice =
    "wait 500ms\nkey press SOFT2\nwait 200ms\n"
    "key press UP\nkey press UP\nkey press UP\nkey press RETURN\nwait 500ms\n";

class PracticeDialog : public ::testing::Test {
 protected:
  void start(const std::string& skin) {
    const fs::path bin = BIN_DIR;
    const fs::path app = fs::path(kit.dir()) / "app";
    fs::create_directories(app / "skins");
    // Two skins and two languages, so the menu holds the Skin and Language sub-menus.
    for (const char* s : {"Daylight", "Stage"})
      fs::copy(bin / "skins" / s, app / "skins" / s, fs::copy_options::recursive);
    for (const char* l : {"English", "German"})
      fs::copy(bin / (std::string(l) + ".lng"), app / (std::string(l) + ".lng"));
    for (const char* w : {"ding.wav", "chpok.wav"}) fs::copy(bin / w, app / w);
    metronome_resources::install();  // the soft-key bars' resources
    zazaviz::register_stock_controls();
    zazaviz::install_menu_managers();
    zazaviz::select_skin(kit.properties(), std::u16string(skin.begin(), skin.end()));
    zazaviz::select_language(kit.properties(), u"");
    form = std::make_unique<FormMainMetronome>(kit.properties());
    kit.activate(*form);
  }
  void TearDown() override {
    form.reset();
    zazaviz::set_menu_manager_factory(nullptr);
  }
  // Runs the main form modally under `script` (its screenshots go to the screenshot folder);
  // it ends with "quit". False when the script failed.
  bool run(const std::string& script) {
    std::vector<platform::ScriptCommand> commands;
    std::string error;
    std::string text;
    std::istringstream in(script + "quit\n");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("screenshot ", 0) == 0)
        line = "screenshot " + std::string(SCREENSHOT_DIR) + "/" + line.substr(11);
      text += line + "\n";
    }
    if (!platform::parse_script(text, commands, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    fs::create_directories(SCREENSHOT_DIR);
    platform::ScriptHost host(std::move(commands));
    platform::set_host(&host);
    form->do_modal();
    platform::set_host(nullptr);
    return host.ok();
  }

  form_kit::FormKit kit;
  std::unique_ptr<FormMainMetronome> form;

 public:
  explicit PracticeDialog(const form_kit::Options& options) : kit(options) {}
};

}  // namespace practice_test
