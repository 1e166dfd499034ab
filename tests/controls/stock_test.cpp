// The stock controls on forms of a small skin: frames, buttons, check boxes, pictures, progress
// bars and panels, with exact pixels for the painting rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "controls/control_beat_indicator.h"
#include "controls/control_button.h"
#include "controls/control_frame.h"
#include "controls/control_panel.h"
#include "controls/control_picture.h"
#include "controls/control_progress.h"
#include "controls/stock_controls.h"
#include "platform/raster/dc.h"
#include "skin/form.h"
#include "skin/form_impl.h"
#include "skin/keys.h"
#include "skin/skin_image.h"
#include "tests/support/form_kit.h"

namespace zazaviz {
namespace {

using ::testing::ElementsAre;

// These colours are 0xRRGGBB values in the form that pixel reads answer, so a test compares a
// pixel with them directly. The bitmaps the fixture writes are filled with them, which lets one
// pixel tell which picture was painted there.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                        kGrey = 0x808080, kYellow = 0xFFFF00, kCyan = 0x00FFFF, kMagenta = 0xFF00FF,
                        kBlack = 0;

// The literal is raw, so the two backslashes before n reach the skin text as they stand, while the
// loaded text holds one, as the line tests expect. Controls without an Auto kind, such as Box,
// Named or Volume, do not come with the form; a test constructs them with the same name to pick up
// their properties. A bitmap named here needs a file written by the fixture before the skin is
// loaded.
const char* const kSkin = R"(application "Viruvuror_1.0"
size 240 320
bitmap grey
bitmap red
bitmap green
bitmap blue
bitmap yellow
bitmap cyan
bitmap magenta
bitmap holed
bitmap wide
bitmap glass
fontdesc "10 0 0 0 Tahoma"
form Main
  point Size 100 60
  integer StartPosition 1
  picture Background grey 0 0 0 0 4 4 4 4 stretch
  control Play Auto.Button
    point Position 10 10
    point Size 20 10
    picture Normal red 0 0 0 0 4 4 4 4 stretch
    picture Pressed green 0 0 0 0 4 4 4 4 stretch
    picture Disabled blue 0 0 0 0 4 4 4 4 stretch
    picture Highlighted yellow 0 0 0 0 4 4 4 4 stretch
    picture NormalFocus cyan 0 0 0 0 4 4 4 4 stretch
  control Plain Auto.Button
    point Position 40 10
    point Size 20 10
    picture Normal magenta 0 0 0 0 4 4 4 4 stretch
  control Holed Auto.Button
    point Position 70 10
    point Size 4 4
    picture Normal holed 0 0 0 0 4 4 4 4 tile
  control Box
    point Position 10 30
    point Size 20 10
    string Text "Off"
    picture Normal red 0 0 0 0 4 4 4 4 stretch
    picture CheckedNormal green 0 0 0 0 4 4 4 4 stretch
  control Named
    point Position 40 30
    point Size 20 10
    string Text "Off"
    string CheckedText "On"
    integer Checked 1
  control Label Auto.Frame
    point Position 0 45
    point Size 60 15
    string Text "one\\ntwo"
    font Normal "10 0 0 0 Tahoma"
  control Wrapped Auto.Frame
    point Position 0 45
    point Size 60 15
    string Text "one\\ntwo"
    integer Wrap 1
    integer AutoSize 1
    font Normal "10 0 0 0 Tahoma"
  control Sized Auto.Frame
    point Size 500 2
    string Text "x"
    integer AutoSize 1
    font Normal "10 0 0 0 Tahoma"
  control Shrunk Auto.Picture
    point Position 60 40
    point Size 8 16
    picture Picture wide 0 0 0 0 16 4 16 4 stretch
  control Small Auto.Picture
    point Position 80 40
    point Size 10 10
    picture Picture red 0 0 0 0 4 4 4 4 stretch
  control Holder Auto.Panel
    point Position 50 0
    point Size 40 20
    string FormTemplate "Inner"
form Inner
  point Size 40 20
  picture Background yellow 0 0 0 0 4 4 4 4 stretch
  control Child Auto.Button
    point Position 5 5
    point Size 10 10
    picture Normal blue 0 0 0 0 4 4 4 4 stretch
form Texts
  point Size 100 80
  integer StartPosition 1
  picture Background grey 0 0 0 0 4 4 4 4 stretch
  control Centred Auto.Frame
    point Position 10 5
    point Size 80 20
    point BorderMin 3 2
    point BorderMax 3 6
    picture Normal yellow 0 0 0 0 4 4 4 4 stretch
    font Normal "10 0 0 0 Tahoma"
    color Normal 200 0 0
    string Text "Tempo"
  control Tall Auto.Frame
    point Position 10 30
    point Size 80 44
    point BorderMin 3 2
    picture Normal yellow 0 0 0 0 4 4 4 4 stretch
    font Normal "10 0 0 0 Tahoma"
    color Normal 0 0 200
    string Text "one\\ntwo\\nthree"
    integer Wrap 1
    integer Ellipsis 1
form Looks
  point Size 100 60
  picture Background grey 0 0 0 0 4 4 4 4 stretch
  control Volume
    point Position 0 0
    point Size 22 4
    picture Background grey 0 0 0 0 4 4 4 4 stretch
    picture Progress red 0 0 0 0 4 4 4 4 stretch
    picture Track blue 0 0 0 0 4 4 4 4 stretch
    picture TrackDisabled yellow 0 0 0 0 4 4 4 4 stretch
    integer TrackSize 2
  control Full
    point Position 0 5
    point Size 22 4
    picture Background grey 0 0 0 0 4 4 4 4 stretch
    picture Track blue 0 0 0 0 4 4 4 4 stretch
    integer TrackSize 22
  control Leftwards
    point Position 0 0
    point Size 22 4
    picture Background grey 0 0 0 0 4 4 4 4 stretch
    picture Progress red 0 0 0 0 4 4 4 4 stretch
    picture Track blue 0 0 0 0 4 4 4 4 stretch
    integer TrackSize 2
    integer Orientation 1
  control Empty
    point Position 0 0
    point Size 10 10
    picture Background cyan 0 0 0 0 4 4 4 4 stretch
  control Lost
    point Size 10 10
    string FormTemplate "Nowhere"
  control OnlyNormal
    point Size 10 10
    picture Normal red 0 0 0 0 4 4 4 4 stretch
  control NoHighlightFocus
    point Size 10 10
    picture Normal red 0 0 0 0 4 4 4 4 stretch
    picture Highlighted yellow 0 0 0 0 4 4 4 4 stretch
form Faces
  point Size 100 40
  integer StartPosition 1
  picture Background grey 0 0 0 0 4 4 4 4 stretch
  control Face Auto.Button
    point Position 5 5
    point Size 40 20
    picture Normal cyan 0 0 0 0 4 4 4 4 stretch
    picture Pressed yellow 0 0 0 0 4 4 4 4 stretch
    font Normal "10 0 0 0 Tahoma"
    font Pressed "10 0 0 0 Tahoma"
    string Text "A"
form Layers
  point Size 150 40
  picture Background grey 0 0 0 0 4 4 4 4 stretch
  control Top Auto.Button
    point Position 5 5
    point Size 40 20
    picture Normal cyan 0 0 0 0 4 4 4 4 stretch
    picture Focus holed 0 0 0 0 4 4 4 4 stretch
    font Normal "10 0 0 0 Tahoma"
    string Text "A"
  control Masked Auto.Button
    point Position 55 5
    point Size 40 20
    picture Normal holed 0 0 0 0 4 4 4 4 stretch
  control Glass Auto.Button
    point Position 105 5
    point Size 40 20
    picture Normal glass 0 0 0 0 4 4 4 4 stretch
form Beats
  point Size 100 40
  integer StartPosition 1
  picture Background grey 0 0 0 0 4 4 4 4 stretch
  control Cells Auto.BeatIndicator
    point Position 10 10
    point Size 50 10
    picture Normal blue 0 0 0 0 4 4 4 4 stretch
    color Lit 255 0 0
    picture AccentLit green 0 0 0 0 4 4 4 4 stretch
    color Rest 255 255 255
    integer Gap 2
    integer CellWidth 8
  control Row Auto.Panel
    point Position 10 25
    point Size 50 10
    string FormTemplate "tplCells"
form tplCells
  point Size 50 10
  control Inside Auto.BeatIndicator
    point Position 0 0
    point Size 50 10
    color Normal 0 0 255
)";

// A form that records what its controls report.
class Owner : public Form {
 public:
  using Form::Form;
  // The name is narrowed character by character, which suits the ASCII names of the skins here.
  // For a check box a second entry records its state at the moment of the call, so the log shows
  // whether the toggle came before the report or after it.
  int on_click(Control* sender, int value) override {
    events.push_back("click " + std::string(sender->name.begin(), sender->name.end()) + " " +
                     std::to_string(value));
    if (auto* box = dynamic_cast<ControlCheckBox*>(sender))
      events.push_back(box->checked ? "checked" : "unchecked");
    return 0;
  }
  // The request is recorded and not applied to the bar. The drag test relies on this to show that
  // a request alone leaves the value as it was.
  int on_position_requested(Control*, double value) override {
    events.push_back("request " + std::to_string(value));
    return 0;
  }
  // The cast is unchecked, so a sender must derive from ControlProgressBase. std::to_string writes
  // a double with six decimals, hence entries such as "changed 1.000000".
  int on_value_changed(Control* sender) override {
    events.push_back("changed " + std::to_string(static_cast<ControlProgressBase*>(sender)->value));
    return 0;
  }
  // Swapping empties the log while handing it over, so an expectation sees just what happened
  // since the previous take. Tests also call it bare to drop events of their preparation.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
  std::vector<std::string> events;
};

class StockTest : public ::testing::Test {
 protected:
  // The order matters: the kinds are registered before a form can be built from the skin, and the
  // bitmap files exist before load_skin reads the text that names them. Forms are made later, in
  // the test bodies.
  StockTest() {
    register_stock_controls();
    for (auto [name, color] : {std::pair{"grey", kGrey},
                               {"red", kRed},
                               {"green", kGreen},
                               {"blue", kBlue},
                               {"yellow", kYellow},
                               {"cyan", kCyan},
                               {"magenta", kMagenta}})
      kit.write_bitmap(name, 4, 4, color);
    // The mask repeats 0, 0, 1, 1 in its four rows, so columns 0 and 1 are transparent and columns
    // 2 and 3 opaque. For the tiled Holed button at x 70 this means that 70 and 71 miss and 72 and
    // 73 hit.
    kit.write_bitmap("holed", 4, 4, kRed);
    // Transparent left half.
    test_bmp::write_mask1(kit.dir() + "/holed_1.bmp", 4, 4,
                          {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1});
    kit.write_bitmap("wide", 16, 4, kGreen);
    kit.write_bitmap("glass", 4, 4, kYellow);
    // The 16 values are one alpha for each pixel of the 4 x 4 bitmap. At 128 of 255 no pixel is
    // fully opaque, so a button with this picture lets what lies below shine through over its
    // whole area.
    test_bmp::write_mask8(kit.dir() + "/glass_8.bmp", 4, 4, std::vector<std::uint32_t>(16, 128));
    kit.load_skin(kSkin);
  }
  // The registration is not tied to a form or to the kit, so it is undone here; otherwise the
  // kinds would still be there for the next test. Forms are locals of the test bodies and are gone
  // by now.
  ~StockTest() override { clear_control_kinds(); }

