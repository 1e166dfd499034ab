// Test support: a program folder ("%app_path%"), a system folder ("%windows%") and a registry
// inside a temporary folder, with helpers that write compiled skins and language files there.
#pragma once

#include <filesystem>
#include <string>

#include "platform/storage/folders.h"
#include "platform/ui/device.h"
#include "tests/skin/skin_fixture.h"
#include "tests/support/temp_dir.h"

namespace test_support {

class SkinPlaces {
 public:
  SkinPlaces() {
    std::filesystem::create_directories(sandbox.dir / "app/skins");
    std::filesystem::create_directories(sandbox.dir / "windows");
    platform::override_folder(platform::Folder::windows, sandbox.dir / "windows");
    platform::set_device_profile(platform::DeviceProfile{});
  }
  ~SkinPlaces() { platform::override_folder(platform::Folder::windows, ""); }

  std::string app() const { return sandbox.dir / "app"; }
  std::string windows() const { return sandbox.dir / "windows"; }

  // A pocket-computer skin designed for w x h, tagged `tag`, at `path` (folders made).
  static void write_skin(const std::string& path, int w = 240, int h = 320,
                         const std::string& tag = "Viruvuror_1.0") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    skintest::write_file(
        path, skintest::compile("application \"" + tag + "\"\ndevices \"P\"\n" + "size " +
                                std::to_string(w) + " " + std::to_string(h) + "\nform Main\n"));
  }
  static void write_language(const std::string& path, const std::string& body = "Skin=Skin\n") {
    write_file(path, body);
  }

  Sandbox sandbox;
};

inline std::u16string u16(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

}  // namespace test_support
