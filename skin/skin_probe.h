// Skin files for a given device, as the skin search and the skin tools ask of them: the device
// facts a skin is loaded for, whether a skin's header admits a device, and what loading it for a
// device kind and screen gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "canvas/geometry.h"

namespace zazaviz {

// The device facts a skin is loaded for: the device type, the screen size and the work area
// (without the input-panel adjustment), fixed at construction.
struct SkinDevice {
  // This device's facts for a screen of the given size.
  static SkinDevice for_screen(Size screen);
  // The facts of a device of the given kind (tools that check skins for either kind).
  static SkinDevice for_device(bool smartphone, Size screen);

  bool smartphone = false;
  std::int32_t screen_width = 0;
  std::int32_t screen_height = 0;
  std::int32_t work_x = 0;
  std::int32_t work_y = 0;
  std::int32_t work_width = 0;
  std::int32_t work_height = 0;
};

// The header check of the skin at `path` for an application name (empty: any) and a screen of
// the given size on this device; reads only the header.
bool skin_fits_device(const std::u16string& path, const std::u16string& app_name, Size screen);
// The same on a device of the given kind (tools that check skins for either kind).
bool skin_fits_device(const std::u16string& path, const std::u16string& app_name,
                      std::int32_t width, std::int32_t height, bool smartphone);
// Whether the skin at `path` reads whole and is well formed; reads it all.
bool skin_well_formed(const std::u16string& path);

// One skin loaded for a device of the given kind and a screen of the given size.
struct SkinProbe {
  bool valid = false;
  int scale = 1;
  // With a form asked for (valid skins only): the name of the variant chosen, none when no
  // variant fits; and the choice's report.
  std::optional<std::u16string> form;
  std::u16string report;
};
SkinProbe probe_skin(const std::u16string& path, bool smartphone, Size screen,
                     const std::u16string* form);

}  // namespace zazaviz
