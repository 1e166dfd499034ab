// The compiled skin image: byte layout, bounds-checked reading, structural validation, the header
// check with the scale choice, the font description parser, and the tree and table searches.
//
// A skin image is one block of bytes; every record is read straight out of it by offset. Nothing
// here owns the bytes: `SkinImage` is a view that the owner (a `PropertiesImpl`, the skin tools)
// keeps alive. Every read is checked against the block, so even an unvalidated image is never read
// outside its bytes; `validate_skin` decides whether an image is a well-formed skin (see
// docs/skin-file.md for the rule). Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/font.h"

namespace zazaviz {

namespace skin {

constexpr std::uint32_t kHeaderSize = 540;
constexpr std::uint32_t kNodeSize = 60;      // control and kind nodes
constexpr std::uint32_t kFormNodeSize = 68;  // form nodes before their control list
constexpr int kSizeEntries = 32;
constexpr int kTextUnits = 32;

// Header field offsets.
constexpr std::uint32_t kMagicOffset = 0;
constexpr std::uint32_t kAppNameOffset = 8;
constexpr std::uint32_t kFormsRootOffset = 72;
constexpr std::uint32_t kKindsRootOffset = 76;
constexpr std::uint32_t kPictureCountOffset = 80;
constexpr std::uint32_t kFontCountOffset = 84;
constexpr std::uint32_t kNameListOffset = 88;
constexpr std::uint32_t kSizeTableOffset = 92;
constexpr std::uint32_t kSizeEntryBytes = 12;
constexpr std::uint32_t kDevicesOffset = 476;
constexpr char16_t kMagic[4] = {0x0421, 0x043A, 0x0438, 0x043D};

// Node field offsets.
constexpr std::uint32_t kNodeLeft = 0;
constexpr std::uint32_t kNodeRight = 4;
constexpr std::uint32_t kNodeName = 8;
constexpr std::uint32_t kNodeTables = 12;  // six (first, past-last) pairs
constexpr std::uint32_t kFormControlsRoot = 60;
constexpr std::uint32_t kFormControlCount = 64;
constexpr std::uint32_t kFormControlList = 68;

// The six property tables of a node, in node order.
enum class Table { kInteger = 0, kPoint = 1, kString = 2, kPicture = 3, kColor = 4, kFont = 5 };
constexpr int kTableCount = 6;

// Record sizes, as the loader logs them.
struct IntegerNode {
  static constexpr std::uint32_t Size = 8;
};
struct PointNode {
  static constexpr std::uint32_t Size = 6;
};
struct StringNode {
  static constexpr std::uint32_t Size = 4;
};
struct PictureNode {
  static constexpr std::uint32_t Size = 20;
};
struct ColorNode {
  static constexpr std::uint32_t Size = 6;
};

constexpr std::uint32_t record_size(Table t) {
  switch (t) {
    case Table::kInteger:
    case Table::kFont:
      return IntegerNode::Size;
    case Table::kPoint:
      return PointNode::Size;
    case Table::kString:
      return StringNode::Size;
    case Table::kPicture:
      return PictureNode::Size;
    case Table::kColor:
      return ColorNode::Size;
  }
  return 0;
}
// IntegerNode tables and font tables start on multiples of 4; every other table on even offsets.
constexpr std::uint32_t table_alignment(Table t) {
  return (t == Table::kInteger || t == Table::kFont) ? 4 : 2;
}

// Ordinal comparison of UTF-16 names: units as unsigned numbers, a prefix orders first.
int compare_ordinal(std::u16string_view a, std::u16string_view b);

// A read-only, bounds-checked view of a skin image. A read that would leave the image yields 0
// (for strings: the text up to the end of the image stops there), so no caller can read outside
// the bytes whatever the offsets say.
class SkinImage {
 public:
  SkinImage() = default;
  SkinImage(const std::uint8_t* data, std::size_t size);

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  std::uint8_t u8(std::uint32_t off) const { return contains(off, 1) ? data_[off] : 0; }
  std::uint16_t u16(std::uint32_t off) const;
  std::uint32_t u32(std::uint32_t off) const;
  std::int16_t i16(std::uint32_t off) const { return static_cast<std::int16_t>(u16(off)); }
  std::int32_t i32(std::uint32_t off) const { return static_cast<std::int32_t>(u32(off)); }

