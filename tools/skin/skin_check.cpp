/*
 * Asks the program's own skin loader about one skin on one device and screen, and turns the answer
 * into text lines. check_skin takes the verdict from probe_skin and skin_fits_device. When notes
 * are wanted it then runs why_not_valid and, for a skin that does not fit, why_not_fitting, which
 * read the file again to find the reasons. Those helpers explain the verdict and cannot change it.
 * Reasons against validity come first, then those against the fit, then the font warnings.
 */
#include "tools/skin/skin_check.h"

#include <algorithm>
#include <vector>

#include "canvas/font.h"
#include "canvas/picture.h"
#include "platform/raster/font.h"
#include "skin/skin_file.h"
#include "skin/skin_image.h"
#include "skin/skin_probe.h"
#include "tools/skin/skin_source.h"

namespace skintool {

namespace sk = zazaviz::skin;

namespace {

// Goes to skin_fits_device and is compared again in why_not_fitting, so the verdict and its
// explanation test the same name.
constexpr char16_t kApplication[] = u"Viruvuror_1.0";

std::string quote(const std::u16string& s) {
  return "\"" + to_utf8(s) + "\"";
}

// Why the header is not a skin header, in the order a reader of the file would look.
std::string header_problem(const sk::SkinImage& image) {
  // The four bytes a zip file starts with. This test comes first, since an archive would otherwise
  // be reported as too short or as having the wrong magic.
  static constexpr std::uint8_t kZip[4] = {'P', 'K', 3, 4};
  if (image.size() >= 4 && std::equal(kZip, kZip + 4, image.data()))
    return "a zip archive without a .skin entry";
  // Tested before the magic, so that a file cut short is described by its length.
  if (image.size() < sk::kHeaderSize)
    return std::to_string(image.size()) + " bytes, fewer than the 540 of a skin header";
  for (int i = 0; i < 4; ++i)
    if (image.u16(sk::kMagicOffset + 2 * i) != sk::kMagic[i])
      return "not a compiled skin (its first 8 bytes are not the skin magic)";
  // Reached by elimination: the caller found the header invalid, and its size and magic have just
  // passed.
  return "the application name or the device letters are not a text of at most 31 units "
         "followed by zeros";
}

// The names of the name list of a structurally sound image: pictures, then font descriptions.
std::vector<std::u16string> list_names(const sk::SkinImage& image) {
  // The list is a run of zero-terminated strings without a table of offsets, so each start follows
  // from the length of the string before it. The result keeps that order, which lets the caller
  // index it.
  const sk::NameList list = sk::name_list(image);
  std::vector<std::u16string> names;
  std::uint32_t off = list.first;
  // Added in 64 bits, so the sum of the two counts cannot overflow.
  for (std::int64_t i = 0; i < std::int64_t{list.pictures} + list.fonts; ++i) {
    names.push_back(image.string_at(off));
    // The terminator counts too: a name of 4 units moves the offset by 2 * (4 + 1) = 10 bytes.
    off += static_cast<std::uint32_t>(2 * (names.back().size() + 1));
  }
  return names;
}

// The folder bitmaps are looked for in: the skin file's.
std::string folder_of(const std::string& path) {
  // Keeps the separator, so a file name can be appended directly: "skins/a.skin" gives "skins/",
  // and a bare "a.skin" gives an empty folder.
  const auto sep = path.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// Folds A to Z only, byte by byte, so other letters in UTF-8 must match exactly. The sizes are
// compared first because this form of std::equal reads as many bytes of b as a has.
bool same_ascii_case(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Everything that keeps the skin from being valid; with a sound structure, also a warning for
// each font face that is not installed.
std::vector<std::string> why_not_valid(const std::string& path, int scale,
                                       std::vector<std::string>& warnings) {
  const std::u16string wide = from_utf8(path);
  const zazaviz::SkinBytes read = zazaviz::read_skin_bytes(wide, zazaviz::SkinRead::kWhole);
  if (read.too_large) return {"larger than 8 MiB: refused"};
  if (read.short_read)
    return {read.from_archive ? "the .skin entry of the archive is cut short"
                              : "cannot be read whole (missing, unreadable or cut short)"};
  const sk::SkinImage image(read.bytes.data(), read.bytes.size());
  if (!sk::header_valid(image)) return {header_problem(image)};
  std::vector<std::string> problems;
  for (const std::string& damage : sk::skin_problems(image))
    problems.push_back("damaged: " + damage);
  // A damaged structure ends the check, because the name list below is walked by counts and
  // offsets taken from the image.
  if (!problems.empty()) return problems;

  const sk::NameList list = sk::name_list(image);
  const std::vector<std::u16string> names = list_names(image);
  for (std::int32_t i = 0; i < list.pictures; ++i) {
    // Loads each bitmap with the probe's scale instead of just looking for the file, so one that
    // exists but cannot be read is reported too. The loop goes on after a failure and lists them
    // all.
    if (zazaviz::Picture(wide, names[i], false, scale).is_loaded()) continue;
    const std::string name = to_utf8(names[i]);
    problems.push_back("bitmap " + name + " does not load: " + folder_of(path) + name +
                       ".bmp is missing or not a readable BMP");
  }
  std::vector<std::u16string> faces;
  for (std::int32_t i = 0; i < list.fonts; ++i) {
    zazaviz::FontDesc desc;
    // Font descriptions follow the pictures in the list: with 3 pictures, font 0 is names[3].
    sk::parse_font_description(names[list.pictures + i], desc);
    // The face is cut before it is compared with the earlier ones, so two faces that differ only
    // past that length give one warning.
    const std::u16string face = desc.face.substr(0, platform::kFaceNameMax);
    if (face.empty() || std::find(faces.begin(), faces.end(), face) != faces.end()) continue;
    faces.push_back(face);
    platform::FontRequest request;
    request.face = face;
    const auto font = platform::RasterFont::create(request);
    if (!font) {
      warnings.push_back("font face " + quote(face) + " is not installed and no face stands in");
      continue;
    }
    // A font can be created although the face is absent, with another one standing in. That shows
    // when none of its families bears the requested name.
    const std::vector<std::string>& families = font->families();
    if (std::none_of(families.begin(), families.end(),
                     [&](const std::string& f) { return same_ascii_case(f, to_utf8(face)); }))
      warnings.push_back(
          "font face " + quote(face) + " is not installed; " +
          (families.empty() ? std::string("another face") : quote(from_utf8(families.front()))) +
          " stands in");
  }
  return problems;
}

// Every reason the skin is not offered on the device.
std::vector<std::string> why_not_fitting(const std::string& path, bool smartphone, int width,
                                         int height) {
  // The header is enough here: the device letters, the application name and the size table all lie
  // in it.
  const zazaviz::SkinBytes read =
      zazaviz::read_skin_bytes(from_utf8(path), zazaviz::SkinRead::kHeader);
  const sk::SkinImage header(read.bytes.data(), read.bytes.size());
  if (!sk::header_valid(header)) return {};  // said already
  std::vector<std::string> reasons;
  const std::u16string letters = sk::fixed_text(header, sk::kDevicesOffset);
  if (!sk::devices_suit(letters, smartphone))
    reasons.push_back("device letters " + quote(letters) + " do not admit a " +
                      (smartphone ? "keypad smartphone (S)" : "pocket computer (P)"));
  const std::u16string name = sk::fixed_text(header, sk::kAppNameOffset);
  if (name != kApplication)
    reasons.push_back("application name " + quote(name) + " is not " + quote(kApplication) +
                      ", so the program does not offer this skin");
  // The size rule alone: the header check with letters that admit the device.
  bool size_fits = false;
  // A screen of 0x0 or a first entry of 0x0 accepts any size. Otherwise one factor must fit both
  // sides: an entry of 240x320 suits a 480x640 screen with factor 2, but not a 480x320 one.
  const sk::SizeEntry first = sk::size_entry(header, 0);
  if ((width == 0 && height == 0) || (first.width == 0 && first.height == 0)) size_fits = true;
  for (int i = 1; i <= 4 && !size_fits; ++i)
    for (int j = 0; j < sk::kSizeEntries && !size_fits; ++j) {
      const sk::SizeEntry e = sk::size_entry(header, j);
      // Multiplied in 64 bits, because the sides come from the file and four times a large one
      // could overflow 32 bits.
      size_fits = std::int64_t{i} * e.width == width && std::int64_t{i} * e.height == height;
    }
  if (!size_fits)
    reasons.push_back("no size entry, times 1, 2, 3 or 4, is the screen " + std::to_string(width) +
                      "x" + std::to_string(height));
  return reasons;
}

}  // namespace

std::string check_skin(const std::string& path, bool smartphone, int width, int height,
                       const std::string* form, std::string* notes, bool* usable) {
  const std::u16string wide = from_utf8(path);
  // The device kind is this call's, not the process's (whose answer is fixed at its first use):
  // it decides the device letters and the work area, as on such a device.
  const std::u16string wide_form = form ? from_utf8(*form) : std::u16string();
  // A null form pointer means that no variant choice is asked for, and then the form lines below
  // are left out as well.
  const zazaviz::SkinProbe probe =
      zazaviz::probe_skin(wide, smartphone, {width, height}, form ? &wide_form : nullptr);
  const bool fits = zazaviz::skin_fits_device(wide, kApplication, width, height, smartphone);
  std::string out = std::string("valid: ") + (probe.valid ? "yes" : "no") + "\n";
  out += std::string("fits: ") + (fits ? "yes" : "no") + "\n";
  out += "scale: " + std::to_string(probe.scale) + "\n";
  if (form) {
    out += "form: " + (probe.form ? to_utf8(*probe.form) : std::string("none")) + "\n";
    out += to_utf8(probe.report);
  }
  if (usable) *usable = probe.valid && fits;
  if (notes) {
    notes->clear();
    std::vector<std::string> warnings;
    // Runs for a valid skin too, because it also collects the font warnings.
    std::vector<std::string> lines = why_not_valid(path, probe.scale, warnings);
    // The probe has the last word. Reasons found here are dropped when it accepted the skin, and
    // when it refused one for which no reason was found, a plain "not valid" keeps the notes from
    // being empty.
    if (probe.valid) lines.clear();
    if (!probe.valid && lines.empty()) lines.push_back("not valid");
    if (!fits)
      for (const std::string& why : why_not_fitting(path, smartphone, width, height))
        lines.push_back(why);
    for (const std::string& w : warnings) lines.push_back("warning: " + w);
    for (const std::string& line : lines) *notes += path + ": " + line + "\n";
  }
  return out;
}

}  // namespace skintool
