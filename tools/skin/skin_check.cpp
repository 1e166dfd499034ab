#include "tools/skin/skin_check.h"

#include "platform/device.h"
#include "skin/properties_impl.h"
#include "tools/skin/skin_source.h"

namespace skintool {

std::string check_skin(const std::string& path, bool smartphone, int width, int height,
                       const std::string* form) {
  const std::u16string wide = from_utf8(path);
  // The emulated device the program would run on: its kind decides the device letters and the
  // work area, as on the device itself.
  platform::DeviceProfile profile = platform::device_profile();
  profile.kind = smartphone ? platform::DeviceKind::kSmartphone : platform::DeviceKind::kPocket;
  profile.width = width;
  profile.height = height;
  platform::set_device_profile(profile);
  const zazaviz::Size screen{width, height};
  zazaviz::PropertiesImpl impl(wide, screen);
  const bool fits = zazaviz::PropertiesImpl::fits_device(wide, u"Viruvuror_1.0", screen);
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
