// Draws every stock control in each of its states (buttons normal, focused, pressed, highlighted
// and disabled, check boxes, frames wrapped, cut and auto-sized, pictures shrunk and aligned,
// progress bars in the four orientations, a panel) from a skin of its own and writes the picture
// as a PNG, so a reviewer can look at them without a window.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "platform/raster/bitmap.h"
#include "platform/raster/dc.h"
#include "skin/container.h"
#include "skin/properties.h"
#include "tools/skin/skin_source.h"

namespace {

using namespace zazaviz;

// The bitmap, the canvas, the page and the size given to load_skin() all use these. The skin text
// repeats them as literals in its `size 320 420` line, so change both together.
constexpr int kWidth = 320, kHeight = 420;

// A 24-bit bottom-up BMP of 0x00RRGGBB pixels.
void write_bmp(const std::string& path, int w, int h, const std::vector<std::uint32_t>& px) {
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16.
  // The widths used here (4, 8, 24 and 60) need no padding.
  const int stride = (w * 3 + 3) & ~3;
  std::vector<unsigned char> b;
  // Appends the low `n` bytes of `v`, lowest first, whatever the host's byte order. A 0x00RRGGBB
  // pixel with n = 3 therefore comes out as blue, green, red, the order a 24-bit BMP stores.
  const auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put('B' | 'M' << 8, 2);
  // Size of the whole file: a 24 x 24 face has a stride of 72, so 54 + 72 * 24 = 1782 bytes.
  put(static_cast<std::uint32_t>(54 + stride * h), 4);
  put(0, 4);
  // Offset of the pixels: the 14-byte file header plus the 40-byte info header that starts with
  // the next field.
  put(54, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(w), 4);
  // A positive height declares the rows bottom-up, which is why the pixel loop below starts at the
  // last row.
  put(static_cast<std::uint32_t>(h), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(static_cast<std::uint32_t>(stride * h), 4);
  // Pixels per metre in each direction, about 72 dpi.
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) put(px[static_cast<std::size_t>(y * w + x)], 3);
    for (int i = w * 3; i < stride; ++i) b.push_back(0);
  }
  // The temporary stream closes at the end of this statement, so the bytes are flushed before
  // anything opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Clamping keeps an out-of-range channel from spilling into its neighbour once shifted: 300
// becomes 255 instead of setting a bit of the next colour up.
std::uint32_t rgb(int r, int g, int b) {
  const auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

// A 24 x 24 button face: a 2-pixel frame in `edge`, a vertical gradient from `top` to `bottom`.
void button_bitmap(const std::string& path, std::uint32_t edge, std::uint32_t top,
                   std::uint32_t bottom) {
  std::vector<std::uint32_t> px(24 * 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      // Rows and columns 0, 1, 22 and 23 are the frame.
      const bool frame = x < 2 || y < 2 || x > 21 || y > 21;
      // Runs from 0 at row 0 to 255 at row 23. Both of those rows are frame, so the gradient that
      // shows goes from t = 22 (row 2) to t = 232 (row 21), just short of the pure end colours.
      const int t = y * 255 / 23;
      // Blends one channel, picked by its shift, with weights that add up to 255. For red going
      // from 90 to 40 at t = 22: (90 * 233 + 40 * 22) / 255 = 85.
      const auto mix = [&](int shift) {
        return (static_cast<int>(top >> shift & 0xFF) * (255 - t) +
                static_cast<int>(bottom >> shift & 0xFF) * t) /
               255;
      };
      px[static_cast<std::size_t>(y * 24 + x)] = frame ? edge : rgb(mix(16), mix(8), mix(0));
    }
  write_bmp(path, 24, 24, px);
}

void solid_bitmap(const std::string& path, int w, int h, std::uint32_t c) {
  write_bmp(path, w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), c));
}

