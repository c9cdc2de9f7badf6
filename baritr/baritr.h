// The baritr program as a routine: its name and usage, and its body, which the frame runs on
// the opened input and report (the executable, the tests and the fuzz harness share it).
#pragma once

#include <vector>

#include "common/frame/frame.h"
#include "common/input/record.h"
#include "common/structure/driver.h"

namespace nlbar {

namespace baritr {
// The program's own records after those of its bar model, built on first use: not at start-up
// of every program and tool that includes this header (the program registry).
inline const std::vector<Record>& control_records() {
  static const std::vector<Record> records{
      increment_controls_record(),
      {{{.name = "BETOK", .kind = Kind::kReal, .usual = "above 0", .unusual = kBetokUnusual},
        {.name = "ITERTY",
         .kind = Kind::kInteger,
         .usual = "1 or 2",
         .unusual = "is taken as 2, modified Newton-Raphson"}},
       "always",
       "convergence tolerance, 1 full / 2 modified Newton-Raphson"},
  };
  return records;
}
}  // namespace baritr

extern const ProgramInfo kBARITR;
void BARITR(Units& u);

}  // namespace nlbar
