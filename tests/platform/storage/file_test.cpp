/*
 * Checks the file layer against real files in a temporary directory: name patterns, directory
 * listing, reading and writing through handles, and reading a whole file under a size limit.
 * Failures come back as values, such as kInvalidFile, -1, an empty list or a ReadWhole code, so
 * the tests compare results rather than expect exceptions.
 */
#include "platform/storage/file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

TEST(Wildcard, Matches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A star may match nothing at all, and the pattern must cover the whole name, so *.skin refuses
  // Theme.skins. The pattern with five stars has no b to find in a long row of a's, which costs a
  // matcher that tries every split a great deal of work.
  const Case cases[] = {
      {"*", "anything", true},
      {"*", "", true},
      {"*.skin", "Theme.SKIN", true},
      {"*.skin", "Theme.skins", false},
      {"*.skin", "skin", false},
      {"?.lng", "a.lng", true},
      {"?.lng", "ab.lng", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
      {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},  // "?" and letters are characters, not bytes
      {"?t?", "\xC3\xA9t\xC3\xA9", true},
      {"\xC3\xA9", "\xC3\x89", false},  // ASCII only
      {"find.nothing", "skins", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FindEntries, ListsMatchesSortedWithTheirKind) {
  test_support::TempDir dir;
  test_support::write_file(dir / "b.skin", "");
  test_support::write_file(dir / "A.SKIN", "");
  test_support::write_file(dir / "c.txt", "");
  std::filesystem::create_directory(dir / "d.skin");
  const auto found = find_entries(dir / "*.skin");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, "A.SKIN");
  EXPECT_FALSE(found[0].is_directory);
  EXPECT_EQ(found[1].name, "b.skin");
  EXPECT_EQ(found[2].name, "d.skin");
  EXPECT_TRUE(found[2].is_directory);
  // Four entries were created and the two directory links make six; *.skin passes over those two
  // because neither name ends in .skin.
  EXPECT_EQ(find_entries(dir / "*").size(), 6u);  // with "." and ".."
  EXPECT_TRUE(find_entries(dir / "missing/*").empty());
}

TEST(FileOps, OpenReadWriteSeek) {
  test_support::TempDir dir;
  const std::string p = dir / "f";
  // Opening for reading does not create the file; the read_write open that follows does.
  FileHandle f = file_open(p, OpenMode::read);
  EXPECT_EQ(f, kInvalidFile);
  f = file_open(p, OpenMode::read_write);
  ASSERT_NE(f, kInvalidFile);
  EXPECT_EQ(file_write(f, "hello", 5), 5);
  EXPECT_EQ(file_size(f), 5);
  EXPECT_EQ(file_seek(f, 1, SeekFrom::start), 1);
  char buf[8];
  // Only 4 of the 8 bytes asked for remain after position 1, so the count is short and the
  // position ends at 5.
  EXPECT_EQ(file_read(f, buf, 8), 4);
  EXPECT_EQ(file_tell(f), 5);
  EXPECT_EQ(file_seek(f, -2, SeekFrom::end), 3);
  // From position 3 this would land at -6, so the seek fails.
  EXPECT_EQ(file_seek(f, -9, SeekFrom::current), -1);
  EXPECT_TRUE(file_flush(f));
  file_close(f);
  // Opening for append keeps the 5 bytes and starts behind them.
  f = file_open(p, OpenMode::write_append);
  EXPECT_EQ(file_tell(f), 5);
  file_close(f);
  EXPECT_EQ(file_open(dir.path(), OpenMode::read), kInvalidFile);
  EXPECT_TRUE(is_directory(dir.path()));
  EXPECT_FALSE(is_directory(p));
}

TEST(ReadWholeFile, ReadsRegularFilesUpToTheLimitAndRefusesTheRest) {
  test_support::TempDir dir;
  test_support::write_file(dir / "ten", "0123456789");
  test_support::write_file(dir / "empty", "");
  struct Case {
    std::string path;
    std::size_t limit;
    ReadWhole want;
    std::string bytes;
  } cases[] = {
      {dir / "ten", 10, ReadWhole::ok, "0123456789"},
      {dir / "ten", 1000, ReadWhole::ok, "0123456789"},
      {dir / "ten", 9, ReadWhole::too_big, ""},
      {dir / "empty", 0, ReadWhole::ok, ""},
      {dir / "missing", 10, ReadWhole::missing, ""},
      {dir / "ten/below", 10, ReadWhole::missing, ""},
      {dir.path(), 10, ReadWhole::not_regular, ""},
      {"/dev/zero", 10, ReadWhole::not_regular, ""},  // endless: never read
  };
  for (const Case& c : cases) {
    // The old content shows that a result replaces the string and that each refusal empties it.
    // The limit is inclusive: ten bytes pass with 10 and fail with 9.
    std::string bytes = "left over";
    EXPECT_EQ(read_whole_file(c.path, c.limit, bytes), c.want) << c.path;
    EXPECT_EQ(bytes, c.bytes) << c.path;
  }
}

// A FIFO without a writer would block a plain open for ever.
TEST(ReadWholeFile, AFifoIsRefusedWithoutWaiting) {
  test_support::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::string bytes;
  EXPECT_EQ(read_whole_file(dir / "fifo", 100, bytes), ReadWhole::not_regular);
  EXPECT_FALSE(is_regular_file(dir / "fifo"));
  test_support::write_file(dir / "file", "x");
  EXPECT_TRUE(is_regular_file(dir / "file"));
  EXPECT_FALSE(is_regular_file(dir.path()));
  EXPECT_FALSE(is_regular_file(dir / "missing"));
}

}  // namespace
}  // namespace platform