  template <class T>
  T* find(Form& form, const std::u16string& name) {
    // The answer is null both for an unknown name and for a control of another type, so a non-null
    // result proves the kind as well as the presence.
    return dynamic_cast<T*>(form.find_control(name));
  }
  // Paints the form and answers its pixel.
  std::uint32_t pixel(Form& form, int x, int y) {
    // The whole form is marked dirty before the messages are pumped, and painting leaves the dirty
    // area empty. A test about dirty rectangles must therefore read them before it calls this
    // again. To read more pixels of the same painting, use kit.pixel, which does not repaint.
    form.invalidate_rect({0, 0}, form.size);
    kit.pump();
    return kit.pixel(form, x, y);
  }

  // As a member the kit is built before the constructor body uses it and outlives the forms that
  // the test bodies create on its properties.
  form_kit::FormKit kit;
};

// --- registration ---

TEST_F(StockTest, TheFourAutoKindsComeFromTheSkinWithoutCode) {
  Owner form(nullptr, kit.properties(), u"Main");
  EXPECT_NE(find<ControlButton>(form, u"Play"), nullptr);
  EXPECT_NE(find<ControlFrame>(form, u"Label"), nullptr);
  EXPECT_NE(find<ControlPicture>(form, u"Shrunk"), nullptr);
  EXPECT_NE(find<ControlPanel>(form, u"Holder"), nullptr);
  EXPECT_EQ(form.find_control(u"Box"), nullptr);  // no kind: the program makes it
  for (const char16_t* kind :
       {u"Auto.Button", u"Auto.Frame", u"Auto.Picture", u"Auto.Panel", u"Auto.BeatIndicator"})
    EXPECT_TRUE(control_kind_registered(kind));
}

// A face that covers its button is kept and copied; every change of what it shows draws it anew.
TEST_F(StockTest, AKeptButtonFaceFollowsItsTextAndState) {
  Owner form(nullptr, kit.properties(), u"Faces");
  auto* face = find<ControlButton>(form, u"Face");
  // A shot repaints once and then reads the button's exact rectangle, 40 x 20 from (5, 5), which
  // gives 800 pixels. The first of them is the corner, clear of the centred letter, so front()
  // tells the face picture.
  const auto shot = [&] {
    pixel(form, 0, 0);
    std::vector<std::uint32_t> px;
    for (int y = 5; y < 25; ++y)
      for (int x = 5; x < 45; ++x) px.push_back(kit.pixel(form, x, y));
    return px;
  };
  const std::vector<std::uint32_t> a = shot();
  EXPECT_EQ(a.front(), kCyan);
  // With nothing changed, the second painting may come from the kept copy and must equal the first
  // in all pixels.
  EXPECT_EQ(shot(), a);
  face->set_text(u"B");
  const std::vector<std::uint32_t> b = shot();
  EXPECT_NE(b, a);
  // Going back to the old text must give the first picture again. A copy still showing "B", or a
  // new face drawn over the old one, would differ.
  face->set_text(u"A");
  EXPECT_EQ(shot(), a);
  face->on_pointer_down({10, 10}, 0);
  EXPECT_EQ(shot().front(), kYellow);
  face->on_pointer_up({10, 10}, 0);
  EXPECT_EQ(shot(), a);
}

// A button whose face covers it hides what lies below: its repaint starts at it. Whatever a
// button leaves showing (a mask, alpha, no face drawn, hidden, gone) is painted from below; the
// window shows what a full repaint shows every time.
TEST_F(StockTest, ARepaintStartsAtAButtonWhoseFaceCoversIt) {
  // This control lies under the buttons and counts its paint calls, which tells whether a repaint
  // began below the button or at it. Its green fill differs from the grey form and from the button
  // faces, so a wrong start also shows in the pixels.
  struct Below : Control {
    using Control::Control;
    void paint(Canvas& canvas, Point dp, Size ds) override {
      ++paints;
      canvas.fill_rect(position, size, Color{0, 255, 0});
      Control::paint(canvas, dp, ds);
    }
    int paints = 0;
  };
  // A case names the button, a change made to it before the reference painting, and whether the
  // control below has to take part in the partial repaint afterwards.
  const struct Case {
    const char* name;
    const char16_t* button;
    std::function<void(Owner&, ControlButton&)> change;
    bool below_painted;
  } cases[] = {
      {"a covering face", u"Top", [](Owner&, ControlButton&) {}, false},
      {"a covering face with the focus picture", u"Top",
       [](Owner& form, ControlButton& b) {
         // The Focus picture has a transparent half, yet the case expects nothing to be painted
         // below, because the opaque Normal picture covers the whole button regardless.
         form.set_active(true);
         form.set_focused_control(&b);
       },
       false},
      {"a masked face", u"Masked", [](Owner&, ControlButton&) {}, true},
      {"an alpha face", u"Glass", [](Owner&, ControlButton&) {}, true},
      {"a face not drawn", u"Top", [](Owner&, ControlButton& b) { b.impl->drawn = false; }, true},
      {"a hidden button", u"Top", [](Owner&, ControlButton& b) { b.set_visible(false); }, true},
      {"a destroyed button", u"Top",
       [](Owner& form, ControlButton& b) {
         // Erasing the owning pointer destroys the button, so the reference passed in, and the
         // test's own pointer to it, must not be used after this call.
         std::erase_if(form.owned, [&](const auto& c) { return c.get() == &b; });
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owner form(nullptr, kit.properties(), u"Layers");
    // The control is made in code, covers the places of all three buttons (they end at x 145 and y
    // 25, it at 150 and 30), and gets z-order -1 to lie beneath them although it is created after
    // them.
    Below below(form, u"", kModeCode);
    below.set_rect({0, 0}, {150, 30});
    below.set_zorder(-1);
    auto* button = find<ControlButton>(form, c.button);
    // Position and size are copied before the change runs, since one of the cases destroys the
    // button and its rectangle is still needed for the partial repaint.
    const Point at = button->position;
    const Size size = button->size;
    c.change(form, *button);
    // A full repaint first settles what the change left dirty. The count is then reset, so it
    // covers the partial repaint alone.
    kit.full_repaint(form);
    below.paints = 0;
    const platform::Bitmap partial = kit.repaint_over_junk(form, at, size);
    // The count is checked before the next line, whose full repaint would raise it again.
    EXPECT_EQ(below.paints, c.below_painted ? 1 : 0);
    EXPECT_EQ(partial.pixels(), kit.full_repaint(form).pixels());
  }
}

// --- beat indicator ---

struct FixedBeats : BeatSource {
  // The view is set directly by a test, and the count of reads shows how often the indicator came
  // back to ask, which is how its timer is observed.
  BeatView beat_view() override {
    ++reads;
    return view;
  }
  BeatView view;
  int reads = 0;
};

// Five 8-pixel cells 2 apart, centred in 50 from x 10: at 11, 21, 31, 41, 51. Accents on beats 0
// and 2 ("3+2"); Accent and AccentRest have no look of their own, so they take Normal and Rest.
TEST_F(StockTest, TheBeatIndicatorShowsEachCellsLookFromTheSkin) {
  Owner form(nullptr, kit.properties(), u"Beats");
  auto* cells = find<ControlBeatIndicator>(form, u"Cells");
  ASSERT_NE(cells, nullptr);
  EXPECT_FALSE(cells->is_focusable());
  FixedBeats beats;
  // Five beats, accents 5 = binary 101 for beats 0 and 2, no beat lit, and the indicator at rest.
  // The closing -1 says that no change is due. The other views in these tests fill the same
  // fields.
  beats.view = {5, 5, -1, true, 0, -1};
  cells->set_source(&beats);
  // This is a point in the middle of cell b: x 15 for the first and 55 for the last, at y 15 in
  // rows 10 to 19. The call repaints the form, so it shows the current look.
  const auto cell = [&](int b) { return pixel(form, 11 + 10 * b + 4, 15); };
  for (int b = 0; b < 5; ++b) EXPECT_EQ(cell(b), kWhite) << b;  // resting
  // The cells and gaps take 5 * 8 + 4 * 2 = 48 of the 50 pixels, which leaves one spare column on
  // either side. Cell 0 covers 11 to 18, so 20 lies in the gap before 21 and 10 is the spare
  // column on the left.
  EXPECT_EQ(pixel(form, 20, 15), kGrey);                        // the gap
  EXPECT_EQ(pixel(form, 10, 15), kGrey);
  // A lit accent is green from AccentLit and a lit plain beat red from Lit. Unlit cells are blue
  // from Normal, accented or not. The last row has no lit beat while the indicator is not resting,
  // which differs from the white look above.
  const struct {
    int lit;
    std::uint32_t want[5];
  } cases[] = {{0, {kGreen, kBlue, kBlue, kBlue, kBlue}},
               {1, {kBlue, kRed, kBlue, kBlue, kBlue}},
               {2, {kBlue, kBlue, kGreen, kBlue, kBlue}},
               {-1, {kBlue, kBlue, kBlue, kBlue, kBlue}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lit);
    beats.view = {5, 5, c.lit, false, 0, -1};
    cells->refresh();
    for (int b = 0; b < 5; ++b) EXPECT_EQ(cell(b), c.want[b]) << b;
  }
  EXPECT_EQ(cells->timer_id, 0u);  // no change due: no timer
}

TEST_F(StockTest, TheBeatIndicatorRedrawsOnlyTheCellsThatChangeAndWakesWhenTheNextIsDue) {
  Owner form(nullptr, kit.properties(), u"Beats");
  auto* cells = find<ControlBeatIndicator>(form, u"Cells");
  FixedBeats beats;
  // The last field counts microseconds until the next change, so 250000 makes the indicator start
  // a timer of a quarter second. The painting that follows clears the dirty area for the checks
  // below.
  beats.view = {5, 5, 1, false, 0, 250000};
  cells->set_source(&beats);
  pixel(form, 0, 0);
  EXPECT_NE(cells->timer_id, 0u);
  // The lit beat moves on by one: the two cells, not the row.
  beats.view.lit = 2;
  cells->refresh();
  // The dirty area must be read before anything paints. Cell 1 starts at 21 and cell 2 ends at 31
  // + 8 = 39, so the union of both is 18 wide and leaves out cells 0, 3 and 4.
  EXPECT_EQ(form.impl()->dirty_position, (Point{21, 10}));
  EXPECT_EQ(form.impl()->dirty_size, (Size{18, 10}));
  pixel(form, 0, 0);
  // The same look again: nothing to redraw.
  cells->refresh();
  // An area with no width or no height counts as empty, whatever its position says, so both
  // dimensions are tested instead of comparing with one particular rectangle.
  EXPECT_TRUE(form.impl()->dirty_size.width <= 0 || form.impl()->dirty_size.height <= 0);
  // Another measure: the whole control.
  beats.view = {3, 1, 0, false, 0, -1};
  cells->refresh();
  // Three beats instead of five give a row of 28 pixels, which moves the cells as well as removing
  // two. Redrawing single cells would leave old ones behind.
  EXPECT_EQ(form.impl()->dirty_position, cells->position);
  EXPECT_EQ(form.impl()->dirty_size, cells->size);
  EXPECT_EQ(cells->timer_id, 0u);
}

// A panel's children get their window timers: an indicator in a template wakes as one on the form.
TEST_F(StockTest, TheBeatIndicatorInAPanelWakesWhenItsChangeIsDue) {
  Owner form(nullptr, kit.properties(), u"Beats");
  auto* row = find<ControlPanel>(form, u"Row");
  auto* inside =
      dynamic_cast<ControlBeatIndicator*>(row->inner_container()->find_control(u"Inside"));
  ASSERT_NE(inside, nullptr);
  FixedBeats beats;
  beats.view = {4, 1, 0, false, 0, 10000};
  inside->set_source(&beats);
  // Setting the source reads it once at once; the timer depends on the answer. This one read is
  // the base for the count below.
  EXPECT_EQ(beats.reads, 1);
  kit.advance_ms(25);
  // The view keeps saying that a change is due in 10 ms, so the indicator sets its timer anew at
  // each wake-up. Within 25 ms it wakes twice, which with the first read makes three.
  EXPECT_EQ(beats.reads, 3);  // at 10 and 20 ms
}

TEST(BeatIndicatorTimer, WholeMillisecondsThatReachTheChange) {
  // Window timers count whole milliseconds, at least 1: never early.
  const struct {
    std::int64_t us;
    int ms;
  } cases[] = {{0, 1}, {1, 1}, {999, 1}, {1000, 1}, {1001, 2}, {250000, 250}, {250001, 251}};
  // Microseconds are rounded up: 1001 gives 2 ms and 250001 gives 251, while 0 is raised to 1. The
  // cast cuts off the fraction, so a result even slightly below the whole millisecond would fail
  // here.
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<int>(timer_seconds_for(c.us) * 1000), c.ms) << c.us;
}

// --- frames ---

TEST_F(StockTest, TheBreakTokenMakesTwoLinesOnlyWithWrap) {
  Owner form(nullptr, kit.properties(), u"Main");
  EXPECT_THAT(find<ControlFrame>(form, u"Wrapped")->lines, ElementsAre(u"one", u"two"));
  // Without Wrap the break token is ordinary text, and the backslash and the n stay in the single
  // line.
  EXPECT_THAT(find<ControlFrame>(form, u"Label")->lines, ElementsAre(u"one\\ntwo"));
}

TEST_F(StockTest, AutoSizeIsNeverSmallerThanTheSizeProperty) {
  Owner form(nullptr, kit.properties(), u"Main");
  auto* sized = find<ControlFrame>(form, u"Sized");
  const Size text = sized->font.measure(u"x");
  ASSERT_GT(text.height, 2);
  EXPECT_EQ(sized->auto_size, text);
  // The larger value is taken for each direction separately: the width 500 comes from the Size
  // property, as the letter is narrower, and the height from the text, as 2 is lower. The
  // assertion above makes sure that the second half is really tested.
  EXPECT_EQ(sized->design_size(), (Size{500, text.height}));
  auto* wrapped = find<ControlFrame>(form, u"Wrapped");
  // For wrapped text the height is the sum of the line heights, not the height of one line.
  EXPECT_EQ(wrapped->auto_size.height,
            wrapped->font.measure(u"one").height + wrapped->font.measure(u"two").height);
}

TEST_F(StockTest, TheSameTextAgainDoesNotRedraw) {
  Owner form(nullptr, kit.properties(), u"Main");
  kit.activate(form);
  pixel(form, 0, 0);
  auto* label = find<ControlFrame>(form, u"Label");
  // This is a precondition: with something still dirty from before, the check after the repeated
  // text would prove nothing.
  ASSERT_TRUE(form.impl()->dirty_size.width <= 0 || form.impl()->dirty_size.height <= 0);
  label->set_text(u"one\\ntwo");
  EXPECT_TRUE(form.impl()->dirty_size.width <= 0 || form.impl()->dirty_size.height <= 0);
  label->set_text(u"three");
  // A different text dirties the whole label and not just the part the letters take, since the old
  // text has to be erased as well.
  EXPECT_EQ(form.impl()->dirty_size, label->size);
  EXPECT_THAT(label->lines, ElementsAre(u"three"));
}

TEST_F(StockTest, WrappedEmptyTextShowsOnlyTheBackground) {
  Owner form(nullptr, kit.properties(), u"Main");
  auto* frame = find<ControlFrame>(form, u"Wrapped");
  frame->set_text(u"");
  // Empty text gives one empty line and not an empty list, so code that goes through the lines
  // finds one with nothing to draw.
  EXPECT_THAT(frame->lines, ElementsAre(u""));
}

// The frame painted against its background and texts drawn straight with the font at the
// rectangles the rules give.
class FramePaintTest : public StockTest {
 protected:
  // The window's pixels, and the same area painted by `expect` over a copy of them.
  void compare(Form& form, ControlFrame& frame,
               const std::function<void(Canvas&, ControlFrame&)>& expect) {
    pixel(form, 0, 0);
    const platform::Bitmap actual = kit.window_pixels(form);
    // Starting from a copy makes the area outside the frame equal from the outset, so the
    // comparison judges the frame's own painting and not its surroundings.
    platform::Bitmap expected = actual;
    platform::DrawContext dc(expected);
    Canvas canvas(dc, frame.position, frame.size);
    // The background goes first because the copy still holds the text the frame has drawn. If it
    // stayed, a missing or misplaced text in the expectation could go unnoticed.
    frame.background.draw(canvas, frame.position, frame.size);
    expect(canvas, frame);
    int wrong = 0;
    for (int y = 0; y < actual.height(); ++y)
      for (int x = 0; x < actual.width(); ++x) wrong += actual.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(wrong, 0);
    // Something was drawn in the text colour at all.
    int ink = 0;
    // The frames compared here have a plain yellow background, so a pixel of another value must be
    // text. This catches the case where both sides draw nothing and would agree.
    for (int y = frame.position.y; y < frame.position.y + frame.size.height; ++y)
      for (int x = frame.position.x; x < frame.position.x + frame.size.width; ++x)
        ink += actual.pixel(x, y) != kYellow;
    EXPECT_GT(ink, 0);
  }
};

TEST_F(FramePaintTest, OneCentredLineReachesIntoTheSmallerInset) {
  Owner form(nullptr, kit.properties(), u"Texts");
  auto* frame = find<ControlFrame>(form, u"Centred");
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->lines.size(), 1u);
  compare(form, *frame, [](Canvas& c, ControlFrame& f) {
    // Insets 2 above and 6 below: the rectangle grows by 2 both ways.
    f.font.draw(c, f.color, u"Tempo", {13, 5}, {74, 20 - 8 + 4}, HAlignment::CENTER,
                VAlignment::VCENTER);
  });
}

TEST_F(FramePaintTest, SeveralLinesTallerThanTheFrameStartAtTheTopInsetAndEndInAnEllipsis) {
  Owner form(nullptr, kit.properties(), u"Texts");
  auto* frame = find<ControlFrame>(form, u"Tall");
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->lines.size(), 3u);
  const int t = frame->font.measure(u"one").height;
  // The two conditions hold for a line height from 14 to 20. A font outside this range would make
  // all three lines fit or leave room for fewer than two, and the expected picture below would not
  // apply.
  ASSERT_LT(2 + 2 * t + 2, 44 + 1);  // two fit, the third does not
  ASSERT_GT(2 + 3 * t + 2, 44);
  compare(form, *frame, [t](Canvas& c, ControlFrame& f) {
    // The first line starts at 30 + 2 = 32 with the full inner height of 40. The skin gives
    // BorderMin alone, and its 3 and 2 count on the opposite sides too. The next line starts one
    // line height lower and has that much less room.
    f.font.draw(c, f.color, u"one", {13, 32}, {74, 44 - 2 - 2}, HAlignment::CENTER,
                VAlignment::TOP);
    f.font.draw(c, f.color, u"two", {13, 32 + t}, {74, 44 - 2 - 2 - t}, HAlignment::CENTER,
                VAlignment::TOP);
    // The ellipsis stands at the bottom and not where the third line would begin: its box ends at
    // y 72, two above the frame's end. With a line height of 16 it covers 56 to 72 and so overlaps
    // the box of the second line, 48 to 64.
    f.font.draw(c, f.color, u"\u2026", {13, 30 + 44 - 2 - t}, {74, t}, HAlignment::CENTER,
                VAlignment::TOP);
  });
}

