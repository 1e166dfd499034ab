// One loaded skin: the image, its pictures and fonts, the scale chosen for the screen, the device
// facts it was loaded for, and the lookup caches. `Properties` owns exactly one and replaces it as
// a whole when a skin is loaded; nothing keeps references into it across a load. Immutable after
// construction apart from the caches. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/font.h"
#include "canvas/geometry.h"
#include "canvas/picture.h"
#include "skin/skin_image.h"
#include "skin/skin_probe.h"
#include "skin/string_translator.h"

namespace zazaviz {

class PropertiesImpl : public StringTranslator {
 public:
  // No skin: every lookup reports the missing skin.
  PropertiesImpl();
  // Loads the skin at `path` (a plain file or the first ".skin" entry of a stored zip archive)
  // for this device and a screen of the given size. Never fails: the result has a valid skin or
  // not.
  PropertiesImpl(std::u16string path, Size screen);
  // The same for given device facts (tests, tools).
  PropertiesImpl(std::u16string path, const SkinDevice& device);
  // Loads the skin image that `image` holds, as if read from `path` (tests, tools, fuzzing).
  PropertiesImpl(std::u16string path, std::vector<std::uint8_t> image, const SkinDevice& device);
  ~PropertiesImpl() override;

  PropertiesImpl(const PropertiesImpl&) = delete;
  PropertiesImpl& operator=(const PropertiesImpl&) = delete;

  bool valid() const { return valid_; }
  const skin::SkinImage& image() const { return view_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const std::u16string& skin_path() const { return path_; }
  int scale() const { return scale_; }
  const SkinDevice& device() const { return device_; }
  Size screen_size() const { return {device_.screen_width, device_.screen_height}; }
  Rect work_area() const {
    return Rect(Point{device_.work_x, device_.work_y},
                Size{device_.work_width, device_.work_height});
  }
  // Why a structurally damaged image was refused (empty otherwise).
  const std::string& damage() const { return damage_; }

  // The skin's pictures and fonts, in list order (valid skins only).
  const std::vector<Picture>& pictures() const { return pictures_; }
  const std::vector<Font>& fonts() const { return fonts_; }
  const std::vector<FontDesc>& font_descs() const { return font_descs_; }

  // The header check of the skin at `path` for an application name (empty: any) and a screen
  // size on this device; reads only the header.
  static bool fits_device(const std::u16string& path, const std::u16string& app_name, Size screen);
  // Whether the skin at `path` reads whole and is well formed (`validate_skin`); reads it all.
  static bool well_formed(const std::u16string& path);
  static bool fits_device(const std::u16string& path, const std::u16string& app_name,
                          std::int32_t width, std::int32_t height, bool smartphone);

  // Form variant choice: the chosen form node for `name`, or 0; fills the form cache and the
  // report. The skin must be valid.
  std::uint32_t choose_form(std::u16string_view name);
  // The name of the variant choose_form picks for `name`; none when it picks none.
  std::optional<std::u16string> chosen_form_name(std::u16string_view name);
  const std::u16string& report() const { return report_; }

  // The node of `control` in the controls tree of `form_node`, through the control cache.
  std::uint32_t find_control(std::uint32_t form_node, std::u16string_view control);
  // The kind node of `kind`, through the kind cache; 0 for an empty name.
  std::uint32_t find_kind(std::u16string_view kind);

  // How many tree searches ran (the caches' effect is visible in tests and benchmarks).
  std::uint64_t searches() const { return searches_; }

 private:
  void load();
  static void log_record_sizes();

  std::u16string path_;
  std::vector<std::uint8_t> bytes_;
  skin::SkinImage view_;
  bool valid_ = false;
  std::string damage_;
  SkinDevice device_;
  int scale_ = 1;
  std::vector<Picture> pictures_;
  std::vector<Font> fonts_;
  std::vector<FontDesc> font_descs_;

  std::u16string form_name_;
  std::uint32_t form_node_ = 0;
  std::u16string control_name_;
  std::uint32_t control_node_ = 0;
  std::u16string kind_name_;
  std::uint32_t kind_node_ = 0;
  std::u16string report_;
  std::uint64_t searches_ = 0;
};

}  // namespace zazaviz
