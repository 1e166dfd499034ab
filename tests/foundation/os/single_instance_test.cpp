// Copies of a small program (instance_app) started side by side: later copies find the first,
// hand it their command line and end; the first receives exactly those texts.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/instance/runtime_dir_fixture.h"

// Passed on to each copy, so that it sees the registry folder set in SetUp.
extern char** environ;

namespace {

class SingleInstance : public platform::testing::PrivateRuntimeDir {
 protected:
  void SetUp() override {
    // Must come first, as the paths below are built from root.
    PrivateRuntimeDir::SetUp();
    received = root + "/received.txt";
    ::setenv("METRONOME_REGISTRY_DIR", (root + "/registry").c_str(), 1);
  }
  void TearDown() override {
    // Only copies that have not been waited for are still listed. Each is killed and then waited
    // for, so none outlives its test or stays behind as a zombie.
    for (pid_t p : running) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
    ::unsetenv("METRONOME_REGISTRY_DIR");
    PrivateRuntimeDir::TearDown();
  }

  pid_t start(const std::vector<std::string>& args) {
    // The first argument tells the copy which file to record in; the rest is the text it may hand
    // over.
    std::vector<std::string> all{INSTANCE_APP_PATH, received};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, so they are taken only once that vector is
    // complete. The list must end with a null pointer.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, INSTANCE_APP_PATH, nullptr, nullptr, argv.data(), environ), 0);
    running.push_back(pid);
    return pid;
  }

  // Waits (with a real-time deadline) for the process to end; its exit status, or -1.
  int wait_exit(pid_t pid, int timeout_ms = 20000) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      int status = 0;
      // With WNOHANG the call returns 0 while the process is still running, so the loop asks again
      // every 5 ms.
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        // Once waited for, the number may be given to another process, so TearDown must not signal
        // it any more.
        std::erase(running, pid);
        // A process ended by a signal gives -1, just like a timeout.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() > give_up) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::vector<std::string> lines() {
    // The file is read afresh each time; while it does not exist the list is simply empty.
    std::ifstream f(received);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }

  // Waits (with a real-time deadline) until the first copy has recorded `count` lines.
  std::vector<std::string> wait_lines(std::size_t count) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lines().size() < count && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After the deadline this can be fewer lines than asked for, so the callers compare the result
    // themselves.
    return lines();
  }

  std::string received;
  std::vector<pid_t> running;
};

TEST_F(SingleInstance, SecondCopyHandsOverItsCommandLine) {
  pid_t first = start({"first"});
  // Waiting for "ready" makes sure that this copy is the first before another one starts.
  ASSERT_EQ(wait_lines(1), std::vector<std::string>{"ready"});

  pid_t second = start({"--open", "b\xc3\xa9 c"});
  EXPECT_EQ(wait_exit(second), 0);
  // The arguments arrive joined by single spaces, without quotes around the one that contains a
  // space.
  EXPECT_EQ(wait_lines(2), (std::vector<std::string>{"ready", "--open b\xc3\xa9 c"}));

  // The copy that brings "quit" ends like any later copy, and its text makes the first one end.
  EXPECT_EQ(wait_exit(start({"quit"})), 0);
  EXPECT_EQ(wait_exit(first), 0);
}

TEST_F(SingleInstance, TenCopiesAtOnceLeaveOneRunning) {
  std::vector<pid_t> copies;
  for (int i = 0; i < 10; ++i) copies.push_back(start({"copy", std::to_string(i)}));

  // Nine end with status 0; which one stays is up to the race.
  int ended = 0;
  pid_t survivor = 0;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ended < 9 && std::chrono::steady_clock::now() < give_up) {
    for (pid_t p : copies) {
      int status = 0;
      // Copies already waited for are skipped, as a second waitpid on them would fail. Erasing
      // from running leaves the list being looped over untouched.
      if (std::find(running.begin(), running.end(), p) == running.end()) continue;
      if (::waitpid(p, &status, WNOHANG) == p) {
        std::erase(running, p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        ++ended;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(ended, 9);
  ASSERT_EQ(running.size(), 1u);
  survivor = running.front();
  // Signal 0 sends nothing and only asks whether the process exists.
  EXPECT_EQ(::kill(survivor, 0), 0) << "still running";

  std::vector<std::string> got = wait_lines(10);
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[0], "ready");
  // The order in which the copies hand over is open, so everything after "ready" is sorted.
  std::sort(got.begin() + 1, got.end());
  int found = 0;
  for (int i = 0; i < 10; ++i) {
    // The survivor hands its text to nobody, so of "copy 0" to "copy 9" one is missing. Nine texts
    // and "ready" make the ten lines.
    found += std::count(got.begin(), got.end(), "copy " + std::to_string(i));
  }
  EXPECT_EQ(found, 9) << "every other copy handed over its own text, once";

  EXPECT_EQ(wait_exit(start({"quit"})), 0);
  EXPECT_EQ(wait_exit(survivor), 0);
}

}  // namespace