TEST_F(StockTest, AWordWiderThanTheFrameStaysWholeAndIsCut) {
  Owner form(nullptr, kit.properties(), u"Texts");
  auto* frame = find<ControlFrame>(form, u"Tall");
  ASSERT_NE(frame, nullptr);
  frame->set_text(u"Prestissimo Prestissimo");
  EXPECT_THAT(frame->lines, ElementsAre(u"Prestissimo", u"Prestissimo"));
  // Setting the rectangle breaks the text anew. A width of 20 is less than one word, and a word is
  // not split, so the lines stay the same and the painting has to cut them.
  frame->set_rect(frame->position, {20, 44});
  EXPECT_THAT(frame->lines, ElementsAre(u"Prestissimo", u"Prestissimo"));
  pixel(form, 0, 0);
  // Nothing beyond the frame's right edge.
  for (int y = 30; y < 74; ++y) EXPECT_EQ(kit.pixel(form, 30, y), kGrey) << y;
}

// --- buttons ---

TEST_F(StockTest, PointerThenEnterKeepsThePressUntilEnterUpFiresOnceAtTheCentre) {
  Owner form(nullptr, kit.properties(), u"Main");
  auto* play = find<ControlButton>(form, u"Play");
  play->on_pointer_down({12, 12}, 0);
  EXPECT_TRUE(play->on_key_down(kKeyEnter));
  // Enter still holds the button, so lifting the pointer neither fires nor ends the press. The
  // click comes with the last release and just once, not once for each source.
  play->on_pointer_up({12, 12}, 0);
  EXPECT_TRUE(play->is_pressed());
  EXPECT_TRUE(form.take().empty());
  EXPECT_TRUE(play->on_key_up(kKeyEnter));
  EXPECT_THAT(form.take(), ElementsAre("click Play 0"));
  EXPECT_FALSE(play->is_pressed());
  // A key the button does not use is answered with false, which leaves it to the caller.
  EXPECT_FALSE(play->on_key_down(kKeyEnter + 1));  // only Enter
}

