// The report lines of bartruss's increments and of its end, in the family's fixed layouts: the
// monitored displacements of every increment, the whole state (displacements and bar forces)
// when IWRIT = 1, the note of a probable bifurcation point, and at the end the displacements of
// every node, the reactions at every restrained or prescribed direction and the force of every
// bar. The method's own lines (passes, line searches, switch, sign) come from the path follower.
#pragma once

#include <span>

#include "common/report/report.h"
#include "truss/model.h"

namespace nlbar::truss {

// The state of the truss as the report shows it: the displacements (NV, by the truss's
// numbering), the reactions (NV) and the axial force and current length of every bar.
struct TrussState {
  std::span<const double> DT;
  std::span<const double> REAC;
  std::span<const double> AN;
  std::span<const double> ALN;
};

// The monitored displacements, one line each.
void write_monitored(Report& IW, const TrussData& t, std::span<const double> DT);
// The count of negative pivots changed by more than one since the last increment's tangent.
void write_bifurcation(Report& IW, int before, int after);
// The displacement of every node (one line a node) and the force of every bar (one a bar).
void write_displacements(Report& IW, const TrussData& t, std::span<const double> DT);
void write_bar_forces(Report& IW, const TrussData& t, const TrussState& s);
// The end of the run: the load factor, then every node's displacements, the reactions and the
// bar forces.
void write_final_state(Report& IW, const TrussData& t, const TrussState& s, double FACTOT);

}  // namespace nlbar::truss
