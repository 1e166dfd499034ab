#include "platform/storage/registry.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace platform::registry {
namespace {

using test_support::read_file;
using test_support::write_file;

const std::u16string kKey = u"Software\\Test";

std::vector<std::uint8_t> dword(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

std::uint32_t as_dword(const Value& v) {
  return v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
         (static_cast<std::uint32_t>(v.data[3]) << 24);
}

// A string value whose every character encodes `n`, so a mix of two versions would show.
std::vector<std::uint8_t> blob(std::uint32_t n) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 3000; ++i) {
    out.push_back(static_cast<std::uint8_t>('A' + n % 26));
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

bool set(const std::u16string& name, std::uint32_t type, std::vector<std::uint8_t> data) {
  KeyHandle k;
  return open_key(Root::current_user, kKey, true, k) && k.set(name, type, std::move(data));
}

std::optional<Value> get(const std::u16string& name) {
  KeyHandle k;
  if (!open_key(Root::current_user, kKey, false, k)) return std::nullopt;
  return k.query(name);
}

// ---- Child processes: this test binary started again with METRONOME_TEST_CHILD set. ----

// "writer <id> <count>": sets W<id>_<i> = i for i < count, each a save of its own.
// "looper <base>": sets Counter = n and Blob = blob(n) for n = base + 1, base + 2, ... (one save
// each) until killed.
// "stopper <phase> <fd>": one save of Blob = blob(2); at the phase it writes a byte to fd and
// waits to be killed.
int g_stop_fd = -1;
SavePhase g_stop_phase;

void stop_here(SavePhase p) {
  if (p != g_stop_phase) return;
  const char c = 'x';
  if (::write(g_stop_fd, &c, 1) != 1) std::_Exit(3);
  for (;;) ::pause();
}

TEST(RegistryChild, DISABLED_Run) {
  const char* mode = std::getenv("METRONOME_TEST_CHILD");
  ASSERT_NE(mode, nullptr);
  const std::string m = mode;
  if (m.rfind("writer ", 0) == 0) {
    int id = 0, count = 0;
    ASSERT_EQ(std::sscanf(mode, "writer %d %d", &id, &count), 2);
    for (int i = 0; i < count; ++i) {
      const std::string name = "W" + std::to_string(id) + "_" + std::to_string(i);
      ASSERT_TRUE(set(std::u16string(name.begin(), name.end()), type::dword, dword(i)));
    }
  } else if (m.rfind("looper ", 0) == 0) {
    std::uint32_t base = 0;
    ASSERT_EQ(std::sscanf(mode, "looper %u", &base), 1);
    KeyHandle k;
    ASSERT_TRUE(open_key(Root::current_user, kKey, true, k));
    for (std::uint32_t n = base + 1;; ++n) {
      ASSERT_TRUE(k.set(u"Counter", type::dword, dword(n)));
      ASSERT_TRUE(k.set(u"Blob", type::string, blob(n)));
    }
  } else {
    int phase = 0;
    ASSERT_EQ(std::sscanf(mode, "stopper %d %d", &phase, &g_stop_fd), 2);
    g_stop_phase = static_cast<SavePhase>(phase);
    KeyHandle k;
    ASSERT_TRUE(open_key(Root::current_user, kKey, false, k));
    set_save_hook(&stop_here);
    k.set(u"Blob", type::string, blob(2));
    FAIL() << "the hook did not stop the save";
  }
}

// Descriptors made without O_CLOEXEC (a pipe for the stopper) are inherited.
pid_t spawn_child(const std::string& mode) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::vector<std::string> env_store;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("METRONOME_TEST_CHILD=", 0) != 0) env_store.emplace_back(*e);
  env_store.push_back("METRONOME_TEST_CHILD=" + mode);
  std::vector<char*> envp;
  for (auto& s : env_store) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=RegistryChild.DISABLED_Run";
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::string quiet = "--gtest_brief=1";
  char* argv[] = {exe.data(), filter.data(), disabled.data(), quiet.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int wait_status(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(120);

class RegistryStoreTest : public ::testing::Test {
 protected:
  std::string file() const { return sandbox.registry_dir() + "/HKEY_CURRENT_USER.reg"; }
  // The file as it is now must parse without an error.
  void expect_clean_file() {
    const ParseResult r = parse_file(read_file(file()), Root::current_user);
    EXPECT_EQ(r.error_line, 0) << r.error;
  }
  test_support::Sandbox sandbox;
};

TEST_F(RegistryStoreTest, KeysAreCreatedOnlyWhenAsked) {
  KeyHandle k;
  EXPECT_FALSE(open_key(Root::current_user, kKey, false, k));
  EXPECT_FALSE(k.is_open());
  EXPECT_FALSE(test_support::exists(file()));
  EXPECT_TRUE(open_key(Root::current_user, kKey, true, k));
  EXPECT_TRUE(test_support::exists(file()));
  EXPECT_TRUE(open_key(Root::current_user, u"\\software\\\\TEST\\", false, k));
  EXPECT_TRUE(open_key(Root::current_user, u"", false, k));  // the root itself
  EXPECT_FALSE(open_key(Root::current_user, u"bad\tname", true, k));
  std::u16string deep;
  for (std::size_t i = 0; i < kMaxKeyDepth; ++i) deep += u"k\\";
  EXPECT_TRUE(open_key(Root::current_user, deep, true, k));
  EXPECT_FALSE(open_key(Root::current_user, deep + u"one-more", true, k));
}

TEST_F(RegistryStoreTest, ValuesLiveInTheFileNotInTheProcess) {
  ASSERT_TRUE(set(u"V", type::dword, dword(7)));
  // Another folder and back: the cache is gone, the file is read again.
  set_registry_dir(sandbox.dir / "elsewhere");
  EXPECT_FALSE(get(u"V"));
  set_registry_dir(sandbox.registry_dir());
  ASSERT_TRUE(get(u"V"));
  EXPECT_EQ(as_dword(*get(u"V")), 7u);
}

TEST_F(RegistryStoreTest, AChangeByAnotherWriterIsNoticed) {
  ASSERT_TRUE(set(u"V", type::dword, dword(1)));
  ASSERT_EQ(as_dword(*get(u"V")), 1u);
  // Replaced the way every writer does: a new file renamed over the old one, same size.
  std::string text = read_file(file());
  const auto at = text.find("dword:00000001");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 14, "dword:00000002");
  write_file(file() + ".new", text);
  std::filesystem::rename(file() + ".new", file());
  EXPECT_EQ(as_dword(*get(u"V")), 2u);
}

TEST_F(RegistryStoreTest, TheEnvironmentVariableChoosesTheFolder) {
  set_registry_dir("");
  ::setenv("METRONOME_REGISTRY_DIR", (sandbox.dir / "from-env").c_str(), 1);
  EXPECT_EQ(registry_dir(), sandbox.dir / "from-env");
  ASSERT_TRUE(set(u"V", type::dword, dword(1)));
  EXPECT_TRUE(test_support::exists(sandbox.dir / "from-env/HKEY_CURRENT_USER.reg"));
  set_registry_dir(sandbox.dir / "option");  // the program's option wins
  EXPECT_EQ(registry_dir(), sandbox.dir / "option");
}

TEST_F(RegistryStoreTest, ABrokenFileIsMovedAsideAndItsValuesKept) {
  std::filesystem::create_directories(sandbox.registry_dir());
  const std::string broken =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Test]\n"
      "\"Before\"=dword:00000001\n"
      "\"Oops\"=dwrod:2\n"
      "\"After\"=\"kept\"\n";
  write_file(file(), broken);
  ::testing::internal::CaptureStderr();
  const auto before = get(u"Before");
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find(file()), std::string::npos) << message;
  EXPECT_NE(message.find("line 5"), std::string::npos) << message;
  ASSERT_TRUE(before);
  EXPECT_EQ(as_dword(*before), 1u);
  EXPECT_TRUE(get(u"After"));
  // The hand-edited file is kept, byte for byte, beside the new one.
  std::vector<std::string> aside;
  for (const auto& e : std::filesystem::directory_iterator(sandbox.registry_dir()))
    if (e.path().filename().string().find(".broken-") != std::string::npos)
      aside.push_back(e.path().string());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(message.find(aside[0]), std::string::npos) << message;
  EXPECT_EQ(read_file(aside[0]), broken);
  expect_clean_file();
  // A second break gets a file of its own.
  write_file(file(), broken);
  ::testing::internal::CaptureStderr();
  get(u"Before");
  ::testing::internal::GetCapturedStderr();
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(sandbox.registry_dir()))
    count += e.path().filename().string().find(".broken-") != std::string::npos;
  EXPECT_EQ(count, 2);
}