// A role that records the activations it is told of.
struct RecordingRole : ControlButtonImpl {
  using ControlButtonImpl::ControlButtonImpl;
  // The base version is not called here, so this role records the activation in place of what the
  // base would do. The point and flags show which kind of release it was.
  void on_action(const ButtonEvent& e) override {
    actions.push_back(std::to_string(e.flags) + " at " + std::to_string(e.point.x) + "," +
                      std::to_string(e.point.y));
  }
  std::vector<std::string> actions;
};

TEST_F(StockTest, EnterFiresAtTheCentreAndAPointerReleaseWhereItWasReleased) {
  Owner form(nullptr, kit.properties(), u"Main");
  auto* play = find<ControlButton>(form, u"Play");
  ASSERT_NE(play, nullptr);
  auto role = std::make_unique<RecordingRole>(*play);
  // The button owns the role after the move below. The plain pointer stays valid for reading the
  // record because the button keeps the role until the form goes.
  RecordingRole* seen = role.get();
  play->impl = std::move(role);
  play->on_key_down(kKeyEnter);
  play->on_key_up(kKeyEnter);
  play->on_pointer_down({12, 11}, 0);
  play->on_pointer_up({13, 12}, 1);
  // Holding and letting go by code counts like Enter: it fires on release, with flags 0 and at the
  // centre, which is 10 + 20 / 2 = 20 and 10 + 10 / 2 = 15. The pointer release keeps its own
  // point and flags.
  play->set_held(true);
  play->set_held(false);
  // Play is at (10, 10), 20 x 10.
  EXPECT_THAT(seen->actions, ElementsAre("0 at 20,15", "1 at 13,12", "0 at 20,15"));
}

