// The skins and language files the build puts next to the program, as the tests find them.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tools/skin/skin_source.h"

namespace shipped {

inline const std::string kAppDir = APP_DIR;

struct Skin {
  std::string name;         // the base name
  std::string form;         // the form the program opens on it
  std::u16string app_name;  // the application name in its header
};

// Names the parameter in test output.
inline void PrintTo(const Skin& s, std::ostream* os) {
  *os << s.name;
}

inline const std::vector<Skin>& skins() {
  static const std::vector<Skin> s = {{"Daylight", "FormMain", u"Viruvuror_1.0"},
                                      {"Stage", "FormMain", u"Viruvuror_1.0"},
                                      {"dialogs", "About", u"Viruvuror_dialogs"}};
  return s;
}

inline std::string skin_path(const Skin& s) {
  return kAppDir + "/skins/" + s.name + "/" + s.name + ".skin";
}

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The skin's source, read back from the compiled file.
inline skintool::SkinSource source(const Skin& s) {
  std::string error;
  auto src = skintool::decompile(read_bytes(skin_path(s)), &error);
  return src ? *src : skintool::SkinSource{};
}

inline const std::vector<std::string>& languages() {
  static const std::vector<std::string> l = {"English", "French", "German", "Russian", "Spanish"};
  return l;
}

}  // namespace shipped
