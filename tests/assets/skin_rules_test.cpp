// Design rules of the shipped skins that can be read off their sources and art: text contrast
// against what the text is drawn on, and touch targets a thumb can hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "platform/raster/bmp.h"
#include "tests/assets/shipped_assets.h"

namespace {

using shipped::Skin;
using skintool::ControlDef;
using skintool::FormDef;
using skintool::PictureValue;
using skintool::SkinSource;

std::string str(const std::u16string& s) {
  return skintool::to_utf8(s);
}

double channel(std::uint32_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of a 0x00RRGGBB colour, as the usual contrast ratio defines it.
double luminance(std::uint32_t rgb) {
  return 0.2126 * channel(rgb >> 16 & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) +
         0.0722 * channel(rgb & 0xFF);
}

double contrast(std::uint32_t a, std::uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ContrastRatio, MatchesKnownPairs) {
  EXPECT_NEAR(contrast(0x000000, 0xFFFFFF), 21.0, 1e-9);
  EXPECT_NEAR(contrast(0x777777, 0xFFFFFF), 4.48, 0.01);
  EXPECT_NEAR(contrast(0xFFFFFF, 0x777777), 4.48, 0.01);
}

class SkinArt {
 public:
  explicit SkinArt(const Skin& skin) : dir_(shipped::kAppDir + "/skins/" + skin.name + "/") {}

  // The lowest contrast of `color` against the opaque pixels of the picture's middle part (where
  // a nine-part picture puts what it stretches, and so where a centred text lies); nothing when
  // the picture has no such pixel.
  std::optional<double> lowest_contrast(const PictureValue& p, std::uint32_t color) {
    const Loaded& art = load(p.bitmap);
    if (art.colour.empty()) return std::nullopt;
    const auto& c = p.corners;
    std::optional<double> lowest;
    for (int y = c[3]; y < c[5] && y < art.colour.height(); ++y)
      for (int x = c[2]; x < c[4] && x < art.colour.width(); ++x) {
        if (!art.mask.empty() && (art.mask.pixel(x, y) & 0xFF) < 128) continue;
        const double r = contrast(color, art.colour.pixel(x, y));
        lowest = lowest ? std::min(*lowest, r) : r;
      }
    return lowest;
  }

 private:
  struct Loaded {
    platform::Bitmap colour, mask;
  };
  const Loaded& load(const std::u16string& name) {
    auto [at, added] = cache_.try_emplace(name);
    if (added) {
      const std::string base = dir_ + str(name);
      if (auto b = platform::load_bmp(base + ".bmp")) at->second.colour = *b;
      for (const char* m : {"_8.bmp", "_1.bmp"})
        if (auto b = platform::load_bmp(base + m)) at->second.mask = *b;
    }
    return at->second;
  }
  std::string dir_;
  std::map<std::u16string, Loaded> cache_;
};

bool is_button(const std::u16string& kind) {
  return kind == u"Auto.Button" || kind == u"ControlButton" || kind == u"ControlButt" ||
         kind == u"ControlCheckBox";
}
bool is_frame(const std::u16string& kind) {
  return kind == u"Auto.Frame" || kind == u"ControlFrame";
}

// For each template form, the panels (control name and background) that show it.
struct PanelUse {
  std::u16string panel;
  std::optional<PictureValue> background;
};
std::map<std::u16string, std::vector<PanelUse>> template_uses(const SkinSource& s) {
  std::map<std::u16string, std::vector<PanelUse>> uses;
  for (const FormDef& f : s.forms)
    for (const ControlDef& c : f.controls) {
      const auto tpl = c.properties.strings.find(u"FormTemplate");
      if (tpl == c.properties.strings.end()) continue;
      const auto bg = c.properties.pictures.find(u"Background");
      uses[tpl->second].push_back({c.name, bg == c.properties.pictures.end()
                                               ? std::nullopt
                                               : std::optional<PictureValue>(bg->second)});
    }
  return uses;
}

std::uint32_t rgb(const skintool::ColorValue& c) {
  return static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 |
         c.blue;
}

int z_order(const ControlDef& c) {
  const auto z = c.properties.integers.find(u"ZOrder");
  return z == c.properties.integers.end() ? 0 : z->second;
}

// The opaque picture of another control of the form that holds `c` and lies below it (a label on
// the tap pad, a text on a card), if any; a focus ring is no such picture.
std::optional<PictureValue> picture_below(SkinArt& art, const FormDef& form, const ControlDef& c) {
  const auto& points = c.properties.points;
  if (!points.count(u"Position") || !points.count(u"Size")) return std::nullopt;
  const auto at = points.at(u"Position"), size = points.at(u"Size");
  std::optional<PictureValue> found;
  int found_z = 0;
  for (const ControlDef& o : form.controls) {
    const auto& op = o.properties.points;
    if (&o == &c || !op.count(u"Position") || !op.count(u"Size")) continue;
    const auto oat = op.at(u"Position"), osize = op.at(u"Size");
    const bool holds = oat[0] <= at[0] && oat[1] <= at[1] && at[0] + size[0] <= oat[0] + osize[0] &&
                       at[1] + size[1] <= oat[1] + osize[1];
    if (!holds || z_order(o) > z_order(c)) continue;
    for (const char16_t* name : {u"Normal", u"Background"})
      if (auto p = o.properties.pictures.find(name);
          p != o.properties.pictures.end() && art.lowest_contrast(p->second, 0)) {
        if (!found || z_order(o) >= found_z) found = p->second, found_z = z_order(o);
        break;
      }
  }
  return found;
}

// Every text a skin draws, in every look but the disabled one, reads against the picture it lies
// on: the control's own picture for that look, else that of a control below holding it, else its
// panel's background or its form's.
// The tempo number asks for more than the other texts: it is read from a music stand.
class ShippedSkinRules : public testing::TestWithParam<Skin> {};

TEST_P(ShippedSkinRules, TextsContrastWithWhatTheyAreDrawnOn) {
  constexpr double kText = 4.5, kTempo = 7.0;
  const SkinSource source = shipped::source(GetParam());
  ASSERT_FALSE(source.forms.empty());
  SkinArt art(GetParam());
  const auto uses = template_uses(source);
  int checked = 0;
  for (const FormDef& form : source.forms) {
    // What the form's controls lie on: the form's background, or for a template the backgrounds
    // of the panels that show it.
    std::vector<std::pair<std::optional<PictureValue>, bool>> backdrops;  // picture, tempo
    const auto own = form.properties.pictures.find(u"Background");
    if (own != form.properties.pictures.end()) backdrops.emplace_back(own->second, false);
    if (auto u = uses.find(form.name); u != uses.end() && own == form.properties.pictures.end())
      for (const PanelUse& p : u->second)
        backdrops.emplace_back(p.background, p.panel == u"panelTempo");
    for (const ControlDef& c : form.controls) {
      if (!c.kind) continue;
      const auto& props = c.properties;
      std::vector<std::pair<std::u16string, std::u16string>> looks;  // look, its fallback
      if (is_frame(*c.kind)) {
        looks.emplace_back(u"Normal", u"Normal");
      } else if (is_button(*c.kind)) {
        for (const char16_t* l : {u"Normal", u"Pressed", u"Highlighted"})
          looks.emplace_back(l, u"Normal");
        if (*c.kind == u"ControlCheckBox")
          for (const char16_t* l : {u"CheckedNormal", u"CheckedPressed", u"CheckedHighlighted"})
            looks.emplace_back(l, u"CheckedNormal");
      }
      for (const auto& [look, fallback] : looks) {
        const std::u16string& font_look = props.fonts.count(look) ? look : fallback;
        if (!props.fonts.count(font_look)) continue;  // draws no text
        SCOPED_TRACE(str(form.name) + "/" + str(c.name) + " " + str(look));
        const auto colour = props.colors.find(props.colors.count(look) ? look : fallback);
        ASSERT_NE(colour, props.colors.end()) << "a text without a colour is drawn black";
        const auto picture = props.pictures.find(props.pictures.count(look) ? look : fallback);
        std::vector<std::pair<std::optional<PictureValue>, bool>> under = backdrops;
        if (picture != props.pictures.end()) {
          for (auto& u : under) u.first = picture->second;
        } else if (const auto card = picture_below(art, form, c)) {
          for (auto& u : under) u.first = *card;
        }
        ASSERT_FALSE(under.empty()) << "drawn on nothing the skin knows";
        for (const auto& [pic, tempo] : under) {
          ASSERT_TRUE(pic) << "drawn on a panel without a background";
          const auto lowest = art.lowest_contrast(*pic, rgb(colour->second));
          ASSERT_TRUE(lowest) << "on " << str(pic->bitmap) << ", which has no opaque middle";
          const bool number = tempo && c.name == u"frmText";
          EXPECT_GE(*lowest, number ? kTempo : kText) << "on " << str(pic->bitmap);
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// On the touch screen every control a thumb aims at is at least 32 x 32 pixels at scale 1: the
// selectors' arrows, the volume bar, play/stop, the tap pad and the dialog buttons the skin
// draws. Keypad phones have no pointer: their variants are reached by keys alone, so they are
// left out.
TEST_P(ShippedSkinRules, TouchTargetsAreAtLeast32Pixels) {
  constexpr int kMin = 32;
  const SkinSource source = shipped::source(GetParam());
  std::set<std::u16string> touch_templates;
  int checked = 0;
  std::map<std::u16string, int> variants;  // per form: its pocket variants
  auto check = [&](const FormDef& form) {
    for (const ControlDef& c : form.controls) {
      if (!c.kind) continue;
      const bool target = is_button(*c.kind) || *c.kind == u"ControlProgress" ||
                          *c.kind == u"FormMainMetronome::EasyTapControl";
      if (!target) continue;
      // The window draws these itself (title, OK), not the skin.
      const auto action = c.properties.strings.find(u"Action");
      if (action != c.properties.strings.end() &&
          (action->second == u"BUTTON_OK" || action->second == u"CAPTION"))
        continue;
      const auto size = c.properties.points.find(u"Size");
      ASSERT_NE(size, c.properties.points.end()) << str(form.name) << "/" << str(c.name);
      EXPECT_GE(size->second[0], kMin) << str(form.name) << "/" << str(c.name);
      EXPECT_GE(size->second[1], kMin) << str(form.name) << "/" << str(c.name);
      ++checked;
    }
  };
  for (const FormDef& form : source.forms) {
    const auto devices = form.properties.strings.find(u"Devices");
    if (devices == form.properties.strings.end() || devices->second != u"P") continue;
    ++variants[form.name.substr(0, form.name.find(u'_'))];
    check(form);
    for (const ControlDef& c : form.controls)
      if (auto t = c.properties.strings.find(u"FormTemplate"); t != c.properties.strings.end())
        touch_templates.insert(t->second);
  }
  for (const FormDef& form : source.forms)
    if (touch_templates.count(form.name)) check(form);
  EXPECT_FALSE(variants.empty());
  for (const auto& [name, count] : variants) EXPECT_EQ(count, 3) << str(name);
  EXPECT_GT(checked, 0);
}

// A button the skin draws can take the focus (the selectors' arrows never do), and Enter then
// presses it: the focus must show. Buttons the window or the soft keys stand for are left out.
TEST_P(ShippedSkinRules, EveryFocusableButtonShowsItsFocus) {
  const SkinSource source = shipped::source(GetParam());
  int checked = 0;
  for (const FormDef& form : source.forms)
    for (const ControlDef& c : form.controls) {
      if (!c.kind || !is_button(*c.kind) || *c.kind == u"ControlButt") continue;
      const auto action = c.properties.strings.find(u"Action");
      if (action != c.properties.strings.end() &&
          (action->second == u"CAPTION" || action->second == u"BUTTON_OK"))
        continue;
      EXPECT_TRUE(c.properties.pictures.count(u"Focus")) << str(form.name) << "/" << str(c.name);
      ++checked;
    }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedSkinRules, testing::ValuesIn(shipped::skins()),
                         [](const testing::TestParamInfo<Skin>& p) { return p.param.name; });

}  // namespace
