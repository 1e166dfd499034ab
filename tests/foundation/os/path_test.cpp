/*
 * Checks macro expansion, the text helpers that split and join paths, and is_directory on a real
 * temporary folder. ExpandPathTest sets the module path and two folders to fixed values, so its
 * table does not depend on the machine. ModulePath works without the fixture and expects the path
 * of the running test program.
 */
#include "foundation/os/path.h"

#include <gtest/gtest.h>

#include "platform/storage/folders.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

struct Case {
  std::u16string in;
  std::u16string out;
};

class ExpandPathTest : public ::testing::Test {
 protected:
  ExpandPathTest() {
    platform::override_module_path("/Program Files/Zizuvoz/Zizuvoz.exe");
    // The value ends in a slash, yet "%windows%\\a.skin" must give only one slash between folder
    // and name.
    platform::override_folder(platform::Folder::windows, "/home/u/.local/share/zazaviz/");
    platform::override_folder(platform::Folder::program_files, "");
  }
  // The override is process-wide. Emptying it brings back the real program path, which the
  // ModulePath test needs.
  ~ExpandPathTest() override { platform::override_module_path(""); }
};

TEST_F(ExpandPathTest, OneMacroAtTheStartOnly) {
  const Case cases[] = {
      {u"%app_path%/skins", u"/Program Files/Zizuvoz/skins"},
      {u"%app_name%", u"Zizuvoz.exe"},
      {u"%app_full_name%.txt", u"/Program Files/Zizuvoz/Zizuvoz.exe.txt"},
      {u"skins/%app_path%", u"skins/%app_path%"},                      // not at the start: text
      {u"%app_path%%app_name%", u"/Program Files/Zizuvoz%app_name%"},  // only one
      {u"%APP_PATH%/x", u"%APP_PATH%/x"},                              // exact case
      {u"%app_path", u"%app_path"},
      {u"%windows%\\a.skin", u"/home/u/.local/share/zazaviz/a.skin"},
      {u"%program_files%/x", u"/x"},  // unknown folder: empty value
      {u"a\\b/c\\", u"a/b/c/"},       // every backslash becomes a slash
      {u"", u""},
  };
  for (const Case& c : cases) {
    // The inputs are plain ASCII, so copying them character by character gives a readable message.
    EXPECT_EQ(expand_path(c.in), c.out) << std::string(c.in.begin(), c.in.end());
  }
}

TEST(ModulePath, IsTheRunningProgram) {
  const std::u16string full = expand_path(u"%app_full_name%");
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full[0], u'/');
  // %app_path% has no slash at its end, so one is added before the name.
  EXPECT_EQ(expand_path(u"%app_path%/") + expand_path(u"%app_name%"), full);
  EXPECT_TRUE(is_directory(u"%app_path%"));
}

TEST(PathHelpers, SplitAndJoin) {
  // The separator stays with the directory and is not converted, so directory and file name put
  // together give the input again.
  EXPECT_EQ(directory_of(u"a\\b/c.txt"), u"a\\b/");
  EXPECT_EQ(directory_of(u"c.txt"), u"");
  EXPECT_EQ(directory_of(u"/"), u"/");
  EXPECT_EQ(file_name_of(u"a\\b/c.txt"), u"c.txt");
  EXPECT_EQ(file_name_of(u"a/b\\c.txt"), u"c.txt");
  EXPECT_EQ(file_name_of(u"c.txt"), u"c.txt");
  EXPECT_EQ(file_name_of(u"dir/"), u"");
  EXPECT_EQ(strip_separator(u"a/"), u"a");
  EXPECT_EQ(strip_separator(u"a\\"), u"a");
  EXPECT_EQ(strip_separator(u"a"), u"a");
  EXPECT_EQ(strip_separator(u""), u"");
  // A closing separator does not count as a level: "a/b/c/" is taken as "a/b/c", whose directory
  // is "a/b/".
  EXPECT_EQ(parent_of(u"a/b/c/"), u"a/b/");
  EXPECT_EQ(parent_of(u"a\\b"), u"a\\");
  EXPECT_EQ(parent_of(u"a"), u"");
  // No separator is added to an empty directory, as "/x" would start at the root.
  EXPECT_EQ(join_path(u"", u"x"), u"x");
  // The closing backslash is replaced by a slash, not followed by one.
  EXPECT_EQ(join_path(u"a\\", u"x"), u"a/x");
  EXPECT_EQ(join_path(u"a/", u"x"), u"a/x");
  EXPECT_EQ(join_path(u"%app_path%", u"x.lng"), u"%app_path%/x.lng");
  EXPECT_TRUE(starts_with(u"%app_path%/x", u"%app_path%"));
  EXPECT_TRUE(starts_with(u"abc", u""));
  EXPECT_FALSE(starts_with(u"ab", u"abc"));
  EXPECT_FALSE(starts_with(u"Abc", u"abc"));
}

TEST(PathHelpers, IsDirectory) {
  test_support::TempDir dir;
  test_support::write_file(dir / "f", "x");
  const std::string d = dir.path();
  // Widening byte by byte is right only for an ASCII path.
  const std::u16string u(d.begin(), d.end());
  EXPECT_TRUE(is_directory(u));
  EXPECT_TRUE(is_directory(u + u"/"));
  EXPECT_TRUE(is_directory(u + u"\\"));
  EXPECT_FALSE(is_directory(u + u"/f"));
  EXPECT_FALSE(is_directory(u + u"/missing"));
}

}  // namespace
}  // namespace os
