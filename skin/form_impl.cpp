#include "skin/form.h"

#include <algorithm>

#include "controls/canvas/canvas.h"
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

std::uint64_t& timer_counter() {
  static std::uint64_t next = 1;
  return next;
}

enum { kPrimary = 0, kMiddle = 1, kContext = 2 };

double elapsed_seconds() {
  return static_cast<double>(platform::now_us()) / 1e6;
}

std::u16string form_class_name() {
  os::Application* app = os::current_application();
  return app ? app->class_name() : std::u16string(u"ZazavizClass_");
}

Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom));
}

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
FormImplHolder::~FormImplHolder() = default;

// ---- the window class

void ensure_form_window_class() {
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
  if (owner) {
    p.style |= platform::kStylePopup;
  } else if (!is_smartphone()) {
    p.style |= platform::kStyleSystemMenu;
  }
  os::Application* app = os::current_application();
  p.instance = app ? app->instance() : nullptr;
  window = platform::create_window(p);
  platform::update_window(window);
  attach(window);
}

FormImpl::~FormImpl() {
  detach();
  if (window) platform::destroy_window(window);
  back_buffer.reset();
  instance_texts.clear();
  menu_manager.reset();
}

void FormImpl::invalidate_rect(Point p, Size s) {
  if (s.width <= 0 || s.height <= 0) return;
  if (dirty_size.width <= 0 || dirty_size.height <= 0) {
    dirty_position = p;
    dirty_size = s;
  } else {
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

void FormImpl::reset_drawing() {
  dirty_position = {};
  dirty_size = form->size;
  back_buffer.reset();
  platform::invalidate_rect(window, nullptr);
  invalidate_rect({}, form->size);
}

void FormImpl::paint() {
  platform::PaintInfo info;
  if (!platform::begin_paint(window, info)) return;
  platform::Bitmap* surface = info.surface;
  if (!direct_drawing) {
    // The window's pixels outside the invalid area already are the back buffer's (every paint
    // copies what it drew, and a new buffer or a resize invalidates everything), so copying the
    // invalid area and what was drawn gives the same window as copying the whole client area.
    Rect copy = Rect(info.area.left, info.area.top, info.area.right, info.area.bottom);
    if (!back_buffer && surface) {
      back_buffer = std::make_unique<platform::Bitmap>(surface->width(), surface->height(),
                                                       Color{0, 255, 255}.pixel());
      dirty_position = {};
      dirty_size = form->size;
      copy = Rect(0, 0, surface->width(), surface->height());
    }
    if (back_buffer && dirty_size.width > 0 && dirty_size.height > 0) {
      platform::DrawContext dc(*back_buffer);
      Canvas canvas(dc, dirty_position, dirty_size);
      form->background.draw(canvas, {}, form->size);
      form->paint(canvas, dirty_position, dirty_size);
      copy = unite(copy, Rect(dirty_position, dirty_size));
      dirty_position = {};
      dirty_size = {};
    }
    if (back_buffer && surface) {
      copy.left = std::max(copy.left, 0);
      copy.top = std::max(copy.top, 0);
      copy.right = std::min({copy.right, surface->width(), back_buffer->width()});
      copy.bottom = std::min({copy.bottom, surface->height(), back_buffer->height()});
      for (int y = copy.top; y < copy.bottom; ++y) {
        std::copy_n(back_buffer->row(y) + copy.left, std::max(0, copy.width()),
                    surface->row(y) + copy.left);
      }
    }
  } else if (surface) {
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
    Control* top = form->control_at(point);
    if (top && top->wants_hold_gesture(point) &&
        platform::recognize_hold_gesture(window, platform::Point{point.x, point.y})) {
      form->context_down(point, 0);
      form->context_up(point, 0);
      return;
    }
  }
  if (!pressed[kPrimary] && !pressed[kMiddle] && !pressed[kContext]) platform::set_capture(window);
  release_point = {-1, -1};
  pressed[kind] = true;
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
  release_point = point;
  bool others = false;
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
}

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
      if (id == msg::kSetFocus) pass_on = false;
      break;
    }
    case msg::kPaint:
      paint();
      pass_on = false;
      break;
    case msg::kClose:
      os::get_log() << static_cast<unsigned>(platform::tick_count()) << u" WM_CLOSE received\n";
      if (form->can_close()) {
        platform::post_message(window, kMessageEndModal);
        platform::WindowHandle owner = platform::window_owner(window);
        if (owner) platform::set_foreground_window(owner);
        platform::show_window(window, false);
      }
      pass_on = false;
      break;
    case msg::kEraseBackground:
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
        std::u16string text = std::move(instance_texts.back());
        instance_texts.pop_back();
        form->on_instance_message(text);
      }
      break;
    case msg::kKeyDown:
    case msg::kSysKeyDown:
      if (phone) form->key_down(key_code(static_cast<std::uint32_t>(wparam)));
      break;
    case msg::kKeyUp:
    case msg::kSysKeyUp:
      form->key_up(key_code(static_cast<std::uint32_t>(wparam)));
      break;
    case msg::kChar:
      if (phone && wparam >= 0x20)
        form->text_input(std::u16string(1, static_cast<char16_t>(wparam)));
      break;
    case msg::kComposition:
      if (const auto* text = reinterpret_cast<const char16_t*>(lparam)) form->text_input(text);
      break;
    case kMessageKeyChar:
      if (!phone) {
        int code = key_code(static_cast<std::uint32_t>(wparam));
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
        pressed[k] = false;
        if (k == kPrimary) {
          form->pointer_up(release_point, double_tap[k]);
        } else if (k == kMiddle) {
          form->middle_up(release_point, double_tap[k]);
        } else {
          form->context_up(release_point, double_tap[k]);
        }
      }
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
  if ((pass_on || id == msg::kPaint) && form->menu_main) menu_manager->update(*form);
  return result;
}

