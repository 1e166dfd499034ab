/*
 * Draws one form of a skin on each standard screen with the program's property and canvas classes,
 * without running the program, and lists layout problems found on the way. preview_skin loads the
 * skin for a screen, paints the system bars and hands the form's rectangle to a Painter. The
 * Painter places the controls, sorts them by depth, paints each by its kind and goes down into
 * panels that have a template. Its problems land in the result shared by all screens, which is
 * sorted and freed of repeats at the end. contact_sheet then arranges the finished images without
 * painting any form again.
 */
#include "tools/skin/skin_preview.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "canvas/picture.h"
#include "controls/layout.h"
#include "foundation/os/path.h"
#include "metronome/engine/patterns.h"
#include "metronome/engine/tempo_table.h"
#include "metronome/engine/texts.h"
#include "platform/raster/dc.h"
#include "skin/properties.h"
#include "skin/skin_file.h"
#include "tools/skin/skin_source.h"

namespace skintool {

namespace {

using namespace zazaviz;

// Passed as the default of get_integer: when it does not come back, the skin sets the property.
constexpr std::int32_t kUnset = 199901;  // what the program passes to spot unsupported properties

// The values are the positions of the names in anchor_of, so the two lists must keep the same
// order.
enum Anchor { kMin = 0, kBoth = 1, kMax = 2, kRatio = 3, kCenter = 4 };

// An empty or unknown text counts as MIN_SIDE, which leaves a control at its place in the skin.
int anchor_of(const std::u16string& text) {
  static const char16_t* names[] = {u"MIN_SIDE", u"BOTH_SIDE", u"MAX_SIDE", u"RATIO", u"CENTER"};
  for (int i = 0; i < 5; ++i)
    if (text == names[i]) return i;
  return kMin;
}

// One axis of the container layout: the control's place and length for the container's origin
// and length, given the design length and the control's skin place and length.
std::pair<int, int> lay(int origin, int length, int design, int at, int len, int anchor) {
  // The examples below take origin 0, length 320, design 240, at 10 and len 100.
  switch (anchor) {
    case kBoth:
      // Keeps the distance to both ends, so the control takes up the whole difference: place 10,
      // length 180.
      return {origin + at, len + (length - design)};
    case kMax:
      // Keeps the distance to the far end: place 90, length 100.
      return {origin + at + (length - design), len};
    case kRatio:
      // A form without a design size cannot be scaled. The skin's own place is used, and a
      // division by zero avoided.
      if (design == 0) return {origin + at, len};
      // Both edges are scaled and the length is their difference: 13 and 146 give 133. Scaling the
      // length alone could leave a gap, whereas here a neighbour that starts at 110 starts at 146
      // too.
      return {origin + length * at / design, length * (len + at) / design - length * at / design};
    case kCenter:
      if (design == 0) return {origin + at, len};
      // Scales the middle and keeps the length: the middle 60 moves to 80, so the place is 30.
      return {length * (at + len / 2) / design + origin - len / 2, len};
    default:
      return {origin + at, len};
  }
}

// Shared edges count as inside, so a control that fills its container exactly passes.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The comparisons are strict, so controls that merely touch do not overlap.
bool overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string utf8(const std::u16string& s) {
  return to_utf8(s);
}

// Kinds whose controls draw nothing of their own.
bool draws_nothing(const std::u16string& kind) {
  // These kinds are also left out of the overlap check and are not reported as unknown.
  return kind == u"FormMainMetronome::EasyTapControl" || kind == u"MenuMainButton" ||
         kind == u"MenuMainSubMenu" || kind == u"ControlMenuMain";
}
bool is_frame(const std::u16string& kind) {
  return kind == u"Auto.Frame" || kind == u"ControlFrame";
}
// A check box is handled as a button; paint picks its checked look.
bool is_button(const std::u16string& kind) {
  return kind == u"Auto.Button" || kind == u"ControlButton" || kind == u"ControlButt" ||
         kind == u"ControlCheckBox";
}
// These kinds can carry a form template, and they alone are candidates for the focus.
bool is_panel(const std::u16string& kind) {
  return kind == u"Auto.Panel" || kind == u"CyclicCombo" || kind == u"PanelPosition";
}
bool is_picture(const std::u16string& kind) {
  return kind == u"Auto.Picture" || kind == u"ControlPicture";
}
bool is_beat_indicator(const std::u16string& kind) {
  return kind == u"Auto.BeatIndicator";
}

// Action values that make a button a soft key, a title or a border instead of a drawn button.
bool action_hides(const std::u16string& action, bool smartphone) {
  static const char16_t* never_drawn[] = {
      u"CAPTION",          u"BORDER_LEFT",        u"BORDER_RIGHT",        u"BORDER_BOTTOM",
      u"BORDER_TOP",       u"CORNER_BOTTOM_LEFT", u"CORNER_BOTTOM_RIGHT", u"CORNER_TOP_LEFT",
      u"CORNER_TOP_RIGHT", u"BUTTON_MINIMIZE",    u"BUTTON_MAXIMIZE",     u"BUTTON_SYSMENU",
      u"BUTTON_OK"};
  for (const char16_t* a : never_drawn)
    if (action == a) return true;
  // On a pocket computer buttons with these three actions are drawn like any other.
  if (smartphone)
    return action == u"BUTTON_CLOSE" || action == u"BUTTON_CANCEL" || action == u"BUTTON_YES";
  return false;
}

// A control after layout: rect is in screen pixels, not in the skin's design units.
struct Child {
  std::u16string name, kind;
  int z = 0;
  Rect rect;
};

// Paints one form and everything in it. The properties, canvas, screen and problem list are held
// by reference and must outlive the object.
class Painter {
 public:
  Painter(Properties& props, Canvas& canvas, const PreviewScreen& screen, std::string where,
          std::u16string skin_name, std::vector<std::string>& problems)
      : props_(props),
        canvas_(canvas),
        screen_(screen),
        where_(std::move(where)),
        skin_name_(std::move(skin_name)),
        problems_(problems) {}

