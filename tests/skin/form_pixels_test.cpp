// Exact pixels of a small form, painted through the back buffer or straight to the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "skin/form.h"
#include "skin/form_impl.h"
#include "tests/skin/form_fixture.h"
#include "tests/support/form_kit.h"

namespace zazaviz {
namespace {

using formtest::Recorder;
using ::testing::ElementsAre;

const char* const kSkin = R"(application "Viruvuror_1.0"
size 240 320
bitmap bg
form Pix
  point Size 40 30
  picture Background bg 0 0 0 0 40 30 40 30 stretch
  control Red Test.Recorder
    point Position 5 5
    point Size 10 10
  control Green Test.Recorder
    point Position 20 5
    point Size 10 10
form Bare
  point Size 40 30
)";

constexpr std::uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00, kYellow = 0xFFFF00,
                        kGrey = 0x808080, kWhite = 0xFFFFFF;

class FormPixelsTest : public ::testing::Test {
 protected:
  explicit FormPixelsTest(bool flicker = false) : kit({.flicker = flicker}) {
    kit.write_bitmap("bg", 40, 30, kBlue);
    kit.load_skin(kSkin);
  }

  form_kit::FormKit kit;
  formtest::RecorderKind kind;
};

TEST_F(FormPixelsTest, PaintsBackgroundAndControlsThenRedrawsOnlyTheDirtyArea) {
  Form form(nullptr, kit.properties(), u"Pix");
  Recorder backdrop(form, u"", kModeCode);
  backdrop.set_rect({0, 12}, {40, 18});
  backdrop.set_zorder(-1);
  auto* red = formtest::find(form, u"Red");
  auto* green = formtest::find(form, u"Green");
  for (auto [r, c] : {std::pair{red, kRed}, {green, kGreen}, {&backdrop, kGrey}}) {
    r->fill = true;
    r->color = Color{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                     static_cast<std::uint8_t>(c)};
    r->record_paint = true;
  }
  kit.pump();
  ASSERT_EQ(kit.window_pixels(form).width(), 40);
  EXPECT_EQ(kit.pixel(form, 0, 0), kBlue);
  EXPECT_EQ(kit.pixel(form, 39, 11), kBlue);
  EXPECT_EQ(kit.pixel(form, 5, 5), kRed);
  EXPECT_EQ(kit.pixel(form, 14, 14), kRed);
  EXPECT_EQ(kit.pixel(form, 15, 5), kBlue);
  EXPECT_EQ(kit.pixel(form, 20, 5), kGreen);
  EXPECT_EQ(kit.pixel(form, 29, 14), kGreen);
  EXPECT_EQ(kit.pixel(form, 5, 15), kGrey);
  EXPECT_EQ(kit.pixel(form, 39, 29), kGrey);
  EXPECT_EQ(kit.pixel(form, 0, 12), kGrey);
  for (Recorder* r : {red, green, &backdrop}) r->take();

  // New colours everywhere, but only (0, 10)-(20, 20) is dirty.
  red->color = Color{255, 255, 0};
  backdrop.color = Color{255, 255, 255};
  form.invalidate_rect({0, 10}, {20, 10});
  kit.pump();
  EXPECT_THAT(red->take(), ElementsAre("paint"));
  EXPECT_THAT(backdrop.take(), ElementsAre("paint"));
  EXPECT_THAT(green->take(), ElementsAre());  // does not overlap the dirty area
  EXPECT_EQ(kit.pixel(form, 6, 10), kYellow);
  EXPECT_EQ(kit.pixel(form, 14, 14), kYellow);
  EXPECT_EQ(kit.pixel(form, 6, 9), kRed);  // above the dirty area: the old pixels
  EXPECT_EQ(kit.pixel(form, 0, 19), kWhite);
  EXPECT_EQ(kit.pixel(form, 19, 12), kWhite);
  EXPECT_EQ(kit.pixel(form, 20, 16), kGrey);  // right of it
  EXPECT_EQ(kit.pixel(form, 0, 20), kGrey);   // below it
  EXPECT_EQ(kit.pixel(form, 0, 10), kBlue);   // the background, drawn again under the controls
  EXPECT_EQ(form.impl()->dirty_size, (Size{}));
}

TEST_F(FormPixelsTest, BackBufferStartsCyan) {
  Form form(nullptr, kit.properties(), u"Bare");
  kit.pump();
  EXPECT_EQ(kit.pixel(form, 0, 0), 0x00FFFFu);
  EXPECT_EQ(kit.pixel(form, 39, 29), 0x00FFFFu);
  EXPECT_FALSE(form.impl()->direct_drawing);
  EXPECT_NE(form.impl()->back_buffer, nullptr);
}

class FormFlickerTest : public FormPixelsTest {
 protected:
  FormFlickerTest() : FormPixelsTest(true) {}
};

TEST_F(FormFlickerTest, DirectDrawingFillsTheDirtyAreaMagenta) {
  Form form(nullptr, kit.properties(), u"Bare");
  EXPECT_TRUE(form.impl()->direct_drawing);
  kit.pump();
  EXPECT_EQ(kit.pixel(form, 0, 0), 0xFF00FFu);
  EXPECT_EQ(form.impl()->back_buffer, nullptr);

  Form pix(nullptr, kit.properties(), u"Pix");
  kit.pump();
  EXPECT_EQ(kit.pixel(pix, 0, 0), kBlue);
  // A dirty area reaching past the window is cut to the client area.
  pix.invalidate_rect({30, 20}, {50, 50});
  kit.pump();
  EXPECT_EQ(kit.pixel(pix, 39, 29), kBlue);
}

}  // namespace
}  // namespace zazaviz
