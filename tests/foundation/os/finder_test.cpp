/*
 * Runs real searches over a small folder tree and checks which paths come back, in what order and
 * when a search ends early. Recorder notes both kinds of callback and can end a search by
 * returning false, while FinderCollector, part of the code being tested, gathers file paths in
 * results. The fixture builds a new tree for each test, and a test adds links or odd names to it
 * before it searches. Most searches start at %app_path%, and the expected paths keep that macro
 * unexpanded. Tests that change the current folder put it back before they check anything.
 */
#include "foundation/os/finder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/os/file.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using test_support::write_file;

// Records every callback, and stops when told.
class Recorder : public Finder {
 public:
  bool on_file(const std::u16string& path) override {
    events.push_back(u"file " + path);
    // The count drops before it is compared. From 2, the first call leaves 1 and returns true, the
    // second leaves 0 and returns false. From -1 it only moves further from 0, so by default no
    // callback stops the search. The event is stored first, so the stopping one is in the list
    // too.
    return --files_left != 0;
  }
  bool on_directory(const std::u16string& path) override {
    events.push_back(u"dir " + path);
    return --dirs_left != 0;
  }
  std::vector<std::u16string> events;
  int files_left = -1;  // the callback that brings it to 0 returns false
  int dirs_left = -1;
};

class FinderTest : public ::testing::Test {
 protected:
  FinderTest() {
    // app/ holds the program, two language files, a skin and two folders.
    write_file(sandbox.dir / "app/Zizuvoz.exe", "");
    // The two extensions differ in case, so a search for *.lng shows whether matching ignores
    // case.
    write_file(sandbox.dir / "app/English.lng", "");
    write_file(sandbox.dir / "app/deutsch.LNG", "");
    write_file(sandbox.dir / "app/a.skin", "");
    std::filesystem::create_directories(sandbox.dir / "app/skins/Dark");
    write_file(sandbox.dir / "app/skins/Blue.skin", "");
    write_file(sandbox.dir / "app/skins/Dark/dark.skin", "");
    std::filesystem::create_directories(sandbox.dir / "app/zzz.lng");  // a directory, no file
    ::mkfifo((sandbox.dir / "app/pipe.lng").c_str(), 0600);            // a named pipe, no file
  }
  // Members are built before the constructor body runs, so the folder exists when the files are
  // written.
  test_support::Sandbox sandbox;
};

TEST_F(FinderTest, CollectorGathersFilesAndDoesNotEnterFolders) {
  class Collector : public FinderCollector {
   public:
    bool on_directory(const std::u16string& path) override {
      dirs.push_back(path);
      // Passing the call on keeps the base class's answer, so the extra record does not change the
      // search.
      return FinderCollector::on_directory(path);
    }
    std::vector<std::u16string> dirs;
  } c;
  // With false as the last argument folders are still reported, but not entered: skins is in dirs,
  // skins/Dark is not.
  EXPECT_TRUE(c.find(u"%app_path%", u"*.lng", u"*", false));
  // English comes before deutsch because capitals sort before small letters. The pipe and the
  // folder zzz.lng fit the mask but are not regular files, so they are left out.
  EXPECT_EQ(c.results,
            (std::vector<std::u16string>{u"%app_path%/English.lng", u"%app_path%/deutsch.LNG"}));
  EXPECT_EQ(c.dirs, (std::vector<std::u16string>{u"%app_path%/skins", u"%app_path%/zzz.lng"}));
}

TEST_F(FinderTest, FilesFirstThenEachFolderBeforeTheNext) {
  Recorder r;
  // The closing backslash is not doubled or kept: the paths below go on with a single slash.
  EXPECT_TRUE(r.find(u"%app_path%\\", u"*.SKIN", u"*", true));
  // Everything below skins is done before its neighbour zzz.lng is reported.
  EXPECT_EQ(r.events, (std::vector<std::u16string>{
                          u"file %app_path%/a.skin",
                          u"dir %app_path%/skins",
                          u"file %app_path%/skins/Blue.skin",
                          u"dir %app_path%/skins/Dark",
                          u"file %app_path%/skins/Dark/dark.skin",
                          u"dir %app_path%/zzz.lng",
                      }));
}

TEST_F(FinderTest, QuestionMarkMatchesOneCharacter) {
  FinderCollector c;
  c.find(u"%app_path%", u"?.skin", u"find.nothing", false);
  EXPECT_EQ(c.results, std::vector<std::u16string>{u"%app_path%/a.skin"});
}

TEST_F(FinderTest, AFalseCallbackStopsTheWholeSearch) {
  Recorder files;
  // The first callback already returns false, so the other files that fit * never arrive.
  files.files_left = 1;
  EXPECT_FALSE(files.find(u"%app_path%", u"*", u"*", true));
  EXPECT_EQ(files.events, std::vector<std::u16string>{u"file %app_path%/English.lng"});

  Recorder dirs;
  // files_left stays at -1, so a.skin passes and the first folder ends the search. Blue.skin is
  // missing from the events: a refused folder is not entered.
  dirs.dirs_left = 1;
  EXPECT_FALSE(dirs.find(u"%app_path%", u"*.skin", u"*", true));
  EXPECT_EQ(dirs.events,
            (std::vector<std::u16string>{u"file %app_path%/a.skin", u"dir %app_path%/skins"}));

  Recorder deep;  // a stop inside a subfolder ends the outer search too
  // a.skin leaves 1 and Blue.skin, one level down, leaves 0. Neither Dark nor zzz.lng may follow
  // it.
  deep.files_left = 2;
  EXPECT_FALSE(deep.find(u"%app_path%", u"*.skin", u"*", true));
  EXPECT_EQ(deep.events.back(), u"file %app_path%/skins/Blue.skin");
}

