/*
 * Checks which windows InstancePeer can reach by class name: one that has no owner and is not a
 * pop-up, with a single listener per class that is replaced when it is destroyed. The fixture's
 * make() creates the windows, and their shared procedure collects received text in texts. Sent
 * text arrives only while the test runs its message loop, so a test that sends must also pump
 * messages.
 */
#include "platform/ui/instance_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/instance/instance_socket.h"
#include "platform/ui/window.h"
#include "tests/platform/instance/runtime_dir_fixture.h"

namespace platform {
namespace {

class InstanceWindows : public testing::PrivateRuntimeDir {
 protected:
  void TearDown() override {
    // The window procedures capture this fixture and write to texts, so the windows are reset
    // before it is destroyed.
    reset_window_system();
    PrivateRuntimeDir::TearDown();
  }
  WindowHandle make(const std::u16string& cls, WindowHandle owner, std::uint32_t style) {
    // A class is registered once; later windows of the same class share its procedure.
    if (!class_registered(cls)) {
      WindowClass c;
      c.name = cls;
      c.proc = [this](WindowHandle w, std::uint32_t id, std::uint64_t wp, std::int64_t lp) {
        if (id == msg::kCopyData) {
          const auto* cd = reinterpret_cast<const CopyData*>(lp);
          // The size is in bytes, so half of it is the number of characters: the 10 bytes sent for
          // "hello" give 5, without a terminator.
          texts.emplace_back(static_cast<const char16_t*>(cd->data), cd->size / 2);
          return std::int64_t{1};
        }
        return default_window_proc(w, id, wp, lp);
      };
      register_class(c);
    }
    CreateParams p;
    p.class_name = cls;
    p.owner = owner;
    p.style = style;
    return create_window(p);
  }
  std::vector<std::u16string> texts;
};

TEST_F(InstanceWindows, MainWindowsListenAndGetTheTextInTheirLoop) {
  WindowHandle w = make(u"Main", 0, 0);
  auto peer = InstancePeer::connect(u"Main");
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->window(), w);
  const char16_t text[] = u"hello";
  ASSERT_TRUE(peer->send_copy_data(0, text, 10));
  EXPECT_TRUE(texts.empty()) << "delivered through the loop, not on the socket's thread";

  // The text comes from another thread at no fixed moment, so the loop polls, and the time limit
  // turns a lost message into a failure instead of a hang.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  Message m;
  while (texts.empty() && std::chrono::steady_clock::now() < give_up) {
    while (peek_message(m, true)) dispatch_message(m);
    std::this_thread::yield();
  }
  EXPECT_EQ(texts, std::vector<std::u16string>{u"hello"});

  destroy_window(w);
  EXPECT_EQ(InstancePeer::connect(u"Main"), nullptr) << "the socket goes with the window";
}

TEST_F(InstanceWindows, PopupsAndOwnedWindowsDoNotListen) {
  WindowHandle owner = make(u"Main", 0, 0);
  make(u"Owned", owner, 0);
  make(u"Hidden", 0, kStylePopup);
  EXPECT_TRUE(InstancePeer::connect(u"Main"));
  EXPECT_EQ(InstancePeer::connect(u"Owned"), nullptr);
  EXPECT_EQ(InstancePeer::connect(u"Hidden"), nullptr);
}

TEST_F(InstanceWindows, SecondWindowOfAClassLeavesTheFirstListening) {
  WindowHandle first = make(u"Main", 0, 0);
  WindowHandle second = make(u"Main", 0, 0);
  ASSERT_NE(second, 0u);
  auto peer = InstancePeer::connect(u"Main");
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->window(), first);
}

TEST_F(InstanceWindows, WhenTheListeningWindowGoesTheOldestOtherOfItsClassListens) {
  WindowHandle first = make(u"Main", 0, 0);
  make(u"Main", 0, kStylePopup);  // never listens
  WindowHandle second = make(u"Main", 0, 0);
  // Created between second and third to show that the successor is chosen within the class; it
  // stays reachable to the end.
  make(u"Other", 0, 0);
  WindowHandle third = make(u"Main", 0, 0);

  destroy_window(first);
  auto peer = InstancePeer::connect(u"Main");
  ASSERT_TRUE(peer) << "a second copy still finds this one";
  EXPECT_EQ(peer->window(), second);
  const char16_t text[] = u"hi";
  ASSERT_TRUE(peer->send_copy_data(0, text, 4));
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  Message m;
  while (texts.empty() && std::chrono::steady_clock::now() < give_up) {
    while (peek_message(m, true)) dispatch_message(m);
    std::this_thread::yield();
  }
  EXPECT_EQ(texts, std::vector<std::u16string>{u"hi"});

  destroy_window(second);
  // The earlier peer was connected while second was listening, so finding the new listener takes a
  // new connection.
  peer = InstancePeer::connect(u"Main");
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->window(), third);
  destroy_window(third);
  EXPECT_EQ(InstancePeer::connect(u"Main"), nullptr);
  EXPECT_TRUE(InstancePeer::connect(u"Other"));
}

}  // namespace
}  // namespace platform