// A 60 x 40 landscape: sky, sun and hills, for the picture controls.
void scene_bitmap(const std::string& path) {
  std::vector<std::uint32_t> px(60 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      std::uint32_t c = rgb(120 + y * 2, 170 + y, 255);
      // A disc of radius 6 around (44, 10). It covers rows 5 to 15 and so never meets the hills,
      // which start at row 26 or lower.
      if ((x - 44) * (x - 44) + (y - 10) * (y - 10) < 36) c = rgb(255, 210, 60);
      // The cast cuts the wave to whole rows from -3 to 3, so the hilltops lie between rows 26 and
      // 32. Being the last test, it wins over sky and sun.
      if (y > 28 + static_cast<int>(4 * std::sin(x / 6.0))) c = rgb(60, 150 - y, 60);
      px[static_cast<std::size_t>(y * 60 + x)] = c;
    }
  write_bmp(path, 60, 40, px);
}

// The names here are tied to the code below. Each `bitmap NAME` is a NAME.bmp that run() writes
// into the work folder, and each `kind` is what Gallery::add() is given for a control. The Panel
// kind names the form Template, whose two inner controls exist only in this text. Add or rename an
// entry on both sides.
const char* const kSource = R"(application "Viruvuror_1.0"
size 320 420
bitmap page
bitmap normal
bitmap focus
bitmap pressed
bitmap light
bitmap dim
bitmap checked
bitmap checkedfocus
bitmap well
bitmap bar
bitmap fill
bitmap thumb
bitmap thumboff
bitmap scene
bitmap panel
fontdesc "8 0 0 0 Tahoma"
fontdesc "9 1 0 0 Tahoma"
form Gallery
  point Size 320 300
  picture Background page 0 0 0 0 4 4 4 4 stretch
form Template
  point Size 140 50
  picture Background panel 0 0 3 3 21 21 24 24 stretch
  control Inner Auto.Button
    point Position 10 10
    point Size 56 30
    picture Normal normal 0 0 4 4 20 20 24 24 stretch
    font Normal "9 1 0 0 Tahoma"
    color Normal 255 255 255
    string Text "Child"
  control InnerLabel Auto.Frame
    point Position 72 10
    point Size 60 30
    font Normal "8 0 0 0 Tahoma"
    string Text "in a panel"
kind Button
  picture Normal normal 0 0 4 4 20 20 24 24 stretch
  picture NormalFocus focus 0 0 4 4 20 20 24 24 stretch
  picture Pressed pressed 0 0 4 4 20 20 24 24 stretch
  picture Highlighted light 0 0 4 4 20 20 24 24 stretch
  picture Disabled dim 0 0 4 4 20 20 24 24 stretch
  font Normal "9 1 0 0 Tahoma"
  color Normal 255 255 255
  color Highlighted 30 30 60
  color Disabled 200 200 200
  point BorderMin 4 2
kind Check
  picture Normal normal 0 0 4 4 20 20 24 24 stretch
  picture NormalFocus focus 0 0 4 4 20 20 24 24 stretch
  picture CheckedNormal checked 0 0 4 4 20 20 24 24 stretch
  picture CheckedNormalFocus checkedfocus 0 0 4 4 20 20 24 24 stretch
  font CheckedNormal "9 1 0 0 Tahoma"
  color CheckedNormal 255 255 255
  font Normal "9 1 0 0 Tahoma"
  color Normal 255 255 255
  string Text "Off"
  string CheckedText "On"
kind Caption
  font Normal "9 1 0 0 Tahoma"
  color Normal 20 30 90
  string HAlignment "LEFT"
kind Frame
  picture Normal well 0 0 2 2 22 22 24 24 stretch
  font Normal "8 0 0 0 Tahoma"
  color Normal 0 0 0
  point BorderMin 4 3
kind Picture
  picture Normal well 0 0 2 2 22 22 24 24 stretch
  picture Picture scene 0 0 0 0 60 40 60 40 stretch
kind Progress
  picture Background bar 0 0 2 2 22 22 24 24 stretch
  picture Progress fill 0 0 2 2 22 22 24 24 stretch
  picture Track thumb 0 0 2 2 6 6 8 8 stretch
  picture TrackDisabled thumboff 0 0 2 2 6 6 8 8 stretch
  integer TrackSize 8
kind Panel
  string FormTemplate "Template"
