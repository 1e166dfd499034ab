// A user-interface thread under virtual time, with an application object, for the scheduler,
// timer and application tests. The runtime folder and the registry point at temporary folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "foundation/os/application.h"
#include "platform/core/clock.h"
#include "platform/storage/registry.h"
#include "platform/ui/window.h"
#include "tests/platform/instance/runtime_dir_fixture.h"

namespace os::testing {

class UiThread : public platform::testing::PrivateRuntimeDir {
 protected:
  void SetUp() override {
    PrivateRuntimeDir::SetUp();
    platform::registry::set_registry_dir(root + "/registry");
    platform::vclock::enable(0);
  }
  void TearDown() override {
    app.reset();
    platform::reset_window_system();
    platform::vclock::disable();
    platform::registry::set_registry_dir("");
    PrivateRuntimeDir::TearDown();
  }

  void make_app() { app = std::make_unique<Application>(&app); }

  // Dispatches everything that is waiting now.
  static void pump() {
    platform::Message m;
    while (platform::peek_message(m, true)) platform::dispatch_message(m);
  }

  // Steps virtual time to each due event up to `ms`, letting the messages of each step run.
  static void run_until_ms(std::int64_t ms) {
    const std::int64_t target = ms * 1000;
    pump();
    for (int steps = 0; steps < 100000; ++steps) {
      std::int64_t next = platform::vclock::next_due_us();
      if (next < 0 || next > target) break;
      platform::vclock::advance_to(std::max(next, platform::now_us()));
      pump();
      if (next <= platform::now_us() && platform::vclock::next_due_us() == next) {
        ADD_FAILURE() << "a due event at " << next << " us is never delivered";
        return;
      }
    }
    platform::vclock::advance_to(target);
    pump();
  }

  std::unique_ptr<Application> app;
};

}  // namespace os::testing
