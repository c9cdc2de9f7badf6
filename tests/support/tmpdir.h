// Test support: a temporary directory that removes itself, with all in it, when it goes. When
// the test that made it has failed, it stays and its path is printed, so that the files the
// failure left can be read.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace nlbar::test {

// The name of the test now running when it has a failure, else empty (also outside a test).
inline std::string failed_test() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr || !::testing::Test::HasFailure()) return "";
  return std::string(test->test_suite_name()) + "." + test->name();
}

class TempDir {
 public:
  // Asked when the directory goes: a failed test's name keeps it, empty removes it.
  using KeepFor = std::string (*)();
  // For scratch files whose content has been taken in, and for code run outside a test.
  static std::string never() { return ""; }

  // A new empty directory nlbar_<tag>_XXXXXX in the temporary directory ($TMPDIR, else /tmp),
  // its name unique among all processes.
  explicit TempDir(std::string_view tag = "test", KeepFor keep_for = failed_test)
      : keep_for_(keep_for) {
    std::string name = "nlbar_";
    for (char c : tag) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    std::string templ = (std::filesystem::temp_directory_path() / (name + "_XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "cannot make " + templ);
    path_ = templ;
  }
  TempDir(TempDir&& from) noexcept
      : path_(std::exchange(from.path_, std::string())), keep_for_(from.keep_for_) {}
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  TempDir& operator=(TempDir&&) = delete;

  ~TempDir() {
    if (path_.empty()) return;  // moved from
    const std::string test = keep_for_();
    if (!test.empty()) {
      std::printf("kept %s for the failed test %s\n", path_.c_str(), test.c_str());
      std::fflush(stdout);
      return;
    }
    // Links in it are removed, not followed.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec) std::fprintf(stderr, "cannot remove %s: %s\n", path_.c_str(), ec.message().c_str());
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  KeepFor keep_for_;
};

}  // namespace nlbar::test