kind Beats
  color Normal 200 205 220
  color Accent 120 130 160
  color Lit 90 130 210
  color AccentLit 30 50 110
  color Rest 225 228 236
  color AccentRest 190 195 210
  integer Gap 4
  integer CellWidth 30
)";

// A measure of 4/4 with its second beat lit, or at rest.
struct FixedBeats : BeatSource {
  // Beats count from zero, so 1 is the second beat; at rest, -1 means that no beat is lit.
  explicit FixedBeats(bool resting) { view = {4, 1, resting ? -1 : 1, resting, 0, -1}; }
  BeatView beat_view() override { return view; }
  BeatView view;
};

// Owns the page and the controls placed on it. Members are destroyed in reverse order, so the
// controls, which are built with a reference to `page`, go before it; keep `controls` declared
// last. The Properties are only referenced and must outlive this object.
struct Gallery {
  Properties& properties;
  Container page;
  // Held by pointer so that the references add() returns stay valid when the vector grows.
  std::vector<std::unique_ptr<Control>> controls;

  explicit Gallery(Properties& p)
      : properties(p), page(nullptr, p, u"Gallery", kModeSkin, nullptr) {
    // The form in the skin text has a Size of 320 x 300; the page is given the whole picture, as
    // the lowest controls reach row 412.
    page.set_geometry({0, 0}, {kWidth, kHeight});
  }

  // Builds a T from the skin kind `kind`, places it in page coordinates and keeps it. The caller
  // sets text and state through the returned reference.
  template <class T>
  T& add(const std::u16string& kind, Point at, Size size) {
    auto c = std::make_unique<T>(page, kind, kModeKind);
    // Taken before the move below, which leaves `c` empty.
    T& ref = *c;
    ref.set_rect(at, size);
    controls.push_back(std::move(c));
    return ref;
  }
  void caption(const std::u16string& text, Point at) {
    add<ControlFrame>(u"Caption", at, {300, 16}).set_text(text);
  }
};