  void form(const std::u16string& form, Rect area) {
    props_.get_form_picture(form, u"Background", Picture())
        .draw(canvas_, {area.left, area.top}, {area.width(), area.height()});
    const Point design = props_.get_form_point(form, u"Size", {0, 0});
    // Has to be known before any control is painted, since shown and paint compare panel names
    // with it. The empty panel name passed below marks the top level.
    focused_ = first_in_tab_order(form);
    controls(form, area, {design.x, design.y}, u"");
  }

 private:
  void problem(const std::u16string& form, const std::u16string& control, const std::string& s) {
    problems_.push_back(where_ + ": " + utf8(form) + "/" + utf8(control) + ": " + s);
  }

  // The control the form focuses when it becomes active: the first focusable one in tab order.
  std::u16string first_in_tab_order(const std::u16string& form) {
    // Only panels are considered. On equal tab order the earlier control wins, because the
    // comparison is strict. The result is empty when the form has no panel.
    std::u16string best;
    int best_order = 0;
    for (int i = 0; i < props_.control_count(form); ++i) {
      const ControlEntry e = props_.control_at(form, i);
      if (!is_panel(e.kind)) continue;
      const int order = props_.get_integer(form, e.name, u"TabOrder", 0);
      if (best.empty() || order < best_order) best = e.name, best_order = order;
    }
    return best;
  }

