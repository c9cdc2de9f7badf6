// The barinc program as a routine: its name and usage, and its body, which the frame runs on
// the opened input and report (the executable, the tests and the fuzz harness share it).
#pragma once

#include <vector>

#include "common/frame/frame.h"
#include "common/input/record.h"
#include "common/structure/driver.h"

namespace nlbar {

namespace barinc {
// The program's own records after those of its bar model, built on first use: not at start-up
// of every program and tool that includes this header (the program registry).
inline const std::vector<Record>& control_records() {
  static const std::vector<Record> records{increment_controls_record()};
  return records;
}
}  // namespace barinc

extern const ProgramInfo kBARINC;
void BARINC(Units& u);

}  // namespace nlbar
