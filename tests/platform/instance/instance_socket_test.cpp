/*
 * Tests how one copy of the program hands a block of bytes to another over a Unix domain socket. A
 * listener publishes a window number under a class name; a peer connects by that name, reads the
 * number and may send one block, which reaches the listener's callback. Both ends live in the test
 * process, inside the fixture's temporary runtime folder. A successful send means the callback has
 * already run, so the tests look at the recorded blocks without waiting. The listener has to stay
 * in scope for as long as peers should find it.
 */
#include "platform/instance/instance_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "tests/platform/instance/runtime_dir_fixture.h"

namespace platform {
namespace {

// Collects what listeners deliver. The callbacks point back into the fixture, so a listener must
// not outlive it; the tests keep theirs in local variables.
class InstanceSocket : public testing::PrivateRuntimeDir {
 protected:
  struct Received {
    std::uint32_t kind;
    std::vector<std::uint8_t> bytes;
  };
  InstanceListener::Deliver recorder() {
    return [this](std::uint32_t kind, std::vector<std::uint8_t> bytes) {
      // The test thread is waiting in a peer's call while the listener serves it, so this runs on
      // another thread and needs the lock.
      std::lock_guard lock(mutex);
      received.push_back({kind, std::move(bytes)});
    };
  }
  // Returns a copy, so a test can examine the blocks without holding the lock.
  std::vector<Received> taken() {
    std::lock_guard lock(mutex);
    return received;
  }
  // Leaves a socket file behind with nobody listening, as a crashed copy does.
  void make_stale_socket(const std::string& path) {
    // The socket is bound but never put into listening state, and closing it does not remove its
    // file, so later connections to that path are refused.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }

  std::mutex mutex;
  std::vector<Received> received;
};

TEST_F(InstanceSocket, PeerFindsTheWindowAndHandsOverItsText) {
  auto listener = InstanceListener::listen(u"ZazavizClass_T", 42, recorder());
  ASSERT_TRUE(listener);
  EXPECT_EQ(listener->path(), root + "/zazaviz/ZazavizClass_T.sock");
  struct stat st {};
  ASSERT_EQ(::lstat(listener->path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // Only the owner may read or write the socket.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto peer = InstancePeer::connect(u"ZazavizClass_T");
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->class_name(), u"ZazavizClass_T");
  EXPECT_EQ(peer->window(), 42u);
  EXPECT_FALSE(peer->has_parent());
  const char16_t text[] = u"--open a\u00e9";
  // The size is in bytes and leaves out the closing zero: nine UTF-16 characters make 18 bytes.
  ASSERT_TRUE(peer->send_copy_data(0, text, sizeof text - 2));
  EXPECT_FALSE(peer->send_copy_data(0, text, 2));  // one block per connection

  // The confirmation comes after delivery, so the block is there now.
  auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, 0u);
  ASSERT_EQ(got[0].bytes.size(), sizeof text - 2);
  EXPECT_EQ(std::memcmp(got[0].bytes.data(), text, sizeof text - 2), 0);
}

TEST_F(InstanceSocket, EmptyBlocksAndSeveralPeersInTurn) {
  auto listener = InstanceListener::listen(u"C", 1, recorder());
  ASSERT_TRUE(listener);
  // A null pointer with length zero is a valid block, and its kind still arrives. Each round needs
  // a new peer because a connection carries one block.
  for (std::uint32_t kind : {0u, 7u}) {
    auto peer = InstancePeer::connect(u"C");
    ASSERT_TRUE(peer);
    EXPECT_TRUE(peer->send_copy_data(kind, nullptr, 0));
  }
  auto got = taken();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].kind, 7u);
  EXPECT_TRUE(got[1].bytes.empty());
}

TEST_F(InstanceSocket, ALiveSocketIsNotTakenOver) {
  auto first = InstanceListener::listen(u"C", 1, recorder());
  ASSERT_TRUE(first);
  // The second listen must fail without disturbing the first, which the peer below confirms by
  // still finding window 1.
  EXPECT_EQ(InstanceListener::listen(u"C", 2, recorder()), nullptr);
  auto peer = InstancePeer::connect(u"C");
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->window(), 1u);
}