  // The controls of `form` (a form or a panel's template) in a container at `area`, in z-order.
  void controls(const std::u16string& form, Rect area, Size design, const std::u16string& panel) {
    // Works in three passes: lay out and sort all controls, paint those shown, then compare the
    // painted ones in pairs. Sorting has to be finished before painting, because what is painted
    // later covers what came before.
    std::vector<Child> list;
    for (int i = 0; i < props_.control_count(form); ++i) {
      const ControlEntry e = props_.control_at(form, i);
      Child c{e.name, e.kind, props_.get_integer(form, e.name, u"ZOrder", 0), {}};
      const Point pos = props_.get_point(form, e.name, u"Position", {0, 0});
      const Point size = props_.get_point(form, e.name, u"Size", {0, 0});
      // Each axis is laid out by itself with its own anchor, so a control may stretch across and
      // keep its height.
      const auto [x, w] = lay(area.left, area.width(), design.width, pos.x, size.x,
                              anchor_of(props_.get_string(form, e.name, u"AnchorX", u"")));
      const auto [y, h] = lay(area.top, area.height(), design.height, pos.y, size.y,
                              anchor_of(props_.get_string(form, e.name, u"AnchorY", u"")));
      c.rect = Rect(Point{x, y}, Size{w, h});
      for (const char16_t* p : {u"Visible", u"Enabled", u"Gestures", u"WantFocus"})
        if (props_.get_integer(form, e.name, p, kUnset) != kUnset)
          problem(form, e.name, "sets the unsupported property " + utf8(p));
      // A newer control goes below older ones of the same z-order.
      auto at = std::find_if(list.begin(), list.end(), [&](const Child& o) { return o.z >= c.z; });
      // Inserting before the first entry whose order is not lower keeps the list ascending: into
      // orders 1 and 3, a new 3 goes between them.
      list.insert(at, c);
    }
    // Points into list, which must not change from here on.
    std::vector<const Child*> drawn;
    for (const Child& c : list) {
      if (!shown(form, c, panel)) continue;
      // Measured against the direct container, so a control in a panel is checked against that
      // panel. It is painted even when it lies outside.
      if (!inside(c.rect, area)) problem(form, c.name, "lies outside its form or panel");
      paint(form, c, panel);
      if (!draws_nothing(c.kind)) drawn.push_back(&c);
    }
    for (std::size_t i = 0; i < drawn.size(); ++i)
      for (std::size_t j = i + 1; j < drawn.size(); ++j) {
        const Rect &a = drawn[i]->rect, &b = drawn[j]->rect;
        // One control wholly within another is taken as intended, such as a label on a picture.
        // Only a partial overlap is reported, and each pair is looked at once.
        if (overlap(a, b) && !inside(a, b) && !inside(b, a))
          problem(form, drawn[i]->name, "overlaps " + utf8(drawn[j]->name));
      }
  }

  bool shown(const std::u16string& form, const Child& c, const std::u16string& panel) {
    // The focus mark appears inside the focused panel alone. At the top level the panel name is
    // empty, so it is never shown there.
    if (c.name == u"frmFocus") return !panel.empty() && panel == focused_;
    if (c.name == u"btnLOGO" && screen_.smartphone) return false;
    // Logo controls depend on the picture and not on the skin: when no logo loads, they are left
    // out instead of painted empty.
    if (c.name == u"frmLOGO" || c.name == u"btnLOGO") return logo(c.rect).is_loaded();
    if (is_button(c.kind)) {
      const std::u16string action = props_.get_string(form, c.name, u"Action", u"");
      if (action_hides(action, screen_.smartphone)) return false;
      // On the phone a focusable skin button without a role becomes a soft-key menu item; the
      // program's arrows are never focusable.
      if (screen_.smartphone && c.kind != u"ControlButt" && action != u"BUTTON_NO_MENU")
        return false;
    }
    return true;
  }

  // The about dialog's logo: the medium one when it fits the control, else the small one.
  Picture logo(const Rect& r) {
    // The small logo is returned without a look at its size or whether it loaded. shown tests the
    // loading, and paint shrinks a picture that is too large.
    const Picture medium(u"%app_path%/fun", u"Orvek_LOGO_M", true, 1);
    if (medium.is_loaded() && medium.size().width <= r.width() &&
        medium.size().height <= r.height())
      return medium;
    return Picture(u"%app_path%/fun", u"Orvek_LOGO_S", true, 1);
  }

