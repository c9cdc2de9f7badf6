// What a truss run's trace holds before its rows: the structure's sizes and strain measure as
// constant data, and the monitored displacements as the columns of its rows.
#pragma once

#include "common/trace/trace.h"
#include "truss/model.h"

namespace nlbar::truss {

void trace_structure(Trace& TR, const TrussData& t);

}  // namespace nlbar::truss
