// A skin form shown in a top-level window of its own: the main window, the about box, a message
// box.
//
// A `Form` is the `Container` of its skin form's controls; its `FormImpl` (form_impl.h) owns the
// platform window, turns window messages into container input, keeps the dirty area and paints
// through a back buffer. The form reads its form-level properties, places its window, runs
// modally until it is closed and re-reads everything when the skin or language changes. Every
// live form is in one global list (construction order); one form at a time is the current modal
// form. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas/picture.h"
#include "foundation/liba/nocopy.h"
#include "platform/ui/messages.h"
#include "skin/container.h"
#include "skin/menu_manager_impl.h"
#include "skin/properties.h"

namespace zazaviz {

class FormImpl;

// Owns the form's window object; destroyed after the form's controls (see ~Form).
class FormImplHolder {
 public:
  FormImplHolder();
  ~FormImplHolder();
  FormImplHolder(const FormImplHolder&) = delete;
  FormImplHolder& operator=(const FormImplHolder&) = delete;

  FormImpl* impl() const { return form_impl.get(); }

 protected:
  std::unique_ptr<FormImpl> form_impl;
};

// Private window messages.
constexpr std::uint32_t kMessageKeyChar = 1026;        // key (wparam) and its character (lparam)
constexpr std::uint32_t kMessageSettingChange = 1028;  // wparam as a settings change
constexpr std::uint32_t kMessageEndModal = 1057;       // ends the receiving form's message loop
constexpr std::uint32_t kMessageInstanceTexts = 1058;  // handle the waiting instance texts

class Form : public Container, public FormImplHolder, public ReloadTarget, liba::Nocopy {
 public:
  // Creates the window (owned by the parent's window, if any), reads the form properties, places
  // the window and creates the controls of the form's control list.
  Form(Form* parent, Properties& properties, const std::u16string& form_name);

  void set_focused_control(Control* control) override;
  ~Form() override;
  // The container's reload, the form properties (with place) again, then a new layout.
  void reload() override;
  bool key_down(int key_code) override;
  bool key_up(int key_code) override;
  // Places the window by the StartPosition properties and lays the controls out for its size.
  virtual void place();
  virtual bool can_close();
  // Another copy of the program handed over a text: brings the form to the front.
  virtual void on_instance_message(const std::u16string& text);

  // Runs the form until it is closed; the message loop is the program's main loop.
  void do_modal();
  // Asks the window to close, which ends do_modal.
  void close();
  // The main-menu control announces itself; a second one, or unregistering another, is fatal.
  void register_menu_main(Control* menu);
  void unregister_menu_main(Control* menu);

  // Window operations for controls and other layers.
  void invalidate_rect(Point position, Size size);
  std::uint64_t start_window_timer(double seconds);
  void stop_window_timer(std::uint64_t id);
  void message_box(const std::u16string& caption, const std::u16string& text);
  // Shift, control or alternate (key codes 1, 2, 3) held down now.
  bool is_key_down(int key_code);
  void bring_to_front();

  platform::WindowHandle window_handle() const;
  MenuManagerImpl& menu_manager();

  // The form properties, then place, then the drawing state reset and the menu update.
  void read_form_properties();
  // Lays the controls out for the window's client size, if the form's size differs.
  void fit_to_window();

  std::unique_ptr<FormMenuState> menu_state;
  bool running = false;
  // Set when the form's end message arrives, whichever loop dispatched it: do_modal ends on it.
  bool end_asked = false;
  Form* parent;
  Control* menu_main = nullptr;
  Picture background;
  int start_position = 0;
  int start_position_x = 0;
  int start_position_y = 0;
};

// Every live form, in construction order.
const std::vector<Form*>& all_forms();
// The form running modally now, or null.
Form* current_modal_form();

// One step of the modal loop for a message taken from the queue: translate and dispatch it, and
// on devices other than phones fold a key down and its character into private message 1026.
void dispatch_form_message(const platform::Message& m);

}  // namespace zazaviz