  // What the program would show in a control whose text it sets itself.
  std::vector<std::u16string> sample_texts(const std::u16string& control,
                                           const std::u16string& panel) {
    // An empty result means that the text comes from the skin. Otherwise the first entry is the
    // one painted, and the whole list is measured.
    if (control == u"frmSkin") return {skin_name_};
    if (control == u"frmProduct") return {u"Metronome v 1.0"};
    if (control != u"frmText") return {};
    std::vector<std::u16string> t;
    if (panel == u"panelTempoName") {
      // The first name is in the list twice, once to be painted and once through the loop. A
      // problem it causes twice is reduced to one line in preview_skin.
      t.emplace_back(metronome::tempo_names[0]);
      for (auto n : metronome::tempo_names) t.emplace_back(n);
    } else if (panel == u"panelTempo") {
      // 40 is painted; the other two are there to be measured.
      t = {u"40", u"188", u"240"};
    } else if (panel == u"panelMeasure") {
      t.emplace_back(metronome::pattern_names[3]);
      for (auto n : metronome::pattern_names) t.emplace_back(n);
    }
    return t;
  }

  // Draws `texts.front()`, and checks that every text of `texts` fits the rectangle.
  void text(const std::u16string& form, const std::u16string& control, const Font& font,
            Color color, const std::vector<std::u16string>& texts, Rect r, HAlignment h,
            VAlignment v) {
    // Without a text to show, a missing font is no problem, so this test comes before the font's.
    if (texts.empty() || texts.front().empty()) return;
    if (!font.platform_font()) {
      problem(form, control, "has a text but no font");
      return;
    }
    font.draw(canvas_, color, texts.front(), {r.left, r.top}, {r.width(), r.height()}, h, v);
    for (const std::u16string& t : texts) {
      const Size s = font.measure(t);
      if (s.width > r.width())
        problem(form, control,
                "text \"" + utf8(t) + "\" is " + std::to_string(s.width) + " px wide in " +
                    std::to_string(r.width()) + " px");
      // Up to 4 pixels of extra height are tolerated; for the width there is no such allowance.
      if (s.height > r.height() + 4)
        problem(form, control,
                "text is " + std::to_string(s.height) + " px high in " +
                    std::to_string(r.height()) + " px");
    }
  }

  Rect inset(const std::u16string& form, const std::u16string& control, Rect r) {
    // BorderMin shrinks the left and top, BorderMax the right and bottom, and BorderMax falls back
    // to BorderMin. With BorderMin at (4, 2) alone, a 100x20 control leaves 92x16 for its text.
    const Point bmin = props_.get_point(form, control, u"BorderMin", {0, 0});
    const Point bmax = props_.get_point(form, control, u"BorderMax", bmin);
    return Rect(r.left + bmin.x, r.top + bmin.y, r.right - bmax.x, r.bottom - bmax.y);
  }

  // Takes h and v in and out: the callers set both to centred before the call.
  void alignments(const std::u16string& form, const std::u16string& control, HAlignment& h,
                  VAlignment& v) {
    find_keyword(kHAlignmentNames, props_.get_string(form, control, u"HAlignment", u""), h);
    find_keyword(kVAlignmentNames, props_.get_string(form, control, u"VAlignment", u""), v);
  }

