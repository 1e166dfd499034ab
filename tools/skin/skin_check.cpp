#include "tools/skin/skin_check.h"

#include "skin/properties_impl.h"
#include "tools/skin/skin_source.h"

namespace skintool {

std::string check_skin(const std::string& path, bool smartphone, int width, int height,
                       const std::string* form) {
  const std::u16string wide = from_utf8(path);
  // The device kind is this call's, not the process's (whose answer is fixed at its first use):
  // it decides the device letters and the work area, as on such a device.
  zazaviz::PropertiesImpl impl(wide, zazaviz::SkinDevice::for_device(smartphone, {width, height}));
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
