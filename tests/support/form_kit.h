// Test support for forms and controls: one emulated device session per test.
//
// A FormKit sets up, for the test's lifetime and in this order: virtual time (nothing waits on
// the wall clock), the device profile (pocket computer or keypad phone and its screen), a
// sandbox (private registry, program path and log file), the headless host, the application
// object (form window class, scheduler) and a `Properties`. Then:
//
//   form_kit::FormKit kit({.screen = {240, 320}});
//   kit.write_bitmap("face", 4, 4, 0xFF0000);       // "face.bmp" next to the skin
//   kit.load_skin(R"(application "Viruvuror_1.0"
//   size 240 320
//   form Main
//     point Size 240 268
//     control Play Auto.Button
//       point Position 10 10
//       point Size 60 24
//   )");                                           // compiled through the skin compiler
//   zazaviz::Form form(nullptr, kit.properties(), u"Main");
//   kit.activate(form);                            // as the window system would, then pumps
//   kit.tap(form, {20, 20});                       // automation input in window coordinates
//   kit.key(platform::key::kTab);
//   EXPECT_EQ(kit.pixel(form, 20, 20), 0x00FF0000u);
//
// pump() runs the queue until nothing is left (posted messages, host input, paints, due timers)
// the way a form's modal loop does, key-to-1026 folding included; advance_ms() lets virtual
// time pass and pumps, so window timers fire. send() hands a window message straight to a
// form's window. log() is what the program logged since the kit started. The device kind is
// fixed for the process on its first use (skin/device.h): keep phone tests in an executable of
// their own. Destroy forms before the kit (declare them after it). Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/os/application.h"
#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/raster/raster.h"
#include "platform/ui/device.h"
#include "platform/ui/host.h"
#include "platform/ui/host_headless.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "skin/form.h"
#include "skin/form_impl.h"
#include "skin/properties.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/skin/skin_source.h"

namespace form_kit {

// The binary image of a skin source text (docs/skin-source.md); throws on a source error.
inline std::vector<std::uint8_t> compile_skin(const std::string& source) {
  std::string error;
  auto parsed = skintool::parse_source(source, "test", &error);
  if (!parsed) throw std::runtime_error(error);
  auto image = skintool::compile(*parsed, &error);
  if (!image) throw std::runtime_error(error);
  return *image;
}

struct Options {
  bool smartphone = false;
  platform::Size screen{240, 320};
  int os_major = 5;
  // The registry value "Flicker": paint straight to the window.
  bool flicker = false;
  // The log file is written (log() reads it).
  bool log = true;
};

class FormKit {
 public:
  explicit FormKit(const Options& options = {}) {
    platform::vclock::enable(0);
    platform::DeviceProfile profile;
    profile.kind =
        options.smartphone ? platform::DeviceKind::kSmartphone : platform::DeviceKind::kPocket;
    profile.width = options.screen.width;
    profile.height = options.screen.height;
    profile.os_major = options.os_major;
    platform::set_device_profile(profile);
    platform::set_host(&host_);
    const std::u16string key = u"HKEY_CURRENT_USER\\Software\\Orvek";
    // Off first: a log left open by an earlier kit writes into that kit's sandbox.
    os::write_dword(key, u"Log", 0);
    os::get_log();
    os::write_dword(key, u"Log", options.log ? 1 : 0);
    os::get_log();
    os::write_dword(key, u"Flicker", options.flicker ? 1 : 0);
    log_start_ = read_log().size();
    app_ = std::make_unique<os::Application>(&instance_);
    properties_ = std::make_unique<zazaviz::Properties>();
  }
  ~FormKit() {
    properties_.reset();
    os::write_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Log", 0);
    os::get_log();
    app_.reset();
    platform::reset_window_system();
    platform::Message m;
    while (platform::peek_message(m, true)) {
    }
    platform::set_host(nullptr);
    platform::vclock::disable();
  }
  FormKit(const FormKit&) = delete;
  FormKit& operator=(const FormKit&) = delete;

  zazaviz::Properties& properties() { return *properties_; }
  // The sandbox folder; the skin lives at dir()/"test.skin".
  std::string dir() const { return sandbox_.dir.path(); }

  // A 24-bit bitmap file NAME.bmp next to the skin, of one colour or of given pixels (rows top
  // first, 0x00RRGGBB).
  void write_bitmap(const std::string& name, int width, int height, std::uint32_t color) {
    write_bitmap(name, width, height,
                 std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, color));
  }
  void write_bitmap(const std::string& name, int width, int height,
                    const std::vector<std::uint32_t>& pixels) {
    test_bmp::write_file(sandbox_.dir / (name + ".bmp"),
                         test_bmp::encode(width, height, 24, {}, pixels));
  }

  // Compiles the source, writes it as the skin file and loads it for the device's screen (every
  // live form reloads). No language file.
  void load_skin(const std::string& source) {
    std::vector<std::uint8_t> image = compile_skin(source);
    const std::string path = sandbox_.dir / "test.skin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    platform::Size screen = platform::screen_size();
    properties_->load_skin(u16(path), u16(sandbox_.dir / "none.lng"),
                           zazaviz::Size{screen.width, screen.height});
  }