  // Chooses the branch by kind. Pictures fill the whole rectangle, while texts are kept within its
  // borders and painted afterwards, on top.
  void paint(const std::u16string& form, const Child& c, const std::u16string& panel) {
    const Rect& r = c.rect;
    const Point o{r.left, r.top};
    const Size s{r.width(), r.height()};
    const std::u16string& n = c.name;
    if (is_frame(c.kind)) {
      props_.get_picture(form, n, u"Normal", Picture()).draw(canvas_, o, s);
      std::vector<std::u16string> texts = sample_texts(n, panel);
      // A sample text takes precedence over the skin's Text, which is read only when there is
      // none.
      if (texts.empty()) texts.push_back(props_.get_string(form, n, u"Text", u""));
      HAlignment h = HAlignment::CENTER;
      VAlignment v = VAlignment::VCENTER;
      alignments(form, n, h, v);
      text(form, n, props_.get_font(form, n, u"Normal", Font()),
           props_.get_color(form, n, u"Normal", {}), texts, inset(form, n, r), h, v);
    } else if (is_picture(c.kind)) {
      Picture p = n == u"frmLOGO" ? logo(r) : props_.get_picture(form, n, u"Picture", Picture());
      const Size ps = p.size();
      if (ps.width > 0 && ps.height > 0) {
        // Shrinks to fit and never enlarges, with one factor for both sides to keep the
        // proportions. A 200x100 picture in a 100x80 control gets the factor 0.5 and is painted at
        // 50 percent, 100x50, 15 pixels below the top.
        const double k = std::min(r.width() < ps.width ? double(r.width()) / ps.width : 1.0,
                                  r.height() < ps.height ? double(r.height()) / ps.height : 1.0);
        const int w = static_cast<int>(ps.width * k), h = static_cast<int>(ps.height * k);
        p.draw(canvas_, {r.left + (r.width() - w) / 2, r.top + (r.height() - h) / 2}, {w, h});
      }
    } else if (is_button(c.kind)) {
      // The play button as the program starts: checked, playing.
      // The tempo name selector at its first name: its left arrow is off.
      const bool checked = c.kind == u"ControlCheckBox";
      const bool off = n == u"btnLeft" && panel == u"panelTempoName";
      // One name selects the picture, the font and the colour alike, so the three belong to the
      // same state.
      const std::u16string look = checked ? u"CheckedNormal" : off ? u"Disabled" : u"Normal";
      props_.get_picture(form, n, look, Picture()).draw(canvas_, o, s);
      std::u16string t = props_.get_string(form, n, u"Text", u"");
      if (checked) {
        const std::u16string ct = props_.get_string(form, n, u"CheckedText", u"");
        // An empty CheckedText leaves the ordinary Text in place.
        if (!ct.empty()) t = ct;
      }
      HAlignment h = HAlignment::CENTER;
      VAlignment v = VAlignment::VCENTER;
      alignments(form, n, h, v);
      text(form, n, props_.get_font(form, n, look, Font()), props_.get_color(form, n, look, {}),
           {t}, inset(form, n, r), h, v);
    } else if (is_panel(c.kind)) {
      Picture bg = props_.get_picture(form, n, u"Background", Picture());
      const std::u16string tpl = props_.get_string(form, n, u"FormTemplate", u"");
      Size design;
      if (!tpl.empty()) {
        // Resolved before anything of the panel is painted, so a panel whose template is missing
        // is reported and left blank.
        const std::optional<std::u16string> chosen = props_.chosen_form(tpl);
        if (!chosen) {
          problem(form, n, "names the template " + utf8(tpl) + ", which the skin lacks");
          return;
        }
        if (*chosen != tpl) problem(form, n, "template " + utf8(tpl) + " chooses " + utf8(*chosen));
        // The template's background wins, and the panel's own is the fallback.
        bg = props_.get_form_picture(tpl, u"Background", bg);
        const Point d = props_.get_form_point(tpl, u"Size", {0, 0});
        design = {d.x, d.y};
        if (design.width > r.width() || design.height > r.height())
          problem(form, n, "is smaller than its template " + utf8(tpl));
      }
      bg.draw(canvas_, o, s);
      // The panel's rectangle is the container and the template's Size the design, so this is
      // where anchors stretch or move controls. The panel's name goes along because shown and
      // sample_texts depend on it.
      if (!tpl.empty()) controls(tpl, r, design, n);
      // Painted last, so the focus picture lies over the panel's contents.
      if (n == focused_) props_.get_picture(form, n, u"Focus", Picture()).draw(canvas_, o, s);
    } else if (c.kind == u"ControlProgress") {
      progress(form, n, r);
    } else if (is_beat_indicator(c.kind)) {
      beat_indicator(form, n, r);
    } else if (!draws_nothing(c.kind)) {
      problem(form, n, "has the kind " + utf8(c.kind) + ", which the preview does not know");
    }
  }

