// The bararc program as a routine: its name and usage, and its body, which the frame runs on
// the opened input and report (the executable, the tests and the fuzz harness share it).
#pragma once

#include "common/frame.h"

namespace nlbar {

extern const ProgramInfo kBARARC;
void BARARC(Units& u);

}  // namespace nlbar
