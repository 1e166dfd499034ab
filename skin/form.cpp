/*
 * Runs top-level windows that hold skin controls: it creates and places them, reloads them, and
 * drives their modal loops. Each form enters a program-wide list on construction and leaves it on
 * destruction, and code that keeps form pointers across message handling checks them against that
 * list. The window belongs to form_impl, which is made before properties and controls and released
 * after the controls. Placement combines the skin's start mode for each axis with the work area or
 * the parent, and the layout then follows the window's client size.
 */
#include "skin/form.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "foundation/os/application.h"
#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "platform/core/clock.h"
#include "platform/raster/dc.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "skin/device.h"
#include "skin/form_impl.h"
#include "skin/keys.h"

namespace zazaviz {

namespace {

std::vector<Form*>& form_list() {
  static std::vector<Form*> forms;
  return forms;
}

Form*& modal_form() {
  static Form* form = nullptr;
  return form;
}

// One counter serves all forms, so no two timers share an id, and starting at 1 leaves 0 free to
// mean no timer.
std::uint64_t& timer_counter() {
  static std::uint64_t next = 1;
  return next;
}

double elapsed_seconds() {
  return static_cast<double>(platform::now_us()) / 1e6;
}

// Compares addresses without following the pointer, so it may be asked about a form that has been
// destroyed.
bool is_live(const Form* form) {
  const auto& forms = form_list();
  return std::find(forms.begin(), forms.end(), form) != forms.end();
}

}  // namespace

const std::vector<Form*>& all_forms() {
  return form_list();
}
Form* current_modal_form() {
  return modal_form();
}

// ---- FormImplHolder

FormImplHolder::FormImplHolder() = default;
// Defined where form_impl.h is included, since destroying a std::unique_ptr<FormImpl> needs the
// complete type.
FormImplHolder::~FormImplHolder() = default;

// ---- Form

Form::Form(Form* parent_form, Properties& props, const std::u16string& name)
    : Container(this, props, name, kModeSkin, nullptr), parent(parent_form) {
  // The window has to exist first: place() does nothing without it, and controls may invalidate or
  // start timers on it.
  form_impl = std::make_unique<FormImpl>(*this, parent ? parent->window_handle() : 0);
  form_list().push_back(this);
  register_reload_target(props, *this);
  // Has to precede the controls, whose constructors may already report properties.
  begin_unsupported_reports();
  read_form_properties();
  create_listed_controls();
}

Form::~Form() {
  // Leaves the reload list first, so that a reload cannot reach a half-destroyed form.
  unregister_reload_target(*this);
  auto& forms = form_list();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (modal_form() == this) modal_form() = nullptr;
  background = Picture();
  // The controls go while the window still exists: they stop their timers on it.
  while (!owned.empty()) owned.pop_back();
  form_impl.reset();
}

void Form::read_form_properties() {
  background = get_form_picture(u"Background", Picture());
  start_position = get_form_integer(u"StartPosition", 0);
  // The common mode is the fallback for each axis: StartPosition 1 with StartPositionY 4 centres
  // the form horizontally and puts it at the top of the work area.
  start_position_x = get_form_integer(u"StartPositionX", start_position);
  start_position_y = get_form_integer(u"StartPositionY", start_position);
  place();
  if (form_impl) form_impl->reset_drawing();
  if (form_impl) form_impl->menu_manager->invalidate();
}

void Form::set_focused_control(Control* control) {
  Container::set_focused_control(control);
}
bool Form::key_down(int key) {
  return Container::key_down(key);
}
bool Form::key_up(int key) {
  return Container::key_up(key);
}

void Form::reload() {
  begin_unsupported_reports();
  Container::reload();
  read_form_properties();
  // place() ends without a new layout when the client size has not changed, so this call applies
  // the re-read anchors and sizes to the same rectangle.
  set_geometry(position, size);
}

bool Form::can_close() {
  return true;
}

void Form::on_instance_message(const std::u16string&) {
  bring_to_front();
}

void Form::place() {
  if (!form_impl) return;
  Size r = required_size();
  Size z = size;
  // The larger of the present and the required size on each axis, used only by the modes that
  // leave the form where it is.
  Size s{std::max(z.width, r.width), std::max(z.height, r.height)};
  platform::WindowHandle w = window_handle();
  platform::Rect current = platform::window_rect(w);
  Point p = get_form_point(u"Position", Point{});
  if (z.width == 0 && z.height == 0) return;
  // A 6 on either axis leaves the window untouched on both, and only the layout is adapted to it.
  if (start_position_x == 6 || start_position_y == 6) {
    fit_to_window();
    return;
  }
  platform::Point wa_origin;
  platform::Size wa_size;
  work_area(wa_origin, wa_size, true);
  std::int32_t ref_x = wa_origin.x, ref_y = wa_origin.y, ref_w = wa_size.width,
               ref_h = wa_size.height;
  // Mode 2 centres on this rectangle. Without a parent it is the work area, which makes mode 2 the
  // same as mode 1.
  if (parent) {
    platform::Rect pr = platform::window_rect(parent->window_handle());
    ref_x = pr.left;
    ref_y = pr.top;
    ref_w = parent->size.width;
    ref_h = parent->size.height;
  }
  // Works out start and extent for one axis. With a work area starting at 26 and 268 long and a
  // required extent of 100, mode 1 starts at 26 + 84 = 110, mode 4 at 26 and mode 5 at 194, while
  // mode 3 starts at 26 and fills all 268. Mode 0 takes the skin position, and unknown modes keep
  // the present start.
  auto axis = [](int mode, std::int32_t required, std::int32_t stretched, std::int32_t pos,
                 std::int32_t wa_start, std::int32_t wa_extent, std::int32_t ref_start,
                 std::int32_t ref_extent, std::int32_t now, std::int32_t& out_start,
                 std::int32_t& out_extent) {
    switch (mode) {
      case 0:
        out_extent = required, out_start = pos;
        break;
      case 1:
        out_extent = required, out_start = wa_start + (wa_extent - required) / 2;
        break;
      case 2:
        out_extent = required, out_start = ref_start + (ref_extent - required) / 2;
        break;
      case 3:
        out_extent = std::max(required, wa_extent), out_start = wa_start;
        break;
      case 4:
        out_extent = required, out_start = wa_start;
        break;
      case 5:
        out_extent = required, out_start = wa_start + wa_extent - required;
        break;
      default:
        out_extent = stretched, out_start = now;
        break;
    }
  };
  std::int32_t x, y, width, height;
  axis(start_position_x, r.width, s.width, p.x, wa_origin.x, wa_size.width, ref_x, ref_w,
       current.left, x, width);
  axis(start_position_y, r.height, s.height, p.y, wa_origin.y, wa_size.height, ref_y, ref_h,
       current.top, y, height);
  platform::move_window(w, platform::Rect{x, y, x + width, y + height});
  fit_to_window();
}

// Moving to the rectangle the window already has sends no size message (and the first one came
// before the window was attached), so the layout follows the window here as well.
void Form::fit_to_window() {
  platform::Size c = platform::client_size(window_handle());
  Size now{c.width, c.height};
  if (now == size) return;
  set_geometry({0, 0}, now);
  if (form_impl) form_impl->reset_drawing();
}

void Form::do_modal() {
  // Modal forms nest: the outer one is remembered here and becomes current again when this loop
  // ends.
  Form* previous = modal_form();
  modal_form() = this;
  running = true;
  end_asked = false;
  os::get_log() << elapsed_seconds() << u" Form::do_modal: 1\n";
  os::get_log() << elapsed_seconds() << u" Form::do_modal: 2\n";
  set_active(true);
  os::get_log() << elapsed_seconds() << u" Form::do_modal: 3\n";

  std::vector<Form*> disabled;
  if (parent) {
    for (Form* f : form_list()) {
      // Forms that are already disabled are left out of the list, so a nested dialog does not
      // re-enable what an outer one has locked.
      if (f == this || !platform::is_enabled(f->window_handle())) continue;
      disabled.push_back(f);
      platform::enable_window(f->window_handle(), false);
    }
  }
  if (menu_main) menu_manager().update(*this);
  platform::Message m;
  bool quit = false;
  for (;;) {
    if (!platform::get_message(m)) {
      quit = true;
      break;
    }
    dispatch_form_message(m);
    // Looked at only after a message has been dispatched, so a request to end takes effect once
    // the current message is done.
    if (end_asked) break;
  }
  for (Form* f : disabled) {
    // Forms may have been destroyed while the loop ran. The parent must be enabled before
    // bring_to_front() below, which would otherwise look for an owned window instead.
    if (is_live(f)) platform::enable_window(f->window_handle(), true);
  }
  if (parent && is_live(parent) && platform::is_visible(parent->window_handle()))
    parent->bring_to_front();

  set_active(false);
  running = false;
  modal_form() = previous;
  if (previous && is_live(previous) && previous->menu_main) {
    previous->menu_manager().set_visible(*previous, true);
    previous->menu_manager().update(*previous);
  }
  // The quit request is for the whole program: the outer loops must see it too.
  if (quit && previous) platform::post_quit_message(static_cast<int>(m.wparam));
}

void dispatch_form_message(const platform::Message& m) {
  platform::translate_message(m);
  platform::dispatch_message(m);
  // Handling the message may have destroyed its window, so the extra message is sent only while
  // the window exists.
  if (is_smartphone() || !platform::is_window(m.window)) return;
  if (m.id == platform::msg::kKeyDown || m.id == platform::msg::kSysKeyDown) {
    platform::Message ch;
    std::int64_t c = 0;
    if (platform::peek_message_for(ch, m.window, platform::msg::kChar, platform::msg::kChar,
                                   true)) {
      // Control characters count as no character: Enter (0x0D) sends 0, while "a" sends 0x61. The
      // key code travels along in wparam either way.
      c = ch.wparam >= 0x20 ? static_cast<std::int64_t>(ch.wparam) : 0;
    }
    platform::send_message(m.window, kMessageKeyChar, m.wparam, c);
  } else if (m.id == platform::msg::kChar) {
    std::int64_t c = m.wparam >= 0x20 ? static_cast<std::int64_t>(m.wparam) : 0;
    platform::send_message(m.window, kMessageKeyChar, m.wparam, c);
  }
}

void Form::close() {
  os::get_log() << u"Form WM_CLOSE sent\n";
  // Sent and not posted, so the close message has been handled when this returns.
  platform::send_message(window_handle(), platform::msg::kClose);
}

void Form::register_menu_main(Control* menu) {
  // A form has at most one main menu; a second registration is fatal and does not replace the
  // first.
  if (menu_main) os::fatal_error(u"Form::register_menu_main", u"Menu main is already exists");
  menu_main = menu;
}

void Form::unregister_menu_main(Control* menu) {
  if (menu != menu_main) os::fatal_error(u"Form::unregister_menu_main", u"Menus do not match");
  menu_main = nullptr;
}

void Form::invalidate_rect(Point p, Size s) {
  if (form_impl) form_impl->invalidate_rect(p, s);
}

std::uint64_t Form::start_window_timer(double seconds) {
  std::uint64_t id = timer_counter()++;
  // Truncated to whole milliseconds, and kept within what the window timers take.
  double ms = std::min(seconds * 1000.0, 4294967295.0);
  // Zero, negative and NaN values fail the test and give 0. The cap above matters because
  // converting a double beyond the 32-bit range is undefined.
  auto interval = ms > 0 ? static_cast<std::uint32_t>(ms) : 0u;
  if (form_impl) platform::set_timer(window_handle(), id, interval);
  return id;
}

void Form::stop_window_timer(std::uint64_t id) {
  if (form_impl) platform::kill_timer(window_handle(), id);
}

void Form::message_box(const std::u16string& caption, const std::u16string& text) {
  platform::shell::message_box(window_handle(), caption, text);
}

bool Form::is_key_down(int code) {
  std::uint32_t k = platform_key(code);
  // A code without a platform key maps to 0 and reads as not pressed.
  return k != 0 && platform::is_key_down(k);
}

void Form::bring_to_front() {
  platform::WindowHandle w = window_handle();
  if (platform::is_enabled(w)) {
    platform::set_foreground_window(w);
    return;
  }
  // A disabled form hides behind its modal dialog: find the first owned window that takes input.
  std::vector<platform::WindowHandle> todo{w};
  // Searches breadth first through chains of owned windows: if the form owns a disabled dialog
  // that owns an enabled, visible one, the latter comes to the front. When none qualifies, nothing
  // happens.
  while (!todo.empty()) {
    platform::WindowHandle owner = todo.front();
    todo.erase(todo.begin());
    for (platform::WindowHandle c : platform::top_level_windows()) {
      if (platform::window_owner(c) != owner) continue;
      if (platform::is_enabled(c) && platform::is_visible(c)) {
        platform::set_foreground_window(c);
        return;
      }
      todo.push_back(c);
    }
  }
}

platform::WindowHandle Form::window_handle() const {
  // Gives 0 once the destructor has released form_impl.
  return form_impl ? form_impl->window : 0;
}

MenuManagerImpl& Form::menu_manager() {
  // Needs a live form_impl; unlike window_handle(), it has no answer without one.
  return *form_impl->menu_manager;
}

}  // namespace zazaviz
