// The run's output files: what a file holds after a run opened it, wrote to it or not, and
// closed it, for each state the file was found in. Old text that the first write covers is
// written over in place rather than truncated first, which must never leave any of it behind.
#include "common/output/outfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace {

using nlbar::test::file_exists;
using nlbar::test::read_file;
using nlbar::test::write_file;

TEST(OutputFile, HoldsExactlyWhatTheRunWroteOrWhatItHadBefore) {
  struct Case {
    const char* label;
    std::optional<std::string> before;   // none: no file
    std::optional<std::string> written;  // none: opened, never written
    std::string after;
  };
  const Case cases[] = {
      {"new file, written", std::nullopt, "new text\r\n", "new text\r\n"},
      {"empty file, written", "", "new text\r\n", "new text\r\n"},
      {"longer old text, written", std::string(5000, 'x'), "new text\r\n", "new text\r\n"},
      {"shorter old text, written", "old", "new text\r\n", "new text\r\n"},
      {"old text of the same length, written", "OLD TEXT\r\n", "new text\r\n", "new text\r\n"},
      {"old text longer than the first write only", "0123456789ab", "new text\r\n", "new text\r\n"},
      {"old text, flushed with nothing", "old text", "", ""},
      {"old text, never written", "old text", std::nullopt, "old text"},
      {"new file, never written", std::nullopt, std::nullopt, ""},
  };
  nlbar::test::TempDir tmp{"outfile"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = tmp.path() + "/out.txt";
    std::remove(name.c_str());
    if (c.before) write_file(name, *c.before);
    {
      nlbar::OutputFile f;
      f.open(name, "report file");
      if (c.written) {
        std::ostream os(&f);
        os << *c.written << std::flush;
        EXPECT_TRUE(os.good());
      }
      EXPECT_TRUE(f.close());
    }
    ASSERT_TRUE(file_exists(name));
    EXPECT_EQ(read_file(name), c.after);
  }
}

// A first write that stops inside the old text it was to cover (here at a file size limit of
// 10 bytes, as a full device would stop it) leaves only the new bytes it wrote, none of the old.
TEST(OutputFile, FirstWriteCutShortLeavesNoOldText) {
  nlbar::test::TempDir tmp{"outfile"};
  const std::string name = tmp.path() + "/out.txt";
  write_file(name, std::string(20, 'o'));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{10, 10};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
    nlbar::OutputFile f;
    f.open(name, "report file");
    std::ostream os(&f);
    os << std::string(30, 'n') << std::flush;
    const bool failed = !os.good() && f.error() == EFBIG;
    f.close();
    _exit(failed ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no limit set; 4: the write did not fail with EFBIG";
  EXPECT_EQ(read_file(name), std::string(10, 'n'));
}

}  // namespace
