/*
 * Checks the one Application of a process: how it becomes the current one, how it looks for a copy
 * that is already running, and what its destructor logs. show_running_instance() appends the given
 * name to a class name prefix and passes the command line to a copy found by a window of that
 * class or by its instance socket. If it finds none, it returns false and keeps a named start-up
 * lock until release_startup_lock(). CopyTarget windows and a socket listener play the running
 * copy.
 */
#include "foundation/os/application.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "platform/core/process.h"
#include "platform/instance/instance_socket.h"
#include "platform/instance/named_mutex.h"
#include "platform/storage/folders.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "tests/foundation/os/ui_fixture.h"

namespace os {
namespace {

using ApplicationTest = testing::UiThread;

// A window of class `cls` that records the data copies it receives.
struct CopyTarget {
  CopyTarget(const std::u16string& cls, platform::WindowHandle owner) {
    // Several targets may use one class name, so the class is registered only if it is not there
    // yet.
    if (!platform::class_registered(cls)) {
      platform::WindowClass c;
      c.name = cls;
      platform::register_class(c);
    }
    platform::CreateParams p;
    p.class_name = cls;
    p.owner = owner;
    p.style = owner ? platform::kStylePopup : 0;
    window = platform::create_window(p);
    // The handler captures this, so a CopyTarget must stay at its address for as long as its
    // window can receive messages.
    platform::set_window_proc(window,
                              [this](platform::WindowHandle w, std::uint32_t id, std::uint64_t wp,
                                     std::int64_t lp) -> std::int64_t {
                                if (id == platform::msg::kCopyData) {
                                  const auto* cd = reinterpret_cast<const platform::CopyData*>(lp);
                                  kinds.push_back(cd->kind);
                                  // The size is in bytes and the text is UTF-16, so 10 bytes make
                                  // 5 characters. The text is copied here because the sender's
                                  // buffer is only on loan during the message.
                                  texts.emplace_back(static_cast<const char16_t*>(cd->data),
                                                     cd->size / 2);
                                  return 1;
                                }
                                return platform::default_window_proc(w, id, wp, lp);
                              });
  }
  platform::WindowHandle window = 0;
  std::vector<std::uint32_t> kinds;
  std::vector<std::u16string> texts;
};

TEST_F(ApplicationTest, OneCurrentApplicationWithItsClassName) {
  EXPECT_EQ(current_application(), nullptr);
  make_app();
  EXPECT_EQ(current_application(), app.get());
  // The address of the fixture's own pointer variable, not of the object it points to.
  EXPECT_EQ(app->instance(), &app);
  EXPECT_EQ(app->class_name(), u"ZazavizClass_");
  EXPECT_FALSE(app->show_running_instance(u"cmd", u"Zumbrakel"));
  EXPECT_EQ(app->class_name(), u"ZazavizClass_Zumbrakel");
  app.reset();
  EXPECT_EQ(current_application(), nullptr);
}

TEST_F(ApplicationTest, NoRunningCopyHoldsTheLockUntilReleased) {
  make_app();
  EXPECT_FALSE(app->show_running_instance(u"cmd", u"Zumbrakel"));
  EXPECT_EQ(platform::shell::current_cursor(), platform::CursorKind::kWait);
  // A second handle to the same lock within this process. It is refused all the same, so the lock
  // belongs to the handle that took it and not to the process.
  auto other = platform::NamedMutex::open(u"ZazavizClass_Zumbrakel");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->path(), root + "/zazaviz/ZazavizClass_Zumbrakel.lock");
  EXPECT_FALSE(other->try_lock()) << "held as the start-up lock";
  app->release_startup_lock();
  EXPECT_NE(platform::shell::current_cursor(), platform::CursorKind::kWait);
  EXPECT_TRUE(other->try_lock());
  other->unlock();
  app->release_startup_lock();  // again, as the destructor does: nothing happens
}

TEST_F(ApplicationTest, WindowOfTheClassWithAParentIsNotTheRunningCopy) {
  make_app();
  CopyTarget owner(u"Owner", 0);
  CopyTarget owned(u"ZazavizClass_Zumbrakel", owner.window);
  EXPECT_FALSE(app->show_running_instance(u"cmd", u"Zumbrakel"));
  EXPECT_TRUE(owned.texts.empty());
}

TEST_F(ApplicationTest, OwnWindowOfTheClassGetsTheMessage) {
  make_app();
  // Shares only the prefix of the class name, so it must receive nothing.
  CopyTarget other_class(u"ZazavizClass_Other", 0);
  CopyTarget target(u"ZazavizClass_Zumbrakel", 0);
  EXPECT_TRUE(app->show_running_instance(u"--x \u00e9", u"Zumbrakel"));
  EXPECT_EQ(target.kinds, std::vector<std::uint32_t>{0});
  EXPECT_EQ(target.texts, std::vector<std::u16string>{u"--x \u00e9"});
  EXPECT_TRUE(other_class.texts.empty());
}

TEST_F(ApplicationTest, RunningCopyReachedThroughItsSocket) {
  std::vector<std::u16string> got;
  auto listener = platform::InstanceListener::listen(
      u"ZazavizClass_Zumbrakel", 9, [&](std::uint32_t kind, std::vector<std::uint8_t> bytes) {
        EXPECT_EQ(kind, 0u);
        got.emplace_back(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
      });
  ASSERT_TRUE(listener);
  make_app();
  EXPECT_TRUE(app->show_running_instance(u"a b", u"Zumbrakel"));
  // Compared without pumping or waiting: the listener has the text by the time the call returns
  // true.
  EXPECT_EQ(got, std::vector<std::u16string>{u"a b"});
  EXPECT_FALSE(app->show_running_instance(u"a b", u"Other"));
}

TEST_F(ApplicationTest, NamesOf25CharactersFit) {
  make_app();
  // The prefix "ZazavizClass_" has 13 characters, so 25 more make 38, exactly the limit.
  std::u16string name(25, u'n');
  EXPECT_FALSE(app->show_running_instance(u"", name));
  EXPECT_EQ(app->class_name().size(), Application::kMaxClassName);
}

TEST_F(ApplicationTest, DestructorWritesFourTickLinesInOrder) {
  ASSERT_TRUE(write_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Log", 1));
  // The log file takes its name from the module path with ".txt" added, so it is the app.txt under
  // root that is read below.
  platform::override_module_path(root + "/app");
  make_app();
  // The clock is set in microseconds and the log prints milliseconds: 1234000 becomes the 1234 in
  // front of each line.
  platform::vclock::advance_to(1234000);
  app.reset();
  // Has to come before get_log(), which closes the file once the setting is 0; only then is the
  // file read.
  write_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Log", 0);
  get_log();  // closes the file
  platform::override_module_path("");

  std::string bytes;
  if (std::FILE* f = std::fopen((root + "/app.txt").c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  std::string text;  // the ASCII of the UTF-16 file, after its byte-order mark
  // Takes the low byte, which comes first in each pair: 31 00 32 00 gives "12".
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
  EXPECT_NE(text.find("1234 Application::~Application 1\n"
                      "1234 Application::~Application 2\n"
                      "1234 Application::~Application 3\n"
                      "1234 Application::~Application 4\n"),
            std::string::npos)
      << text;
}

using ApplicationDeathTest = testing::UiThread;

TEST_F(ApplicationDeathTest, FatalErrors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto fatal = ::testing::ExitedWithCode(platform::kFatalExitStatus);
  EXPECT_EXIT(
      {
        make_app();
        new Application(nullptr);
      },
      fatal, "instance != 0");
  // One character more than the longest name that fits: 13 + 26 = 39, over the limit of 38.
  EXPECT_EXIT(
      {
        make_app();
        app->show_running_instance(u"", std::u16string(26, u'n'));
      },
      fatal, "Application name is too long. Sorry.");
}

}  // namespace
}  // namespace os
