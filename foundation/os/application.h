// The application object: built first by the program's entry function and destroyed last.
//
// It stands for the main thread's component runtime, owns the one active-object scheduler, keeps
// the module instance and the window class name that every form window uses, and offers the
// single-instance test: a second copy of the program finds the first one's window, hands it its
// command line and ends. There is one Application at a time, reached through
// current_application(). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "foundation/liba/nocopy.h"
#include "foundation/os/active.h"
#include "platform/core/com.h"
#include "platform/instance/named_mutex.h"

namespace os {

class Application : liba::Nocopy {
 public:
  // A second Application while one exists is a fatal error.
  explicit Application(const void* instance);
  // Writes four tick-count lines to the log around taking the scheduler, the start-up lock and
  // the component runtime down.
  virtual ~Application();

  const void* instance() const { return instance_; }
  CActiveScheduler& scheduler() { return *scheduler_; }
  // "ZazavizClass_", followed by the application name once show_running_instance has run.
  const std::u16string& class_name() const { return class_name_; }

  // True when a running copy was found and handed `message`. Otherwise the start-up lock (the
  // named mutex of the class name) is held until release_startup_lock(), so a copy started
  // meanwhile waits until this one has its window. Shows the wait cursor either way. An
  // application name that makes the class name 39 characters or longer is a fatal error.
  bool show_running_instance(const std::u16string& message, const std::u16string& application_name);
  // Hides the wait cursor and gives the start-up lock back, if held.
  void release_startup_lock();

  // The longest class name the single-instance test can tell apart (the window-class reads
  // use a buffer of 39 characters, terminator included).
  static constexpr std::size_t kMaxClassName = 38;

 private:
  // The window enumeration's test of one window; true to stop.
  bool offer(const std::u16string& window_class, bool has_parent);

  std::unique_ptr<platform::ComApartment> com;
  const void* instance_;
  std::unique_ptr<platform::NamedMutex> startup_lock;
  std::u16string class_name_;
  std::unique_ptr<CActiveScheduler> scheduler_;
  bool found = false;
  std::u16string message;
};

// The one live Application, or null.
Application* current_application();

}  // namespace os
