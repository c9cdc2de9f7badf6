// The solution controls of the path-following program as one value, read (and echoed) by
// INPUT2, and their record in the run trace.
#pragma once

#include "common/input/reader.h"
#include "common/report/report.h"
#include "common/structure/bar_model.h"
#include "common/trace/trace.h"
#include "path/records.h"

namespace nlbar::arc {

// The controls that INPUT2 returns; IAUTO, ITEMX, the line-search controls, IACC, R1C and R2C
// go to the run-long records of Shared. A value whose group is not read stays zero.
struct SolutionControls {
  double FACI = 0.0;
  int NINC = 0;
  int IWRIT = 0;
  int IARC = 0;
  int IRES = 0;
  double BETOK = 0.0;
  int ITERTY = 0;
  int ITDES = 0;
  double FACMX = 0.0;
  double FACMN = 0.0;
  int ISWCH = 0;
  double CSTIFS = 0.0;
  double DLDES = 0.0;
  double DLMX = 0.0;
  double DLMN = 0.0;
};

// Reads the solution controls that follow the structure d (INPUT2).
SolutionControls read_solution_controls(Reader& IR, Report& IW, const StructureData& d, Shared& sh);

// The controls as read, before a switch to arc-length control or the automatic sizing changes
// any of them: the constant data of the trace, those of the groups that were read.
void trace_solution_controls(Trace& TR, const SolutionControls& c, const Shared& sh);

}  // namespace nlbar::arc
