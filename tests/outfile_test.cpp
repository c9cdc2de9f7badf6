// The run's output files: what a file holds after a run opened it, wrote to it or not, and
// closed it, for each state the file was found in. An empty file is written without being
// truncated first, which must not change what it ends up holding.
#include "common/outfile.h"

#include <gtest/gtest.h>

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

}  // namespace
