/*
 * Runs real system programs through run_children and checks what comes back: one result per run in
 * the order given, the exit status, and the output in the file a run names. The fixture gives each
 * test its own temporary folder and deletes it with its contents afterwards.
 */
#include "platform/core/child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Children : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::make_temp_folder("child-test-");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(Children, PassArgumentsUnchangedAndTheEnvironmentChanges) {
  // An argument a shell would split and expand arrives as one word.
  platform::ChildRun echo{{"/bin/echo", "a b;$HOME*"}, {}, dir_ + "/echo.txt"};
  platform::ChildRun env{{"/usr/bin/env"}, {{"CHILD_TEST_VALUE", "x y"}}, dir_ + "/env.txt"};
  const auto r = platform::run_children({echo, env}, 2, 30000);
  ASSERT_EQ(r.size(), 2u);
  for (const auto& one : r) {
    EXPECT_TRUE(one.started) << one.error;
    EXPECT_EQ(one.status, 0);
  }
  EXPECT_EQ(slurp(dir_ + "/echo.txt"), "a b;$HOME*\n");
  // The newline in front means the variable must not be the first line printed, so the child's
  // environment holds other entries besides the one added here.
  EXPECT_NE(slurp(dir_ + "/env.txt").find("\nCHILD_TEST_VALUE=x y\n"), std::string::npos);
}

TEST_F(Children, ReportStatusFailureToStartAndTimeOutInOrder) {
  const std::vector<platform::ChildRun> runs = {
      {{"/bin/false"}, {}, ""},
      {{dir_ + "/no-such-program"}, {}, ""},
      {{"/bin/sleep", "30"}, {}, ""},
      {{"/bin/true"}, {}, ""},
  };
  // One at a time: the runs after the one that hangs still run.
  const auto r = platform::run_children(runs, 1, 300);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].status, 1);
  // Either outcome passes: the child starts and ends with 127, or it does not start and the error
  // says why.
  EXPECT_TRUE(r[1].started ? r[1].status == 127 : !r[1].error.empty());
  EXPECT_TRUE(r[2].timed_out);
  EXPECT_EQ(r[2].status, -1);
  EXPECT_FALSE(r[3].timed_out);
  EXPECT_EQ(r[3].status, 0);
}

}  // namespace
