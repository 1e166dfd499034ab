/*
 * Lets four threads write 200 lines each through the shared log, then checks the file's size and
 * that every line holds a single letter, which a split write would break.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

// Lines written by several threads at once are each whole in the file.
TEST(LogThreads, OneWriteIsNeverSplit) {
  test_support::Sandbox sandbox;
  ASSERT_TRUE(write_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Log", 1));
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::u16string line = std::u16string(40, static_cast<char16_t>(u'a' + t)) + u"\n";
      for (int i = 0; i < kLines; ++i) get_log() << line;
    });
  }
  for (auto& th : threads) th.join();
  get_log().flush();
  const std::string bytes = test_support::read_file(sandbox.log_path());
  // 2 + 4 * 200 * 41 * 2 = 65602: the mark, then 82 bytes a line. This check also keeps the loop
  // below within the buffer.
  ASSERT_EQ(bytes.size(), 2u + kThreads * kLines * 41 * 2);
  for (std::size_t at = 2; at < bytes.size(); at += 82) {
    const char c = bytes[at];
    // Steps of two bytes look at the low byte of each character.
    for (std::size_t i = 0; i < 40; ++i) ASSERT_EQ(bytes[at + 2 * i], c) << at;
    ASSERT_EQ(bytes[at + 80], '\n');
  }
}

}  // namespace
}  // namespace os
