// The shell: what the device's system draws and does around the program's windows.
//
// Two bars of the work-area rule's height (platform/ui/device.h): the top one shows the foreground
// window's title and its done button, the bottom one that window's two soft keys or its command
// bar, set directly or through a menu bar built from a resource record. Pop-up menus, the home
// screen that going back shows, message boxes, cursors, the idle timer and opening URLs. UI
// thread, except where noted.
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
// `text` as drawn in `width` pixels at `pixel_height`: whole where it fits, else its longest start
// that fits followed by an ellipsis ("\u2026"; the ellipsis alone where nothing more fits).
std::u16string shorten_with_ellipsis(std::u16string_view text, int width, int pixel_height);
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
// deactivated, and the shell's home screen shows over the work area, listing the running
// programs (the visible windows without an owner that have a title). The program keeps running;
// choosing its entry there (Up/Down and Return, or a tap) brings its window back as the
// foreground window. The home screen also goes when any window becomes the foreground window.
void go_back();
int go_back_count();
bool home_screen_shown();
// The entries of the home screen, front first, and where each is, in screen coordinates.
std::vector<WindowHandle> home_screen_entries();
Rect home_screen_entry_rect(int index);

// Pop-up menus. A modal menu opened at `anchor` (screen coordinates) with the given corner there,
// moved where needed to lie between the two bars. The first enabled item is highlighted;
// Up/Down move and wrap, Return or Right opens a sub-menu or chooses, the digits 1 to 9 choose
// (or open) the n-th item, Escape, Left or Back closes a level, a tap chooses, a press outside
// every level, a soft key or a rotation cancels. Returns the chosen item's command, 0 when
// cancelled.
struct MenuItem {
  std::u16string text;  // "text", or "text\tshortcut": the shortcut shows right-aligned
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
// PopupMenu* (valid during the send, as long as the window leaves its bar's buttons alone) to
// fill and lparam the button's command. A filled menu
// opens above the button; the chosen item's command comes as msg::kCommand. An empty one does
// not open.
struct PopupMenu {
  std::vector<MenuItem> items;
};

// A command bar instead of soft keys: buttons left to right in the bottom bar (a drop-down button
// opens its pop-up as above).
struct BarButton {
  std::u16string text;
  std::uint64_t command = 0;
  bool enabled = true;
  bool popup = false;
  bool separator_after = false;
  int image = -1;  // index into the window's menu-bar images (add_menu_bar_images); -1: none
};
void set_command_bar(WindowHandle w, const std::vector<BarButton>& buttons);
void clear_command_bar(WindowHandle w);
bool command_bar(WindowHandle w, std::vector<BarButton>& out);
// Where each button of the foreground window's command bar is, in screen coordinates. Buttons
// that do not fit the bar get an empty rectangle: they are reached through the overflow button
// at the bar's right end (command_bar_overflow_rect, empty when everything fits), whose drop-down
// lists them (a drop-down button's entry opens its own drop-down).
std::vector<Rect> command_bar_rects(WindowHandle w);
Rect command_bar_overflow_rect(WindowHandle w);

// Menu bars built from a menu-bar record (platform/ui/resources.h) for a window, the calls the
// menu layer builds a form's bar with. A bar is the window's soft keys (its first two buttons,
// left and right) or its command bar (its buttons left to right), drawn by the shell while the
// window is the foreground window and the bar is shown. Pressing a button sends the window
// msg::kCommand with the button's command; a button with a pop-up (a record's pop-up, or a
// drop-down) first sends msg::kInitMenuPopup with the button's own PopupMenu, which keeps what
// the window put in it between openings, and opens it when it is not empty. A bar lives until
// destroy_menu_bar or until its window is destroyed. UI thread; a handle that is not a live bar
// makes every call return false (or -1, 0).
using MenuBarHandle = std::uint64_t;
enum class MenuBarKind { kSoftKeys, kCommandBar };
struct MenuBarParams {
  WindowHandle owner = 0;
  std::uint32_t resource_id = 0;
  const void* instance = nullptr;  // the module whose resources hold the record
  MenuBarHandle bar = 0;           // the created bar
};
// Creates a shown bar from the record; false (p.bar = 0) when the window or the record does not
// exist. A window has at most one bar: a second one replaces the first, which is destroyed.
bool create_menu_bar(MenuBarParams& p);
bool destroy_menu_bar(MenuBarHandle bar);
// The bar of a window; 0 when it has none.
MenuBarHandle menu_bar_of(WindowHandle w);
MenuBarKind menu_bar_kind(MenuBarHandle bar);
bool show_menu_bar(MenuBarHandle bar, bool shown);
bool menu_bar_shown(MenuBarHandle bar);
// The text and enabled state of the button (soft key) with that command.
bool set_menu_bar_text(MenuBarHandle bar, std::uint64_t command, const std::u16string& text);
bool enable_menu_bar_button(MenuBarHandle bar, std::uint64_t command, bool enabled);
// Adds a strip of square images, `image_size` pixels high and each as wide, to the bar's image
// list (pixels 0xAARRGGBB as in resources.h); returns the index of its first image, -1 when the
// strip is empty or not a whole number of images.
int add_menu_bar_images(MenuBarHandle bar, const Bitmap& strip, int image_size);
int menu_bar_image_count(MenuBarHandle bar);
// A command-bar button, or a separator (a gap between buttons; no command).
struct MenuBarButton {
  std::uint64_t command = 0;
  std::u16string text;
  int image = -1;  // index into the bar's image list; -1: none
  bool enabled = true;
  bool dropdown = false;  // opens its pop-up (empty until the window fills it)
  bool separator = false;
};
// Appends a button at the end; false for an image index past the list.
bool add_menu_bar_button(MenuBarHandle bar, const MenuBarButton& button);
// Removes the button (or separator) at `index` from the left.
bool remove_menu_bar_button(MenuBarHandle bar, int index);
int menu_bar_button_count(MenuBarHandle bar);
bool menu_bar_button(MenuBarHandle bar, int index, MenuBarButton& out);
// Which hot keys the bar reports to its window (msg::kHotKey) instead of handling them. Only
// kHotKeyBack exists: set, the Back key comes as set_back_key_reporting says.
bool set_menu_bar_hot_keys(MenuBarHandle bar, std::uint64_t keys);
// The images of the foreground window's command bar are drawn at this size: 32 on a 192-dpi
// screen (platform/ui/device.h), else 16.
int command_bar_image_size();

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
// shell. Refuses an empty URL and one starting with "-" (it would read as an option). On a
// headless host (or none) nothing is started: the URL is recorded and printed to standard error.
bool open_url(const std::u16string& url);
// The URLs recorded by open_url on a headless host, oldest first (reset_shell empties it).
std::vector<std::u16string> opened_url_records();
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
// The screen turned: open pop-up menus close and message boxes are placed in the new screen.
void screen_rotated();
// Keys while the home screen shows (no window is active); true when it took the key.
bool handle_home_key(std::uint32_t key, bool down);

}  // namespace platform::shell
