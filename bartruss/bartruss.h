// The bartruss program as a routine: its name and usage, and its body, which the frame runs on
// the opened input and report (the executable, the tests and the fuzz harness share it).
#pragma once

#include "common/frame/frame.h"
#include "restart/restart.h"

namespace nlbar {

namespace truss {
class FieldsSink;
}

extern const ProgramInfo kBARTRUSS;
void BARTRUSS(Units& u);
// The same with the restart files held in `memory` instead of the files named by u.files (and
// no fields file).
void bartruss_in_memory(Units& u, arc::RestartMemory& memory);
// The same with every state the fields file would hold given to `fields`.
void bartruss_in_memory(Units& u, arc::RestartMemory& memory, truss::FieldsSink& fields);

}  // namespace nlbar
