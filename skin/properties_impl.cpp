/*
 * Turns skin bytes into a usable skin and finds forms, controls and kinds in it. The constructors
 * fill bytes_ and then call load(), which checks the image, picks the scale and builds the
 * pictures and fonts. The lookups read the image at offsets without checks of their own, so they
 * rely on load() having validated it. choose_form picks a variant for the device, find_control
 * searches below that variant, and find_kind searches a tree that belongs to the whole skin; each
 * remembers its last hit.
 */
#include "skin/properties_impl.h"

#include <utility>

#include "foundation/os/log.h"
#include "platform/core/text.h"
#include "skin/device.h"
#include "skin/skin_file.h"

namespace zazaviz {

using namespace skin;

PropertiesImpl::PropertiesImpl() {
  log_record_sizes();
  load();
}

SkinDevice SkinDevice::for_screen(Size screen) {
  return for_device(is_smartphone(), screen);
}

// Only the device type and screen size are filled in; the other facts keep their defaults.
// work_area_for derives the origin and size of the work area from them.
SkinDevice SkinDevice::for_device(bool smartphone, Size screen) {
  WorkAreaFacts facts;
  facts.smartphone = smartphone;
  facts.screen = {screen.width, screen.height};
  platform::Point origin;
  platform::Size size;
  work_area_for(facts, origin, size);
  return {facts.smartphone, screen.width, screen.height, origin.x,
          origin.y,         size.width,   size.height};
}

PropertiesImpl::PropertiesImpl(std::u16string path, Size screen)
    : PropertiesImpl(std::move(path), SkinDevice::for_screen(screen)) {}

PropertiesImpl::PropertiesImpl(std::u16string path, const SkinDevice& device)
    : path_(std::move(path)), device_(device) {
  log_record_sizes();
  SkinBytes read = read_skin_bytes(path_, SkinRead::kWhole);
  bytes_ = std::move(read.bytes);
  // Tested first, so an oversized file gets its own message. Both failures empty bytes_, so load()
  // never works on part of a skin.
  if (read.too_large) {
    os::get_log() << u"Error: skin [" << path_ << u"] is larger than 8 MiB: refused\n";
    bytes_.clear();
  } else if (read.short_read) {
    os::get_log() << u"Error: skin [" << path_
                  << (read.from_archive ? u"] failed to load from archive\n"
                                        : u"] failed to load\n");
    bytes_.clear();
  }
  load();
}

// Takes the image by value, so the caller's bytes can go away; no file is read for the image
// itself.
PropertiesImpl::PropertiesImpl(std::u16string path, std::vector<std::uint8_t> image,
                               const SkinDevice& device)
    : path_(std::move(path)), bytes_(std::move(image)), device_(device) {
  log_record_sizes();
  load();
}

void PropertiesImpl::log_record_sizes() {
  liba::WideOStream& log = os::get_log();
  log << u"sizeof(IntegerNode)=" << int{IntegerNode::Size} << u"\n";
  log << u"IntegerNode::Size=" << int{IntegerNode::Size} << u"\n";
  log << u"sizeof(PointNode)=" << int{PointNode::Size} << u"\n";
  log << u"PointNode::Size=" << int{PointNode::Size} << u"\n";
  log << u"sizeof(ColorNode)=" << int{ColorNode::Size} << u"\n";
  log << u"ColorNode::Size=" << int{ColorNode::Size} << u"\n";
  log << u"sizeof(StringNode)=" << int{StringNode::Size} << u"\n";
  log << u"StringNode::Size=" << int{StringNode::Size} << u"\n";
  log << u"sizeof(PictureNode)=" << int{PictureNode::Size} << u"\n";
  log << u"PictureNode::Size=" << int{PictureNode::Size} << u"\n";
}

bool PropertiesImpl::fits_device(const std::u16string& path, const std::u16string& app_name,
                                 Size screen) {
  return fits_device(path, app_name, screen.width, screen.height, is_smartphone());
}

bool PropertiesImpl::fits_device(const std::u16string& path, const std::u16string& app_name,
                                 std::int32_t width, std::int32_t height, bool smartphone) {
  const SkinBytes read = read_skin_bytes(path, SkinRead::kHeader);
  const SkinImage header(read.bytes.data(), read.bytes.size());
  return header_check(header, app_name, smartphone, width, height);
}

// Says nothing about the device or the pictures: a skin that passes here can still end up invalid
// in load() when a picture fails.
bool PropertiesImpl::well_formed(const std::u16string& path) {
  const SkinBytes read = read_skin_bytes(path, SkinRead::kWhole);
  const SkinImage image(read.bytes.data(), read.bytes.size());
  return !read.short_read && header_valid(image) && validate_skin(image).empty();
}

PropertiesImpl::~PropertiesImpl() = default;

// Each step depends on the one before: the header check guards the full validation, and only a
// validated image has its names and trees read. On an early return valid_ is false; damage_ is set
// only when validate_skin found the fault.
void PropertiesImpl::load() {
  // Made from the pointer and size of bytes_, so bytes_ must have its final content by now and
  // must not change later.
  view_ = SkinImage(bytes_.data(), bytes_.size());
  if (!header_valid(view_)) return;
  damage_ = validate_skin(view_);
  if (!damage_.empty()) {
    std::u16string why(damage_.begin(), damage_.end());
    os::get_log() << u"Error: skin [" << path_ << u"] is damaged: " << why << u"\n";
    return;
  }
  valid_ = true;
  // Chosen before the pictures and fonts are built, since each of them is given the scale.
  scale_ = choose_scale(view_, device_.smartphone, device_.screen_width, device_.screen_height);

  const NameList names = name_list(view_);
  std::uint32_t off = names.first;
  // Reads one name and steps over it and its terminator, in 16-bit units: "abc" moves off by 2 *
  // (3 + 1) = 8 bytes.
  auto next = [&] {
    std::u16string s = view_.string_at(off);
    off += static_cast<std::uint32_t>(2 * (s.size() + 1));
    return s;
  };
  for (std::int32_t i = 0; i < names.pictures; ++i) {
    const std::u16string name = next();
    pictures_.emplace_back(path_, name, false, scale_);
    if (!pictures_.back().is_loaded()) {
      os::get_log() << u"PropertiesImpl::PropertiesImpl picture failed to load {" << name << u"}\n";
      // One missing picture makes the whole skin invalid, so record indexes always refer to a
      // complete list.
      valid_ = false;
      return;
    }
  }
  // Font descriptions follow the picture names directly, so this loop must run second, from where
  // off stopped.
  for (std::int32_t i = 0; i < names.fonts; ++i) {
    FontDesc desc;
    desc.scale = scale_;
    parse_font_description(next(), desc);
    font_descs_.push_back(desc);
    fonts_.emplace_back(desc);
  }
}

std::optional<std::u16string> PropertiesImpl::chosen_form_name(std::u16string_view name) {
  const std::uint32_t node = choose_form(name);
  if (!node) return std::nullopt;
  return image().string_at(image().u32(node + skin::kNodeName));
}

// Visits the whole tree, because any node whose name starts with `name` is a variant. The widest
// one that fits wins, then the tallest. With a 480 x 640 work area and variants of 240 x 320, 480
// x 320, 480 x 640 and 640 x 480, the third is chosen; the last is too wide.
std::uint32_t PropertiesImpl::choose_form(std::u16string_view name) {
  // Answers a repeated name without a search; the report then still describes the search that
  // found it.
  if (form_node_ != 0 && name == form_name_) return form_node_;
  form_name_.clear();
  form_node_ = 0;
  // find_control compares only the control name, so a node kept from another form would be
  // returned for a control of the same name.
  control_name_.clear();
  control_node_ = 0;
  if (name.empty() || !valid_) return 0;

  report_.clear();
  std::int32_t best_w = 0, best_h = 0;
  std::uint32_t chosen = 0;
  ++searches_;
  std::vector<std::uint32_t> stack{view_.u32(kFormsRootOffset)};
  while (!stack.empty()) {
    const std::uint32_t node = stack.back();
    stack.pop_back();
    const std::uint32_t name_off = view_.u32(node + kNodeName);
    if (!view_.starts_with(name_off, name)) {
      report_ += u"-" + view_.string_at(name_off) + u"\n";
    } else {
      report_ += u"+" + view_.string_at(name_off);
      std::int32_t w = 0, h = 0;
      if (const std::uint32_t r = table_search(view_, node, Table::kPoint, u"Size")) {
        w = view_.i16(r + 2) * scale_;
        h = view_.i16(r + 4) * scale_;
      }
      std::u16string letters;
      if (const std::uint32_t r = table_search(view_, node, Table::kString, u"Devices"))
        letters = view_.string_at(view_.u16(r + 2));
      std::int32_t fullscreen = 0;
      if (const std::uint32_t r = table_search(view_, node, Table::kInteger, u"Fullscreen"))
        fullscreen = view_.i32(r + 4);
      report_ +=
          u" Size=" + platform::decimal(w) + u" " + platform::decimal(h) + u" Devices=" + letters;
      // A full-screen variant is measured against the screen, the others against the work area.
      const std::int32_t ref_w = fullscreen ? device_.screen_width : device_.work_width;
      const std::int32_t ref_h = fullscreen ? device_.screen_height : device_.work_height;
      if (devices_suit(letters, device_.smartphone)) {
        report_ += u" good_for_device";
        // A variant without a Size counts as 0 x 0: it fits and is taken if nothing larger does.
        // With equal sizes the later one in tree order wins.
        if (w <= ref_w && h <= ref_h && (w > best_w || (w == best_w && h >= best_h))) {
          chosen = node;
          best_w = w;
          best_h = h;
        }
      }
      report_ += u"\n";
    }
    // Pre-order: the node, its left subtree, then its right subtree.
    if (const std::uint32_t right = view_.u32(node + kNodeRight)) stack.push_back(right);
    if (const std::uint32_t left = view_.u32(node + kNodeLeft)) stack.push_back(left);
  }
  // A failed choice is not cached, so asking again repeats the search and renews the report.
  if (chosen != 0) {
    form_name_ = std::u16string(name);
    form_node_ = chosen;
  }
  return chosen;
}

// form_node must be the node of the latest choose_form call: a cache hit returns without looking
// at it.
std::uint32_t PropertiesImpl::find_control(std::uint32_t form_node, std::u16string_view control) {
  if (control_node_ != 0 && control == control_name_) return control_node_;
  ++searches_;
  control_node_ = tree_search(view_, view_.u32(form_node + kFormControlsRoot), control);
  control_name_ = control_node_ ? std::u16string(control) : std::u16string();
  return control_node_;
}

// This cache survives a change of form, as the kinds tree hangs off the image and not off a form.
std::uint32_t PropertiesImpl::find_kind(std::u16string_view kind) {
  if (kind.empty()) return 0;
  if (kind_node_ != 0 && kind == kind_name_) return kind_node_;
  ++searches_;
  kind_node_ = tree_search(view_, view_.u32(kKindsRootOffset), kind);
  kind_name_ = kind_node_ ? std::u16string(kind) : std::u16string();
  return kind_node_;
}

}  // namespace zazaviz
