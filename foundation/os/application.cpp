#include "foundation/os/application.h"

#include "foundation/os/log.h"
#include "platform/core/clock.h"
#include "platform/instance/instance_socket.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"

namespace os {
namespace {

Application* g_current = nullptr;

constexpr char16_t kClassPrefix[] = u"ZazavizClass_";

void log_tick_line(const char16_t* text) {
  get_log() << static_cast<long>(platform::tick_count()) << text;
}

}  // namespace

Application* current_application() {
  return g_current;
}

Application::Application(const void* instance) : instance_(instance), class_name_(kClassPrefix) {
  com = std::make_unique<platform::ComApartment>();
  if (g_current) fatal_error(u"Application::Application", u"instance != 0");
  g_current = this;
  scheduler_ = std::make_unique<CActiveScheduler>(instance_);
}

Application::~Application() {
  log_tick_line(u" Application::~Application 1\n");
  scheduler_.reset();
  log_tick_line(u" Application::~Application 2\n");
  release_startup_lock();
  log_tick_line(u" Application::~Application 3\n");
  com.reset();
  log_tick_line(u" Application::~Application 4\n");
  g_current = nullptr;
}

bool Application::show_running_instance(const std::u16string& text,
                                        const std::u16string& application_name) {
  class_name_ = kClassPrefix + application_name;
  if (class_name_.size() > kMaxClassName) {
    fatal_error(u"Application::Application", u"Application name is too long. Sorry.");
  }
  // A copy that is still starting up holds this; waiting for it means its window exists when
  // the windows are looked through below.
  startup_lock = platform::NamedMutex::open(class_name_);
  if (!startup_lock) {
    get_log() << u"Application::show_running_instance_open_bracket mutex==0\n";
    return false;
  }
  startup_lock->lock();
  message = text;
  found = false;

  // This process's own top-level windows first, then the running copy's window, which other
  // processes reach only through its instance socket.
  platform::enumerate_windows([this](platform::WindowHandle w) {
    if (!offer(platform::class_name(w), platform::window_parent(w) != 0)) return true;
    platform::send_copy_data(w, 0, 0, message.data(), message.size() * sizeof(char16_t));
    return false;
  });
  if (!found) {
    if (auto peer = platform::InstancePeer::connect(class_name_)) {
      if (offer(peer->class_name(), peer->has_parent())) {
        peer->send_copy_data(0, message.data(), message.size() * sizeof(char16_t));
      }
    }
  }
  platform::shell::show_wait_cursor(true);
  return found;
}

bool Application::offer(const std::u16string& window_class, bool has_parent) {
  // The class name is read into a buffer of kMaxClassName + 1 characters.
  if (window_class.substr(0, kMaxClassName) != class_name_ || has_parent) return false;
  get_log() << u"Application::EnumProc window found\n";
  found = true;  // set before sending; whether the send succeeds is not examined
  return true;
}

void Application::release_startup_lock() {
  platform::shell::show_wait_cursor(false);
  if (startup_lock) {
    startup_lock->unlock();
    startup_lock.reset();
  }
}

}  // namespace os
