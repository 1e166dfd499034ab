#include "tools/skin/skin_check.h"

#include <algorithm>

#include "skin/properties_impl.h"
#include "skin/skin_file.h"
#include "tools/skin/skin_source.h"

namespace skintool {

namespace sk = zazaviz::skin;

namespace {

constexpr char16_t kApplication[] = u"Viruvuror_1.0";

std::string quote(const std::u16string& s) {
  return "\"" + to_utf8(s) + "\"";
}

// Why the header is not a skin header, in the order a reader of the file would look.
std::string header_problem(const sk::SkinImage& image) {
  static constexpr std::uint8_t kZip[4] = {'P', 'K', 3, 4};
  if (image.size() >= 4 && std::equal(kZip, kZip + 4, image.data()))
    return "a zip archive without a .skin entry";
  if (image.size() < sk::kHeaderSize)
    return std::to_string(image.size()) + " bytes, fewer than the 540 of a skin header";
  for (int i = 0; i < 4; ++i)
    if (image.u16(sk::kMagicOffset + 2 * i) != sk::kMagic[i])
      return "not a compiled skin (its first 8 bytes are not the skin magic)";
  return "the application name or the device letters are not a text of at most 31 units "
         "followed by zeros";
}

// The name of picture `index` in the name list of a structurally sound image.
std::u16string picture_name(const sk::SkinImage& image, std::size_t index) {
  std::uint32_t off = sk::name_list(image).first;
  for (std::size_t i = 0; i < index; ++i)
    off += static_cast<std::uint32_t>(2 * (image.string_at(off).size() + 1));
  return image.string_at(off);
}

// The folder bitmaps are looked for in: the skin file's.
std::string folder_of(const std::string& path) {
  const auto sep = path.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string why_not_valid(const std::string& path, const zazaviz::PropertiesImpl& impl) {
  const zazaviz::SkinBytes read =
      zazaviz::read_skin_bytes(impl.skin_path(), zazaviz::SkinRead::kWhole);
  if (read.short_read)
    return read.from_archive ? "the .skin entry of the archive is cut short"
                             : "cannot be read whole (missing, unreadable or cut short)";
  const sk::SkinImage image(read.bytes.data(), read.bytes.size());
  if (!sk::header_valid(image)) return header_problem(image);
  if (!impl.damage().empty()) return "damaged: " + impl.damage();
  if (!impl.pictures().empty() && !impl.pictures().back().is_loaded()) {
    const std::string name = to_utf8(picture_name(image, impl.pictures().size() - 1));
    return "bitmap " + name + " does not load: " + folder_of(path) + name +
           ".bmp is missing or not a readable BMP";
  }
  return "not valid";
}

std::string why_not_fitting(const std::string& path, bool smartphone, int width, int height) {
  const zazaviz::SkinBytes read =
      zazaviz::read_skin_bytes(from_utf8(path), zazaviz::SkinRead::kHeader);
  const sk::SkinImage header(read.bytes.data(), read.bytes.size());
  if (!sk::header_valid(header)) return {};  // said already
  const std::u16string letters = sk::fixed_text(header, sk::kDevicesOffset);
  if (!sk::devices_suit(letters, smartphone))
    return "device letters " + quote(letters) + " do not admit a " +
           (smartphone ? "keypad smartphone (S)" : "pocket computer (P)");
  const std::u16string name = sk::fixed_text(header, sk::kAppNameOffset);
  if (name != kApplication)
    return "application name " + quote(name) + " is not " + quote(kApplication) +
           ", so the program does not offer this skin";
  return "no size entry, times 1, 2, 3 or 4, is the screen " + std::to_string(width) + "x" +
         std::to_string(height);
}

}  // namespace

std::string check_skin(const std::string& path, bool smartphone, int width, int height,
                       const std::string* form, std::string* notes) {
  const std::u16string wide = from_utf8(path);
  // The device kind is this call's, not the process's (whose answer is fixed at its first use):
  // it decides the device letters and the work area, as on such a device.
  zazaviz::PropertiesImpl impl(wide, zazaviz::SkinDevice::for_device(smartphone, {width, height}));
  const bool fits =
      zazaviz::PropertiesImpl::fits_device(wide, kApplication, width, height, smartphone);
  std::string out = std::string("valid: ") + (impl.valid() ? "yes" : "no") + "\n";
  out += std::string("fits: ") + (fits ? "yes" : "no") + "\n";
  out += "scale: " + std::to_string(impl.scale()) + "\n";
  if (form) {
    std::uint32_t node = impl.valid() ? impl.choose_form(from_utf8(*form)) : 0;
    out += "form: " +
           (node ? to_utf8(impl.image().string_at(impl.image().u32(node + sk::kNodeName)))
                 : std::string("none")) +
           "\n";
    out += to_utf8(impl.report());
  }
  if (notes) {
    notes->clear();
    if (!impl.valid()) *notes += path + ": " + why_not_valid(path, impl) + "\n";
    if (!fits) {
      const std::string why = why_not_fitting(path, smartphone, width, height);
      if (!why.empty()) *notes += path + ": " + why + "\n";
    }
  }
  return out;
}

}  // namespace skintool
