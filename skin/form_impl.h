// The platform side of a form: its window, the hook on the window's messages, the dirty area and
// the back buffer, the pointer-press state and the texts handed over by other instances.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas/geometry.h"
#include "platform/raster/bitmap.h"
#include "skin/control_subclass.h"
#include "skin/menu_manager_impl.h"

namespace zazaviz {

class Form;

class FormImpl : public ControlSubclass {
 public:
  // Creates the window with the title "Loading...", owned by `owner` (0: none) and a pop-up when
  // there is an owner, and attaches to it.
  FormImpl(Form& form, platform::WindowHandle owner);

  std::int64_t handle_message(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam,
                              bool& pass_on) override;
  // Detaches, destroys the window.
  ~FormImpl() override;

  // The dirty rectangle becomes the smallest one covering it and the new one; the window is
  // asked to repaint it without erasing.
  void invalidate_rect(Point position, Size size);
  // Dirty = the whole form, the back buffer dropped, the window invalidated.
  void reset_drawing();
  void paint();
  void pointer_press(int kind, Point point, int double_tap);
  void pointer_release(int kind, Point point);

  platform::WindowHandle window = 0;
  std::unique_ptr<MenuManagerImpl> menu_manager;
  std::vector<std::u16string> instance_texts;
  std::array<bool, 3> pressed{};  // primary, middle, context
  std::array<int, 3> double_tap{};
  Point release_point{-1, -1};
  bool direct_drawing = false;
  bool focus_left = false;  // deactivated by the keyboard focus leaving the window
  Point dirty_position;
  Size dirty_size;
  std::unique_ptr<platform::Bitmap> back_buffer;
  Form* form;
};

// The form window class's style: double clicks, redraw on size changes.
void ensure_form_window_class();

}  // namespace zazaviz
