// A small About form for the dialog's tests, and writers for what the dialog reads from the
// program's folder: logos, portal.txt and a language file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/stock_controls.h"
#include "dialogs/form_about.h"
#include "foundation/os/path.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/form_kit.h"

namespace about_test {

inline const char* const kSkin = R"(application "Viruvuror_dialogs"
size 240 320
size 240 240
bitmap grey
fontdesc "10 0 0 0 Tahoma"
form About
  point Size 200 120
  integer StartPosition 1
  picture Background grey 0 0 0 0 4 4 4 4 stretch
  control btnOk Auto.Button
    point Position 10 90
    point Size 40 20
    picture Normal grey 0 0 0 0 4 4 4 4 stretch
  control frmProduct
    point Position 10 0
    point Size 180 20
    font Normal "10 0 0 0 Tahoma"
  control frmLOGO
    point Position 10 30
    point Size 40 20
  control btnLOGO
    point Position 10 30
    point Size 40 20
    integer ZOrder 1
  control btnOrvek
    point Position 100 30
    point Size 40 20
    picture Normal grey 0 0 0 0 4 4 4 4 stretch
  control MenuMain
)";

struct Session {
  explicit Session(const form_kit::Options& options = {}) : kit(options) {
    zazaviz::register_stock_controls();
    kit.write_bitmap("grey", 4, 4, 0x808080);
    kit.load_skin(kSkin);
  }
  ~Session() { zazaviz::clear_control_kinds(); }

  std::string app() const { return kit.dir() + "/app/"; }
  // NAME.bmp in the program's folder.
  void write_logo(const std::string& name, int width, int height) {
    test_bmp::write_file(app() + name + ".bmp",
                         test_bmp::encode(width, height, 24, {},
                                          std::vector<std::uint32_t>(
                                              static_cast<std::size_t>(width) * height, 0x3060C0)));
  }
  void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // A language file with these lines, made current.
  void use_language(const std::string& lines) {
    const std::string path = kit.dir() + "/dialog.lng";
    write_text(path, lines);
    kit.properties().load_language(form_kit::FormKit::u16(path));
  }

  form_kit::FormKit kit;
};

// The shipped dialogs skin, logos, portal.txt and English texts from `bin` copied into the kit's
// program folder, and loaded for the device's screen.
inline void use_shipped_dialogs(form_kit::FormKit& kit, const std::filesystem::path& bin) {
  namespace fs = std::filesystem;
  const fs::path app = fs::path(kit.dir()) / "app";
  fs::create_directories(app / "skins");
  fs::copy(bin / "skins/dialogs", app / "skins/dialogs", fs::copy_options::recursive);
  for (const char* file : {"portal.txt", "English.lng", "Orvek_LOGO_S.bmp", "Orvek_LOGO_S_8.bmp",
                           "Orvek_LOGO_M.bmp", "Orvek_LOGO_M_8.bmp", "Orvek_LOGO_S_x2.bmp",
                           "Orvek_LOGO_S_x2_8.bmp", "Orvek_LOGO_M_x2.bmp", "Orvek_LOGO_M_x2_8.bmp"})
    fs::copy_file(bin / file, app / file);
  const platform::Size screen = platform::screen_size();
  kit.properties().load_skin(os::expand_path(dialogs::kDialogsSkin),
                             form_kit::FormKit::u16(app / "English.lng"),
                             zazaviz::Size{screen.width, screen.height});
}

}  // namespace about_test
