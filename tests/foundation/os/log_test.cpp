/*
 * Writes through get_log() and fatal_error and compares the log file byte by byte. The registry
 * value Log turns logging on and off, and a change takes effect at the next get_log(), so tests
 * set it first through switch_log. Expected contents are kBom followed by UTF-16 text with the low
 * byte first. Tests in which the process ends run that part in a child process, and the parent
 * reads the file afterwards.
 */
#include "foundation/os/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/os/path.h"
#include "foundation/os/registry.h"
#include "platform/core/process.h"
#include "platform/core/text.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using test_support::exists;
using test_support::read_file;
using test_support::utf16le;
using namespace std::string_literals;

const std::u16string kKey = u"HKEY_CURRENT_USER\\Software\\Orvek";
const std::string kBom = "\xFF\xFE";

class LogTest : public ::testing::Test {
 protected:
  // The log state is process-wide: an earlier test's stream ends at this first call.
  LogTest() { get_log(); }
  // A failed ASSERT leaves only this helper; the test itself goes on.
  void switch_log(std::uint32_t v) { ASSERT_TRUE(write_dword(kKey, u"Log", v)); }
  std::string log_bytes() const { return read_file(sandbox.log_path()); }
  test_support::Sandbox sandbox;
};

TEST_F(LogTest, WithoutTheSwitchNothingIsWrittenAnywhere) {
  get_log() << u"dropped\n";
  get_log().flush();
  // Neither the write nor the flush may create the file while the switch is off.
  EXPECT_FALSE(exists(sandbox.log_path()));
}

TEST_F(LogTest, EachSwitchOnStartsANewFile) {
  switch_log(1);
  get_log() << u"first\n";
  // There is no flush before this read: the text has to be in the file once the statement is done.
  EXPECT_EQ(log_bytes(), kBom + utf16le("first\n"));

  switch_log(0);
  get_log() << u"dropped\n";
  EXPECT_EQ(log_bytes(), kBom + utf16le("first\n"));  // closed, left as it was

  switch_log(1);
  get_log() << u"second\n";
  EXPECT_EQ(log_bytes(), kBom + utf16le("second\n"));  // truncated, FF FE again

  switch_log(2);  // still on: the same stream goes on
  get_log() << u"third\n";
  EXPECT_EQ(log_bytes(), kBom + utf16le("second\nthird\n"));
}

TEST_F(LogTest, OutputOperationsFormatTheirValues) {
  switch_log(1);
  const std::u16string wide = u"w\u00e9";
  get_log() << -5 << u"|" << 0.25 << u"|" << "ab" << u"|" << 1234567890123L << u"|" << wide << u"|"
            << "\xC3\xA9\xE9";
  get_log().flush();
  // 0.25 is written with six decimals. In the last text the pair C3 A9 is UTF-8 for one character,
  // and the lone E9, which is not valid UTF-8, comes out as the same character. The s suffix keeps
  // the zero bytes, at which a plain literal would be cut off.
  EXPECT_EQ(log_bytes(), kBom + utf16le("-5|0.250000|ab|1234567890123|w") + "\xE9\x00"s +
                             utf16le("|") + "\xE9\x00\xE9\x00"s);
}

TEST_F(LogTest, OtherIntegerTypesNeedNoCast) {
  switch_log(1);
  // 4000000000 does not fit a signed 32-bit integer, and the second value is the largest of 64
  // bits, so a detour through a signed type of the same size would print a negative number.
  get_log() << 4000000000u << u" " << std::size_t{18446744073709551615u} << u" " << -3LL << u" "
            << 7ULL << u" " << 12L;
  EXPECT_EQ(log_bytes(), kBom + utf16le("4000000000 18446744073709551615 -3 7 12"));
}

TEST_F(LogTest, ANarrowStringIsWrittenAsUtf16) {
  switch_log(1);
  get_log() << "ab";
  // The length is given because the text holds zero bytes; without it only the first byte would be
  // taken.
  EXPECT_EQ(log_bytes(), kBom + std::string("\x61\x00\x62\x00", 4));
}