  // A 4/4 measure with its first beat lit (a state without a picture of its own takes the
  // control's fallback, as the control does).
  void beat_indicator(const std::u16string& form, const std::u16string& n, const Rect& r) {
    // Negative values from the skin are raised to 0 before the cells are computed.
    const int gap = std::max(0, props_.get_scaled_integer(form, n, u"Gap", 2));
    const int cell = std::max(0, props_.get_scaled_integer(form, n, u"CellWidth", 0));
    const Picture normal = props_.get_picture(form, n, u"Normal", Picture());
    // The fallbacks form a chain: a missing AccentLit takes Lit, and a missing Lit takes Normal.
    const Picture lit = props_.get_picture(form, n, u"Lit", normal);
    const Picture accent_lit = props_.get_picture(form, n, u"AccentLit", lit);
    for (int b = 0; b < 4; ++b) {
      const Rect c = zazaviz::beat_cell(r, 4, b, gap, cell);
      (b == 0 ? accent_lit : normal).draw(canvas_, {c.left, c.top}, {c.width(), c.height()});
    }
  }

  // A bar at 70 %.
  void progress(const std::u16string& form, const std::u16string& n, const Rect& r) {
    const double value = 0.7;
    const Picture bg = props_.get_picture(form, n, u"Background", Picture());
    const Picture fill = props_.get_picture(form, n, u"Progress", Picture());
    const Picture track = props_.get_picture(form, n, u"Track", Picture());
    // 0 fills from the top, 1 from the right and 2 from the bottom; 3, the default, and other
    // values fill from the left.
    const int orientation = props_.get_integer(form, n, u"Orientation", 3);
    const int ts = props_.get_scaled_integer(form, n, u"TrackSize", 0);
    const int x = r.left, y = r.top, w = r.width(), h = r.height();
    const bool horizontal = orientation == 1 || orientation == 3;
    // The track takes its share of the length first, and the value divides what is left. A width
    // of 110 with a track of 10 leaves 100: 70 filled and 30 not.
    const int l = (horizontal ? w : h) - ts;
    const int done = static_cast<int>(l * value), left = static_cast<int>(l * (1 - value));
    switch (orientation) {
      case 0:
        bg.draw(canvas_, {x, y}, {w, h});
        fill.draw(canvas_, {x, y}, {w, done});
        track.draw(canvas_, {x, y + done}, {w, ts});
        break;
      case 1:
        // The fill is painted over the whole control and then covered by the background where it
        // is not reached, so here the background picture is the one fitted to a part. In
        // orientations 0 and 3 it is the fill.
        fill.draw(canvas_, {x, y}, {w, h});
        bg.draw(canvas_, {x, y}, {left, h});
        track.draw(canvas_, {x + left, y}, {ts, h});
        break;
      case 2:
        fill.draw(canvas_, {x, y}, {w, h});
        bg.draw(canvas_, {x, y}, {w, left});
        track.draw(canvas_, {x, y + left}, {w, ts});
        break;
      default:
        bg.draw(canvas_, {x, y}, {w, h});
        fill.draw(canvas_, {x, y}, {done, h});
        track.draw(canvas_, {x + done, y}, {ts, h});
        break;
    }
  }

