// The report lines of a truss's increments and of its final state.
#include "bartruss/report.h"

#include <array>

namespace nlbar::truss {

namespace {

// The direction of slot d as the DIR of the input records (1 x, 2 y, 3 z).
int dir_of(const TrussData& t, int d) {
  if (d == 0) return 1;
  return t.NDIM == 3 && d == 1 ? 2 : 3;
}

// The displacements of node n (1-based) in the order x (y) z, into v.
int node_values(const TrussData& t, std::span<const double> V, int n, std::array<double, 3>& v) {
  for (int d = 0; d < t.NDIM; ++d) v[d] = V[t.dof(n, d)];
  return t.NDIM;
}

void write_dir_value(Report& IW, int node, int DIR, double value) {
  if (DIR == 1)
    IW.write(R"(1X "NODE " I6 " X-DISP. = " G13.5)"_layout, node, value);
  else if (DIR == 2)
    IW.write(R"(1X "NODE " I6 " Y-DISP. = " G13.5)"_layout, node, value);
  else
    IW.write(R"(1X "NODE " I6 " Z-DISP. = " G13.5)"_layout, node, value);
}

void write_node_table(Report& IW, const TrussData& t, std::span<const double> DT) {
  if (t.NDIM == 3)
    IW.write(R"(/ 1X "  NODE" "       X-DISP." "       Y-DISP." "       Z-DISP.")"_layout);
  else
    IW.write(R"(/ 1X "  NODE" "       X-DISP." "       Z-DISP.")"_layout);
  std::array<double, 3> v{};
  for (int n = 1; n <= t.NN; ++n) {
    const int k = node_values(t, DT, n, v);
    IW.write(R"(1X I6 3(1X G13.5))"_layout, n, std::span<const double>(v.data(), k));
  }
}

}  // namespace

void write_monitored(Report& IW, const TrussData& t, std::span<const double> DT) {
  IW.write(R"(/ 1X "MONITORED DISPLACEMENTS")"_layout);
  for (const TrussMonitor& m : t.monitors) write_dir_value(IW, m.NODE, m.DIR, DT[m.dof]);
}

void write_bifurcation(Report& IW, int before, int after) {
  IW.write(
      R"(/ 1X "PROBABLE BIFURCATION POINT PASSED: NO. OF NEG. PIVS. FROM " I5 " TO " I5)"_layout,
      before, after);
}

void write_displacements(Report& IW, const TrussData& t, std::span<const double> DT) {
  IW.write(R"(/ 1X "TOTAL DISPLACEMENTS")"_layout);
  write_node_table(IW, t, DT);
}

void write_bar_forces(Report& IW, const TrussData& t, const TrussState& s) {
  IW.write(
      R"(/ 1X "BAR FORCES" / 1X "   BAR" "     I" "     J" "   AXIAL FORCE" "    CURR. LENGTH")"_layout);
  for (int b = 0; b < t.NB; ++b)
    IW.write(R"(1X 3I6 1X G13.5 1X G13.5)"_layout, b + 1, t.bars[b].I, t.bars[b].J, s.AN[b],
             s.ALN[b]);
}

void write_final_state(Report& IW, const TrussData& t, const TrussState& s, double FACTOT) {
  IW.write(R"(/ / 1X "FINAL STATE AT TOTAL LOAD FACTOR = " G13.5)"_layout, FACTOT);
  write_displacements(IW, t, s.DT);
  IW.write(R"(/ 1X "REACTIONS" / 1X "  NODE" " DIR" "      REACTION")"_layout);
  for (int n = 1; n <= t.NN; ++n)
    for (int d = 0; d < t.NDIM; ++d) {
      const int i = t.dof(n, d);
      if (t.IBC[i] != 0) IW.write(R"(1X I6 I4 1X G13.5)"_layout, n, dir_of(t, d), s.REAC[i]);
    }
  // Each spring's own force on the truss; a direction's REACTIONS line above holds them all.
  for (const TrussSpring& sp : t.springs)
    IW.write(R"(1X I6 I4 1X G13.5 " SPRING")"_layout, sp.NODE, sp.DIR, -(s.DT[sp.dof] * sp.K));
  write_bar_forces(IW, t, s);
}

}  // namespace nlbar::truss
