// Every tool answers --help with its usage on standard output and status 0, and refuses an
// unknown argument with a message on standard error and status 2, writing nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Result {
  int status = -1;
  std::string out;
};

// Runs `command` in a fresh folder, so a tool that took an argument for a file name would leave
// it there.
Result run(const std::string& folder, const std::string& command) {
  Result r;
  FILE* p = popen(("cd '" + folder + "' && " + command).c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct Tool {
  const char* name;
  const char* path;
  const char* usage;        // a text its help holds
  const char* before = "";  // arguments that come before an unknown one
};

const Tool kTools[] = {
    {"canvas_gallery", CANVAS_GALLERY, "canvas_gallery [OUT.png]"},
    {"gen_clicks", GEN_CLICKS, "gen_clicks OUTDIR"},
    {"metronome-render", RENDER_BIN, "--tempo"},
    {"metronome-skin", SKIN_TOOL, "check", "check x.skin --screen=240x320"},
#ifdef SKIN_BENCH
    {"skin_bench", SKIN_BENCH, "--benchmark_filter"},
    {"canvas_bench", CANVAS_BENCH, "--benchmark_filter"},
    {"log_bench", LOG_BENCH, "--benchmark_filter"},
    {"beat_engine_bench", BEAT_ENGINE_BENCH, "--benchmark_filter"},
    {"form_bench", FORM_BENCH, "--benchmark_filter"},
    {"player_cpu", PLAYER_CPU, "player_cpu [--seconds S]"},
#endif
};

class ToolUsage : public testing::TestWithParam<Tool> {
 protected:
  void SetUp() override {
    // Each test its own folder: ctest runs the cases at once.
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "usage_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  bool folder_empty() const { return std::filesystem::is_empty(folder_); }

  std::filesystem::path folder_;
};

TEST_P(ToolUsage, HelpPrintsTheUsage) {
  const Result r = run(folder_.string(), std::string(GetParam().path) + " --help 2>/dev/null");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(GetParam().usage), std::string::npos) << r.out;
  EXPECT_TRUE(folder_empty());
}

TEST_P(ToolUsage, UnknownArgumentsExit2) {
  struct Case {
    const char* args;
    const char* named;  // the message names the argument
  } cases[] = {{"--bogus", "bogus"}, {"-q", "-q"}, {"--bogus=1 out", "bogus"}};
  for (const Case& c : cases) {
    const Result r = run(folder_.string(), std::string(GetParam().path) + " " + GetParam().before +
                                               " " + c.args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.out.find(c.named), std::string::npos) << c.args << ": " << r.out;
    EXPECT_TRUE(folder_empty()) << c.args;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ToolUsage, testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<Tool>& p) {
                           std::string n = p.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