TEST_F(StockTest, APointerReleaseFiresOnlyOverAnOpaquePartOfTheButton) {
  Owner form(nullptr, kit.properties(), u"Main");
  auto* play = find<ControlButton>(form, u"Play");
  play->on_pointer_down({12, 12}, 0);
  play->on_pointer_up({50, 50}, 0);  // outside
  auto* holed = find<ControlButton>(form, u"Holed");
  // The hit test follows the mask, so the top left corner lies inside the rectangle but not on the
  // button. The same test decides at the release, where moving from 72 to 71 loses the click.
  EXPECT_FALSE(holed->contains_point({70, 10}));
  EXPECT_TRUE(holed->contains_point({72, 10}));
  holed->on_pointer_down({72, 11}, 0);
  holed->on_pointer_up({71, 11}, 0);  // transparent
  EXPECT_TRUE(form.take().empty());
  holed->on_pointer_down({72, 11}, 0);
  // The release over an opaque column fires, and the flags passed with it reach the owner as the
  // click's value, here 1.
  holed->on_pointer_up({73, 11}, 1);
  EXPECT_THAT(form.take(), ElementsAre("click Holed 1"));
}

TEST_F(StockTest, TapThroughTheFormClicksTheSkinButton) {
  Owner form(nullptr, kit.properties(), u"Main");
  kit.activate(form);
  // Other tests call the button's handlers directly. Here the pointer goes in at the form, which
  // has to find the button under (15, 15) and pass on both the press and the release.
  kit.tap(form, {15, 15});
  EXPECT_THAT(form.take(), ElementsAre("click Play 0"));
}

TEST_F(StockTest, LooksFollowTheStateAndADisabledButtonNeverFires) {
  Owner form(nullptr, kit.properties(), u"Main");
  auto* play = find<ControlButton>(form, u"Play");
  EXPECT_EQ(pixel(form, 15, 15), kRed);
  play->on_pointer_down({12, 12}, 0);
  EXPECT_EQ(pixel(form, 15, 15), kGreen);
  play->on_pointer_up({12, 12}, 0);
  // The press above has clicked the button while it was enabled. Dropping that event lets the last
  // check speak for the disabled button alone.
  form.take();
  form.set_hovered(play);
  EXPECT_EQ(pixel(form, 15, 15), kYellow);
  form.set_hovered(nullptr);
  play->set_enabled(false);
  EXPECT_EQ(pixel(form, 15, 15), kBlue);
  play->on_pointer_down({12, 12}, 0);
  EXPECT_EQ(pixel(form, 15, 15), kBlue);  // Disabled wins over Pressed
  // All three ways to fire are tried on the disabled button: the release of a press, a click by
  // code and a command with its name. None may reach the owner.
  play->on_pointer_up({12, 12}, 0);
  play->click();
  play->on_command(u"Play");
  EXPECT_TRUE(form.take().empty());
}

TEST_F(StockTest, ACommandOfTheButtonsNameClicksItUnlessDisabled) {
  Owner form(nullptr, kit.properties(), u"Main");
  form.on_command(u"Play");  // goes nowhere by itself: the form is the top
  auto* play = find<ControlButton>(form, u"Play");
  play->on_command(u"Play");
  EXPECT_THAT(form.take(), ElementsAre("click Play 0"));
  // The command is compared with the button's own name, so one meant for another control passes
  // without a click.
  play->on_command(u"Other");
  EXPECT_TRUE(form.take().empty());
  play->set_enabled(false);
  play->on_command(u"Play");
  EXPECT_TRUE(form.take().empty());
}

