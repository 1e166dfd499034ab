// Points the user's runtime folder at a fresh temporary folder for the duration of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::testing {

class PrivateRuntimeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zzrt-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    for (auto& [name, value] : saved) {
      const char* old = std::getenv(name);
      if (old != nullptr) value = old;
    }
    ::setenv("METRONOME_RUNTIME_DIR", root.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;

 private:
  // Tests may change these; each is put back as it was.
  std::pair<const char*, std::optional<std::string>> saved[2] = {{"METRONOME_RUNTIME_DIR", {}},
                                                                 {"XDG_RUNTIME_DIR", {}}};
};

}  // namespace platform::testing
