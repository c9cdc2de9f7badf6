// Tests that tmpdir_test runs in a child process, each with a temporary directory and a
// known outcome, to see what is left of the directory once the test is over. Not run on
// their own: two of them fail on purpose.
#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

TEST(Child, PassesWithAFileInItsDirectory) {
  const TempDir dir("child");
  write_file(dir.path() + "/evidence", "what the test wrote");
}

TEST(Child, FailsWithAFileInItsDirectory) {
  const TempDir dir("child");
  write_file(dir.path() + "/evidence", "what the test wrote");
  ADD_FAILURE() << "failing on purpose";
}

TEST(Child, FailsWithAScratchDirectory) {
  const TempDir dir("child", TempDir::never);
  write_file(dir.path() + "/evidence", "what the test wrote");
  ADD_FAILURE() << "failing on purpose";
}

}  // namespace
}  // namespace nlbar::test