// Either the lock cannot be had (".lock" is a folder: works as root too) or the file cannot be
// renamed (a read-only folder, which root may write anyway).
TEST_F(RegistryStoreTest, ABrokenFileThatCannotBeMovedAsideKeepsItsValuesAndStaysAsItIs) {
  struct Obstacle {
    const char* what;
    bool needs_permissions;
    void (*put)(const std::string& dir);
    void (*remove)(const std::string& dir);
  };
  const Obstacle obstacles[] = {
      {"the lock is a folder", false,
       [](const std::string& dir) { std::filesystem::create_directory(dir + "/.lock"); },
       [](const std::string& dir) { std::filesystem::remove(dir + "/.lock"); }},
      {"a read-only folder", true,
       [](const std::string& dir) {
         write_file(dir + "/.lock", "");
         ::chmod(dir.c_str(), 0500);
       },
       [](const std::string& dir) { ::chmod(dir.c_str(), 0700); }},
  };
  const std::string broken =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Test]\n"
      "\"Before\"=dword:00000001\n"
      "\"Oops\"=dwrod:2\n"
      "\"After\"=\"kept\"\n";
  auto aside_count = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(sandbox.registry_dir()))
      n += e.path().filename().string().find(".broken-") != std::string::npos;
    return n;
  };
  for (const Obstacle& o : obstacles) {
    SCOPED_TRACE(o.what);
    if (o.needs_permissions && ::geteuid() == 0) continue;  // root renames in any folder
    std::filesystem::remove_all(sandbox.registry_dir());
    std::filesystem::create_directories(sandbox.registry_dir());
    write_file(file(), broken);
    o.put(sandbox.registry_dir());
    ::testing::internal::CaptureStderr();
    const auto before = get(u"Before");
    std::string message = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(before);
    EXPECT_EQ(as_dword(*before), 1u);
    EXPECT_TRUE(get(u"After"));
    EXPECT_NE(message.find(file()), std::string::npos) << message;
    EXPECT_NE(message.find("line 5"), std::string::npos) << message;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(set(u"New", type::dword, dword(3)));
    EXPECT_TRUE(get(u"Before"));
    message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, "") << "said once per version of the file";
    EXPECT_EQ(read_file(file()), broken);
    EXPECT_EQ(aside_count(), 0);

    // Once it can be moved aside, the next write does so and goes through.
    o.remove(sandbox.registry_dir());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(set(u"New", type::dword, dword(3)));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(get(u"Before"));
    EXPECT_TRUE(get(u"New"));
    EXPECT_EQ(aside_count(), 1);
    expect_clean_file();
  }
}

