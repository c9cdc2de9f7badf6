// The temporary directory of the tests: where it is made, that it goes with everything in it
// (links removed, not followed) when its test passes, and that it stays, named on standard
// output, when its test failed. The last is seen from outside: a child process runs tests of
// known outcome (tests/support/tmpdir_child.cpp) with its temporary directory set to an empty
// one, which is listed afterwards.
#include "tests/support/tmpdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"

namespace nlbar::test {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, IsNewEmptyAndGoesWhenTheTestPasses) {
  const TempDir outside("outside");
  write_file(outside.path() + "/kept.txt", "not the test's to remove");
  std::string path;
  {
    const TempDir dir("a/b c");
    const TempDir other("a/b c");
    path = dir.path();
    EXPECT_NE(path, other.path());
    EXPECT_EQ(fs::path(path).parent_path(), fs::temp_directory_path());
    // The tag is one name: a slash in it makes no directory below.
    EXPECT_EQ(fs::path(path).filename().string().rfind("nlbar_a_b_c_", 0), 0u) << path;
    ASSERT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(fs::is_empty(path));

    fs::create_directories(path + "/sub/deeper");
    write_file(path + "/sub/deeper/file", "x");
    fs::create_symlink(outside.path() + "/kept.txt", path + "/link_to_file");
    fs::create_directory_symlink(outside.path(), path + "/sub/link_to_dir");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  EXPECT_EQ(read_file(outside.path() + "/kept.txt"), "not the test's to remove");
}

TEST(TempDir, AMovedDirectoryGoesOnceWithItsNewOwner) {
  TempDir first("moved");
  const std::string path = first.path();
  {
    const TempDir second(std::move(first));
    EXPECT_EQ(second.path(), path);
    EXPECT_EQ(first.path(), "");
    EXPECT_TRUE(fs::is_directory(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

struct ChildCase {
  const char* tests;  // --gtest_filter of the child
  int code;           // its exit code
  bool kept;          // whether the directory of FailsWithAFileInItsDirectory stays
};

TEST(TempDir, StaysNamedOnlyWhenItsOwnTestFailed) {
  const ChildCase cases[] = {
      {"Child.PassesWithAFileInItsDirectory", 0, false},
      {"Child.FailsWithAFileInItsDirectory", 1, true},
      // A directory for scratch files goes even then.
      {"Child.FailsWithAScratchDirectory", 1, false},
      // A failure is the failed test's only: the passing test after it leaves nothing.
      {"Child.FailsWithAFileInItsDirectory:Child.PassesWithAFileInItsDirectory", 1, true},
  };
  for (const ChildCase& c : cases) {
    SCOPED_TRACE(c.tests);
    const TempDir tmp("child_tmp");
    const RunResult r =
        run("/usr/bin/env",
            {"TMPDIR=" + tmp.path(), exe("tmpdir_child"), std::string("--gtest_filter=") + c.tests},
            tmp.path());
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(tmp.path())) left.push_back(e.path());
    if (!c.kept) {
      EXPECT_TRUE(left.empty()) << left.front();
      continue;
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].filename().string().rfind("nlbar_child_", 0), 0u) << left[0];
    EXPECT_EQ(read_file((left[0] / "evidence").string()), "what the test wrote");
    EXPECT_NE(r.out.find("kept " + left[0].string() +
                         " for the failed test Child.FailsWithAFileInItsDirectory\n"),
              std::string::npos)
        << r.out;
  }
}

}  // namespace
}  // namespace nlbar::test
