#include "tools/skin/skin_check.h"

#include "skin/properties_impl.h"
#include "tools/skin/skin_source.h"

namespace skintool {

namespace {

// FIXME: replaced by the device facts and the skin file reader once they are merged.
zazaviz::SkinDevice device_for(bool smartphone, int w, int h) {
  int c = 0;
  if (smartphone)
    c = w == 176 ? 20 : w == 240 ? 27 : w == 352 ? 40 : w == 480 ? 54 : 0;
  else
    c = (w == 480 || w == 640) ? 52 : 26;
  return {smartphone, w, h, 0, c, w, h - 2 * c};
}

}  // namespace

std::string check_skin(const std::string& path, bool smartphone, int width, int height,
                       const std::string* form) {
  const std::u16string wide = from_utf8(path);
  zazaviz::PropertiesImpl impl(wide, device_for(smartphone, width, height));
  const bool fits =
      zazaviz::PropertiesImpl::fits_device(wide, u"Viruvuror_1.0", width, height, smartphone);
  std::string out = std::string("valid: ") + (impl.valid() ? "yes" : "no") + "\n";
  out += std::string("fits: ") + (fits ? "yes" : "no") + "\n";
  out += "scale: " + std::to_string(impl.scale()) + "\n";
  if (form) {
    std::uint32_t node = impl.valid() ? impl.choose_form(from_utf8(*form)) : 0;
    out +=
        "form: " +
        (node ? to_utf8(impl.image().string_at(impl.image().u32(node + zazaviz::skin::kNodeName)))
              : std::string("none")) +
        "\n";
    out += to_utf8(impl.report());
  }
  return out;
}

}  // namespace skintool