TEST_F(RegistryStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 1000;
  ASSERT_TRUE(set(u"Start", type::dword, dword(0)));
  const pid_t a = spawn_child("writer 1 " + std::to_string(kWrites));
  const pid_t b = spawn_child("writer 2 " + std::to_string(kWrites));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // While they write, every version of the file parses.
  int alive = 2, status_a = 0, status_b = 0, reads = 0;
  const auto start = Clock::now();
  std::filesystem::file_time_type seen{};
  while (alive > 0 && Clock::now() - start < kDeadline) {
    std::error_code ec;
    const auto now = std::filesystem::last_write_time(file(), ec);
    if (!ec && now != seen) {
      seen = now;
      expect_clean_file();
      ++reads;
    }
    ::sched_yield();
    if (status_a == 0 && ::waitpid(a, &status_a, WNOHANG) == a) --alive, status_a |= 0x10000;
    if (status_b == 0 && ::waitpid(b, &status_b, WNOHANG) == b) --alive, status_b |= 0x10000;
  }
  ASSERT_EQ(alive, 0) << "writers did not finish in time";
  EXPECT_EQ(status_a & 0xFFFF, 0);
  EXPECT_EQ(status_b & 0xFFFF, 0);
  KeyHandle k;
  ASSERT_TRUE(open_key(Root::current_user, kKey, false, k));
  for (int id = 1; id <= 2; ++id) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string name = "W" + std::to_string(id) + "_" + std::to_string(i);
      const auto v = k.query(std::u16string(name.begin(), name.end()));
      ASSERT_TRUE(v) << name;
      EXPECT_EQ(as_dword(*v), static_cast<std::uint32_t>(i));
    }
  }
  EXPECT_TRUE(k.query(u"Start"));
  EXPECT_GT(reads, 0);
}

