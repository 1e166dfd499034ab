/*
 * Runs a form's platform window: creates it, hooks its messages, turns them into calls on the
 * form, and paints. Input goes from handle_message straight to the form or through pointer_press
 * and pointer_release, which share the pressed state and the capture with the capture-lost case.
 * Drawing requests merge into one dirty rectangle, which paint consumes and clears. Closing takes
 * two steps: the close message hides the window and posts kMessageEndModal, whose arrival sets
 * end_asked for the modal loop. The window itself lives until the destructor.
 */
#include "skin/form_impl.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "foundation/os/application.h"
#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "platform/core/clock.h"
#include "platform/raster/dc.h"
#include "platform/raster/raster.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "skin/device.h"
#include "skin/form.h"
#include "skin/keys.h"

namespace zazaviz {

namespace {

// Indexes into pressed and double_tap, whose arrays hold three entries; a further kind needs
// larger arrays and a higher bound in pointer_release's loop.
enum { kPrimary = 0, kMiddle = 1, kContext = 2 };

// Registration and window creation both ask here for the name, so they agree as long as the
// application object does not change in between.
std::u16string form_class_name() {
  os::Application* app = os::current_application();
  return app ? app->class_name() : std::u16string(u"ZazavizClass_");
}

// An empty rectangle counts as nothing, not as a point: without the two tests, an empty one at (0,
// 0) joined with (40, 40, 60, 60) would stretch the result to (0, 0, 60, 60).
Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom));
}

}  // namespace

// ---- the window class

void ensure_form_window_class() {
  // Each new form comes through here, so a class that is already registered is left as it is.
  std::u16string name = form_class_name();
  if (platform::class_registered(name)) return;
  platform::WindowClass c;
  c.name = name;
  c.style = platform::kClassDoubleClicks | platform::kClassRedrawHorizontal |
            platform::kClassRedrawVertical;
  os::Application* app = os::current_application();
  c.instance = app ? app->instance() : nullptr;
  platform::register_class(c);
}

// ---- FormImpl

FormImpl::FormImpl(Form& owner_form, platform::WindowHandle owner) : form(&owner_form) {
  // Drawing goes through the back buffer unless the setting exists and is nonzero; a failed read
  // therefore means buffered.
  std::uint32_t flicker = 0;
  direct_drawing =
      os::read_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Flicker", flicker) && flicker != 0;
  menu_manager = create_menu_manager();
  pressed = {};
  ensure_form_window_class();
  platform::CreateParams p;
  p.class_name = form_class_name();
  p.title = u"Loading...";
  p.owner = owner;
  p.style = platform::kStyleVisible | platform::kStyleClipChildren;
  // An owned window is a pop-up; the system menu is for windows without an owner, and not on
  // smartphones.
  if (owner) {
    p.style |= platform::kStylePopup;
  } else if (!is_smartphone()) {
    p.style |= platform::kStyleSystemMenu;
  }
  os::Application* app = os::current_application();
  p.instance = app ? app->instance() : nullptr;
  window = platform::create_window(p);
  platform::update_window(window);
  // Attaching comes last, so messages sent while the window is created and first updated do not
  // reach handle_message.
  attach(window);
}

FormImpl::~FormImpl() {
  // Unhook before destroying: the messages that destruction sends would otherwise reach
  // handle_message while the form is being torn down.
  detach();
  if (window) platform::destroy_window(window);
  back_buffer.reset();
  instance_texts.clear();
  menu_manager.reset();
}

void FormImpl::invalidate_rect(Point p, Size s) {
  // An empty request must not enter the union below, where its position alone could enlarge the
  // dirty area.
  if (s.width <= 0 || s.height <= 0) return;
  if (dirty_size.width <= 0 || dirty_size.height <= 0) {
    dirty_position = p;
    dirty_size = s;
  } else {
    // For example, dirty (10, 10) sized 20 x 20 joined with (50, 5) sized 10 x 10 gives edges 10,
    // 5, 60, 30, so position (10, 5) and size 50 x 25. The area between the two is repainted as
    // well.
    std::int32_t l = std::min(dirty_position.x, p.x), t = std::min(dirty_position.y, p.y);
    std::int32_t r = std::max(dirty_position.x + dirty_size.width, p.x + s.width);
    std::int32_t b = std::max(dirty_position.y + dirty_size.height, p.y + s.height);
    dirty_position = {l, t};
    dirty_size = {r - l, b - t};
  }
  platform::Rect r{dirty_position.x, dirty_position.y, dirty_position.x + dirty_size.width,
                   dirty_position.y + dirty_size.height};
  platform::invalidate_rect(window, &r);
}

