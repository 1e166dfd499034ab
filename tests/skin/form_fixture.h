// Controls that record what reaches them, for the container and form tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "skin/container.h"
#include "skin/control.h"
#include "skin/form.h"

namespace formtest {

// Appends one line per notification to `events` ("down 10,12 0", "focus+", ...).
class Recorder : public zazaviz::Control {
 public:
  // The kind table below builds Recorders with the default kModeSkin. Tests that own a Recorder
  // themselves pass kModeCode.
  Recorder(zazaviz::Container& c, const std::u16string& name, int mode = zazaviz::kModeSkin)
      : Control(c, name, mode) {}

  static std::string at(zazaviz::Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
  }
  // The event is recorded before the base class runs, so anything the base call sets off is listed
  // after it.
  void on_focus_gained() override {
    events.push_back("focus+");
    Control::on_focus_gained();
  }
  void on_focus_lost() override {
    events.push_back("focus-");
    Control::on_focus_lost();
  }
  // This override and the pointer ones below do not call the base class, so Control's own reaction
  // to them is absent from a Recorder.
  void on_shown(bool v) override { events.push_back(v ? "shown" : "hidden"); }
  void on_enabled_changed(bool e) override { events.push_back(e ? "enabled" : "disabled"); }
  void on_pointer_enter() override { events.push_back("enter"); }
  void on_pointer_leave(zazaviz::Control*) override { events.push_back("leave"); }
  void on_pointer_move(zazaviz::Point p) override { events.push_back("move " + at(p)); }
  void on_pointer_down(zazaviz::Point p, int f) override {
    events.push_back("down " + at(p) + " " + std::to_string(f));
  }
  void on_pointer_up(zazaviz::Point p, int f) override {
    events.push_back("up " + at(p) + " " + std::to_string(f));
  }
  void on_context_down(zazaviz::Point p, int f) override {
    events.push_back("context-down " + at(p) + " " + std::to_string(f));
  }
  void on_context_up(zazaviz::Point p, int f) override {
    events.push_back("context-up " + at(p) + " " + std::to_string(f));
  }
  void on_middle_down(zazaviz::Point p, int f) override {
    events.push_back("middle-down " + at(p) + " " + std::to_string(f));
  }
  void on_middle_up(zazaviz::Point p, int f) override {
    events.push_back("middle-up " + at(p) + " " + std::to_string(f));
  }
  // Each UTF-16 unit is narrowed to a char, so tests can compare plain ASCII only. The result
  // tells the form whether the text was used up; on a pocket computer a true answer suppresses the
  // key-down that would follow.
  bool on_text(const std::u16string& t) override {
    events.push_back("text " + std::string(t.begin(), t.end()));
    return handles_text;
  }
  // Returning false leaves the key to the form, which is how Tab still moves the focus away from a
  // Recorder.
  bool on_key_down(int k) override {
    events.push_back("key-down " + std::to_string(k));
    return handles_keys;
  }
  bool on_key_up(int k) override {
    events.push_back("key-up " + std::to_string(k));
    return handles_keys;
  }
  void on_timer() override { events.push_back("timer"); }
  // The fill covers the control's whole rectangle, not just the dirty part passed in, and relies
  // on the canvas to clip it. The on_paint hook runs last, so a test can destroy another control
  // once this one has finished painting.
  void paint(zazaviz::Canvas& canvas, zazaviz::Point dp, zazaviz::Size ds) override {
    if (record_paint) events.push_back("paint");
    if (fill) canvas.fill_rect(position, size, color);
    Control::paint(canvas, dp, ds);
    if (on_paint) on_paint();
  }
  // Ignores the area asked about, so a test has to set the flag to suit the rectangle it uses.
  bool paints_opaque(zazaviz::Point, zazaviz::Size) override { return opaque; }
  bool on_window_activated() override {
    events.push_back("window-activated");
    return places_focus;
  }

  // Events since the last take, and forgets them.
  std::vector<std::string> take() {
    // Swapping with an empty vector hands the events over and leaves the record empty in one step.
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  std::vector<std::string> events;
  bool handles_text = false;
  bool handles_keys = false;
  bool places_focus = false;
  bool fill = false;
  // Off by default, so that paints during a pump do not mix with the input events a test lists.
  bool record_paint = false;
  bool opaque = false;  // claims to paint all of its rectangle (fill does)
  std::function<void()> on_paint;
  zazaviz::Color color{0, 0, 0};
};

// A form that records the commands and instance texts reaching it.
class RecordingForm : public zazaviz::Form {
 public:
  using Form::Form;
  // Does not pass the command on to Form, so what a test sees afterwards was done without the base
  // handler.
  int on_command(const std::u16string& c) override {
    commands.push_back(std::string(c.begin(), c.end()));
    return 0;
  }
  // Unlike the commands, the text is passed on to Form after it is recorded.
  void on_instance_message(const std::u16string& t) override {
    instance_texts.push_back(std::string(t.begin(), t.end()));
    Form::on_instance_message(t);
  }
  std::vector<std::string> commands;
  std::vector<std::string> instance_texts;
};

// Registers "Test.Recorder" in the kind table for the test's lifetime.
struct RecorderKind {
  // Must run before a form whose skin names this kind is built, because its controls are made
  // through the table.
  RecorderKind() {
    zazaviz::register_control_kind(
        u"Test.Recorder", [](zazaviz::Container& c, const std::u16string& name) {
          return std::unique_ptr<zazaviz::Control>(new Recorder(c, name));
        });
  }
  // Empties the whole table, so kinds registered elsewhere in the same test go too.
  ~RecorderKind() { zazaviz::clear_control_kinds(); }
};

// Gives null both when no control has the name and when the control is of another type, so a wrong
// T looks like a missing control.
template <class T = Recorder>
T* find(zazaviz::Container& c, const std::u16string& name) {
  return dynamic_cast<T*>(c.find_control(name));
}

}  // namespace formtest
