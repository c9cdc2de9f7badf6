// The solution controls of the path-following program as one value (SolutionControls, read and
// echoed by INPUT2), and their record in the run trace.
#pragma once

#include "common/input/reader.h"
#include "common/report/report.h"
#include "common/structure/bar_model.h"
#include "common/trace/trace.h"
#include "common/types/types.h"
#include "path/input2.h"
#include "path/records.h"

namespace nlbar::arc {

// Reads the solution controls that follow a structure with the boundary codes IBC, one per
// variable (INPUT2): a truss passes all its codes, of any number. A value whose group is not
// read stays zero.
SolutionControls read_solution_controls(Reader& IR, Report& IW, Codes IBC, Shared& sh);

// The same for the one bar d, whose codes are the first NV of its five slots.
SolutionControls read_solution_controls(Reader& IR, Report& IW, const StructureData& d, Shared& sh);

// The controls as read, before a switch to arc-length control or the automatic sizing changes
// any of them: the constant data of the trace, those of the groups that were read.
void trace_solution_controls(Trace& TR, const SolutionControls& c, const Shared& sh);

}  // namespace nlbar::arc