  // True when a zero-terminated string starts at `off`: even, inside, terminated inside.
  bool string_ok(std::uint32_t off) const;
  // The string at `off` (up to its zero unit or the image's end).
  std::u16string string_at(std::uint32_t off) const;
  // Ordinal comparison of `want` with the string at `off`, without copying it.
  int compare(std::u16string_view want, std::uint32_t off) const;
  // Whether the string at `off` begins with `prefix`.
  bool starts_with(std::uint32_t off, std::u16string_view prefix) const;

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  // One past the last zero unit at an even offset (0 when there is none): a string at an even
  // offset below it ends inside the image.
  std::size_t zero_end_ = 0;
};

// ---- Header ----

struct SizeEntry {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The three header checks: at least 540 bytes, well-formed application name and device letters,
// the magic.
bool header_valid(const SkinImage& image);
// The text of a 32-unit field (units before its zero).
std::u16string fixed_text(const SkinImage& image, std::uint32_t off);
SizeEntry size_entry(const SkinImage& image, int j);

// Whether device letters admit the device: empty admits all; "S" smartphones, "P" the others.
bool devices_suit(std::u16string_view letters, bool smartphone);

// The header check for an application name (empty: any) and screen size (w, h). On true, `scale`
// (when given) receives the multiplier of the exact fit, or 1 when the skin fits otherwise.
bool header_check(const SkinImage& image, std::u16string_view app_name, bool smartphone,
                  std::int32_t w, std::int32_t h, int* scale = nullptr);

// The loader's scale for a valid skin on a screen: exact fit first, then best fit, else 1.
int choose_scale(const SkinImage& image, bool smartphone, std::int32_t w, std::int32_t h);

// ---- Structure ----

// What a validation looked at: tree nodes checked and table records checked. Each distinct
// controls tree is walked once and each distinct table range checked once, however many forms or
// nodes share it; a node walked again in another tree is only followed, not checked again.
struct ValidationCounts {
  std::uint64_t nodes = 0;
  std::uint64_t records = 0;
};

// Checks every offset, table, string, index and tree of a skin whose header is valid against the
// image. Returns an empty text when the image is well formed, otherwise what is wrong first.
std::string validate_skin(const SkinImage& image, ValidationCounts* counts = nullptr);

// Every distinct problem `validate_skin` can find in the image, in the order found (empty when it
// is well formed). A node outside the image or reached twice is not walked further.
std::vector<std::string> skin_problems(const SkinImage& image);

// Names that the header's name list holds: P picture names, then F font descriptions. The image
// must have passed `validate_skin`.
struct NameList {
  std::int32_t pictures = 0;
  std::int32_t fonts = 0;
  std::uint32_t first = 0;  // offset of the first name
};
NameList name_list(const SkinImage& image);

// ---- Searches ----

// The node of `name` in the tree rooted at `root`, or 0.
std::uint32_t tree_search(const SkinImage& image, std::uint32_t root, std::u16string_view name);

// The record of `name` in one of the node's tables, or 0.
std::uint32_t table_search(const SkinImage& image, std::uint32_t node, Table table,
                           std::u16string_view name);

// (first, past-last) of one of the node's tables.
inline std::uint32_t table_first(const SkinImage& image, std::uint32_t node, Table t) {
  return image.u32(node + kNodeTables + 8 * static_cast<std::uint32_t>(t));
}
inline std::uint32_t table_past(const SkinImage& image, std::uint32_t node, Table t) {
  return image.u32(node + kNodeTables + 8 * static_cast<std::uint32_t>(t) + 4);
}

// ---- Font descriptions ----

// Parses a font description over `desc`: "size bold italic underline face with spaces", the
// three flags nonzero for set. A description that stops early keeps the remaining fields.
void parse_font_description(std::u16string_view text, FontDesc& desc);

}  // namespace skin

}  // namespace zazaviz
