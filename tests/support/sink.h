// Test support: a report written to memory and read back line by line, for tests that call
// a routine with its report unit.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "common/report/report.h"
#include "tests/support/run.h"

namespace nlbar::test {

struct Sink {
  std::ostringstream s;
  Report IW{s};
  // The lines written so far; each must end in CR LF.
  std::vector<std::string> lines() const { return split_lines(s.str()); }
};

}  // namespace nlbar::test