// ---- Form

Form::Form(Form* parent_form, Properties& props, const std::u16string& name)
    : Container(this, props, name, kModeSkin, nullptr), parent(parent_form) {
  form_impl = std::make_unique<FormImpl>(*this, parent ? parent->window_handle() : 0);
  form_list().push_back(this);
  register_reload_target(props, *this);
  read_form_properties();
  create_listed_controls();
}

Form::~Form() {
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
  Container::reload();
  read_form_properties();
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
  Size s{std::max(z.width, r.width), std::max(z.height, r.height)};
  platform::WindowHandle w = window_handle();
  platform::Rect current = platform::window_rect(w);
  Point p = get_form_point(u"Position", Point{});
  if (start_position_x == 6 || start_position_y == 6 || (z.width == 0 && z.height == 0)) return;
  platform::Point wa_origin;
  platform::Size wa_size;
  work_area(wa_origin, wa_size, true);
  std::int32_t ref_x = wa_origin.x, ref_y = wa_origin.y, ref_w = wa_size.width,
               ref_h = wa_size.height;
  if (parent) {
    platform::Rect pr = platform::window_rect(parent->window_handle());
    ref_x = pr.left;
    ref_y = pr.top;
    ref_w = parent->size.width;
    ref_h = parent->size.height;
  }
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
}

void Form::do_modal() {
  Form* previous = modal_form();
  modal_form() = this;
  running = true;
  os::get_log() << elapsed_seconds() << u" Form::do_modal: 1\n";
  os::get_log() << elapsed_seconds() << u" Form::do_modal: 2\n";
  set_active(true);
  os::get_log() << elapsed_seconds() << u" Form::do_modal: 3\n";

  platform::WindowHandle w = window_handle();
  std::vector<Form*> disabled;
  if (parent) {
    for (Form* f : form_list()) {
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
    if (m.id == kMessageEndModal && m.window == w) break;
  }
  for (Form* f : disabled) {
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
  if (is_smartphone() || !platform::is_window(m.window)) return;
  if (m.id == platform::msg::kKeyDown || m.id == platform::msg::kSysKeyDown) {
    platform::Message ch;
    std::int64_t c = 0;
    if (platform::peek_message_for(ch, m.window, platform::msg::kChar, platform::msg::kChar,
                                   true)) {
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
  platform::send_message(window_handle(), platform::msg::kClose);
}

void Form::register_menu_main(Control* menu) {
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
  return form_impl ? form_impl->window : 0;
}

MenuManagerImpl& Form::menu_manager() {
  return *form_impl->menu_manager;
}

}  // namespace zazaviz