TEST_F(StockTest, MissingLooksFallBack) {
  Owner form(nullptr, kit.properties(), u"Looks");
  ControlButton only(form, u"OnlyNormal");
  // A single Normal picture has to fill all looks, so painting finds a loaded picture whatever the
  // state.
  for (const ButtonLooks& look : only.looks) EXPECT_TRUE(look.picture.is_loaded());
  EXPECT_EQ(only.looks[kLookDisabled].picture.bitmap(), only.looks[kLookNormal].picture.bitmap());
  ControlButton partial(form, u"NoHighlightFocus");
  // The fallback goes to the nearest look first: the focused highlight takes the plain highlight,
  // not Normal. Pressed has nothing nearer and ends at Normal. Comparing the bitmaps shows which
  // picture was taken over, which a loaded check alone would not.
  EXPECT_EQ(partial.looks[kLookHighlightedFocus].picture.bitmap(),
            partial.looks[kLookHighlighted].picture.bitmap());
  EXPECT_NE(partial.looks[kLookHighlighted].picture.bitmap(),
            partial.looks[kLookNormal].picture.bitmap());
  EXPECT_EQ(partial.looks[kLookPressed].picture.bitmap(),
            partial.looks[kLookNormal].picture.bitmap());
}

TEST_F(StockTest, ARoleThatIsNotDrawnIsNeitherPaintedNorHitButStillReacts) {
  Owner form(nullptr, kit.properties(), u"Main");
  auto* play = find<ControlButton>(form, u"Play");
  play->impl->drawn = false;
  // With the role not drawn the form's grey shows through and a pointer would miss the button. The
  // command and the Enter key do not depend on the picture, so the log below has two clicks.
  EXPECT_EQ(pixel(form, 15, 15), kGrey);
  EXPECT_FALSE(play->contains_point({15, 15}));
  play->on_command(u"Play");
  play->on_key_down(kKeyEnter);
  play->on_key_up(kKeyEnter);
  EXPECT_THAT(form.take(), ElementsAre("click Play 0", "click Play 0"));
}

TEST_F(StockTest, CheckBoxTogglesBeforeTheOwnerHearsAndKeepsItsTexts) {
  Owner form(nullptr, kit.properties(), u"Main");
  ControlCheckBox box(form, u"Box");
  EXPECT_EQ(box.checked_text, u"Off");  // "CheckedText" empty: "Text" in both states
  EXPECT_EQ(pixel(form, 15, 35), kRed);
  box.click();
  // The second entry is written inside the owner's handler, so "checked" there proves that the box
  // had toggled before it reported.
  EXPECT_THAT(form.take(), ElementsAre("click Box 0", "checked"));
  EXPECT_EQ(box.text, u"Off");
  EXPECT_EQ(pixel(form, 15, 35), kGreen);  // the checked looks
  box.click();
  EXPECT_THAT(form.take(), ElementsAre("click Box 0", "unchecked"));

  ControlCheckBox named(form, u"Named");
  EXPECT_TRUE(named.checked);
  EXPECT_EQ(named.text, u"On");
  named.set_checked(false);
  EXPECT_EQ(named.text, u"Off");
  // A text given for the checked state is stored while the box is unchecked, and what is shown
  // stays as it was. It appears with the next change to that state.
  named.set_state_text(u"Yes", true);
  EXPECT_EQ(named.text, u"Off");
  named.set_checked(true);
  EXPECT_EQ(named.text, u"Yes");
  // Plain set_text replaces the text of both states, which is why unchecking the box afterwards
  // still shows "Both" and not "Off".
  named.set_text(u"Both");
  named.set_checked(false);
  EXPECT_EQ(named.text, u"Both");
}

// --- pictures ---

TEST_F(StockTest, PicturesShrinkByOneFactorAndSmallerOnesAreCentredAtTheirSize) {
  Owner form(nullptr, kit.properties(), u"Main");
  // 16 x 4 into 8 x 16: half in both directions, 8 x 2, centred at y 40 + 7.
  EXPECT_EQ(pixel(form, 60, 47), kGreen);
  // The scaled picture fills rows 47 and 48 and columns 60 to 67, so this is its last pixel. The
  // rows 46 and 49 beside it must still be the form's grey.
  EXPECT_EQ(pixel(form, 67, 48), kGreen);
  EXPECT_EQ(pixel(form, 60, 46), kGrey);
  EXPECT_EQ(pixel(form, 60, 49), kGrey);
  // 4 x 4 in 10 x 10: at (83, 43) to (87, 47).
  EXPECT_EQ(pixel(form, 83, 43), kRed);
  // The picture is not enlarged to fill the control: (10 - 4) / 2 = 3 pixels stay free on each
  // side. The end is exclusive, so 86 and 46 are the last inside and 87 and 47 already grey.
  EXPECT_EQ(pixel(form, 86, 46), kRed);
  EXPECT_EQ(pixel(form, 82, 43), kGrey);
  EXPECT_EQ(pixel(form, 87, 47), kGrey);
  EXPECT_FALSE(find<ControlPicture>(form, u"Small")->is_focusable());
}

// --- progress bars ---

std::string row_of(form_kit::FormKit& kit, Form& form, int y, int width) {
  std::string s;
  // One letter stands for one pixel of the row, which makes a failed comparison readable as a
  // picture of the bar. The window is read as it is, so the caller must have painted first. An
  // unexpected colour becomes a question mark and cannot pass as a known region.
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = kit.pixel(form, x, y);
    s += p == kGrey ? '.' : p == kRed ? 'r' : p == kBlue ? 'T' : p == kYellow ? 'y' : '?';
  }
  return s;
}

TEST_F(StockTest, ProgressPaintsItsRegionsAndThumb) {
  Owner form(nullptr, kit.properties(), u"Looks");
  ControlProgress bar(form, u"Volume");
  bar.set_rect({0, 0}, {22, 4});
  bar.set_value(0.5);
  pixel(form, 0, 0);
  // The thumb of 2 leaves a travel of 20 in a bar of 22. At 0.5 it starts at x 10, with 10 pixels
  // of progress before it and 10 of background after it.
  EXPECT_EQ(row_of(kit, form, 1, 22), "rrrrrrrrrrTT..........");
  bar.set_enabled(false);
  pixel(form, 0, 0);
  // The thumb changes to its disabled picture. The skin has no disabled picture for the progress
  // part, which stays red.
  EXPECT_EQ(row_of(kit, form, 1, 22), "rrrrrrrrrryy..........");
}

TEST_F(StockTest, OrientationOneRunsFromTheRight) {
  Owner form(nullptr, kit.properties(), u"Looks");
  ControlProgress bar(form, u"Leftwards");
  bar.set_rect({0, 0}, {22, 4});
  pixel(form, 0, 0);
  // Value 0 puts the thumb at the right end, columns 20 and 21. At value 1 it reaches the left end
  // and the progress fills the 20 columns to its right, where the thumb came from.
  EXPECT_EQ(row_of(kit, form, 1, 22), "....................TT");
  bar.set_value(1);
  pixel(form, 0, 0);
  EXPECT_EQ(row_of(kit, form, 1, 22), "TTrrrrrrrrrrrrrrrrrrrr");
}

TEST_F(StockTest, AThumbAsLongAsTheBarAnswersZeroAndSitsAtTheStart) {
  Owner form(nullptr, kit.properties(), u"Looks");
  ControlProgress bar(form, u"Full");
  bar.set_rect({0, 0}, {22, 4});
  bar.set_value(0.8);
  form.take();
  // Thumb and bar are both 22 long, so the travel is 0 and a position cannot be turned into a
  // share of it. The answer is 0 at the start, the middle and the end, and the thumb is painted at
  // the start although the value is 0.8.
  for (int x : {0, 11, 21}) EXPECT_EQ(bar.value_at({x, 1}), 0.0);
  pixel(form, 0, 0);
  EXPECT_EQ(row_of(kit, form, 1, 22), "TTTTTTTTTTTTTTTTTTTTTT");
}

