// The window system of the emulated device.
//
// Windows belong to the UI thread: the thread that first registers a class or creates a window.
// All operations here run on that thread, except post_message(), post_copy_data(), is_window()
// and push_input() (platform/ui/host.h), which any thread may call.
//
// Every window is top-level: it has a class, title, owner (the window that owns a pop-up; also
// what window_parent() reports), style, a rectangle in screen coordinates, visible and enabled
// flags, a replaceable message procedure and its own backing bitmap. Windows are kept in
// z-order; the screen is composed from their bitmaps back to front with the shell's bars on top.
//
// A window without an owner that is not a pop-up listens on the instance socket of its class while
// it exists, so another copy of the program can hand it a data copy
// (platform/ui/instance_windows.h).
//
// The UI thread's queue is extended (QueueHooks) so that, when nothing is posted, it delivers in
// this order: host input, then a paint message for a window with an invalid area, then a due
// window timer. Input that the shell handles itself (soft keys, bars, rotation) is delivered as
// msg::kNull to no window, so a modal loop gets the chance to see what the shell's action did.
// Under virtual time the timers' due times are what the clock steps to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/raster/bitmap.h"
#include "platform/raster/geometry.h"
#include "platform/ui/messages.h"

namespace platform {

using WindowProc =
    std::function<std::int64_t(WindowHandle, std::uint32_t, std::uint64_t, std::int64_t)>;

// Class styles.
constexpr std::uint32_t kClassRedrawVertical = 1;
constexpr std::uint32_t kClassRedrawHorizontal = 2;
constexpr std::uint32_t kClassDoubleClicks = 8;

// Window styles.
constexpr std::uint32_t kStylePopup = 1u << 0;
constexpr std::uint32_t kStyleVisible = 1u << 1;
constexpr std::uint32_t kStyleDisabled = 1u << 2;
constexpr std::uint32_t kStyleSystemMenu = 1u << 3;
constexpr std::uint32_t kStyleClipChildren = 1u << 4;
// Showing or pressing the window does not activate it (pop-up menus).
constexpr std::uint32_t kStyleNoActivate = 1u << 5;

// A coordinate of CreateParams::rect that asks for the default: the work area.
constexpr int kDefaultPosition = -0x40000000;

struct WindowClass {
  std::u16string name;
  WindowProc proc;  // null: default_window_proc
  std::uint32_t style = 0;
  const void* instance = nullptr;
};

struct CreateParams {
  std::u16string class_name;
  std::u16string title;
  std::uint32_t style = 0;
  Rect rect{kDefaultPosition, kDefaultPosition, kDefaultPosition, kDefaultPosition};
  WindowHandle owner = 0;
  const void* instance = nullptr;
  void* param = nullptr;
};

// Classes. False when the name is taken (register) or unknown (unregister).
bool register_class(const WindowClass& c);
bool unregister_class(const std::u16string& name);
bool class_registered(const std::u16string& name);

// Creates a window; sends kCreate, then kSize; shows and activates it when kStyleVisible is set.
// Returns 0 when the class is unknown, the caller is not the UI thread, or kCreate answers -1.
WindowHandle create_window(const CreateParams& p);
// Destroys the windows it owns first, then sends kDestroy, drops its timers, capture, focus and
// activation (activating the next window) and frees it. False for an unknown handle.
bool destroy_window(WindowHandle w);
bool is_window(WindowHandle w);

// Message procedures. set_window_proc returns the one it replaced.
WindowProc window_proc(WindowHandle w);
WindowProc set_window_proc(WindowHandle w, WindowProc proc);
// What a window does with a message nobody handles: kClose destroys, kPaint validates,
// kEraseBackground answers 1, everything else answers 0.
std::int64_t default_window_proc(WindowHandle w, std::uint32_t id, std::uint64_t wparam,
                                 std::int64_t lparam);

// Attributes.
std::u16string class_name(WindowHandle w);
std::u16string window_text(WindowHandle w);
bool set_window_text(WindowHandle w, const std::u16string& text);
WindowHandle window_owner(WindowHandle w);
WindowHandle window_parent(WindowHandle w);  // the owner: there are no child windows
std::uint32_t window_style(WindowHandle w);
const void* window_instance(WindowHandle w);
void* window_user_data(WindowHandle w);
void set_window_user_data(WindowHandle w, void* data);

// Geometry, in screen coordinates; the client area is the whole window.
Rect window_rect(WindowHandle w);
Size client_size(WindowHandle w);
// Moves and sizes; sends kMove and, when the size changes, kSize (and invalidates all when
// the class redraws on size changes).
bool move_window(WindowHandle w, const Rect& r);

// Visibility and input. Showing brings the window to the front and activates it; hiding the
// active window activates the next one. A disabled window gets no input.
bool show_window(WindowHandle w, bool visible);
bool is_visible(WindowHandle w);
bool enable_window(WindowHandle w, bool enabled);
bool is_enabled(WindowHandle w);

// Z-order, front first, and activation. set_foreground_window brings to the front and activates:
// kActivate(0) to the old window, kActivate(1) to the new one, then the keyboard focus moves.
std::vector<WindowHandle> top_level_windows();
bool set_foreground_window(WindowHandle w);
WindowHandle foreground_window();
// Moves a window behind all others; when it was the foreground window, it is deactivated and no
// window is active until one is activated again.
bool send_window_to_back(WindowHandle w);
// Keyboard focus: kKillFocus to the old window, kSetFocus to the new. Returns the previous one.
WindowHandle set_focus(WindowHandle w);
WindowHandle focus_window();

// Calls `f` for each top-level window in z-order until it returns false.
void enumerate_windows(const std::function<bool(WindowHandle)>& f);
// The first top-level window of the class (and title, when given); 0 if none.
WindowHandle find_window(const std::u16string& class_name, const std::u16string* title = nullptr);

// Pointer capture: the captured window gets all pointer input. Taking the capture away from a
// window (another set_capture, release_capture, destruction) sends it kCaptureLost.
WindowHandle set_capture(WindowHandle w);
bool release_capture();
WindowHandle capture_window();

// Whether a key (key::kShift, kControl, kAlt, or any other) is held down now.
bool is_key_down(std::uint32_t key);

// Messages. send_message calls the procedure at once (0 for an unknown window or from another
// thread). post_message queues for the window's thread. dispatch_message calls the procedure of
// m.window (and turns posted data copies into kCopyData).
std::int64_t send_message(WindowHandle w, std::uint32_t id, std::uint64_t wparam = 0,
                          std::int64_t lparam = 0);
bool post_message(WindowHandle w, std::uint32_t id, std::uint64_t wparam = 0,
                  std::int64_t lparam = 0);
std::int64_t dispatch_message(const Message& m);
// Key downs of keys that give a character post kChar (or nothing); true when one was posted.
bool translate_message(const Message& m);
// Like peek_message, but only messages for `window` (0: any) with first <= id <= last.
bool peek_message_for(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                      bool remove);

// Data copy. Sends kCopyData; the data lives for the duration of the call.
std::int64_t send_copy_data(WindowHandle to, WindowHandle from, std::uint32_t kind,
                            const void* data, std::size_t size);
// From any thread (e.g. a socket listener): copies the bytes and posts them; the window gets
// kCopyData with from = 0 when it is dispatched.
bool post_copy_data(WindowHandle to, std::uint32_t kind, const void* data, std::size_t size);

// Timers, in milliseconds. Replaces an existing timer of the same id; id 0 picks a new one.
// Returns the id (0 on failure). A due timer gives one kTimer at a time however late it is.
std::uint64_t set_timer(WindowHandle w, std::uint64_t id, std::uint32_t interval_ms);
bool kill_timer(WindowHandle w, std::uint64_t id);

// Invalidation without erasing; null: the whole window. A paint is generated once for the union
// of all invalid areas, when the queue is empty.
bool invalidate_rect(WindowHandle w, const Rect* r = nullptr);
bool validate_rect(WindowHandle w);
Rect update_rect(WindowHandle w);  // window coordinates; empty when nothing is invalid
// Sends kPaint at once if the window has an invalid area.
bool update_window(WindowHandle w);

// Painting. begin_paint takes the invalid area (window coordinates) and validates it; drawing
// goes to the window's backing bitmap; end_paint asks for the screen to be composed again where
// the window changed.
struct PaintInfo {
  Rect area;
  Bitmap* surface = nullptr;
  // What the painter changed in the surface (window coordinates). begin_paint sets the whole
  // window; a painter that changed less may narrow it, so only that much is composed and shown.
  Rect changed;
};
bool begin_paint(WindowHandle w, PaintInfo& info);
void end_paint(WindowHandle w, const PaintInfo& info);
// The window's backing bitmap (its size is the window's size); null for an unknown window.
Bitmap* window_surface(WindowHandle w);

// The whole screen: the desktop, visible windows back to front, then the shell's bars.
void compose_screen(Bitmap& out);
// The same, only within `area` (screen coordinates) of `out`, which holds the screen as composed
// before; its pixels elsewhere stay. A bitmap of another size than the screen is composed whole.
// Returns what was composed: `area` within the screen.
Rect compose_screen_area(Bitmap& out, const Rect& area);
// Screen coordinates: the window under a point (visible ones only), 0 for none.
WindowHandle window_from_point(Point p);

// Press-and-hold recognition, called while handling a primary press at `p` (client coordinates).
// Returns true when the press is held still for 500 ms (or the host reports the right button);
// false when it is released or moves away first, or the program is asked to quit. Pumps host
// input meanwhile.
bool recognize_hold_gesture(WindowHandle w, Point p);

// True on the UI thread (once there is one).
bool is_ui_thread();

// Test support: destroys every window, forgets every class, timer and input state.
void reset_window_system();

}  // namespace platform
