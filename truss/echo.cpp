// The structure echo of the truss program. Node and bar numbers take seven columns, counts ten
// (both may pass the five of the bar programs' fields); reals are G13.5 as everywhere.
#include "truss/echo.h"

#include <array>
#include <span>

namespace nlbar::truss {

namespace {

// The values of `node` at every direction slot, from a per-dof vector.
template <class T>
std::array<T, 3> at_node(const TrussData& d, const std::vector<T>& v, int node) {
  // Zero-filled first, so in the plane slot 0 holds x, slot 1 holds z and slot 2 stays 0; callers
  // must not print that last one.
  std::array<T, 3> out{};
  for (int s = 0; s < d.NDIM; ++s) out[static_cast<std::size_t>(s)] = v[d.dof(node, s)];
  return out;
}

// The head line of a table with a column for each direction: codes in 7 columns, reals in 13.
void direction_head(Report& IW, const TrussData& d, bool reals) {
  // The plane's second column is Z, not Y, matching slot 1 of at_node. The quoted widths must stay
  // equal to the I7 and G13.5 fields of the rows below them.
  if (reals && d.NDIM == 2)
    IW.write(R"(1X "   NODE" "      X      " "      Z      ")"_layout);
  else if (reals)
    IW.write(R"(1X "   NODE" "      X      " "      Y      " "      Z      ")"_layout);
  else if (d.NDIM == 2)
    IW.write(R"(1X "   NODE" "      X" "      Z")"_layout);
  else
    IW.write(R"(1X "   NODE" "      X" "      Y" "      Z")"_layout);
}

}  // namespace

// Needs only the head record's values, so the reader can call it before any node or bar exists,
// once it has refused an NN x NDIM too large for an int.
void echo_head(Report& IW, const TrussData& d) {
  IW.write(
      R"(/ 1X "NN = NO. OF NODES = " I10 / 1X "NB = NO. OF BARS = " I10 / 1X "NDIM = NO. OF DIMENSIONS = " I5 / 1X "NV = NO. OF VARBLS. = " I10)"_layout,
      d.NN, d.NB, d.NDIM, d.NV());
  IW.write(
      R"(/ 1X "ELEMENT TYPE = " I5 / 3X "= 1, GREENS STRAIN" / 3X "= 2, ENGNG. STRAIN" / 3X "= 3, LOG STRAIN" / 3X "= 4 LOG STRAIN WITH VOLUME CHANGES")"_layout,
      d.ITYPE);
}

void echo_nodes(Report& IW, const TrussData& d) {
  IW.write(R"(/ 1X "NODE CO-ORDINATES")"_layout);
  direction_head(IW, d, true);
  for (int n = 1; n <= d.NN; ++n) {
    const std::size_t k = static_cast<std::size_t>(n - 1);
    // Y has an entry for every node in the plane too (the reader stores 0.0), but it is left out
    // to match the two-column head.
    if (d.NDIM == 2)
      IW.write(R"(1X I7 2G13.5)"_layout, n, d.X[k], d.Z[k]);
    else
      IW.write(R"(1X I7 3G13.5)"_layout, n, d.X[k], d.Y[k], d.Z[k]);
  }
}

void echo_bars(Report& IW, const TrussData& d) {
  IW.write(
      R"(/ 1X "BARS, ALEN = INITIAL LENGTH" / 1X "    BAR" "      I" "      J" "      E      " "     ARA     " "    POISS    " "    ANIT     " "    ALEN     ")"_layout);
  // ALEN is not an input value: the reader derives it from the end nodes, so ends 3 apart in x and
  // 4 in z print 5.
  for (int b = 0; b < d.NB; ++b) {
    const TrussBar& t = d.bars[static_cast<std::size_t>(b)];
    IW.write(R"(1X 3I7 5G13.5)"_layout, b + 1, t.I, t.J, t.E, t.ARA, t.POISS, t.ANIT, t.ALEN);
  }
}

// `given` holds, at node - 1, the input line on which that node was given, or 0 for none. Testing
// it rather than the codes keeps a row for a node listed with all codes 0.
void echo_constraints(Report& IW, const TrussData& d, int NBC, const std::vector<int>& given) {
  IW.write(
      R"(/ 1X "CONSTRAINED NODES, NBC = " I10 / 1X "= 0, FREE:  = 1, REST. TO ZERO: =-1 REST. TO NON-ZERO")"_layout,
      NBC);
  if (NBC == 0) return;
  direction_head(IW, d, false);
  for (int n = 1; n <= d.NN; ++n) {
    if (given[static_cast<std::size_t>(n - 1)] == 0) continue;
    const std::array<int, 3> c = at_node(d, d.IBC, n);
    // The span cuts the codes to NDIM, so the plane passes three values to the four fields and the
    // unused zero slot is not printed.
    IW.write(R"(1X 4I7)"_layout, n, std::span<const int>(c.data(), d.NDIM));
  }
}

void echo_loads(Report& IW, const TrussData& d, int NLD, const std::vector<int>& given) {
  IW.write(R"(/ 1X "LOADS OR PRESCRIBED DISPS. AT LOAD FACTOR 1, NLD = " I10)"_layout, NLD);
  if (NLD == 0) return;
  direction_head(IW, d, true);
  // Rows come out in node order, whatever the order of the input lines; a node listed with zero
  // values still gets its row.
  for (int n = 1; n <= d.NN; ++n) {
    if (given[static_cast<std::size_t>(n - 1)] == 0) continue;
    const std::array<double, 3> q = at_node(d, d.QFI, n);
    if (d.NDIM == 2)
      IW.write(R"(1X I7 2G13.5)"_layout, n, q[0], q[1]);
    else
      IW.write(R"(1X I7 3G13.5)"_layout, n, q[0], q[1], q[2]);
  }
}

void echo_springs(Report& IW, const TrussData& d) {
  IW.write(R"(/ 1X "LINEAR SPRINGS TO GROUND, NSPR = " I10)"_layout,
           static_cast<int>(d.springs.size()));
  if (d.springs.empty()) return;
  IW.write(R"(1X "   NODE" "    DIR" "  STIFFNESS  " "  VAR. NO.")"_layout);
  // Springs keep their input order, and several on one direction each get a row. The stored dof
  // counts from 0, so dof 0 prints as variable 1.
  for (const TrussSpring& s : d.springs)
    IW.write(R"(1X 2I7 G13.5 I10)"_layout, s.NODE, s.DIR, s.K, s.dof + 1);
}

void echo_monitors(Report& IW, const TrussData& d) {
  IW.write(R"(/ 1X "MONITORED DISPLACEMENTS, NMON = " I10)"_layout,
           static_cast<int>(d.monitors.size()));
  // The head needs no test for an empty list, since the NMON record admits no count below 1.
  IW.write(R"(1X "   NODE" "    DIR" "  VAR. NO.")"_layout);
  for (const TrussMonitor& m : d.monitors)
    IW.write(R"(1X 2I7 I10)"_layout, m.NODE, m.DIR, m.dof + 1);
}

}  // namespace nlbar::truss