TEST_F(InstanceSocket, StaleSocketIsIgnoredThenReplaced) {
  std::string path = root + "/zazaviz/C.sock";
  {
    auto listener = InstanceListener::listen(u"C", 1, recorder());  // makes the folder
    ASSERT_TRUE(listener);
  }
  struct stat st {};
  EXPECT_NE(::lstat(path.c_str(), &st), 0) << "a listener removes its socket";
  make_stale_socket(path);
  EXPECT_EQ(InstancePeer::connect(u"C"), nullptr);

  // The same leftover file that gave no peer must not stop a new listener; the peer then sees
  // window 3, not an old value.
  auto listener = InstanceListener::listen(u"C", 3, recorder());
  ASSERT_TRUE(listener);
  auto peer = InstancePeer::connect(u"C");
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->window(), 3u);
}

// A socket address holds about 100 bytes; a deeper folder must work all the same.
TEST_F(InstanceSocket, ARuntimeFolderOfAnyLengthWorks) {
  const std::string deep = root + "/" + std::string(120, 'd');
  ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  ::setenv("METRONOME_RUNTIME_DIR", deep.c_str(), 1);
  const std::u16string name = u"ZazavizClass_" + std::u16string(40, u'n');
  auto listener = InstanceListener::listen(name, 9, recorder());
  ASSERT_TRUE(listener);
  // Makes sure the path really is too long for a socket address, otherwise the test would prove
  // nothing.
  EXPECT_GT(listener->path().size(), sizeof(sockaddr_un{}.sun_path));
  EXPECT_EQ(listener->path().rfind(deep + "/zazaviz/", 0), 0u) << listener->path();
  struct stat st {};
  ASSERT_EQ(::lstat(listener->path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // Detecting a live listener has to work through the long path too.
  EXPECT_EQ(InstanceListener::listen(name, 10, recorder()), nullptr) << "the live one stays";

  auto peer = InstancePeer::connect(name);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->window(), 9u);
  const char16_t t[] = u"x";
  EXPECT_TRUE(peer->send_copy_data(0, t, 2));
  EXPECT_EQ(taken().size(), 1u);

  // Copied because the listener is gone when the path is checked.
  const std::string path = listener->path();
  listener.reset();
  EXPECT_NE(::lstat(path.c_str(), &st), 0) << "a listener removes its socket";
  EXPECT_EQ(InstancePeer::connect(name), nullptr);
}

TEST_F(InstanceSocket, NothingListeningMeansNoPeer) {
  EXPECT_EQ(InstancePeer::connect(u"Nobody"), nullptr);
}

TEST_F(InstanceSocket, OversizedBlockIsRefused) {
  auto listener = InstanceListener::listen(u"C", 1, recorder());
  ASSERT_TRUE(listener);
  auto peer = InstancePeer::connect(u"C");
  ASSERT_TRUE(peer);
  // One byte over the limit, on a connection that is otherwise good, so the size alone causes the
  // refusal.
  std::vector<std::uint8_t> big(kInstanceMaxBlock + 1);
  EXPECT_FALSE(peer->send_copy_data(0, big.data(), big.size()));
  EXPECT_TRUE(taken().empty());
}

// A peer that connects and then says nothing holds only its own connection: others are served
// meanwhile (each well within a second, though the silent one may hold on for two).
TEST_F(InstanceSocket, APeerThatHoldsItsConnectionBlocksNoOther) {
  auto listener = InstanceListener::listen(u"C", 1, recorder());
  ASSERT_TRUE(listener);
  auto silent = InstancePeer::connect(u"C");
  ASSERT_TRUE(silent);  // connected, greeted, and now quiet
  for (std::uint32_t kind : {3u, 4u}) {
    // The limit of 1000 is shorter than the time the silent peer may hold on, so a listener that
    // served one peer at a time would fail here.
    auto peer = InstancePeer::connect(u"C", 1000);
    ASSERT_TRUE(peer) << kind;
    const char16_t t[] = u"x";
    EXPECT_TRUE(peer->send_copy_data(kind, t, 2));
  }
  ASSERT_EQ(taken().size(), 2u);
  // The order is fixed: the second peer connects only after the first one's send was confirmed.
  EXPECT_EQ(taken()[1].kind, 4u);
}

TEST_F(InstanceSocket, AProbeThatSaysNothingDoesNotBlockTheNext) {
  auto listener = InstanceListener::listen(u"C", 1, recorder());
  ASSERT_TRUE(listener);
  {
    auto idle = InstancePeer::connect(u"C");
    ASSERT_TRUE(idle);
  }  // hangs up without sending
  auto peer = InstancePeer::connect(u"C");
  ASSERT_TRUE(peer);
  const char16_t t[] = u"x";
  EXPECT_TRUE(peer->send_copy_data(0, t, 2));
  // Exactly one block: the peer that hung up must not count as having sent an empty one.
  EXPECT_EQ(taken().size(), 1u);
}

}  // namespace
}  // namespace platform
