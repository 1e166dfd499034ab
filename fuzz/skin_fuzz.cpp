// Any bytes as a skin image: load it, choose variants and look up many names through the
// properties layer, and run the decompiler over it. Nothing may read outside the bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "skin/properties.h"
#include "skin/properties_impl.h"
#include "tools/skin/skin_source.h"

namespace {

using namespace zazaviz;

// A folder with the bitmaps the seed skins name, so that their pictures load.
const std::u16string& skin_path() {
  static const std::u16string path = [] {
    char dir[] = "/tmp/skin-fuzz-XXXXXX";
    const std::string d = mkdtemp(dir) ? dir : "/tmp";
    static const unsigned char bmp[] = {
        'B', 'M', 70, 0, 0,  0, 0,   0, 0,   0, 54, 0, 0, 0,          // file header
        40,  0,   0,  0, 2,  0, 0,   0, 2,   0, 0,  0, 1, 0, 24,  0,  // 2x2, 24 bits
        0,   0,   0,  0, 16, 0, 0,   0, 0,   0, 0,  0, 0, 0, 0,   0, 0,   0, 0, 0,
        0,   0,   0,  0, 0,  0, 255, 0, 255, 0, 0,  0, 0, 0, 255, 0, 255, 0, 0, 0};
    for (const char* name : {"p", "background", "buttons"}) {
      if (FILE* f = std::fopen((d + "/" + name + ".bmp").c_str(), "wb")) {
        std::fwrite(bmp, 1, sizeof bmp, f);
        std::fclose(f);
      }
    }
    const std::string p = d + "/fuzz.skin";
    return std::u16string(p.begin(), p.end());
  }();
  return path;
}

const std::u16string kNames[] = {u"",     u"Main",  u"Main2",       u"Size",       u"Devices",
                                 u"Text", u"Play",  u"Auto.Button", u"Background", u"Font",
                                 u"M",    u"Mainx", u"Fullscreen",  u"Position",   u"\xFFFF"};

// Every property of one node, read the way controls read them.
void read_all(Properties& props, const std::u16string& form, const std::u16string& control) {
  for (const std::u16string& n : kNames) {
    props.get_color(form, control, n, {});
    props.get_string(form, control, n, u"");
    props.get_integer(form, control, n, 0);
    props.get_scaled_integer(form, control, n, 0);
    props.get_point(form, control, n, {});
    props.get_cursor(form, control, n, nullptr);
    props.get_picture(form, control, n, Picture());
    props.get_font(form, control, n, Font());
  }
}

// Names of a (validated, finite) tree's nodes.
std::vector<std::u16string> names(const skin::SkinImage& img, std::uint32_t root) {
  std::vector<std::u16string> out;
  std::vector<std::uint32_t> stack;
  if (root) stack.push_back(root);
  while (!stack.empty() && out.size() < 64) {
    const std::uint32_t n = stack.back();
    stack.pop_back();
    out.push_back(img.string_at(img.u32(n + skin::kNodeName)));
    if (const std::uint32_t l = img.u32(n + skin::kNodeLeft)) stack.push_back(l);
    if (const std::uint32_t r = img.u32(n + skin::kNodeRight)) stack.push_back(r);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const skin::SkinImage raw(data, size);
  skin::header_check(raw, u"Viruvuror_1.0", true, 176, 220);
  skin::choose_scale(raw, false, 480, 640);
  skin::tree_search(raw, raw.u32(skin::kFormsRootOffset), u"Main");

  for (const SkinDevice& device : {SkinDevice{false, 240, 320, 0, 26, 240, 268},
                                   SkinDevice{true, 352, 440, 0, 40, 352, 360}}) {
    Properties props;
    props.set_impl(std::make_unique<PropertiesImpl>(skin_path(), bytes, device));
    PropertiesImpl& impl = props.impl();
    if (!impl.valid()) continue;
    const skin::SkinImage& img = impl.image();
    for (const std::u16string& form : names(img, img.u32(skin::kFormsRootOffset))) {
      for (const std::u16string& request : {form, form.substr(0, form.size() / 2)}) {
        const std::uint32_t node = impl.choose_form(request);
        if (!node) continue;
        props.get_form_integer(request, u"Size", 0);
        props.get_form_point(request, u"Size", {});
        props.get_form_picture(request, u"Background", Picture());
        const std::int32_t n = props.control_count(request);
        for (std::int32_t i = 0; i < n && i < 16; ++i) props.control_at(request, i);
        // A tree out of order can hide a node from the search that the walk sees; only what the
        // search finds may be asked for, as a missing control ends the program.
        for (const std::u16string& control : names(img, img.u32(node + skin::kFormControlsRoot)))
          if (impl.find_control(node, control)) read_all(props, request, control);
      }
    }
    for (const std::u16string& kind : names(img, img.u32(skin::kKindsRootOffset)))
      if (impl.find_kind(kind)) read_all(props, u"", kind);
    read_all(props, u"", u"");
  }

  std::string error;
  if (const auto source = skintool::decompile(bytes, &error)) {
    skintool::write_json(*source);
    const std::string text = skintool::write_source(*source);
    if (const auto parsed = skintool::parse_source(text, "fuzz", &error))
      skintool::compile(*parsed, &error);
  }
  return 0;
}