TEST_F(StockTest, DragsRequestValuesThatTheOwnerMayIgnore) {
  Owner form(nullptr, kit.properties(), u"Looks");
  ControlProgress bar(form, u"Volume");
  bar.set_rect({0, 0}, {22, 4});
  // Half the thumb is 1 and the travel 20, so x 0 would give a value below 0 and x 40 one above 1.
  // Both requests are clamped to the range. The press itself already requests a value, without
  // waiting for a move.
  bar.on_pointer_down({0, 1}, 0);  // left of half the thumb
  bar.on_pointer_move({40, 1});    // past the end
  bar.on_pointer_up({40, 1}, 0);
  bar.on_pointer_move({11, 1});     // released: no request
  bar.on_pointer_down({11, 1}, 1);  // a double tap is ignored
  EXPECT_THAT(form.take(), ElementsAre("request 0.000000", "request 1.000000"));
  EXPECT_EQ(bar.value, 0.0);  // the owner did nothing
}

TEST_F(StockTest, SetValueClampsAndReportsOnlyChanges) {
  Owner form(nullptr, kit.properties(), u"Looks");
  ControlProgress bar(form, u"Volume");
  bar.set_value(0);
  bar.set_value(1.5);
  bar.set_value(1);
  bar.set_value(1.5);
  bar.set_value(-2);
  // Five calls give two reports. The first 0 equals the initial value, 1.5 becomes 1 and is a
  // change, the following 1 and 1.5 both come out as 1 again, and -2 becomes 0. The comparison is
  // made after clamping.
  EXPECT_THAT(form.take(), ElementsAre("changed 1.000000", "changed 0.000000"));
}

// --- panels ---

TEST_F(StockTest, APanelShowsItsTemplatesChildrenOverTheTemplatesBackground) {
  Owner form(nullptr, kit.properties(), u"Main");
  auto* holder = find<ControlPanel>(form, u"Holder");
  ASSERT_NE(holder->inner_container(), nullptr);
  auto* child = dynamic_cast<ControlButton*>(holder->children->find_control(u"Child"));
  ASSERT_NE(child, nullptr);
  // Children are placed in the form's coordinates: the panel's (50, 0) plus the template's (5, 5).
  // When the panel moves by 10 to the left, its children must be moved along, or they would be
  // painted and hit at the old place.
  EXPECT_EQ(child->position, (Point{55, 5}));
  EXPECT_EQ(pixel(form, 52, 2), kYellow);  // the template form's Background
  EXPECT_EQ(pixel(form, 57, 7), kBlue);
  EXPECT_TRUE(holder->contains_point({52, 2}));
  holder->set_rect({40, 0}, {40, 20});
  EXPECT_EQ(child->position, (Point{45, 5}));
  // Input goes to the children; the child's click reaches the form through the panel.
  holder->on_pointer_down({47, 7}, 0);
  holder->on_pointer_up({47, 7}, 0);
  EXPECT_THAT(form.take(), ElementsAre("click Child 0"));
}

TEST_F(StockTest, APanelPassesFocusOnToItsChildrenAndTakesTheFocusForThem) {
  Owner form(nullptr, kit.properties(), u"Main");
  kit.activate(form);
  auto* holder = find<ControlPanel>(form, u"Holder");
  ASSERT_NE(holder, nullptr);
  Container& inner = *holder->children;
  Control* child = inner.find_control(u"Child");
  // The focus starts on another control of the form, so the request below has something to take it
  // from.
  form.set_focused_control(find<ControlButton>(form, u"Play"));
  // A child asking for the focus makes the panel its container's focused control.
  inner.on_focus_request();
  EXPECT_EQ(form.focused, holder);
  // Focused, the panel activates its children: the first one takes the focus.
  EXPECT_TRUE(inner.active);
  EXPECT_EQ(inner.focused, child);
  EXPECT_TRUE(inner.is_focused(child));
  // Focus leaving the panel deactivates the inner container and not its choice of control, so
  // coming back to the panel leads to the same child.
  form.set_focused_control(find<ControlButton>(form, u"Play"));
  EXPECT_FALSE(inner.active);
  EXPECT_EQ(inner.focused, child);  // kept for the next activation
  // Keys go to the focused child: Enter presses and clicks it.
  form.set_focused_control(holder);
  // The key goes to the panel, from there to its container's focused child. The panel passes the
  // child's answer back, so true means that the child used the key.
  EXPECT_TRUE(holder->on_key_down(kKeyEnter));
  EXPECT_TRUE(holder->on_key_up(kKeyEnter));
  EXPECT_THAT(form.take(), ElementsAre("click Child 0"));
}

// Controls made by code keep living through a reload: what the new skin leaves out is the
// default again, and a check box with only plain looks shows them when checked.
TEST_F(StockTest, AReloadWithoutAKeywordGivesItsDefault) {
  auto skin = [](bool keywords) {
    // The lines are either put in or left out as a whole, so the two skins differ in nothing but
    // these keywords.
    auto given = [&](const char* lines) { return keywords ? std::string(lines) : std::string(); };
    return std::string(R"(application "Viruvuror_1.0"
size 240 320
bitmap red
bitmap grey
form Keys
  point Size 100 100
  picture Background grey 0 0 0 0 4 4 4 4 stretch
  control Btn
    point Size 10 10
)") +
           given(
               "    string HAlignment \"LEFT\"\n    string VAlignment \"TOP\"\n"
               "    string Action \"CAPTION\"\n") +
           "  control Pic\n    point Size 10 10\n" +
           given(
               "    string PictureHAlignment \"RIGHT\"\n"
               "    string PictureVAlignment \"BOTTOM\"\n") +
           "  control Frm\n    point Size 10 10\n" +
           given("    string HAlignment \"RIGHT\"\n    string VAlignment \"BOTTOM\"\n") +
           "  control Box\n    point Position 20 20\n    point Size 10 10\n"
           "    picture Normal red 0 0 0 0 4 4 4 4 stretch\n";
  };
  kit.load_skin(skin(true));
  Owner form(nullptr, kit.properties(), u"Keys");
  ControlButton btn(form, u"Btn");
  ControlPicture pic(form, u"Pic");
  ControlFrame frm(form, u"Frm");
  ControlCheckBox box(form, u"Box");
  // These checks show that the words of the first skin took effect. Without them the defaults
  // found after the reload could simply be values that never changed.
  ASSERT_EQ(btn.halign, HAlignment::LEFT);
  ASSERT_EQ(btn.action, kActionCaption);
  ASSERT_EQ(pic.picture_valign, VAlignment::BOTTOM);
  ASSERT_EQ(frm.halign, HAlignment::RIGHT);
  // The second load happens while the form and the four controls are alive. They read their
  // properties again, and a missing keyword must reset a field, not leave the earlier value in it.
  kit.load_skin(skin(false));
  EXPECT_EQ(btn.halign, HAlignment::CENTER);
  EXPECT_EQ(btn.valign, VAlignment::VCENTER);
  EXPECT_EQ(btn.action, kActionNothing);
  EXPECT_EQ(pic.picture_halign, HAlignment::CENTER);
  EXPECT_EQ(pic.picture_valign, VAlignment::VCENTER);
  EXPECT_EQ(frm.halign, HAlignment::CENTER);
  EXPECT_EQ(frm.valign, VAlignment::VCENTER);
  EXPECT_EQ(pixel(form, 25, 25), kRed);
  box.click();
  ASSERT_TRUE(box.checked);
  // The box has no checked picture, so the checked looks fall back to the plain one and the pixel
  // stays red instead of showing the form's grey.
  EXPECT_EQ(pixel(form, 25, 25), kRed);
}

