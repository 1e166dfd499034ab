// The skin toolchain: the text source of a skin (docs/skin-source.md), its compiler to the binary
// image (docs/skin-file.md), the decompiler back to source or JSON, and a stored zip writer.
//
// Compiling is deterministic: the bytes depend only on the skin's content (tables sorted, trees
// balanced, strings shared), never on the order of forms, controls or properties in the source,
// except the control list, which keeps its order. So decompiling a compiled skin and compiling
// the result again gives the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace skintool {

struct PictureValue {
  std::u16string bitmap;                   // a declared bitmap name
  std::array<std::uint16_t, 8> corners{};  // x0 y0 x1 y1 x2 y2 x3 y3
  bool stretch = false;
};
struct ColorValue {
  std::uint8_t red = 0, green = 0, blue = 0;
};

// One node's properties, each table keyed and ordered by name (ordinal order).
struct PropertySet {
  std::map<std::u16string, std::int32_t> integers;
  std::map<std::u16string, std::array<std::int16_t, 2>> points;
  std::map<std::u16string, std::u16string> strings;
  std::map<std::u16string, PictureValue> pictures;
  std::map<std::u16string, ColorValue> colors;
  std::map<std::u16string, std::u16string> fonts;  // a declared font description
};

// `line`: where the node's statement is in the source (0 when not read from one), for errors.
struct ControlDef {
  std::u16string name;
  std::optional<std::u16string> kind;  // set: the control is in the form's control list
  PropertySet properties;
  int line = 0;
};
struct FormDef {
  std::u16string name;
  PropertySet properties;
  std::vector<ControlDef> controls;  // listed controls in control-list order
  int line = 0;
};
struct KindDef {
  std::u16string name;
  PropertySet properties;
  int line = 0;
};

struct SkinSource {
  std::u16string application;
  std::u16string devices;
  std::vector<std::array<std::int32_t, 2>> sizes;
  std::vector<std::u16string> bitmaps;
  std::vector<std::u16string> fonts;
  std::vector<FormDef> forms;
  std::vector<KindDef> kinds;
};

// Parses a source text. On failure returns nullopt and sets `error` to "FILE:LINE: message".
std::optional<SkinSource> parse_source(const std::string& text, const std::string& file,
                                       std::string* error);
// Compiles a parsed source. On failure (a layout limit) returns nullopt, sets `error` and, when
// given, `line` to the source line of the node at fault.
std::optional<std::vector<std::uint8_t>> compile(const SkinSource& source, std::string* error,
                                                 int* line = nullptr);
// Reads a compiled skin back; nullopt with `error` when the image is not a valid skin.
std::optional<SkinSource> decompile(const std::vector<std::uint8_t>& image, std::string* error);
// The source text of a skin, in the form `parse_source` reads.
std::string write_source(const SkinSource& source);
// The skin as JSON text.
std::string write_json(const SkinSource& source);

// A stored (uncompressed) zip archive of the named entries, in order.
struct ZipEntry {
  std::string name;
  std::vector<std::uint8_t> data;
};
std::vector<std::uint8_t> write_zip(const std::vector<ZipEntry>& entries);

// UTF-8 and UTF-16 at the tool's boundary. Unpaired surrogates become U+FFFD in UTF-8.
std::u16string from_utf8(const std::string& s);
std::string to_utf8(const std::u16string& s);

}  // namespace skintool