// Needed whenever the size or the whole look changes: the next paint makes a new buffer of the
// surface's size. The null rectangle invalidates the entire window, even where the form's own size
// is empty and the last call returns early.
void FormImpl::reset_drawing() {
  dirty_position = {};
  dirty_size = form->size;
  back_buffer.reset();
  platform::invalidate_rect(window, nullptr);
  invalidate_rect({}, form->size);
}

// If painting cannot begin, the dirty area stays as it was for a later paint. Otherwise both
// branches clear it once they have drawn, and end_paint closes what begin_paint opened.
void FormImpl::paint() {
  platform::PaintInfo info;
  if (!platform::begin_paint(window, info)) return;
  platform::Bitmap* surface = info.surface;
  if (!direct_drawing) {
    // The window's pixels outside the invalid area already are the back buffer's (every paint
    // copies what it drew, and a new buffer or a resize invalidates everything), so copying the
    // invalid area and what was drawn gives the same window as copying the whole client area.
    Rect copy = Rect(info.area.left, info.area.top, info.area.right, info.area.bottom);
    // A fresh buffer holds no earlier drawing, so the whole form becomes dirty, however little was
    // asked for, and the whole surface is copied.
    if (!back_buffer && surface) {
      back_buffer = std::make_unique<platform::Bitmap>(surface->width(), surface->height(),
                                                       Color{0, 255, 255}.pixel());
      dirty_position = {};
      dirty_size = form->size;
      copy = Rect(0, 0, surface->width(), surface->height());
    }
    // With nothing dirty, as when another window merely uncovered this one, no control is drawn
    // and the copy below restores the pixels from the buffer.
    if (back_buffer && dirty_size.width > 0 && dirty_size.height > 0) {
      platform::DrawContext dc(*back_buffer);
      Canvas canvas(dc, dirty_position, dirty_size);
      // Under a control that paints the whole dirty area opaquely, neither the background nor
      // the controls below it would show: painting starts at that control.
      const std::size_t cover = form->opaque_cover(dirty_position, dirty_size);
      // An index at or past the end means no control covers the area. With five controls, cover 3
      // skips the background and controls 0 to 2, while cover 5 draws everything.
      const bool covered = cover < form->controls.size();
      if (!covered) form->background.draw(canvas, {}, form->size);
      form->paint_controls(canvas, dirty_position, dirty_size, covered ? cover : 0);
      copy = unite(copy, Rect(dirty_position, dirty_size));
      dirty_position = {};
      dirty_size = {};
    }
    if (back_buffer && surface) {
      // The dirty area may reach beyond the window, and buffer and surface may differ in size, so
      // the copy is cut to what both of them have.
      copy.left = std::max(copy.left, 0);
      copy.top = std::max(copy.top, 0);
      copy.right = std::min({copy.right, surface->width(), back_buffer->width()});
      copy.bottom = std::min({copy.bottom, surface->height(), back_buffer->height()});
      const platform::Rect area{copy.left, copy.top, copy.right, copy.bottom};
      platform::copy_area(*surface, area, *back_buffer, 0, 0);
      info.changed = area;
    }
  } else if (surface) {
    // Direct drawing has no buffer to fall back on: the dirty area, cut to the surface, is filled
    // and then drawn over in place.
    Rect area(dirty_position, dirty_size);
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, surface->width());
    area.bottom = std::min(area.bottom, surface->height());
    if (!area.empty()) {
      platform::DrawContext dc(*surface);
      Point origin{area.left, area.top};
      Size extent{area.width(), area.height()};
      Canvas canvas(dc, origin, extent);
      canvas.fill_rect(origin, extent, Color{255, 0, 255});
      form->background.draw(canvas, {}, form->size);
      form->paint(canvas, dirty_position, dirty_size);
    }
    dirty_position = {};
    dirty_size = {};
  }
  platform::end_paint(window, info);
}

void FormImpl::pointer_press(int kind, Point point, int flag) {
  if (kind == kPrimary) {
    // A recognized hold becomes a complete context click. It returns before pressed or the capture
    // is touched, so a primary release that still arrives finds nothing pressed and is dropped by
    // pointer_release.
    Control* top = form->control_at(point);
    if (top && top->wants_hold_gesture(point) &&
        platform::recognize_hold_gesture(window, platform::Point{point.x, point.y})) {
      form->context_down(point, 0);
      form->context_up(point, 0);
      form->pointer_leave();
      return;
    }
  }
  // The first button down takes the capture and later ones share it, so releases outside the
  // window still arrive.
  if (!pressed[kPrimary] && !pressed[kMiddle] && !pressed[kContext]) platform::set_capture(window);
  // Until a release supplies a real point, a lost capture ends the press at (-1, -1), outside the
  // client area.
  release_point = {-1, -1};
  pressed[kind] = true;
  // Kept so that the matching release carries the same flag as the press.
  double_tap[kind] = flag;
  if (kind == kPrimary) {
    form->pointer_down(point, flag);
  } else if (kind == kMiddle) {
    form->middle_down(point, flag);
  } else {
    form->context_down(point, flag);
  }
}

