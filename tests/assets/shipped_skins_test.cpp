#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/raster/bitmap.h"
#include "skin/properties_impl.h"
#include "tests/assets/shipped_assets.h"
#include "tools/skin/skin_check.h"
#include "tools/skin/skin_preview.h"

namespace {

using shipped::Skin;

// Every standard screen with the variant and scale each skin must choose there.
struct ScreenCase {
  bool smartphone;
  int width, height;
  int scale;
  const char* variant;  // after the form name and "_"
};
constexpr ScreenCase kScreens[] = {
    {false, 240, 320, 1, "P240x268"}, {false, 480, 640, 2, "P240x268"},
    {false, 320, 240, 1, "P320x188"}, {false, 640, 480, 2, "P320x188"},
    {false, 240, 240, 1, "P240x188"}, {true, 176, 220, 1, "S176x180"},
    {true, 240, 320, 1, "S240x266"},  {true, 320, 240, 1, "S320x240"},
    {true, 220, 176, 1, "S220x176"},
};

std::string device_name(const ScreenCase& c) {
  return std::string(c.smartphone ? "phone " : "pocket ") + std::to_string(c.width) + "x" +
         std::to_string(c.height);
}

const skintool::FormDef* find_form(const skintool::SkinSource& s, const std::u16string& name) {
  for (const auto& f : s.forms)
    if (f.name == name) return &f;
  return nullptr;
}

const skintool::ControlDef* find_control(const skintool::FormDef& f, const std::u16string& name) {
  for (const auto& c : f.controls)
    if (c.name == name) return &c;
  return nullptr;
}

std::string str(const std::u16string& s) {
  return skintool::to_utf8(s);
}

class ShippedSkin : public testing::TestWithParam<Skin> {};

TEST_P(ShippedSkin, ValidAndFittingOnEveryStandardScreen) {
  const Skin& skin = GetParam();
  const bool application = skin.app_name == u"Viruvuror_1.0";
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(device_name(c));
    std::string notes;
    const std::string report = skintool::check_skin(shipped::skin_path(skin), c.smartphone, c.width,
                                                    c.height, &skin.form, &notes);
    EXPECT_NE(report.find("valid: yes\n"), std::string::npos) << report << notes;
    // Only the application skins are offered by the skin finder; the dialogs skin fits under
    // its own name.
    EXPECT_NE(report.find(application ? "fits: yes\n" : "fits: no\n"), std::string::npos)
        << report << notes;
    EXPECT_TRUE(zazaviz::PropertiesImpl::fits_device(skintool::from_utf8(shipped::skin_path(skin)),
                                                     skin.app_name, c.width, c.height,
                                                     c.smartphone));
    EXPECT_NE(report.find("scale: " + std::to_string(c.scale) + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("form: " + skin.form + "_" + c.variant + "\n"), std::string::npos)
        << report;
  }
}

TEST_P(ShippedSkin, DecompilesAndCompilesToTheSameBytes) {
  const std::vector<std::uint8_t> bytes = shipped::read_bytes(shipped::skin_path(GetParam()));
  ASSERT_FALSE(bytes.empty());
  std::string error;
  const auto source = skintool::decompile(bytes, &error);
  ASSERT_TRUE(source) << error;
  const auto again = skintool::parse_source(skintool::write_source(*source), "decompiled", &error);
  ASSERT_TRUE(again) << error;
  const auto image = skintool::compile(*again, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(*image, bytes);
}

// An 8-bit mask as written by the build: rows top first.
std::vector<std::vector<std::uint8_t>> read_grey(const std::string& path) {
  const std::vector<std::uint8_t> b = shipped::read_bytes(path);
  std::vector<std::vector<std::uint8_t>> rows;
  if (b.size() < 54) return rows;
  auto i32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  const std::int32_t offset = i32(10), width = i32(18), height = i32(22);
  if (b[28] != 8 || width <= 0 || height <= 0) return rows;
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
  if (b.size() < static_cast<std::size_t>(offset) + stride * static_cast<std::size_t>(height))
    return rows;
  for (std::int32_t y = height - 1; y >= 0; --y) {
    const auto* row = b.data() + offset + stride * static_cast<std::size_t>(y);
    rows.emplace_back(row, row + width);
  }
  return rows;
}

// Every bitmap of the skin is there at scales 1 and 2, each with a mask of its own size (or
// none, for opaque pictures). The scale-2 one is drawn at that scale, not enlarged, and the 8-bit
// masks carry anti-aliased edges.
TEST_P(ShippedSkin, BitmapsAtBothScalesWithTheirMasks) {
  const skintool::SkinSource source = shipped::source(GetParam());
  ASSERT_FALSE(source.bitmaps.empty());
  const std::string dir = shipped::kAppDir + "/skins/" + GetParam().name + "/";
  auto dimensions = [](const std::string& path) {
    const std::vector<std::uint8_t> b = shipped::read_bytes(path);
    if (b.size() < 26) return std::pair<int, int>{0, 0};
    auto i32 = [&](int at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24; };
    return std::pair<int, int>{i32(18), std::abs(i32(22))};
  };
  for (const std::u16string& name : source.bitmaps) {
    SCOPED_TRACE(str(name));
    const std::string base = dir + str(name);
    const auto one = dimensions(base + ".bmp"), two = dimensions(base + "_x2.bmp");
    ASSERT_GT(one.first, 0);
    EXPECT_EQ(two, std::make_pair(2 * one.first, 2 * one.second));
    for (const char* mask : {"_8", "_1"}) {
      if (!std::filesystem::exists(base + mask + ".bmp")) continue;
      EXPECT_EQ(dimensions(base + mask + ".bmp"), one);
      EXPECT_EQ(dimensions(base + "_x2" + mask + ".bmp"), two);
    }
    if (!std::filesystem::exists(base + "_8.bmp")) continue;
    const auto small = read_grey(base + "_8.bmp"), large = read_grey(base + "_x2_8.bmp");
    ASSERT_EQ(small.size() * 2, large.size());
    bool enlarged = true, partial = false;
    for (std::size_t y = 0; y < large.size(); ++y)
      for (std::size_t x = 0; x < large[y].size(); ++x) {
        enlarged = enlarged && large[y][x] == small[y / 2][x / 2];
        partial = partial || (large[y][x] > 0 && large[y][x] < 255);
      }
    EXPECT_FALSE(enlarged);
    EXPECT_TRUE(partial);
  }
}

// The program reads none of these, and says so in a message box for each control.
TEST_P(ShippedSkin, SetsNoUnsupportedProperty) {
  const skintool::SkinSource source = shipped::source(GetParam());
  for (const auto& form : source.forms)
    for (const auto& control : form.controls)
      for (const char16_t* p : {u"Visible", u"Enabled", u"Gestures", u"WantFocus"}) {
        const auto& props = control.properties;
        EXPECT_FALSE(props.integers.count(p) || props.strings.count(p))
            << str(form.name) << "/" << str(control.name) << " sets " << str(p);
      }
}

// Drawn from the skin on every standard screen, in every shipped language: nothing outside its
// form or panel, nothing overlapping, every text within its room. The English sheets and screens
// stay in build/previews for people to look at.
TEST_P(ShippedSkin, PreviewFindsNoProblemInAnyLanguage) {
  const Skin& skin = GetParam();
  for (const std::string& language : shipped::languages()) {
    SCOPED_TRACE(language);
    const skintool::PreviewResult result = skintool::preview_skin(
        shipped::skin_path(skin), skin.form, shipped::kAppDir + "/" + language + ".lng");
    ASSERT_EQ(result.shots.size(), std::size(kScreens));
    for (std::size_t i = 0; i < result.shots.size(); ++i)
      EXPECT_EQ(result.shots[i].variant, skin.form + "_" + kScreens[i].variant);
    std::string all;
    for (const std::string& p : result.problems) all += p + "\n";
    EXPECT_TRUE(result.problems.empty()) << all;
    if (language == "English") {
      std::filesystem::create_directories(PREVIEW_DIR);
      const std::string stem = std::string(PREVIEW_DIR) + "/" + skin.name;
      EXPECT_TRUE(platform::write_png(skintool::contact_sheet(result, skin.name + ": " + skin.form),
                                      stem + ".png"));
      for (const skintool::PreviewShot& shot : result.shots)
        EXPECT_TRUE(platform::write_png(shot.image,
                                        stem + (shot.screen.smartphone ? "-phone-" : "-pocket-") +
                                            std::to_string(shot.screen.width) + "x" +
                                            std::to_string(shot.screen.height) + ".png"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedSkin, testing::ValuesIn(shipped::skins()),
                         [](const testing::TestParamInfo<Skin>& p) { return p.param.name; });

// The main form's controls, each under its skin name, in every variant; the program creates them
// by name, so none of them may carry a kind the skin layer would create a second one of.
TEST(ApplicationSkins, EveryVariantHoldsTheMainFormsControls) {
  const std::u16string names[] = {u"frmSkin",     u"panelTempoName", u"panelTempo", u"panelMeasure",
                                  u"panelVolume", u"chkPlayStop",    u"EasyTap",    u"Play",
                                  u"Stop",        u"Menu",           u"MenuMain"};
  for (const Skin& skin : shipped::skins()) {
    if (skin.form != "FormMain") continue;
    const skintool::SkinSource source = shipped::source(skin);
    int variants = 0;
    for (const auto& form : source.forms) {
      if (form.name.rfind(u"FormMain", 0) != 0) continue;
      ++variants;
      SCOPED_TRACE(skin.name + " " + str(form.name));
      for (const std::u16string& n : names) {
        const skintool::ControlDef* c = find_control(form, n);
        ASSERT_TRUE(c) << str(n);
        EXPECT_FALSE(c->kind && c->kind->rfind(u"Auto.", 0) == 0) << str(n);
      }
      const bool phone = form.properties.strings.at(u"Devices") == u"S";
      const auto& play = find_control(form, u"chkPlayStop")->properties.strings;
      // On the phone a check box without this Action becomes a soft-key menu item.
      if (phone) {
        EXPECT_EQ(play.count(u"Action") ? play.at(u"Action") : u"", u"BUTTON_NO_MENU");
      }
      // The selectors' templates, with the children the program looks up.
      for (const std::u16string panel :
           {u"panelTempoName", u"panelTempo", u"panelMeasure", u"panelVolume"}) {
        const auto& props = find_control(form, panel)->properties.strings;
        ASSERT_TRUE(props.count(u"FormTemplate")) << str(panel);
        const skintool::FormDef* tpl = find_form(source, props.at(u"FormTemplate"));
        ASSERT_TRUE(tpl) << str(props.at(u"FormTemplate"));
        const bool volume = panel == u"panelVolume";
        for (const std::u16string child :
             {u"btnLeft", u"btnRight", volume ? u"pbPosition" : u"frmText", u"frmFocus"})
          EXPECT_TRUE(find_control(*tpl, child)) << str(tpl->name) << "/" << str(child);
        // A template name is no prefix of another form's, so the variant choice finds it alone.
        for (const auto& other : source.forms)
          if (&other != tpl) {
            EXPECT_NE(other.name.rfind(tpl->name, 0), 0u) << str(other.name);
          }
      }
    }
    EXPECT_EQ(variants, 7);
  }
}

// The tempo number must not jump as it changes (99 to 100, 111 to 188): every digit of its font
// is as wide as every other.
TEST(ApplicationSkins, TempoDigitsAreTabular) {
  for (const Skin& skin : shipped::skins()) {
    if (skin.form != "FormMain") continue;
    zazaviz::PropertiesImpl impl(skintool::from_utf8(shipped::skin_path(skin)),
                                 zazaviz::SkinDevice::for_device(false, {240, 320}));
    ASSERT_TRUE(impl.valid());
    const skintool::SkinSource source = shipped::source(skin);
    for (const auto& form : source.forms) {
      if (form.name.rfind(u"tplTempo", 0) != 0) continue;
      const std::u16string desc = find_control(form, u"frmText")->properties.fonts.at(u"Normal");
      const auto& descs = source.fonts;
      const auto at = std::find(descs.begin(), descs.end(), desc) - descs.begin();
      ASSERT_LT(static_cast<std::size_t>(at), impl.fonts().size());
      const zazaviz::Font& font = impl.fonts()[static_cast<std::size_t>(at)];
      const int zero = font.measure(u"0").width;
      EXPECT_GT(zero, 0);
      for (char16_t d = u'1'; d <= u'9'; ++d)
        EXPECT_EQ(font.measure(std::u16string(1, d)).width, zero)
            << skin.name << " " << str(form.name) << " digit " << static_cast<char>(d);
    }
  }
}

// The window's title (the pocket computer's top bar, the phone's title area) comes from a caption
// button with a translatable text, in every variant of the main form and the about dialog.
TEST(ShippedSkins, EveryVariantTitlesItsWindow) {
  for (const Skin& skin : shipped::skins()) {
    const skintool::SkinSource source = shipped::source(skin);
    const std::u16string form_name = skintool::from_utf8(skin.form);
    int variants = 0;
    for (const auto& form : source.forms) {
      if (form.name.rfind(form_name + u"_", 0) != 0) continue;
      ++variants;
      SCOPED_TRACE(skin.name + " " + str(form.name));
      int captions = 0;
      for (const auto& c : form.controls) {
        const auto& strings = c.properties.strings;
        if (!strings.count(u"Action") || strings.at(u"Action") != u"CAPTION") continue;
        ++captions;
        EXPECT_EQ(c.kind.value_or(u""), u"Auto.Button");
        EXPECT_EQ(strings.count(u"Text") ? strings.at(u"Text") : u"",
                  skin.form == "About" ? u"About" : u"Metronome");
      }
      EXPECT_EQ(captions, 1);
    }
    EXPECT_EQ(variants, 7);
  }
}

TEST(DialogsSkin, AboutHoldsItsControls) {
  const skintool::SkinSource source = shipped::source(shipped::skins().back());
  ASSERT_EQ(source.application, u"Viruvuror_dialogs");
  int variants = 0;
  for (const auto& form : source.forms) {
    if (form.name.rfind(u"About", 0) != 0) continue;
    ++variants;
    SCOPED_TRACE(str(form.name));
    for (const std::u16string n : {u"frmProduct", u"frmLOGO", u"btnLOGO", u"btnOrvek", u"MenuMain"})
      EXPECT_TRUE(find_control(form, n)) << str(n);
    const skintool::ControlDef* ok = find_control(form, u"btnOk");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->kind.value_or(u""), u"Auto.Button");
    EXPECT_EQ(ok->properties.strings.at(u"Action"), u"BUTTON_OK");
  }
  EXPECT_EQ(variants, 7);
}

}  // namespace
