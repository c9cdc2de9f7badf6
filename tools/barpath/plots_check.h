// The checks of plots_check.cpp that the chart builders of plots.cpp call: a quantity that a
// run does not have is refused before any chart is built from it.
#pragma once

#include "tools/barpath/plots.h"
#include "tools/barpath/quantity.h"

namespace barpath {

// Throws UsageError when a run cannot give `q` (a truss quantity of a bar run, a bar variable
// of a truss, a variable beyond NV, a load without QFI); `option` names the axis ("--x").
void check_quantity(const Quantity& q, const PlotInput& in, const char* option);

}  // namespace barpath
