// Points the user's runtime folder at a fresh temporary folder for the duration of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform::testing {

class PrivateRuntimeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zzrt-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_old = old != nullptr;
    if (had_old) old_value = old;
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  }
  void TearDown() override {
    if (had_old) {
      ::setenv("XDG_RUNTIME_DIR", old_value.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;

 private:
  bool had_old = false;
  std::string old_value;
};

}  // namespace platform::testing