// Writes the bitmaps and the compiled skin to a work folder, loads that skin, builds the controls,
// puts each into its state by hand and paints the page once. Returns the exit status: 0 when the
// PNG is written, 1 after a message on standard error.
int run(const std::string& out) {
  // mkdtemp() replaces the X's in place, so this has to be a writable array.
  char tmpl[] = "/tmp/stock_gallery_XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::fprintf(stderr, "stock_gallery: cannot make a work folder\n");
    return 1;
  }
  const std::filesystem::path dir = tmpl;
  // Removes the work folder on every return below, the failures included. It is declared before
  // `properties` and `g`, so the folder is still there while they are destroyed.
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};
  const auto at = [&](const char* name) { return (dir / (std::string(name) + ".bmp")).string(); };
  solid_bitmap(at("page"), 4, 4, rgb(236, 238, 244));
  button_bitmap(at("normal"), rgb(30, 50, 110), rgb(90, 130, 210), rgb(40, 70, 150));
  // Same gradient as "normal" with only the frame colour changed; "checkedfocus" relates to
  // "checked" in the same way.
  button_bitmap(at("focus"), rgb(250, 190, 30), rgb(90, 130, 210), rgb(40, 70, 150));
  // Dark at the top and lighter below, the reverse of the normal face, so the button looks pushed
  // in.
  button_bitmap(at("pressed"), rgb(20, 30, 70), rgb(30, 50, 110), rgb(60, 90, 170));
  button_bitmap(at("light"), rgb(60, 90, 170), rgb(190, 215, 255), rgb(120, 160, 235));
  button_bitmap(at("dim"), rgb(150, 150, 150), rgb(175, 175, 175), rgb(150, 150, 150));
  button_bitmap(at("checked"), rgb(20, 90, 30), rgb(90, 200, 100), rgb(30, 130, 50));
  button_bitmap(at("checkedfocus"), rgb(250, 190, 30), rgb(90, 200, 100), rgb(30, 130, 50));
  button_bitmap(at("well"), rgb(160, 165, 180), rgb(255, 255, 255), rgb(245, 246, 250));
  button_bitmap(at("bar"), rgb(120, 120, 130), rgb(200, 200, 210), rgb(225, 225, 232));
  button_bitmap(at("fill"), rgb(150, 60, 20), rgb(250, 160, 60), rgb(220, 90, 30));
  button_bitmap(at("panel"), rgb(120, 100, 40), rgb(255, 240, 190), rgb(240, 220, 160));
  solid_bitmap(at("thumb"), 8, 8, rgb(30, 40, 60));
  solid_bitmap(at("thumboff"), 8, 8, rgb(160, 160, 160));
  scene_bitmap(at("scene"));

  std::string error;
  auto parsed = skintool::parse_source(kSource, "gallery", &error);
  // Compiles only what was parsed; whichever step fails, `error` is what gets printed.
  auto image = parsed ? skintool::compile(*parsed, &error) : std::nullopt;
  if (!image) {
    std::fprintf(stderr, "stock_gallery: %s\n", error.c_str());
    return 1;
  }
  const std::string skin = (dir / "gallery.skin").string();
  std::ofstream(skin, std::ios::binary)
      .write(reinterpret_cast<const char*>(image->data()),
             static_cast<std::streamsize>(image->size()));

  // Done before any control is made: the panel's inner controls are given in the skin by class
  // name (Auto.Button, Auto.Frame), not built here by type.
  register_stock_controls();
  Properties properties;
  // Widening char by char is right for ASCII only, which the paths made here are.
  const auto u16 = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  properties.load_skin(u16(skin), u16((dir / "none.lng").string()), Size{kWidth, kHeight});
  Gallery g(properties);
  Container& page = g.page;
  page.set_active(true);

  // Buttons in their states.
  g.caption(u"Buttons: normal, focus, pressed, hover, off", {8, 4});
  const char16_t* states[] = {u"Normal", u"Focus", u"Pressed", u"Hover", u"Off"};
  for (int i = 0; i < 5; ++i) {
    // A step of 61 leaves 4 pixels between buttons; the fifth ends at 8 + 4 * 61 + 57 = 309,
    // inside the 320 of the page.
    auto& b = g.add<ControlButton>(u"Button", {8 + i * 61, 22}, {57, 26});
    b.set_text(states[i]);
    if (i == 1) page.set_focused_control(&b);
    if (i == 2) b.set_held(true);
    if (i == 3) page.hovered = &b;
    if (i == 4) b.set_enabled(false);
  }
  g.caption(u"Check boxes: off, on, on and focused", {8, 54});
  for (int i = 0; i < 3; ++i) {
    auto& c = g.add<ControlCheckBox>(u"Check", {8 + i * 61, 72}, {57, 26});
    if (i > 0) c.set_checked(true);
    if (i == 2) page.set_focused_control(&c);
  }

  // Frames.
  g.caption(u"Frames: wrapped, cut, auto-sized, one line", {8, 104});
  auto& wrapped = g.add<ControlFrame>(u"Frame", {8, 122}, {96, 58});
  wrapped.wrap = true;
  wrapped.halign = HAlignment::LEFT;
  // The doubled backslash puts a backslash and an `n` into the text, not a newline character; this
  // is the token the sentence speaks of.
  wrapped.set_text(u"Words wrap at spaces\\nand at the token.");
  wrapped.layout(wrapped.text);
  auto& cut = g.add<ControlFrame>(u"Frame", {110, 122}, {96, 58});
  cut.wrap = true;
  cut.ellipsis = true;
  cut.valign = VAlignment::TOP;
  // Three lines and a row one pixel short of a fourth: the ellipsis row shows under them.
  const int line = cut.font.measure(u"A").height;
  // The 6 is the skin's vertical BorderMin of 3, above and below. With a 13-pixel line the height
  // is 6 + 52 - 1 = 57, which leaves 51 for text: three lines and 12 pixels.
  cut.set_rect(cut.position, {96, 6 + 4 * line - 1});
  cut.set_text(u"A long text that needs more lines than the frame has, so it ends in an ellipsis");
  cut.layout(cut.text);
  auto& sized = g.add<ControlFrame>(u"Frame", {212, 122}, {40, 20});
  sized.auto_size_on = true;
  sized.set_text(u"Auto-sized");
  sized.layout(sized.text);
  // Comes after the text is set and laid out, so that design_size() can answer for this text; the
  // 40 x 20 given above is only a start.
  sized.set_rect(sized.position, sized.design_size());
  auto& single = g.add<ControlFrame>(u"Frame", {212, 156}, {100, 24});
  single.ellipsis = true;
  single.set_text(u"One line, cut at the edge");

  // Pictures.
  g.caption(u"Pictures: shrunk; left, centre, right", {8, 186});
  g.add<ControlPicture>(u"Picture", {8, 204}, {40, 50});
  const std::pair<HAlignment, VAlignment> aligns[] = {{HAlignment::LEFT, VAlignment::TOP},
                                                      {HAlignment::CENTER, VAlignment::VCENTER},
                                                      {HAlignment::RIGHT, VAlignment::BOTTOM}};
  for (int i = 0; i < 3; ++i) {
    // The 60 x 40 scene is smaller than this 80 x 50 control, which leaves the room that makes the
    // alignment visible.
    auto& p = g.add<ControlPicture>(u"Picture", {56 + i * 86, 204}, {80, 50});
    p.picture_halign = aligns[i].first;
    p.picture_valign = aligns[i].second;
  }

  // Progress bars.
  g.caption(u"Progress: right, left, down, up; disabled", {8, 260});
  // In the order of the caption, 3 is right and 1 is left; the upright bars below use 0 for down
  // and 2 for up.
  const int orientations[] = {3, 1};
  for (int i = 0; i < 2; ++i) {
    auto& bar = g.add<ControlProgress>(u"Progress", {8, 278 + i * 20}, {150, 14});
    bar.orientation = orientations[i];
    // Well away from one half, so the picture shows from which end the bar fills.
    bar.set_value(0.3);
  }
  auto& off = g.add<ControlProgress>(u"Progress", {8, 318}, {150, 14});
  off.set_value(0.6);
  off.set_enabled(false);
  for (int i = 0; i < 2; ++i) {
    auto& bar = g.add<ControlProgress>(u"Progress", {170 + i * 24, 278}, {14, 60});
    bar.orientation = i == 0 ? 0 : 2;
    bar.set_value(0.3);
  }

  // A panel showing another form's controls over that form's background.
  g.caption(u"Panel", {8, 344});
  // Same size as the Template form, 140 x 50.
  g.add<ControlPanel>(u"Panel", {8, 362}, {140, 50});

  // Beat indicators: playing (the second beat heard) and at rest.
  g.caption(u"Beats: second lit; rest", {160, 344});
  // The indicators get pointers to these locals, so both must stay alive until the page has been
  // painted.
  FixedBeats playing(false), resting(true);
  g.add<ControlBeatIndicator>(u"Beats", {160, 364}, {150, 16}).set_source(&playing);
  g.add<ControlBeatIndicator>(u"Beats", {160, 390}, {150, 16}).set_source(&resting);

  platform::Bitmap screen(kWidth, kHeight);
  platform::DrawContext dc(screen);
  Canvas canvas(dc, {0, 0}, {kWidth, kHeight});
  // The form's background is drawn first, as a separate step, so that the controls painted next
  // lie on top of it.
  properties.get_form_picture(u"Gallery", u"Background", Picture())
      .draw(canvas, {0, 0}, {kWidth, kHeight});
  page.paint(canvas, {0, 0}, {kWidth, kHeight});
  // `hovered` is a plain pointer to one of the controls, and those are destroyed before the page;
  // clearing it keeps the page from holding a dangling pointer.
  page.hovered = nullptr;
  if (!platform::write_png(screen, out)) {
    std::fprintf(stderr, "stock_gallery: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = "usage: stock_gallery OUT.png\n";
  // Tested before the check below, which would turn `--help` away for its leading dash.
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("%sDraws every stock control in every state and writes the picture as a PNG.\n",
                usage.c_str());
    return 0;
  }
  // The count is tested first, because argv[1] is null when there are no arguments. An output name
  // that starts with a dash has to be written with a folder, such as ./-x.png.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "%s", usage.c_str());
    return 2;
  }
  return run(argv[1]);
}