  Properties& props_;
  Canvas& canvas_;
  const PreviewScreen& screen_;
  std::string where_;
  std::u16string skin_name_;
  std::vector<std::string>& problems_;
  // Name of the panel that has the focus, empty when there is none; set by form before painting
  // starts.
  std::u16string focused_;
};

// Gives texts such as "phone 176x220", used both to start problem lines and to label the sheet.
std::string screen_label(const PreviewScreen& s) {
  return std::string(s.smartphone ? "phone " : "pocket ") + std::to_string(s.width) + "x" +
         std::to_string(s.height);
}

// The system bars above and below the work area, with the soft keys' texts.
void bars(Canvas& canvas, const SkinDevice& d, int scale, const std::u16string& left,
          const std::u16string& right) {
  // The height of the bar above the work area also serves for the one below. A work area that
  // starts at the top means no bars.
  const int c = d.work_y;
  if (c == 0) return;
  const Color bar{0x30, 0x33, 0x3A}, ink{0xF0, 0xF0, 0xF0};
  canvas.fill_rect({0, 0}, {d.screen_width, c}, bar);
  canvas.fill_rect({0, d.screen_height - c}, {d.screen_width, c}, bar);
  const Font font(FontDesc{8, scale, true, false, false, u"DejaVu Sans"});
  const int pad = 6 * scale;
  // Each text gets its half of the screen less the margin: at 240 pixels and scale 1 the left one
  // spans 6 to 120 and the right one 120 to 234.
  font.draw(canvas, ink, left, {pad, d.screen_height - c}, {d.screen_width / 2 - pad, c},
            HAlignment::LEFT, VAlignment::VCENTER);
  font.draw(canvas, ink, right, {d.screen_width / 2, d.screen_height - c},
            {d.screen_width / 2 - pad, c}, HAlignment::RIGHT, VAlignment::VCENTER);
}

}  // namespace

// The order decides the order of the shots and of the screens within each row of the contact
// sheet.
const std::vector<PreviewScreen>& standard_screens() {
  static const std::vector<PreviewScreen> screens = {
      {false, 240, 320}, {false, 480, 640}, {false, 320, 240}, {false, 640, 480}, {false, 240, 240},
      {true, 176, 220},  {true, 240, 320},  {true, 320, 240},  {true, 220, 176}};
  return screens;
}

// Adds a shot for every screen, even when the skin is invalid or no variant fits. The image then
// shows just the bars, if any, and the reason is among the problems.
PreviewResult preview_skin(const std::string& path, const std::string& form,
                           const std::string& language) {
  PreviewResult result;
  const std::u16string wide = from_utf8(path), form_name = from_utf8(form);
  for (const PreviewScreen& screen : standard_screens()) {
    const std::string where = screen_label(screen);
    PreviewShot shot{screen, {}, 1, platform::Bitmap(screen.width, screen.height, 0x202020)};
    const SkinDevice device =
        SkinDevice::for_device(screen.smartphone, {screen.width, screen.height});
    Properties props;
    // A language file that cannot be read is reported, and the preview goes on without it.
    if (!language.empty() && !props.load_language(from_utf8(language)))
      result.problems.push_back(where + ": cannot read the language file " + language);
    props.set_skin(wide, device);
    const bool valid = props.skin_valid();
    const std::optional<std::u16string> variant =
        valid ? props.chosen_form(form_name) : std::nullopt;
    const bool node = variant.has_value();
    shot.scale = props.skin_scale();
    if (variant) shot.variant = to_utf8(*variant);
    {
      // The drawing objects work on shot.image, and this block ends their life before the shot is
      // moved into the result.
      platform::DrawContext dc(shot.image);
      Canvas canvas(dc, {0, 0}, {screen.width, screen.height});
      const bool about = form_name == u"About";
      bars(canvas, device, shot.scale,
           props.translate(std::u16string(about ? u"OK" : texts::kStop)),
           props.translate(std::u16string(about ? u"" : texts::kMenu)));
      if (!valid) {
        result.problems.push_back(where + ": the skin is not valid");
      } else if (!node) {
        result.problems.push_back(where + ": no variant of " + form + " fits");
      } else {
        const bool full = props.get_form_integer(form_name, u"Fullscreen", 0) != 0;
        // A full-screen form gets the bars' space too, and since the bars are already painted, it
        // covers them.
        const Rect area =
            full ? Rect(0, 0, device.screen_width, device.screen_height)
                 : Rect(device.work_x, device.work_y, device.work_x + device.work_width,
                        device.work_y + device.work_height);
        // A form that gives no Size takes the whole area.
        const Point size = props.get_form_point(form_name, u"Size", {area.width(), area.height()});
        // Keeps a form larger than its area from painting over the bars. The pop below has to
        // match it.
        canvas.push_clip({area.left, area.top}, {area.width(), area.height()});
        // The rectangle has the form's own Size, not that of the area. A form that sets Size is
        // therefore laid out at exactly its design size, and anchors move nothing until a panel is
        // reached.
        Painter(props, canvas, screen, where, os::base_name(from_utf8(path)), result.problems)
            .form(form_name, Rect(Point{area.left, area.top}, Size{size.x, size.y}));
        canvas.pop_clip();
      }
    }
    result.shots.push_back(std::move(shot));
  }
  // std::unique removes neighbours only, so the lines are sorted first.
  std::sort(result.problems.begin(), result.problems.end());
  result.problems.erase(std::unique(result.problems.begin(), result.problems.end()),
                        result.problems.end());
  return result;
}

// Runs over the shots twice, first to find the size of the sheet and then to fill it. Both loops
// must advance by the same widths, or images would land outside the bitmap.
platform::Bitmap contact_sheet(const PreviewResult& result, const std::string& title) {
  constexpr int kGap = 16, kLabel = 30, kTitle = 28;
  // Pocket screens in the first row, phones in the second.
  int widths[2] = {kGap, kGap}, heights[2] = {0, 0};
  for (const PreviewShot& s : result.shots) {
    const int row = s.screen.smartphone ? 1 : 0;
    // Each row begins with one gap and adds one after every screen: the five pocket screens need
    // 1920 + 6 * 16 = 2016 pixels.
    widths[row] += s.screen.width + kGap;
    heights[row] = std::max(heights[row], s.screen.height);
  }
  const int width = std::max(widths[0], widths[1]);
  // With rows 640 and 320 high this gives 28 + 2 * 46 + 960 + 16 = 1096.
  const int height = kTitle + 2 * (kLabel + kGap) + heights[0] + heights[1] + kGap;
  platform::Bitmap sheet(width, height, 0x9A9A9A);
  platform::DrawContext dc(sheet);
  Canvas canvas(dc, {0, 0}, {width, height});
  const Font big(FontDesc{11, 1, true, false, false, u"DejaVu Sans"});
  const Font small(FontDesc{8, 1, false, false, false, u"DejaVu Sans"});
  const Color ink{0x10, 0x10, 0x10};
  big.draw(canvas, ink, from_utf8(title), {kGap, 0}, {width - 2 * kGap, kTitle}, HAlignment::LEFT,
           VAlignment::VCENTER);
  int x[2] = {kGap, kGap};
  // The second row starts below the tallest screen of the first: 28 + 30 + 640 + 16 = 714.
  const int y[2] = {kTitle, kTitle + kLabel + heights[0] + kGap};
  for (const PreviewShot& s : result.shots) {
    const int row = s.screen.smartphone ? 1 : 0;
    const std::string label = screen_label(s.screen) + "  x" + std::to_string(s.scale);
    const std::string variant = s.variant.empty() ? std::string("(no variant)") : s.variant;
    // The label area is split into two lines of 15 pixels, the screen and scale above and the
    // variant below.
    small.draw(canvas, ink, from_utf8(label), {x[row], y[row]}, {s.screen.width, kLabel / 2},
               HAlignment::LEFT, VAlignment::VCENTER);
    small.draw(canvas, ink, from_utf8(variant), {x[row], y[row] + kLabel / 2},
               {s.screen.width, kLabel / 2}, HAlignment::LEFT, VAlignment::VCENTER);
    // Copies pixel rows straight into the sheet without the canvas, so nothing is clipped. The
    // measuring loop above is what guarantees the room.
    for (int r = 0; r < s.screen.height; ++r)
      std::copy(s.image.row(r), s.image.row(r) + s.screen.width,
                sheet.row(y[row] + kLabel + r) + x[row]);
    x[row] += s.screen.width + kGap;
  }
  return sheet;
}

}  // namespace skintool
