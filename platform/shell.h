// The shell: what the device's system draws and does around the program's windows.
//
// Two bars of the work-area rule's height (platform/device.h): the top one shows the foreground
// window's title, the bottom one that window's two soft-key labels. Message boxes, cursors, the
// idle timer and opening URLs. UI thread, except where noted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/host.h"
#include "platform/queue.h"
#include "platform/raster/bitmap.h"

namespace platform::shell {

// A window's soft keys. Pressing one (F1/F2, or a tap on its half of the bottom bar) sends the
// window msg::kCommand with its command, when the key has a label and is enabled.
struct SoftKeys {
  std::u16string left;
  std::u16string right;
  std::uint64_t left_command = 0;
  std::uint64_t right_command = 0;
  bool left_enabled = true;
  bool right_enabled = true;
};
void set_soft_keys(WindowHandle w, const SoftKeys& keys);
void clear_soft_keys(WindowHandle w);
// False when the window has none.
bool soft_keys(WindowHandle w, SoftKeys& out);

// Areas of the two bars in screen coordinates (empty when the bar height is 0).
Rect top_bar_rect();
Rect bottom_bar_rect();

// A message box with one OK button, modal to `owner` (disabled while it shows; 0: no owner).
// On a headless host it is recorded, printed to standard error and confirmed at once.
void message_box(WindowHandle owner, const std::u16string& caption, const std::u16string& text);
struct MessageBoxRecord {
  WindowHandle owner = 0;
  std::u16string caption;
  std::u16string text;
};
std::vector<MessageBoxRecord> message_box_records();
// kShow runs the box even on a headless host (tests drive it with input).
enum class MessageBoxMode { kAuto, kShow };
void set_message_box_mode(MessageBoxMode mode);
// The class of the box's window.
inline constexpr char16_t kMessageBoxClass[] = u"#MessageBox";

// Cursors. The wait cursor shows over whatever was set until it is hidden again.
void set_cursor(CursorKind kind);
void show_wait_cursor(bool on);
CursorKind current_cursor();

// Keeps the device from falling idle; the host holds off its screen saver.
void reset_idle_timer();
int idle_timer_resets();

// Opens a URL in the desktop's browser: xdg-open with the URL as its one argument, never a
// shell. Refuses an empty URL and one starting with "-" (it would read as an option).
bool open_url(const std::u16string& url);
// Tests: the program run instead of xdg-open (empty: xdg-open again).
void set_url_opener(const std::string& program);

// Window system's side.
void draw_bars(Bitmap& screen);
bool handle_soft_key(WindowHandle foreground, std::uint32_t key, bool down);
bool handle_bar_press(Point screen_point);
void reset_shell();

}  // namespace platform::shell
