// Exact pixels of a small form, painted through the back buffer or straight to the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "skin/form.h"
#include "skin/form_impl.h"
#include "tests/skin/form_fixture.h"
#include "tests/support/form_kit.h"

namespace zazaviz {
namespace {

using formtest::Recorder;
using ::testing::ElementsAre;

// Pix has a background picture of its exact size. Bare has neither picture nor controls, so its
// pixels show what the surface was filled with before painting.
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

// Written as 0xRRGGBB, the form in which the kit reports a pixel.
constexpr std::uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00, kYellow = 0xFFFF00,
                        kGrey = 0x808080, kWhite = 0xFFFFFF;

class FormPixelsTest : public ::testing::Test {
 protected:
  // The flicker flag goes to the kit before any form exists, since a form is already in direct
  // drawing mode once it is built. The bitmap is written before the skin that names it is loaded.
  explicit FormPixelsTest(bool flicker = false) : kit({.flicker = flicker}) {
    kit.write_bitmap("bg", 40, 30, kBlue);
    kit.load_skin(kSkin);
  }

  form_kit::FormKit kit;
  formtest::RecorderKind kind;
};

// The first paint covers the window and the second only a part, with new colours set in between. A
// pixel with an old colour therefore proves that it was not painted again.
TEST_F(FormPixelsTest, PaintsBackgroundAndControlsThenRedrawsOnlyTheDirtyArea) {
  Form form(nullptr, kit.properties(), u"Pix");
  Recorder backdrop(form, u"", kModeCode);
  backdrop.set_rect({0, 12}, {40, 18});
  // Below the two skin controls in z-order, and covering rows 12 to 29. Red and Green end at row
  // 14, so they overlap it in rows 12 to 14 and must show on top.
  backdrop.set_zorder(-1);
  auto* red = formtest::find(form, u"Red");
  auto* green = formtest::find(form, u"Green");
  for (auto [r, c] : {std::pair{red, kRed}, {green, kGreen}, {&backdrop, kGrey}}) {
    r->fill = true;
    // Splits 0xRRGGBB into its bytes; the casts drop the higher bits.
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
  // Red starts at x 5 and is 10 wide, so 14 is its last column and 15 shows the background again.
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
  // The arguments are a corner and a size: columns 0 to 19 and rows 10 to 19. Green starts at
  // column 20, so it only touches the edge.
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
  // An empty size means nothing is left to paint; the paint has to reset it, or later dirty areas
  // would be joined to this one.
  EXPECT_EQ(form.impl()->dirty_size, (Size{}));
}

// A control that paints all of the dirty area opaquely hides the background and the controls
// below it there: painting starts at it, and the window shows what a full repaint shows.
TEST_F(FormPixelsTest, RepaintingUnderAnOpaqueControlStartsAtIt) {
  // The cover spans columns and rows 2 to 17. A dirty area of 8 x 8 at (4, 4) ends at 11 and lies
  // inside, while 12 columns from x 10 end at 21 and reach out. The dirty areas also overlap Red,
  // which is why Red is expected to paint in every row.
  const struct Case {
    const char* name;
    Point dirty_at;
    Size dirty_size;
    bool opaque;
    bool cover_visible;
    bool below_painted;
  } cases[] = {
      {"inside the cover", {4, 4}, {8, 8}, true, true, false},
      {"the cover's own rectangle", {2, 2}, {16, 16}, true, true, false},
      {"reaching out on the left", {0, 4}, {8, 8}, true, true, true},
      {"reaching out at the top", {4, 0}, {8, 8}, true, true, true},
      {"reaching out on the right", {10, 4}, {12, 8}, true, true, true},
      {"reaching out at the bottom", {4, 10}, {8, 12}, true, true, true},
      {"a cover that does not paint all of it", {4, 4}, {8, 8}, false, true, true},
      {"a hidden cover", {4, 4}, {8, 8}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case. The two code controls are declared after the form and so are
    // destroyed before it.
    Form form(nullptr, kit.properties(), u"Pix");
    Recorder backdrop(form, u"", kModeCode), cover(form, u"", kModeCode);
    backdrop.set_rect({0, 0}, {30, 30});
    backdrop.set_zorder(-2);
    cover.set_rect({2, 2}, {16, 16});
    cover.set_zorder(-1);
    auto* red = formtest::find(form, u"Red");  // above the cover, inside it
    for (auto [r, color] : {std::pair{&backdrop, Color{128, 128, 128}},
                            {&cover, Color{255, 255, 0}},
                            {red, Color{255, 0, 0}}}) {
      r->fill = r->record_paint = true;
      r->color = color;
    }
    cover.opaque = c.opaque;
    cover.set_visible(c.cover_visible);
    kit.pump();
    for (Recorder* r : {&backdrop, &cover, red}) r->take();

    const platform::Bitmap partial = kit.repaint_over_junk(form, c.dirty_at, c.dirty_size);
    EXPECT_EQ(backdrop.take().size(), c.below_painted ? 1u : 0u);
    // A hidden cover must neither paint nor hide what lies below it, even if it claims to be
    // opaque.
    EXPECT_EQ(cover.take().size(), c.cover_visible ? 1u : 0u);
    EXPECT_THAT(red->take(), ElementsAre("paint"));
    // The events are taken before this line because the full repaint would add its own. Comparing
    // whole bitmaps catches any pixel that was wrongly skipped.
    EXPECT_EQ(partial.pixels(), kit.full_repaint(form).pixels());
  }
}

// A control's paint that destroys a control above it: the walk goes on with the ones left.
TEST_F(FormPixelsTest, APaintThatDestroysAControlGoesOnWithTheOthers) {
  Form form(nullptr, kit.properties(), u"Pix");
  // Held by pointer so that it can be destroyed in the middle of the paint. Its z-order lies
  // between the other two, so it goes after the walk has begun and before its own turn.
  auto doomed = std::make_unique<Recorder>(form, u"", kModeCode);
  Recorder killer(form, u"", kModeCode), last(form, u"", kModeCode);
  killer.set_zorder(-1);
  doomed->set_zorder(0);
  last.set_zorder(1);
  for (Recorder* r : {&killer, doomed.get(), &last}) {
    r->set_rect({0, 0}, {40, 30});
    r->record_paint = true;
  }
  killer.on_paint = [&] { doomed.reset(); };
  form.invalidate_rect({0, 0}, form.size);
  kit.pump();
  EXPECT_EQ(doomed, nullptr);
  EXPECT_THAT(killer.take(), ElementsAre("paint"));
  EXPECT_THAT(last.take(), ElementsAre("paint"));
}

TEST_F(FormPixelsTest, BackBufferStartsCyan) {
  Form form(nullptr, kit.properties(), u"Bare");
  kit.pump();
  // With nothing else to draw, the fill of the back buffer reaches the window.
  EXPECT_EQ(kit.pixel(form, 0, 0), 0x00FFFFu);
  EXPECT_EQ(kit.pixel(form, 39, 29), 0x00FFFFu);
  EXPECT_FALSE(form.impl()->direct_drawing);
  EXPECT_NE(form.impl()->back_buffer, nullptr);
}

// The same kit and skin as above, with the flag that makes forms paint straight to the window.
class FormFlickerTest : public FormPixelsTest {
 protected:
  FormFlickerTest() : FormPixelsTest(true) {}
};

TEST_F(FormFlickerTest, DirectDrawingFillsTheDirtyAreaMagenta) {
  Form form(nullptr, kit.properties(), u"Bare");
  EXPECT_TRUE(form.impl()->direct_drawing);
  kit.pump();
  // The fill differs from the back buffer's cyan, so the colour alone tells which way was taken.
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