  // Runs the queue dry, as a form's modal loop does. Returns false when a quit was taken.
  bool pump() {
    platform::Message m;
    bool quit = false;
    for (int guard = 0; guard < 100000 && platform::peek_message(m, true); ++guard) {
      if (m.id == platform::msg::kQuit) {
        quit = true;
        continue;
      }
      zazaviz::dispatch_form_message(m);
    }
    return !quit;
  }
  // Lets `ms` of virtual time pass (timers fire as they fall due) and pumps.
  void advance_ms(std::int64_t ms) {
    std::int64_t end = platform::now_us() + ms * 1000;
    pump();
    for (;;) {
      std::int64_t next = platform::vclock::next_due_us();
      if (next < 0 || next > end) break;
      platform::vclock::advance_to(next);
      pump();
    }
    platform::vclock::advance_to(end);
    pump();
  }

  // Straight to the form's window procedure.
  std::int64_t send(zazaviz::Form& form, std::uint32_t id, std::uint64_t wparam = 0,
                    std::int64_t lparam = 0) {
    return platform::send_message(form.window_handle(), id, wparam, lparam);
  }

  // The window's activation, as the window system reports it (a form's window is activated at
  // creation, before its form listens; do_modal activates the container itself).
  void activate(zazaviz::Form& form, bool active = true) {
    send(form, platform::msg::kActivate, active ? 1 : 0);
    pump();
  }

  // Automation input, as the device's host would deliver it; points are in the form's window
  // coordinates. Each pumps afterwards.
  void key(std::uint32_t device_key) {
    key_down(device_key);
    key_up(device_key);
  }
  void key_down(std::uint32_t device_key) {
    input(platform::InputEvent::Kind::kKeyDown, device_key);
  }
  void key_up(std::uint32_t device_key) { input(platform::InputEvent::Kind::kKeyUp, device_key); }
  void tap(zazaviz::Form& form, zazaviz::Point p) {
    // Both at once: a control that wants the hold gesture sees the release coming.
    push(platform::InputEvent::Kind::kPointerDown, form, p, false);
    push(platform::InputEvent::Kind::kPointerUp, form, p, false);
    pump();
  }
  void down(zazaviz::Form& form, zazaviz::Point p) {
    push(platform::InputEvent::Kind::kPointerDown, form, p, false);
    pump();
  }
  void move(zazaviz::Form& form, zazaviz::Point p) {
    push(platform::InputEvent::Kind::kPointerMove, form, p, false);
    pump();
  }
  void up(zazaviz::Form& form, zazaviz::Point p) {
    push(platform::InputEvent::Kind::kPointerUp, form, p, false);
    pump();
  }
  // A press-and-hold (the host reports it as such), then its release.
  void hold(zazaviz::Form& form, zazaviz::Point p) {
    push(platform::InputEvent::Kind::kPointerDown, form, p, true);
    push(platform::InputEvent::Kind::kPointerUp, form, p, false);
    pump();
  }
  void rotate() {
    platform::push_input(platform::InputEvent{platform::InputEvent::Kind::kRotate, 0, {}, false});
    pump();
  }

  // The form window's pixels (its backing bitmap), window coordinates.
  const platform::Bitmap& window_pixels(zazaviz::Form& form) {
    return *platform::window_surface(form.window_handle());
  }
  std::uint32_t pixel(zazaviz::Form& form, int x, int y) { return window_pixels(form).pixel(x, y); }
  // Fills the rectangle of the form's back buffer with a colour no test skin draws, repaints the
  // rectangle and answers the window's pixels: whatever the repaint leaves out shows. Then
  // full_repaint() gives what the window should show.
  platform::Bitmap repaint_over_junk(zazaviz::Form& form, zazaviz::Point p, zazaviz::Size s) {
    if (platform::Bitmap* back = form.impl()->back_buffer.get())
      platform::fill_rect(*back, platform::bounds_of(*back),
                          platform::Rect{p.x, p.y, p.x + s.width, p.y + s.height}, 0x123456);
    form.invalidate_rect(p, s);
    pump();
    return window_pixels(form);
  }
  platform::Bitmap full_repaint(zazaviz::Form& form) {
    form.invalidate_rect({0, 0}, form.size);
    pump();
    return window_pixels(form);
  }

  // The window's pixels as a PNG file, to look at while writing a test.
  bool write_png(zazaviz::Form& form, const std::string& path) {
    return platform::write_png(window_pixels(form), path);
  }

  // What was logged since the kit started.
  std::u16string log() const {
    os::get_log().flush();
    return read_log().substr(log_start_);
  }
  // Message boxes shown so far (headless: recorded and confirmed at once).
  std::vector<platform::shell::MessageBoxRecord> message_boxes() const {
    return platform::shell::message_box_records();
  }

  static std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

 private:
  void input(platform::InputEvent::Kind kind, std::uint32_t device_key) {
    platform::push_input(platform::InputEvent{kind, device_key, {}, false});
    pump();
  }
  void push(platform::InputEvent::Kind kind, zazaviz::Form& form, zazaviz::Point p, bool hold) {
    platform::Rect r = platform::window_rect(form.window_handle());
    platform::push_input(platform::InputEvent{kind, 0, {r.left + p.x, r.top + p.y}, hold});
  }
  std::u16string read_log() const {
    std::string bytes = test_support::read_file(sandbox_.log_path());
    std::u16string s;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      s.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        static_cast<unsigned char>(bytes[i + 1]) << 8));
    return s;
  }

  test_support::Sandbox sandbox_;
  platform::HeadlessHost host_;
  int instance_ = 0;
  std::unique_ptr<os::Application> app_;
  std::unique_ptr<zazaviz::Properties> properties_;
  std::size_t log_start_ = 0;
};

}  // namespace form_kit
