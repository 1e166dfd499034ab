/*
 * Tests the user's private runtime folder, the file names made from object names, and the named
 * mutex whose lock files live in that folder. The folder tests lay out directories with different
 * modes, links and owners, then check which one is picked; an empty string means none was fit. The
 * mutex tests open one name several times, within a process and across a fork, to show that a lock
 * excludes other openings and ends with its holder. Checks that need a folder of another user come
 * last in their tests, since they are skipped without root.
 */
#include "platform/instance/named_mutex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/storage/runtime_folder.h"
#include "tests/platform/instance/runtime_dir_fixture.h"

namespace platform {
namespace {

using RuntimeFolder = testing::PrivateRuntimeDir;

TEST_F(RuntimeFolder, IsAPrivateFolderUnderTheRuntimeDir) {
  std::string folder = private_runtime_folder();
  EXPECT_EQ(folder, root + "/zazaviz");
  struct stat st {};
  // lstat does not follow links, so this proves a real directory and not a link to one.
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(RuntimeFolder, OpenModeIsTightenedAndALinkRefused) {
  std::string folder = root + "/zazaviz";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(private_runtime_folder(), folder);
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  // A folder that already exists is tightened from 0755 to 0700 rather than refused.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  ASSERT_EQ(::mkdir((root + "/elsewhere").c_str(), 0700), 0);
  // The target is private and belongs to the user, so only its being reached through a link can
  // cause the refusal.
  ASSERT_EQ(::symlink((root + "/elsewhere").c_str(), folder.c_str()), 0);
  EXPECT_EQ(private_runtime_folder(), "");
  // Without a private folder there is no place for the lock file, so opening fails instead of
  // falling back to somewhere else.
  EXPECT_EQ(NamedMutex::open(u"X"), nullptr);
}

// Started from a login session, su or cron, a copy finds the same folder: XDG_RUNTIME_DIR counts
// only when it is the user's own private folder.
TEST_F(RuntimeFolder, OneFolderPerUserWhateverTheEnvironment) {
  ::unsetenv("METRONOME_RUNTIME_DIR");
  const std::string uid = std::to_string(::geteuid());
  const std::string run_user = choose_runtime_parent("", "/run/user/" + uid);
  // The expected folder depends on the machine: for user 1000 it is /run/user/1000/zazaviz if that
  // parent is fit for use, else /tmp/zazaviz-1000.
  const std::string usual = run_user.empty() ? "/tmp/zazaviz-" + uid : run_user + "/zazaviz";
  const std::string open = root + "/open";
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  // Unset-like, relative, missing and open to others: each value must be passed over and lead to
  // the same folder.
  for (const char* xdg : {"", "relative/run", "/nonexistent/run", open.c_str()}) {
    SCOPED_TRACE(xdg);
    ::setenv("XDG_RUNTIME_DIR", xdg, 1);
    EXPECT_EQ(private_runtime_folder(), usual);
  }
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(private_runtime_folder(), usual);
  const std::string own = root + "/own";
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
  EXPECT_EQ(private_runtime_folder(), own + "/zazaviz");
}

TEST_F(RuntimeFolder, TheRuntimeDirOfTheEnvironmentCountsOnlyWhenItIsOursAndPrivate) {
  const std::string own = root + "/own", run = root + "/run", open = root + "/open",
                    file = root + "/file", link = root + "/link";
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  ASSERT_EQ(::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
  // The environment's folder is tried first, then run_user, and the result is empty if neither
  // will do. The fallback must pass the same checks, as the case with the open folder in both
  // places shows.
  struct Case {
    std::string xdg, run_user, chosen;
  } cases[] = {
      {own, run, own},   {link, run, link},  // the folder reached is what counts
      {open, run, run},  {file, run, run},
      {"own", run, run},  // relative
      {"", run, run},    {root + "/missing", run, run},
      {open, open, ""},  {"", root + "/missing", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_runtime_parent(c.xdg, c.run_user), c.chosen) << c.xdg;

  // Another user's private folder (su keeps the first user's XDG_RUNTIME_DIR).
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const std::string theirs = root + "/theirs";
  ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
  // The mode is 0700 as for the accepted folder, so the owner is the only difference.
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_EQ(choose_runtime_parent(theirs, run), run);
}

// The shared /tmp fallback made first by another user, or a link, is passed over for the next
// candidate; one of ours that is open to others is tightened and used.
TEST_F(RuntimeFolder, AFolderAnotherUserMadeFirstIsNeverUsed) {
  const std::string mine = root + "/mine", open = root + "/open", link = root + "/link",
                    missing = root + "/new";
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  // The umask may have taken bits away in mkdir; chmod sets the mode exactly.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(::symlink(root.c_str(), link.c_str()), 0);
  // Candidates are tried in order. Neither mine nor missing is made beforehand, so a folder that
  // does not exist yet is also a valid choice.
  struct Case {
    std::vector<std::string> candidates;
    std::string chosen;
  } cases[] = {
      {{link, mine}, mine}, {{"relative", mine}, mine},
      {{open}, open},       {{missing}, missing},
      {{link}, ""},         {{}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(first_private_folder(c.candidates), c.chosen) << c.candidates.size();
  struct stat st {};
  ASSERT_EQ(::lstat(open.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const std::string theirs = root + "/theirs";
  ASSERT_EQ(::mkdir(theirs.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
  // A folder with this same mode was accepted above when it was the user's own, so here ownership
  // alone decides.
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_EQ(first_private_folder({theirs, mine}), mine);
  EXPECT_EQ(first_private_folder({theirs}), "");
  ASSERT_EQ(::lstat(theirs.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);  // left as it was
  EXPECT_EQ(st.st_mode & 0777, 0777u);
}

// An encoded character becomes a percent sign and four hex digits of its UTF-16 value, so a slash
// turns into %002F. For ".." encoding the first dot is enough to keep the name from meaning the
// parent folder.
TEST(ObjectFileName, KeepsSafeCharactersAndEncodesTheRest) {
  struct Case {
    std::u16string name;
    std::string file;
  } cases[] = {
      {u"ZazavizClass_Zumbrakel", "ZazavizClass_Zumbrakel"},
      {u"a/b", "a%002Fb"},
      {u"..", "%002E."},
      {u"x y\u00e9", "x%0020y%00E9"},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(object_file_name(c.name), c.file);

  // The names differ only in their 60th character, past the 48 allowed for the result, so simply
  // cutting them off would give two mutexes the same file.
  std::u16string long_a(60, u'a'), long_b = long_a;
  long_b.back() = u'b';
  std::string fa = object_file_name(long_a), fb = object_file_name(long_b);
  EXPECT_LE(fa.size(), 48u);
  EXPECT_NE(fa, fb);
  EXPECT_EQ(fa.find('/'), std::string::npos);
}

using NamedMutexTest = testing::PrivateRuntimeDir;

// Both openings are in one process, so the lock must belong to the opening and not to the process
// as a whole.
TEST_F(NamedMutexTest, TwoOpeningsExcludeEachOther) {
  auto a = NamedMutex::open(u"ZazavizClass_T");
  auto b = NamedMutex::open(u"ZazavizClass_T");
  auto other = NamedMutex::open(u"ZazavizClass_U");
  ASSERT_TRUE(a && b && other);
  EXPECT_EQ(a->path(), root + "/zazaviz/ZazavizClass_T.lock");
  a->lock();
  EXPECT_FALSE(b->try_lock());
  EXPECT_TRUE(other->try_lock());
  a->unlock();
  EXPECT_TRUE(b->try_lock());
  b.reset();  // closing releases
  // The second opening still held the lock when it was destroyed, so this succeeds only if closing
  // gave it up.
  EXPECT_TRUE(a->try_lock());
}

TEST_F(NamedMutexTest, ReleasedWhenTheHoldingProcessDies) {
  auto m = NamedMutex::open(u"Held");
  ASSERT_TRUE(m);
  // The child reports through this pipe that it holds the lock.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child uses an opening of its own, since it is separate openings that exclude each other.
    auto mine = NamedMutex::open(u"Held");
    mine->lock();
    // Sent only after the lock is taken, then the child sleeps until it is killed and never gets
    // to unlock.
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  // Blocks until the child has the lock; without this the try below could come too early and
  // succeed.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_FALSE(m->try_lock());
  ::kill(child, SIGKILL);
  // Waiting for the child makes sure it is dead, and reaps it, before the lock is asked for again.
  int status;
  ::waitpid(child, &status, 0);
  m->lock();  // would wait for ever if the kernel kept the dead holder's lock
  SUCCEED();
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace platform
