// Menu bars from menu-bar records: each bar keeps its buttons, images and pop-ups, and writes
// what the shell draws and hits (the window's soft keys or command bar) whenever it changes.
#include <algorithm>
#include <map>
#include <memory>

#include "platform/ui/device.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/shell_internal.h"
#include "platform/ui/window.h"

namespace platform::shell {
namespace {

// One entry of a bar, separators included. `popup` says the button opens a menu, and both places
// that set it also create `menu`, so a button with the flag set has a menu, though perhaps an
// empty one.
struct Button {
  MenuBarButton look;
  bool popup = false;  // a record's pop-up or a drop-down
  std::unique_ptr<PopupMenu> menu;
};

// A row of square images of side `size`, laid left to right; `count` is the width divided by
// `size`.
struct Strip {
  Bitmap pixels;
  int size = 0;
  int count = 0;
};

// A window's bar. Image indexes run on across `strips` in the order they were added, and
// `image_count` is the sum of their counts.
struct Bar {
  WindowHandle owner = 0;
  MenuBarKind kind = MenuBarKind::kSoftKeys;
  bool shown = true;
  std::vector<Button> buttons;
  std::vector<Strip> strips;
  int image_count = 0;
};

struct State {
  std::map<MenuBarHandle, Bar> bars;
  // Grows with each bar and is not set back by reset_menu_bars, so an old handle does not come to
  // name a newer bar. 0 means no bar.
  MenuBarHandle next = 1;
};
State& state() {
  static auto* s = new State;
  return *s;
}

// Null off the UI thread, before the map is touched, so the calls below that go through here fail
// quietly on other threads. The pointer holds until that bar is erased; adding other bars does not
// move it.
Bar* find(MenuBarHandle h) {
  if (!is_ui_thread()) return nullptr;
  auto it = state().bars.find(h);
  return it == state().bars.end() ? nullptr : &it->second;
}

Bar* bar_of(WindowHandle w) {
  for (auto& [h, b] : state().bars) {
    if (b.owner == w) return &b;
  }
  return nullptr;
}

// What the shell draws for the window follows the bar.
void publish(const Bar& b) {
  if (!is_window(b.owner)) return;
  // Both forms are cleared first, so a hidden bar leaves nothing behind.
  clear_soft_keys(b.owner);
  clear_command_bar(b.owner);
  if (!b.shown) return;
  if (b.kind == MenuBarKind::kSoftKeys) {
    const Button* keys[2] = {nullptr, nullptr};
    int n = 0;
    for (const Button& btn : b.buttons) {
      // Soft keys have two places: the first two buttons that are not separators. With A,
      // separator, B, C, the left key is A, the right is B, and C stays in the bar but is not
      // published.
      if (!btn.look.separator && n < 2) keys[n++] = &btn;
    }
    SoftKeys s;
    if (keys[0]) {
      s.left = keys[0]->look.text;
      s.left_command = keys[0]->look.command;
      s.left_enabled = keys[0]->look.enabled;
      s.left_popup = keys[0]->popup;
    }
    if (keys[1]) {
      s.right = keys[1]->look.text;
      s.right_command = keys[1]->look.command;
      s.right_enabled = keys[1]->look.enabled;
      s.right_popup = keys[1]->popup;
    }
    set_soft_keys(b.owner, s);
    return;
  }
  std::vector<BarButton> out;
  for (const Button& btn : b.buttons) {
    if (btn.look.separator) {
      // A separator becomes a mark on the button before it. One at the start has no such button
      // and is dropped, and two in a row give a single mark.
      if (!out.empty()) out.back().separator_after = true;
      continue;
    }
    BarButton o;
    o.text = btn.look.text;
    o.command = btn.look.command;
    o.enabled = btn.look.enabled;
    o.popup = btn.popup;
    o.image = btn.look.image;
    out.push_back(std::move(o));
  }
  set_command_bar(b.owner, out);
}

// The first match wins when two buttons share a command. Separators are passed over, so their
// command value cannot match.
Button* button_by_command(Bar& b, std::uint64_t command) {
  for (Button& btn : b.buttons) {
    if (!btn.look.separator && btn.look.command == command) return &btn;
  }
  return nullptr;
}

}  // namespace

bool create_menu_bar(MenuBarParams& p) {
  // Cleared before the checks, so a caller that ignores the result still reads 0 after a failure.
  p.bar = 0;
  const MenuBarRecord* record = find_menu_bar_resource(p.instance, p.resource_id);
  if (!record || !is_window(p.owner) || !is_ui_thread()) return false;
  // A window has one bar, so the new one replaces the old. This comes after the checks: a failed
  // call leaves the existing bar in place.
  if (Bar* old = bar_of(p.owner)) {
    for (auto& [h, b] : state().bars) {
      if (&b == old) {
        destroy_menu_bar(h);
        // destroy_menu_bar erases the entry this loop stands on, so the loop must not step
        // further.
        break;
      }
    }
  }
  Bar b;
  b.owner = p.owner;
  b.kind = record->kind;
  for (const MenuBarButtonRecord& r : record->buttons) {
    Button btn;
    btn.look.command = r.command;
    btn.look.text = r.text;
    btn.popup = r.popup;
    if (r.popup) btn.menu = std::make_unique<PopupMenu>(PopupMenu{r.items});
    b.buttons.push_back(std::move(btn));
  }
  MenuBarHandle h = state().next++;
  auto& stored = state().bars[h] = std::move(b);
  // Published from the stored bar, since `b` has been moved from.
  publish(stored);
  p.bar = h;
  return true;
}

bool destroy_menu_bar(MenuBarHandle h) {
  Bar* b = find(h);
  if (!b) return false;
  // Copied out because the erase frees the bar.
  WindowHandle owner = b->owner;
  state().bars.erase(h);
  if (is_window(owner)) {
    clear_soft_keys(owner);
    clear_command_bar(owner);
  }
  return true;
}

MenuBarHandle menu_bar_of(WindowHandle w) {
  if (!is_ui_thread()) return 0;
  for (auto& [h, b] : state().bars) {
    if (b.owner == w) return h;
  }
  return 0;
}

MenuBarKind menu_bar_kind(MenuBarHandle h) {
  Bar* b = find(h);
  return b ? b->kind : MenuBarKind::kSoftKeys;
}

bool show_menu_bar(MenuBarHandle h, bool shown) {
  Bar* b = find(h);
  if (!b) return false;
  b->shown = shown;
  publish(*b);
  return true;
}

bool menu_bar_shown(MenuBarHandle h) {
  Bar* b = find(h);
  return b && b->shown;
}

bool set_menu_bar_text(MenuBarHandle h, std::uint64_t command, const std::u16string& text) {
  Bar* b = find(h);
  Button* btn = b ? button_by_command(*b, command) : nullptr;
  if (!btn) return false;
  btn->look.text = text;
  publish(*b);
  return true;
}

bool enable_menu_bar_button(MenuBarHandle h, std::uint64_t command, bool enabled) {
  Bar* b = find(h);
  Button* btn = b ? button_by_command(*b, command) : nullptr;
  if (!btn) return false;
  btn->look.enabled = enabled;
  publish(*b);
  return true;
}

// Takes a strip one image high and a whole number of images wide, and returns the index of its
// first image, or -1 if refused. With 3 images already held, a 48 by 16 strip of size 16 returns 3
// and brings the count to 5 + 1 = 6.
int add_menu_bar_images(MenuBarHandle h, const Bitmap& strip, int image_size) {
  Bar* b = find(h);
  if (!b || image_size <= 0 || strip.empty() || strip.height() != image_size ||
      strip.width() % image_size != 0) {
    return -1;
  }
  int first = b->image_count;
  Strip s;
  s.pixels = strip;
  s.size = image_size;
  s.count = strip.width() / image_size;
  b->image_count += s.count;
  b->strips.push_back(std::move(s));
  return first;
}

int menu_bar_image_count(MenuBarHandle h) {
  Bar* b = find(h);
  return b ? b->image_count : 0;
}

// Image -1 passes and stands for no image. Other values must name an image already added, so
// strips go in before the buttons that use them.
bool add_menu_bar_button(MenuBarHandle h, const MenuBarButton& look) {
  Bar* b = find(h);
  if (!b || look.image >= b->image_count || look.image < -1) return false;
  Button btn;
  btn.look = look;
  // A separator does not get a menu, even with `dropdown` set.
  btn.popup = look.dropdown && !look.separator;
  if (btn.popup) btn.menu = std::make_unique<PopupMenu>();
  b->buttons.push_back(std::move(btn));
  publish(*b);
  return true;
}

// `index` counts separators too, as in menu_bar_button, and later buttons move down by one.
bool remove_menu_bar_button(MenuBarHandle h, int index) {
  Bar* b = find(h);
  if (!b || index < 0 || index >= static_cast<int>(b->buttons.size())) return false;
  b->buttons.erase(b->buttons.begin() + index);
  publish(*b);
  return true;
}

int menu_bar_button_count(MenuBarHandle h) {
  Bar* b = find(h);
  return b ? static_cast<int>(b->buttons.size()) : 0;
}

bool menu_bar_button(MenuBarHandle h, int index, MenuBarButton& out) {
  Bar* b = find(h);
  if (!b || index < 0 || index >= static_cast<int>(b->buttons.size())) return false;
  out = b->buttons[index].look;
  // Taken from `popup`, because a button made from a record has its pop-up noted there and not in
  // `look`.
  out.dropdown = b->buttons[index].popup;
  return true;
}

bool set_menu_bar_hot_keys(MenuBarHandle h, std::uint64_t keys) {
  Bar* b = find(h);
  if (!b) return false;
  // Only the back key bit is used. The call sets the state outright, so a value without that bit
  // turns reporting off.
  set_back_key_reporting(b->owner, (keys & kHotKeyBack) != 0);
  return true;
}

int command_bar_image_size() {
  return screen_dots_per_inch() >= 192 ? 32 : 16;
}

namespace internal {

// `out` points into the bar's own strip, so it must not be kept past a change to the strips or the
// end of the bar.
bool menu_bar_image(WindowHandle w, int index, BarImage& out) {
  Bar* b = bar_of(w);
  if (!b || index < 0) return false;
  for (const Strip& s : b->strips) {
    if (index < s.count) {
      out = BarImage{&s.pixels, index * s.size, s.size};
      return true;
    }
    // Turns the bar-wide index into one within the next strip. With strips of 3 and 2 images of
    // size 16, index 4 becomes 1 in the second strip, at x = 16.
    index -= s.count;
  }
  return false;
}

// The bar keeps ownership of the menu. Null if the window has no bar or the command's button has
// no pop-up.
PopupMenu* menu_bar_popup(WindowHandle w, std::uint64_t command) {
  Bar* b = bar_of(w);
  Button* btn = b ? button_by_command(*b, command) : nullptr;
  return btn && btn->popup ? btn->menu.get() : nullptr;
}

// Drops the records without touching the window's soft keys or command bar, unlike
// destroy_menu_bar.
void forget_menu_bars(WindowHandle w) {
  std::erase_if(state().bars, [w](const auto& kv) { return kv.second.owner == w; });
}

void reset_menu_bars() {
  state().bars.clear();
}

void draw_image(Bitmap& dst, const Rect& clip, int x, int y, const BarImage& image, bool enabled) {
  if (!image.strip) return;
  // Cut to both the clip and the bitmap, so the row and pixel indexes below stay inside `dst`.
  Rect area = intersect(intersect(Rect::from_size(x, y, image.size, image.size), clip),
                        Rect{0, 0, dst.width(), dst.height()});
  for (int py = area.top; py < area.bottom; ++py) {
    const std::uint32_t* src = image.strip->row(py - y) + image.x;
    std::uint32_t* out = dst.row(py);
    for (int px = area.left; px < area.right; ++px) {
      std::uint32_t s = src[px - x];
      std::uint32_t a = s >> 24;
      std::uint32_t r = (s >> 16) & 0xFF, g = (s >> 8) & 0xFF, bl = s & 0xFF;
      if (!enabled) {
        // Greyed: the luminance, lightened, at half strength.
        std::uint32_t l = (r * 3 + g * 6 + bl) / 10;
        // White stays 128 + 127 = 255 and black rises to 128, while full alpha 255 falls to 127.
        r = g = bl = 128 + l / 2;
        a /= 2;
      }
      if (a == 0) continue;
      std::uint32_t d = out[px];
      auto mix = [a](std::uint32_t fg, std::uint32_t bg) {
        // Plain alpha blend per channel: alpha 255 gives the image's value, alpha 0 the
        // background's. The result is written with a zero top byte.
        return (fg * a + bg * (255 - a)) / 255;
      };
      out[px] =
          (mix(r, (d >> 16) & 0xFF) << 16) | (mix(g, (d >> 8) & 0xFF) << 8) | mix(bl, d & 0xFF);
    }
  }
}

}  // namespace internal
}  // namespace platform::shell