// A stylus has no hover: once it is lifted nothing stays highlighted, on the form or in a panel.
TEST_F(StockTest, NothingStaysHighlightedAfterATap) {
  Owner form(nullptr, kit.properties(), u"Main");
  kit.activate(form);
  auto* holder = find<ControlPanel>(form, u"Holder");
  ASSERT_NE(holder, nullptr);
  kit.down(form, {15, 15});
  EXPECT_EQ(form.hovered, find<ControlButton>(form, u"Play"));
  kit.up(form, {15, 15});
  EXPECT_EQ(form.hovered, nullptr);
  // The tap has given the button the focus, so NormalFocus is shown. Yellow here would mean that
  // the highlight had survived the release.
  EXPECT_EQ(pixel(form, 15, 15), kCyan);  // focused, not highlighted
  kit.tap(form, {57, 7});
  EXPECT_EQ(form.hovered, nullptr);
  // A panel's container keeps a hovered control of its own, so clearing the form's is not enough.
  // The tap at (57, 7) lands on the child at (55, 5) and would leave it highlighted inside the
  // panel.
  EXPECT_EQ(holder->children->hovered, nullptr);
}

TEST_F(StockTest, TimersOfControlsInsidePanelsFire) {
  Owner form(nullptr, kit.properties(), u"Main");
  kit.activate(form);
  auto* holder = find<ControlPanel>(form, u"Holder");
  ASSERT_NE(holder, nullptr);
  struct Ticker : Control {
    using Control::Control;
    void on_timer() override { ++ticks; }
    int ticks = 0;
  };
  // One ticker sits directly in the panel and the other one level deeper, in a panel made by code
  // without a template, which still has a container to hold it. The locals are destroyed in
  // reverse order, so a control goes before the container it sits in.
  Ticker inside(*holder->children, u"", kModeCode);
  ControlPanel nested(*holder->children, u"", kModeCode);
  Ticker deeper(*nested.children, u"", kModeCode);
  inside.start_timer(0.1);
  deeper.start_timer(0.1);
  kit.advance_ms(250);
  // A timer of 0.1 s is due at 100 and 200 ms, and the third tick at 300 ms lies beyond the 250
  // that pass. Equal counts show that depth neither loses nor doubles ticks.
  EXPECT_EQ(inside.ticks, 2);
  EXPECT_EQ(deeper.ticks, 2);
}

TEST_F(StockTest, APanelWithAnEmptyTemplateHasOnlyItsBackground) {
  Owner form(nullptr, kit.properties(), u"Looks");
  ControlPanel empty(form, u"Empty");
  empty.set_rect({0, 0}, {10, 10});
  EXPECT_TRUE(empty.children->controls.empty());
  EXPECT_EQ(pixel(form, 5, 5), kCyan);
  // The right edge is exclusive: the panel covers x 0 to 9, so 10 is already outside.
  EXPECT_FALSE(empty.contains_point({10, 5}));
}

TEST_F(StockTest, APanelNamingAMissingFormEndsWithTheNoFormError) {
  // In this style the death test runs in a freshly started copy of the test program and not in a
  // plain fork, which suits a process that may have threads. The statement builds its own form, so
  // nothing of it exists in the process that goes on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Owner form(nullptr, kit.properties(), u"Looks");
        ControlPanel lost(form, u"Lost");
      },
      "report_no_form");
}

// --- panels whose templates come back to their own form ---

// A skin with a Main form of one panel whose templates are `chain` ("A>B>A": the panel shows A,
// A holds a panel showing B, and B one showing A again).
std::string template_skin(const std::vector<std::string>& chain) {
  std::string s = "application \"Viruvuror_1.0\"\nsize 240 320\n";
  // Each name but the last becomes a form with one panel that shows the next name. The panels are
  // numbered by their link, Pan0, Pan1 and so on, which is how a test finds them. The chain must
  // not be empty, because the code below looks at its last element.
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    s += "form " + chain[i] + "\n  point Size 100 40\n  control Pan" + std::to_string(i) +
         " Auto.Panel\n    point Position 0 0\n    point Size 100 40\n    string FormTemplate \"" +
         chain[i + 1] + "\"\n";
  }
  // The last name still needs a form of its own unless it appeared earlier. In Main, A, B, A the
  // form A is already written, and a second one would declare it twice; in Main, A, B the form B
  // is added without a panel.
  if (std::find(chain.begin(), chain.end() - 1, chain.back()) == chain.end() - 1)
    s += "form " + chain.back() + "\n  point Size 100 40\n";
  return s;
}

TEST(PanelTemplateTest, AFormReachingItselfThroughPanelTemplatesIsNotAValidSkin) {
  struct Case {
    std::vector<std::string> chain;
    std::string problem;
  } cases[] = {
      {{"Main", "Main"}, "form templates in a circle: Main > Main"},
      {{"Main", "A", "B", "A"}, "form templates in a circle: A > B > A"},
      {{"Main", "A", "Main"}, "form templates in a circle: A > Main > A"},
      {{"Main", "A", "B"}, ""},  // a chain that ends
  };
  for (const Case& c : cases) {
    // The skin is compiled and checked as bytes, without building a form. The vector has a name so
    // that it outlives the image object, which is given its pointer and length.
    const std::vector<std::uint8_t> image = form_kit::compile_skin(template_skin(c.chain));
    // The message names the circle and not the way into it: for Main, A, B, A it leaves Main out.
    // It need not begin at the first form either, as the third case starts at A.
    EXPECT_EQ(skin::validate_skin(skin::SkinImage(image.data(), image.size())), c.problem)
        << template_skin(c.chain);
  }
}

// A circle the skin cannot show (the template is a language key naming the panel's own form):
// the panel that would close it gets no children, and says so in the log.
TEST(PanelTemplateTest, APanelNamingAFormItSitsInGetsNoChildren) {
  form_kit::FormKit kit;
  register_stock_controls();
  // As compiled, the chain ends: Loop is a plain form without a panel, so the skin is valid. Only
  // the language file below turns the template name Loop into Main, which makes Pan1 name the form
  // it sits in.
  kit.load_skin(template_skin({"Main", "A", "Loop"}));
  const std::string language = kit.dir() + "/loop.lng";
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // load_language opens the file.
  std::ofstream(language) << "Loop Main\n";
  ASSERT_TRUE(kit.properties().load_language(std::u16string(language.begin(), language.end())));
  {
    Form form(nullptr, kit.properties(), u"Main");
    auto* outer = dynamic_cast<ControlPanel*>(form.find_control(u"Pan0"));
    ASSERT_NE(outer, nullptr);
    auto* inner = dynamic_cast<ControlPanel*>(outer->children->find_control(u"Pan1"));
    ASSERT_NE(inner, nullptr);
    // Main shows A through the first panel, and the second would show Main again without end. It
    // stays empty and keeps no form name, while the outer panel has its children as usual.
    EXPECT_TRUE(inner->children->controls.empty());
    EXPECT_TRUE(inner->children->form_name.empty());
    // A reload resolves the templates again, with the language key still in force, and must stop
    // at the same panel instead of descending.
    form.reload();
  }
  const std::u16string log = kit.log();
  EXPECT_NE(log.find(u"Error: panel {Pan1} names its own form {Main}"), std::u16string::npos);
  // This test does not use the fixture, so it undoes its own registration. The form lives in the
  // inner block and is gone before the kinds are cleared.
  clear_control_kinds();
}

}  // namespace
}  // namespace zazaviz
