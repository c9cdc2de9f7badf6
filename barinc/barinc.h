// The barinc program as a routine: its name and usage, and its body, which the frame runs on
// the opened input and report (the executable, the tests and the fuzz harness share it).
#pragma once

#include <vector>

#include "common/frame/frame.h"
#include "common/input/record.h"
#include "common/structure/driver.h"

namespace nlbar {

namespace barinc {
// The program's own records after those of its bar model.
inline const std::vector<Record> kControlRecords{kIncrementControlsRecord};
}  // namespace barinc

extern const ProgramInfo kBARINC;
void BARINC(Units& u);

}  // namespace nlbar
