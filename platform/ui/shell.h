// The shell: what the device's system draws and does around the program's windows.
//
// Two bars of the work-area rule's height (platform/device.h): the top one shows the foreground
// window's title, the bottom one that window's two soft-key labels. Message boxes, cursors, the
// idle timer and opening URLs. UI thread, except where noted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/queue.h"
#include "platform/raster/bitmap.h"
#include "platform/raster/geometry.h"
#include "platform/ui/host.h"

namespace platform::shell {

// A window's soft keys. Pressing one (F1/F2, or a tap on its half of the bottom bar) sends the
// window msg::kCommand with its command, when the key has a label and is enabled. A key with a
// pop-up opens a menu instead (see PopupMenu). While a pop-up menu is open, either key closes it
// and does nothing else.
struct SoftKeys {
  std::u16string left;
  std::u16string right;
  std::uint64_t left_command = 0;
  std::uint64_t right_command = 0;
  bool left_enabled = true;
  bool right_enabled = true;
  bool left_popup = false;
  bool right_popup = false;
};
void set_soft_keys(WindowHandle w, const SoftKeys& keys);
void clear_soft_keys(WindowHandle w);
// False when the window has none.
bool soft_keys(WindowHandle w, SoftKeys& out);

// The Back key (key::kBackspace) of a window that asks for it comes as msg::kHotKey with
// wparam kHotKeyBack and lparam key | (1 << 16 while pressed), to that window while it is the
// foreground window, instead of as key messages to the focus.
constexpr std::uint64_t kHotKeyBack = 1;
void set_back_key_reporting(WindowHandle w, bool report);
bool back_key_reported(WindowHandle w);

// The title bar's "done" button ("ok" at the right of the top bar) for a window: a tap on it while
// the window is the foreground window sends it msg::kCommand with command 1.
constexpr std::uint64_t kCommandDone = 1;
void set_done_button(WindowHandle w, bool shown);
bool done_button_shown(WindowHandle w);
Rect done_button_rect();

// Goes back to the previous screen: the foreground window goes behind every other window and is
// deactivated, showing the device's home screen (the desktop); a tap on it brings it back.
void go_back();
int go_back_count();

// Pop-up menus. A modal menu opened at `anchor` (screen coordinates) with the given corner there;
// Up/Down move, Return or Right opens a sub-menu or chooses, Escape or Left closes a level, a tap
// chooses, a press outside every level cancels. Returns the chosen item's command, 0 when
// cancelled.
struct MenuItem {
  std::u16string text;
  std::uint64_t command = 0;
  bool enabled = true;
  bool checked = false;
  bool separator_after = false;
  std::vector<MenuItem> children;
};
enum class MenuCorner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
std::uint64_t track_popup_menu(WindowHandle owner, const std::vector<MenuItem>& items, Point anchor,
                               MenuCorner corner);
// Closes the open pop-up menu, as a press outside it does (track_popup_menu returns 0). False when
// no menu is open.
bool close_popup_menu();
// Tests: when set, menus are not shown; the function chooses (returns a command or 0).
using MenuChooser = std::function<std::uint64_t(const std::vector<MenuItem>&)>;
void set_menu_chooser(MenuChooser chooser);
inline constexpr char16_t kPopupMenuClass[] = u"#PopupMenu";

// A bar button's pop-up: before it opens, the window gets msg::kInitMenuPopup with wparam a
// PopupMenu* (valid during the send) to fill and lparam the button's command. A filled menu
// opens above the button; the chosen item's command comes as msg::kCommand. An empty one does
// not open.
struct PopupMenu {
  std::vector<MenuItem> items;
};

// A command bar instead of soft keys: buttons left to right in the bottom bar (text only; a
// drop-down button opens its pop-up as above).
struct BarButton {
  std::u16string text;
  std::uint64_t command = 0;
  bool enabled = true;
  bool popup = false;
  bool separator_after = false;
};
void set_command_bar(WindowHandle w, const std::vector<BarButton>& buttons);
void clear_command_bar(WindowHandle w);
bool command_bar(WindowHandle w, std::vector<BarButton>& out);
// Where each button of the foreground window's command bar is, in screen coordinates.
std::vector<Rect> command_bar_rects(WindowHandle w);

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
void forget_window(WindowHandle w);
// Runs a bar pop-up that handle_soft_key or handle_bar_press asked for (out of the queue's
// generation, through a posted message).
void run_pending_popup();
bool handle_bar_press(Point screen_point);
void reset_shell();

}  // namespace platform::shell