void FormImpl::pointer_release(int kind, Point point) {
  // Must be stored before the capture is given up, because the capture-lost case reads it.
  release_point = point;
  bool others = false;
  // With primary and context both held, releasing one keeps the capture for the other; the last
  // release gives it up.
  for (int k = 0; k < 3; ++k) others = others || (k != kind && pressed[k]);
  // Releasing the capture reports it lost, which releases what is still pressed (below) at
  // release_point: the release is delivered once either way.
  if (!others && platform::capture_window() == window) platform::release_capture();
  if (!pressed[kind]) return;
  pressed[kind] = false;
  int flag = double_tap[kind];
  if (kind == kPrimary) {
    form->pointer_up(point, flag);
  } else if (kind == kMiddle) {
    form->middle_up(point, flag);
  } else {
    form->context_up(point, flag);
  }
  // A stylus has no hover: once it is lifted, nothing stays highlighted.
  if (!pressed[kPrimary] && !pressed[kMiddle] && !pressed[kContext]) form->pointer_leave();
}

// Most cases leave pass_on as the caller set it; those that settle a message completely clear it.
// The result stays 0 except for background erasing.
std::int64_t FormImpl::handle_message(std::uint32_t id, std::uint64_t wparam, std::int64_t lparam,
                                      bool& pass_on) {
  namespace msg = platform::msg;
  const bool phone = is_smartphone();
  std::int64_t result = 0;
  switch (id) {
    case msg::kSize: {
      platform::Point s = platform::unpack_point(lparam);
      form->set_geometry({0, 0}, Size{s.x, s.y});
      reset_drawing();
      break;
    }
    case msg::kActivate:
      if (!phone) {
        if (wparam == 0) {
          form->set_active(false);
          focus_left = false;  // the next activation restores it
        } else {
          form->set_active(true);
          form->place();
          menu_manager->set_visible(*form, true);
        }
      } else if (wparam != 0 && form->focused && form->focused->on_window_activated()) {
        pass_on = false;
      }
      break;
    case msg::kSetFocus:
    case msg::kKillFocus: {
      if (phone) {
        auto other = static_cast<platform::WindowHandle>(wparam);
        platform::WindowHandle par = other ? platform::window_parent(other) : 0;
        bool set = id == msg::kSetFocus;
        auto& log = os::get_log();
        log << (set ? u"WM_SETFOCUS hwnd=" : u"WM_KILLFOCUS hwnd=") << unsigned{window}
            << (set ? u" old_hwnd=" : u" new_hwnd=") << unsigned{other} << u" par=" << unsigned{par}
            << u"\n";
        if (set) {
          log << (par == window ? u"WM_SETFOCUS from us\n" : u"WM_SETFOCUS from another app\n");
        } else {
          log << (par == window ? u"WM_KILLFOCUS to us\n" : u"WM_KILLFOCUS to another app\n");
        }
      }
      if (id == msg::kKillFocus && form->active) {
        // The keyboard went to another window (a pop-up menu), which takes the key-ups: every
        // key held on a control ends now, as on losing the activation; the focus coming back
        // restores it.
        form->set_active(false);
        focus_left = true;
      } else if (id == msg::kSetFocus && focus_left) {
        focus_left = false;
        form->set_active(true);
      }
      if (id == msg::kSetFocus) pass_on = false;
      break;
    }
    case msg::kPaint:
      paint();
      pass_on = false;
      break;
    case msg::kClose:
      os::get_log() << static_cast<unsigned>(platform::tick_count()) << u" WM_CLOSE received\n";
      // A refusal leaves the window open, and pass_on is cleared either way, since default
      // handling of a close message would destroy the window. The owner comes forward before this
      // window hides, so that activation goes to it and not to some other window.
      if (form->can_close()) {
        platform::post_message(window, kMessageEndModal);
        platform::WindowHandle owner = platform::window_owner(window);
        if (owner) platform::set_foreground_window(owner);
        platform::show_window(window, false);
      }
      pass_on = false;
      break;
    case kMessageEndModal:
      form->end_asked = true;
      pass_on = false;
      break;
    case msg::kEraseBackground:
      // Reports the background as erased; paint covers the area itself, so a separate erase would
      // only flicker.
      result = 1;
      pass_on = false;
      break;
    case msg::kSettingChange:
    case kMessageSettingChange:
      if (wparam == platform::kSettingWorkArea || wparam == platform::kSettingReset) {
        form->on_command(u"#ScreenResolution#");
        form->place();
      } else if (wparam == platform::kSettingInputPanel) {
        form->place();
      }
      break;
    case msg::kCopyData: {
      const auto* data = reinterpret_cast<const platform::CopyData*>(lparam);
      if (data && data->kind == 0) {
        // The size is in bytes and the text in 16-bit units, so 7 bytes give 3 characters. The
        // text is copied because the sender's data is valid only during this message, and handled
        // later through a posted message so the sender need not wait.
        std::u16string text(data->size / 2, u'\0');
        if (!text.empty())
          std::copy_n(static_cast<const char*>(data->data), text.size() * 2,
                      reinterpret_cast<char*>(text.data()));
        instance_texts.push_back(std::move(text));
        platform::post_message(window, kMessageInstanceTexts);
      }
      break;
    }
    case kMessageInstanceTexts:
      if (!instance_texts.empty()) {
        // The text leaves the list before the form is called, so a message loop run inside the
        // handler cannot deliver it again.
        std::u16string text = std::move(instance_texts.back());
        instance_texts.pop_back();
        form->on_instance_message(text);
      }
      break;
    case msg::kKeyDown:
    case msg::kSysKeyDown:
      // Elsewhere than on phones, key downs reach the form through kMessageKeyChar, so handling
      // them here too would deliver them twice.
      if (phone) form->key_down(key_code(static_cast<std::uint32_t>(wparam)));
      break;
    case msg::kKeyUp:
    case msg::kSysKeyUp:
      form->key_up(key_code(static_cast<std::uint32_t>(wparam)));
      break;
    case msg::kChar:
      // Control characters such as backspace (8) and return (13) are left out; those keys already
      // arrive as key downs.
      if (phone && wparam >= 0x20)
        form->text_input(std::u16string(1, static_cast<char16_t>(wparam)));
      break;
    case msg::kComposition:
      if (const auto* text = reinterpret_cast<const char16_t*>(lparam)) form->text_input(text);
      break;
    case kMessageKeyChar:
      if (!phone) {
        int code = key_code(static_cast<std::uint32_t>(wparam));
        // No character means a plain key. With one, the text input is tried first, and the key
        // down follows only if nobody took the character.
        if (lparam == 0) {
          form->key_down(code);
        } else if (!form->text_input(std::u16string(1, static_cast<char16_t>(lparam)))) {
          form->key_down(code);
        }
      }
      break;
    case msg::kPointerMove: {
      platform::Point p = platform::unpack_point(lparam);
      form->pointer_move({p.x, p.y});
      break;
    }
    case msg::kPointerDown:
    case msg::kPointerDoubleClick: {
      platform::Point p = platform::unpack_point(lparam);
      pointer_press(kPrimary, {p.x, p.y}, id == msg::kPointerDoubleClick ? 1 : 0);
      break;
    }
    case msg::kPointerUp: {
      platform::Point p = platform::unpack_point(lparam);
      pointer_release(kPrimary, {p.x, p.y});
      break;
    }
    case msg::kCaptureLost:
      os::get_log() << u"WM_CAPTURECHANGED\n";
      for (int k : {kPrimary, kMiddle, kContext}) {
        if (!pressed[k]) continue;
        // Cleared before the form is told, so a release arriving during the call is not delivered
        // a second time.
        pressed[k] = false;
        if (k == kPrimary) {
          form->pointer_up(release_point, double_tap[k]);
        } else if (k == kMiddle) {
          form->middle_up(release_point, double_tap[k]);
        } else {
          form->context_up(release_point, double_tap[k]);
        }
      }
      form->pointer_leave();
      break;
    case msg::kTimer:
      form->timer(wparam);
      break;
    case msg::kCommand:
      menu_manager->on_command(*form, wparam);
      break;
    case msg::kInitMenuPopup:
      menu_manager->on_init_popup(*form, reinterpret_cast<platform::shell::PopupMenu*>(wparam),
                                  static_cast<std::uint64_t>(lparam));
      break;
    case msg::kHotKey:
      menu_manager->on_hotkey(*form, wparam, lparam);
      break;
    default:
      break;
  }
  // Painting clears pass_on, so it is named separately to get the menu update too; other messages
  // settled above skip it.
  if ((pass_on || id == msg::kPaint) && form->menu_main) menu_manager->update(*form);
  return result;
}

}  // namespace zazaviz