TEST_F(LogTest, ALogThatCannotBeCreatedDropsEverything) {
  platform::override_module_path(sandbox.dir / "no/such/folder/Zizuvoz.exe");
  switch_log(1);
  get_log() << u"nowhere\n";
  get_log().flush();
  // Not even the first of the missing folders is made for the log.
  EXPECT_FALSE(exists(sandbox.dir / "no"));
}

TEST_F(LogTest, WriteStringTracesItsSteps) {
  switch_log(1);
  EXPECT_TRUE(write_string(kKey + u"\\Metronome", u"Skin", u"Default"));
  EXPECT_FALSE(write_string(u"HKEY_NOWHERE\\x", u"Skin", u"Default"));
  // The known root gives 0, 1, 3 and the unknown one 0, 1, 2, so the last number tells success
  // from failure.
  EXPECT_EQ(log_bytes(), kBom + utf16le("xxxxx 0\nxxxxx 1\nxxxxx 3\nxxxxx 0\nxxxxx 1\nxxxxx 2\n"));
}

TEST(TextOStreamEmpty, DropsEverything) {
  liba::TextOStreamEmpty<char16_t> s;
  s << u"x" << 1;
  s.flush();
}

TEST_F(LogTest, FatalErrorLogsThenEndsWithAFailureStatus) {
  switch_log(1);
  get_log() << u"before\n";
  // EXPECT_EXIT runs the call in a child, so the test survives it, and matches the child's stderr.
  // Place and text are in the opposite order there from the log line.
  EXPECT_EXIT(fatal_error(u"Place::here", u"broken invariant"),
              ::testing::ExitedWithCode(platform::kFatalExitStatus),
              "Place::here: broken invariant");
  // The line is in the file although the process ended without any cleanup.
  EXPECT_EQ(log_bytes(), kBom + utf16le("before\nGluck: broken invariant @ Place::here\n"));
}

// The box comes after the line is in the file, and the process ends when it is dismissed.
TEST_F(LogTest, FatalErrorShowsTheInstalledMessageBoxAfterTheLogLine) {
  switch_log(1);
  // Being static, it can be used in the handler below without a capture.
  static std::string log_path;
  log_path = sandbox.log_path();
  EXPECT_EXIT(
      {
        platform::set_message_box_handler(
            [](const std::u16string& caption, const std::u16string& text) {
              // The file is read while the box is being shown, so logged=1 proves the order. The
              // sizes 3 and 2 are those of "abc" and "de", which tells caption from text.
              const bool logged =
                  read_file(log_path).find(utf16le("Gluck: de @ abc\n")) != std::string::npos;
              std::fprintf(stderr, "box %zu %zu logged=%d\n", caption.size(), text.size(), logged);
            });
        fatal_error(u"abc", u"de");
      },
      ::testing::ExitedWithCode(platform::kFatalExitStatus), "box 3 2 logged=1");
}

// Constructed before every ordinary static of the program, so destroyed after all of them: what
// it calls runs when the rest of the process has been torn down.
struct AtTheVeryEnd {
  void (*call)() = nullptr;
  ~AtTheVeryEnd() {
    if (call != nullptr) call();
  }
};
// Lower priorities are constructed first, and 101 is the lowest one not reserved for the
// implementation.
__attribute__((init_priority(101))) AtTheVeryEnd g_at_the_very_end;

TEST_F(LogTest, ALogLineDuringExitStillReadsTheSwitchAndThePaths) {
  switch_log(1);
  get_log() << u"running\n";
  EXPECT_EXIT(
      {
        g_at_the_very_end.call = [] {
          get_log() << u"at exit\n";
          get_log().flush();
          const std::string path = platform::utf16_to_utf8(expand_path(u"%app_path%/x"));
          std::fprintf(stderr, "late path %s\n", path.c_str());
        };
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "late path .*/app/x");
  // The child's line continues the same file, without a second FF FE.
  EXPECT_EQ(log_bytes(), kBom + utf16le("running\nat exit\n"));
}

}  // namespace
}  // namespace os
