// The barnew program as a routine: its name and usage, and its body, which the frame runs on
// the opened input and report (the executable, the tests and the fuzz harness share it).
#pragma once

#include <vector>

#include "common/frame/frame.h"
#include "common/input/record.h"
#include "common/structure/driver.h"

namespace nlbar {

namespace barnew {
// The program's own records after those of its bar model, built on first use: not at start-up
// of every program and tool that includes this header (the program registry).
inline const std::vector<Record>& control_records() {
  static const std::vector<Record> records{
      {{{.name = "DT", .kind = Kind::kReal, .extent = "NV"}}, "always", "starting predictor"},
      {{{.name = "BETOK", .kind = Kind::kReal, .usual = "above 0", .unusual = kBetokUnusual},
        {.name = "IWRIT", .kind = Kind::kInteger, .usual = "0 or 1", .unusual = kIwritUnusual}},
       "always",
       "convergence tolerance, 0 no / 1 full diagnostic output"},
  };
  return records;
}
}  // namespace barnew

extern const ProgramInfo kBARNEW;
void BARNEW(Units& u);

}  // namespace nlbar
