/*
 * Four threads each add 50 values to the same key, opening new handles for every step and reading
 * each value back at once. After the join, the main thread checks that all 200 values are there.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/storage/registry.h"
#include "tests/support/temp_dir.h"

namespace platform::registry {
namespace {

// Threads of one process writing and reading at once lose nothing.
TEST(RegistryThreads, ConcurrentWritersAndReaders) {
  test_support::Sandbox sandbox;
  constexpr int kThreads = 4, kWrites = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kWrites; ++i) {
        KeyHandle k;
        ASSERT_TRUE(open_key(Root::current_user, u"Software\\Threads", true, k));
        // Names such as 2_17 combine thread and step, so no write replaces another and a lost
        // update shows up as a missing name.
        const std::string name = std::to_string(t) + "_" + std::to_string(i);
        ASSERT_TRUE(k.set(std::u16string(name.begin(), name.end()), type::dword, {1, 0, 0, 0}));
        KeyHandle r;
        ASSERT_TRUE(open_key(Root::current_user, u"Software\\Threads", false, r));
        EXPECT_TRUE(r.query(std::u16string(name.begin(), name.end())));
      }
    });
  }
  // All writers must be done before the final count, which looks for every name.
  for (auto& th : threads) th.join();
  KeyHandle k;
  ASSERT_TRUE(open_key(Root::current_user, u"Software\\Threads", false, k));
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string name = std::to_string(t) + "_" + std::to_string(i);
      EXPECT_TRUE(k.query(std::u16string(name.begin(), name.end()))) << name;
    }
  }
}

}  // namespace
}  // namespace platform::registry
