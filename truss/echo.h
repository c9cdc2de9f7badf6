// The echo of the truss in the report, one section a record, each written once its record is
// read and checked: compact tables, one line per node, bar or counted line.
#pragma once

#include "common/report/report.h"
#include "truss/model.h"

namespace nlbar::truss {

void echo_head(Report& IW, const TrussData& d);
void echo_nodes(Report& IW, const TrussData& d);
void echo_bars(Report& IW, const TrussData& d);
// The codes of the NBC nodes given (in node order), and the values of the NLD nodes given.
void echo_constraints(Report& IW, const TrussData& d, int NBC, const std::vector<int>& given);
void echo_loads(Report& IW, const TrussData& d, int NLD, const std::vector<int>& given);
void echo_springs(Report& IW, const TrussData& d);
void echo_monitors(Report& IW, const TrussData& d);

}  // namespace nlbar::truss