TEST_F(FinderTest, MissingAndUnreadableFoldersAreSkipped) {
  Recorder r;
  // A start folder that does not exist counts as a finished search with no results, not as a
  // stopped one.
  EXPECT_TRUE(r.find(u"%app_path%/missing", u"*", u"*", true));
  EXPECT_TRUE(r.events.empty());
  // Mode 0 does not keep root out, so the rest would not hold. The checks above have run by then.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  ::chmod((sandbox.dir / "app/skins").c_str(), 0);
  FinderCollector c;
  EXPECT_TRUE(c.find(u"%app_path%", u"*.skin", u"*", true));
  // EXPECT rather than ASSERT, so that a failure still reaches the line that gives the folder its
  // mode back.
  EXPECT_EQ(c.results, std::vector<std::u16string>{u"%app_path%/a.skin"});
  ::chmod((sandbox.dir / "app/skins").c_str(), 0700);
}

// Works as root too: a folder that is gone by the time it is searched cannot be read.
TEST_F(FinderTest, AFolderThatCannotBeReadWhenItsTurnComesIsSkipped) {
  class Remover : public FinderCollector {
   public:
    explicit Remover(std::string dir) : real(std::move(dir)) {}
    bool on_directory(const std::u16string& path) override {
      // This runs after skins was reported and before it is entered. Returning true makes the
      // search go on and try the folder that is now gone.
      if (path == u"%app_path%/skins") std::filesystem::remove_all(real + "/skins");
      return true;
    }
    // The callback gets a path with the macro in it, which std::filesystem does not expand, so the
    // real one is kept here.
    std::string real;
  } r(sandbox.dir / "app");
  EXPECT_TRUE(r.find(u"%app_path%", u"*.skin", u"*", true));
  EXPECT_EQ(r.results, std::vector<std::u16string>{u"%app_path%/a.skin"});
}

TEST_F(FinderTest, AnEmptyDirectorySearchesTheCurrentFolder) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(sandbox.dir / "app/skins");
  FinderCollector c;
  c.find(u"", u"*.skin", u"none", false);
  std::filesystem::current_path(old);
  // With no directory given the path is the bare name, without a slash in front, which would make
  // it start at the root.
  EXPECT_EQ(c.results, std::vector<std::u16string>{u"Blue.skin"});
}

TEST_F(FinderTest, LinksThatLeadBackAreReportedButEachFolderIsEnteredOnce) {
  const std::string app = sandbox.dir / "app";
  // Links a and b lead to skins itself, and up leads from skins/Dark to app, where the search
  // began. Following them each time would never end.
  ASSERT_EQ(::symlink(".", (app + "/skins/a").c_str()), 0);
  ASSERT_EQ(::symlink(".", (app + "/skins/b").c_str()), 0);
  ASSERT_EQ(::symlink("../..", (app + "/skins/Dark/up").c_str()), 0);
  Recorder r;
  r.dirs_left = 1000;  // an endless search stops here and fails the test
  EXPECT_TRUE(r.find(u"%app_path%", u"*.skin", u"*", true));
  // The three links appear as folders with nothing below them, since skins and app were entered
  // before.
  EXPECT_EQ(r.events, (std::vector<std::u16string>{
                          u"file %app_path%/a.skin",
                          u"dir %app_path%/skins",
                          u"file %app_path%/skins/Blue.skin",
                          u"dir %app_path%/skins/Dark",
                          u"file %app_path%/skins/Dark/dark.skin",
                          u"dir %app_path%/skins/Dark/up",
                          u"dir %app_path%/skins/a",
                          u"dir %app_path%/skins/b",
                          u"dir %app_path%/zzz.lng",
                      }));
}

// Names whose path would open something else: bytes that are not UTF-8, a backslash, and a macro
// at the start of a name found in the current folder.
TEST_F(FinderTest, EveryNameReportedOpens) {
  const std::string app = sandbox.dir / "app";
  write_file(app + "/caf\xE9.skin", "");
  write_file(app + "/back\\slash.skin", "");
  for (const std::string dir : {"bad\xE9", "bs\\dir"}) {
    std::filesystem::create_directory(app + "/" + dir);
    // in.skin is a plain name, so its absence below shows that the whole folder was passed over.
    write_file(app + "/" + dir + "/in.skin", "");
  }
  write_file(app + "/ok\xC3\xA9.skin", "");  // UTF-8 is fine
  Recorder r;
  EXPECT_TRUE(r.find(u"%app_path%", u"*.skin", u"*", true));
  EXPECT_EQ(r.events, (std::vector<std::u16string>{
                          u"file %app_path%/a.skin",
                          u"file %app_path%/ok\u00e9.skin",
                          u"dir %app_path%/skins",
                          u"file %app_path%/skins/Blue.skin",
                          u"dir %app_path%/skins/Dark",
                          u"file %app_path%/skins/Dark/dark.skin",
                          u"dir %app_path%/zzz.lng",
                      }));
  for (const auto& e : r.events) {
    // rfind with position 0 can only match at the start, so this is a prefix test that passes over
    // the folders. substr(5) then removes the five characters of "file ".
    if (e.rfind(u"file ", 0) != 0) continue;
    File f(e.substr(5), 0);
    EXPECT_TRUE(f.healthy());
  }

  // Found through an empty directory, this name would be the whole path, and the macro at its
  // start would expand to the app folder followed by ".skin", another file.
  write_file(app + "/skins/%app_path%.skin", "");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(app + "/skins");
  FinderCollector c;
  c.find(u"", u"*.skin", u"none", false);
  std::filesystem::current_path(old);
  EXPECT_EQ(c.results, std::vector<std::u16string>{u"Blue.skin"});
}

}  // namespace
}  // namespace os
