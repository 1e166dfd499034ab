// Message boxes: a modal window with the text and one OK button, or a line on stderr headless.
#include <algorithm>
#include <cstdio>

#include "platform/core/text.h"
#include "platform/raster/dc.h"
#include "platform/ui/device.h"
#include "platform/ui/host.h"
#include "platform/ui/messages.h"
#include "platform/ui/shell.h"
#include "platform/ui/shell_internal.h"
#include "platform/ui/window.h"

namespace platform::shell {

using namespace internal;

namespace {

// The box's window: caption, text and one OK button; Return, Escape or a tap on OK closes it.
constexpr int kBoxMargin = 6;
constexpr std::uint64_t kBoxOkCommand = 1;
Rect ok_button(Size sz) {
  int h = std::max(16, text_height() + 6);
  return Rect::from_size(sz.width / 2 - 30, sz.height - h - kBoxMargin, 60, h);
}

// The text cut into lines that fit `width`: at spaces where possible, at "\n" always.
std::vector<std::u16string> wrap(const std::u16string& text, int width, int th) {
  std::vector<std::u16string> lines;
  std::u16string line;
  auto fits = [&](const std::u16string& t) { return DrawContext::text_width(t, th) <= width; };
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t end = text.find_first_of(u" \n", i);
    if (end == std::u16string::npos) end = text.size();
    std::u16string word = text.substr(i, end - i);
    std::u16string joined = line.empty() ? word : line + u" " + word;
    if (!line.empty() && !fits(joined)) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
    // A word longer than the line is cut where it stops fitting.
    while (line.size() > 1 && !fits(line)) {
      std::size_t cut = line.size() - 1;
      while (cut > 1 && !fits(line.substr(0, cut))) --cut;
      lines.push_back(line.substr(0, cut));
      line = line.substr(cut);
    }
    if (end < text.size() && text[end] == u'\n') {
      lines.push_back(line);
      line.clear();
    }
    i = end + 1;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

namespace internal {

// Across the work area, less a margin, and centred in it.
Rect box_rect(const std::u16string& text) {
  Rect wa = work_area_rect();
  int th = text_height();
  int lines = static_cast<int>(wrap(text, wa.width() - 8 - 2 * kBoxMargin, th).size());
  int h = std::min(wa.height(), std::max(60, lines * (th + 3) + th + 30));
  return Rect::from_size(wa.left + 4, wa.top + (wa.height() - h) / 2, wa.width() - 8, h);
}

}  // namespace internal

namespace {

std::int64_t box_proc(WindowHandle w, std::uint32_t id, std::uint64_t wparam, std::int64_t lparam) {
  switch (id) {
    case msg::kPaint: {
      PaintInfo info;
      if (!begin_paint(w, info)) return 0;
      Size sz = client_size(w);
      DrawContext dc(*info.surface);
      dc.fill_rect(Rect{0, 0, sz.width, sz.height}, 0xFFFFFF);
      dc.frame_rect(Rect{0, 0, sz.width, sz.height}, 0x000000);
      auto* text = static_cast<const std::u16string*>(window_user_data(w));
      int th = text_height();
      if (text) {
        int y = kBoxMargin;
        for (const std::u16string& line : wrap(*text, sz.width - 2 * kBoxMargin, th)) {
          dc.draw_text(kBoxMargin, y, line, 0x000000, th);
          y += th + 3;
        }
      }
      Rect ok = ok_button(sz);
      dc.fill_rect(ok, 0xDDDDDD);
      dc.frame_rect(ok, 0x000000);
      int tw = DrawContext::text_width(u"OK", th);
      dc.draw_text(ok.left + (ok.width() - tw) / 2, ok.top + 3, u"OK", 0x000000, th);
      end_paint(w, info);
      return 0;
    }
    case msg::kKeyDown:
      if (wparam == key::kReturn || wparam == key::kEscape || wparam == key::kSpace) {
        destroy_window(w);
      }
      return 0;
    case msg::kPointerUp: {
      if (ok_button(client_size(w)).contains(unpack_point(lparam))) destroy_window(w);
      return 0;
    }
    case msg::kCommand:  // the "OK" soft key
      if (wparam == kBoxOkCommand) destroy_window(w);
      return 0;
    default:
      return default_window_proc(w, id, wparam, lparam);
  }
}

}  // namespace

void message_box(WindowHandle owner, const std::u16string& caption, const std::u16string& text) {
  ShellState& s = shell_state();
  s.boxes.push_back(MessageBoxRecord{owner, caption, text});
  Host* host = current_host();
  if (s.box_mode == MessageBoxMode::kAuto && (!host || host->headless())) {
    std::fprintf(stderr, "message box: %s: %s\n", utf16_to_utf8(caption).c_str(),
                 utf16_to_utf8(text).c_str());
    return;
  }
  if (!class_registered(kMessageBoxClass)) {
    register_class(WindowClass{kMessageBoxClass, box_proc, 0, nullptr});
  }
  bool owner_was_enabled = owner && is_enabled(owner);
  if (owner_was_enabled) enable_window(owner, false);
  CreateParams p;
  p.class_name = kMessageBoxClass;
  p.title = caption;
  p.style = kStylePopup;
  p.owner = owner;
  p.rect = box_rect(text);
  WindowHandle box = create_window(p);
  std::u16string body = text;
  if (box) {
    set_window_user_data(box, &body);
    set_soft_keys(box, SoftKeys{u"OK", u"", kBoxOkCommand, 0});
    show_window(box, true);
  }
  Message m;
  while (is_window(box)) {
    if (!get_message(m)) {
      post_quit_message(static_cast<int>(m.wparam));  // for the loop that runs the program
      destroy_window(box);
      break;
    }
    translate_message(m);
    dispatch_message(m);
  }
  if (owner_was_enabled && is_window(owner)) enable_window(owner, true);
  // A nested box leaves its owner disabled under the outer box, which keeps the activation.
  if (is_window(owner) && is_visible(owner) && is_enabled(owner)) set_foreground_window(owner);
}

std::vector<MessageBoxRecord> message_box_records() {
  return shell_state().boxes;
}
void set_message_box_mode(MessageBoxMode mode) {
  shell_state().box_mode = mode;
}

}  // namespace platform::shell
