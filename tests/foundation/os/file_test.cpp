#include "foundation/os/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace os {
namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

std::u16string u16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

class FileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir / name; }
  std::u16string upath(const std::string& name) const { return u16(path(name)); }
  TempDir dir;
};

TEST_F(FileTest, ModeZeroReadsAnExistingFile) {
  write_file(path("a"), "hello");
  File f(upath("a"), 0);
  ASSERT_TRUE(f.healthy());
  EXPECT_EQ(f.size(), 5);
  char buf[16] = {};
  EXPECT_EQ(f.read(buf, 16), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(f.write("x", 1), 0);  // opened for reading only
  EXPECT_EQ(read_file(path("a")), "hello");
}

// What each mode does to an existing file "old" when "new" is written through it.
struct ModeCase {
  int mode;
  std::string after;
};
void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << "mode " << c.mode;
}
class FileModeTest : public FileTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FileModeTest, WritesWhereTheModeSays) {
  write_file(path("f"), "old");
  {
    File f(upath("f"), GetParam().mode);
    ASSERT_TRUE(f.healthy());
    EXPECT_EQ(f.write("new", 3), 3);
  }
  EXPECT_EQ(read_file(path("f")), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Modes, FileModeTest,
                         ::testing::Values(ModeCase{1, "new"},     // truncated
                                           ModeCase{2, "oldnew"},  // appended
                                           ModeCase{3, "new"},     // read/write from the start
                                           ModeCase{-1, "new"}),   // any other: read/write
                         [](const auto& param_info) {
                           return "mode" + std::to_string(param_info.index);
                         });

TEST_F(FileTest, WritingModesCreateAMissingFile) {
  for (int mode : {1, 2, 5}) {
    const std::string name = "m" + std::to_string(mode);
    {
      File f(upath(name), mode);
      EXPECT_TRUE(f.healthy()) << mode;
      EXPECT_EQ(f.write("ab", 2), 2);
    }
    EXPECT_EQ(read_file(path(name)), "ab") << mode;
  }
}

TEST_F(FileTest, ModeOneOnAnExistingFileStartsEmpty) {
  write_file(path("f"), "something");
  File f(upath("f"), 1);
  EXPECT_EQ(f.size(), 0);
}

TEST_F(FileTest, ReadWriteModeReadsBackWhatItWrote) {
  File f(upath("rw"), 9);
  EXPECT_EQ(f.write("abcdef", 6), 6);
  EXPECT_TRUE(f.seek(2));
  char buf[3] = {};
  EXPECT_EQ(f.read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "cde");
  EXPECT_EQ(f.tell(), 5);
}

TEST_F(FileTest, AMissingFileHasOneErrorAndRefusesEverything) {
  File f(upath("missing"), 0);
  ASSERT_EQ(f.error_list().size(), 1u);
  EXPECT_EQ(f.error_list()[0], u"can't open file");
  EXPECT_FALSE(f.healthy());
  char buf[4];
  EXPECT_EQ(f.size(), 0);
  EXPECT_EQ(f.read(buf, 4), 0);
  EXPECT_EQ(f.write(buf, 4), 0);
  EXPECT_EQ(f.skip(2), 0);
  EXPECT_FALSE(f.seek(0));
  EXPECT_EQ(f.tell(), 0);
  f.flush();
  EXPECT_EQ(f.error_list().size(), 1u);  // refusals add nothing
}

TEST_F(FileTest, ADirectoryIsNoFile) {
  File f(u16(dir.path()), 0);
  EXPECT_FALSE(f.healthy());
}

// What is not a regular file is not read, and opening it never waits: a named pipe (held open
// for writing here, so that an open that took it would not block the test), a character device.
TEST_F(FileTest, OnlyRegularFilesAreOpenedForReading) {
  ASSERT_EQ(::mkfifo(path("pipe.skin").c_str(), 0600), 0);
  const int writer = ::open(path("pipe.skin").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  for (const std::u16string& p : {upath("pipe.skin"), std::u16string(u"/dev/zero")}) {
    File f(p, 0);
    EXPECT_FALSE(f.healthy()) << std::string(p.begin(), p.end());
    char c;
    EXPECT_EQ(f.read(&c, 1), 0);
  }
  ::close(writer);
  // Without a reader or writer on the other side, the pipe still opens (and fails) at once.
  File alone(upath("pipe.skin"), 0);
  EXPECT_FALSE(alone.healthy());
}

TEST_F(FileTest, AnErrorFromEitherSideStopsTheFile) {
  write_file(path("a"), "abc");
  File f(upath("a"), 0);
  static_cast<liba::ResourceWriter&>(f).add_error(u"writer side");
  EXPECT_FALSE(f.healthy());
  EXPECT_EQ(f.error_list(), std::vector<std::u16string>{u"writer side"});
  char c;
  EXPECT_EQ(f.read(&c, 1), 0);
  f.add_error(u"writer side");
  EXPECT_EQ(f.error_list().size(), 2u);  // the same text twice gives two entries
}

TEST_F(FileTest, SkipMovesRelativeAndReportsTheDistance) {
  write_file(path("a"), "0123456789");
  File f(upath("a"), 0);
  EXPECT_EQ(f.skip(0), 0);
  EXPECT_EQ(f.tell(), 0);
  EXPECT_EQ(f.skip(4), 4);
  EXPECT_EQ(f.skip(-3), -3);
  EXPECT_EQ(f.tell(), 1);
  EXPECT_EQ(f.skip(-2), 0);  // before the start: fails, stays
  EXPECT_EQ(f.tell(), 1);
  char c;
  EXPECT_EQ(f.read(&c, 1), 1);
  EXPECT_EQ(c, '1');
  EXPECT_EQ(f.read(&c, 0), 0);
  EXPECT_FALSE(f.seek(-1));
}

TEST_F(FileTest, OtherReadersSeeAnOpenFile) {
  File w(upath("shared"), 1);
  EXPECT_EQ(w.write("data", 4), 4);
  File r(upath("shared"), 0);
  ASSERT_TRUE(r.healthy());
  char buf[4];
  EXPECT_EQ(r.read(buf, 4), 4);
  w.flush();
  EXPECT_TRUE(w.healthy());
}

TEST_F(FileTest, AFileOpenForWritingCannotBeOpenedForWritingAgain) {
  // Others may read an open file, not write it: a second writer, of this process or another
  // (another copy of the program opening its log), gets "can't open file" and truncates nothing.
  for (int mode : {1, 2, 3}) {
    File w(upath("busy"), 1);
    ASSERT_EQ(w.write("kept", 4), 4);
    File other(upath("busy"), mode);
    EXPECT_FALSE(other.healthy()) << "mode " << mode;
    EXPECT_EQ(other.write("x", 1), 0);
    EXPECT_EQ(read_file(path("busy")), "kept") << "mode " << mode;
  }
  File again(upath("busy"), 1);  // free again once the writer is closed
  EXPECT_TRUE(again.healthy());
}

TEST_F(FileTest, PathMacrosAndBackslashesAreExpanded) {
  test_support::Sandbox sandbox;
  write_file(sandbox.dir / "app/ding.wav", "RIFF");
  File f(u"%app_path%\\ding.wav", 0);
  EXPECT_TRUE(f.healthy());
  EXPECT_EQ(f.size(), 4);
}

}  // namespace
}  // namespace os