// Killed at each point of a save: the file is the old one or the new one, and the next save
// works.
TEST_F(RegistryStoreTest, AKillDuringASaveLeavesTheOldOrTheNewFile) {
  struct Case {
    SavePhase phase;
    std::uint32_t expect;  // which blob the file holds afterwards
  };
  for (const Case c : {Case{SavePhase::temp_half_written, 1}, Case{SavePhase::temp_synced, 1},
                       Case{SavePhase::renamed, 2}}) {
    ASSERT_TRUE(set(u"Blob", type::string, blob(1)));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = spawn_child("stopper " + std::to_string(static_cast<int>(c.phase)) + " " +
                                  std::to_string(fds[1]));
    ASSERT_GT(pid, 0);
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 60000), 1) << "the child never reached the phase";
    ::kill(pid, SIGKILL);
    const int status = wait_status(pid);
    ::close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    expect_clean_file();
    const auto v = get(u"Blob");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->data, blob(c.expect)) << static_cast<int>(c.phase);
    // The lock died with the process; the leftover temporary file is no obstacle.
    EXPECT_TRUE(set(u"After", type::dword, dword(static_cast<int>(c.phase))));
    expect_clean_file();
  }
}

TEST_F(RegistryStoreTest, KillsAtRandomMomentsNeverTearTheFile) {
  ASSERT_TRUE(set(u"Counter", type::dword, dword(0)));
  for (std::uint32_t round = 1; round <= 5; ++round) {
    const std::uint32_t base = round * 1000000;
    const pid_t pid = spawn_child("looper " + std::to_string(base));
    ASSERT_GT(pid, 0);
    // Let it save a few times, then kill it wherever it is.
    const auto start = Clock::now();
    for (;;) {
      const auto v = get(u"Counter");
      if (v && as_dword(*v) >= base + 1 + round) break;
      ASSERT_LT(Clock::now() - start, kDeadline);
    }
    ::kill(pid, SIGKILL);
    wait_status(pid);
    expect_clean_file();
    const auto counter = get(u"Counter");
    const auto b = get(u"Blob");
    ASSERT_TRUE(counter && b);
    // Counter is saved before Blob: Blob is the same version or one behind.
    const std::uint32_t n = as_dword(*counter);
    EXPECT_TRUE(b->data == blob(n) || b->data == blob(n - 1)) << n;
  }
}

}  // namespace
}  // namespace platform::registry
