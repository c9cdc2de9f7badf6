// Loads, boundary codes and springs: the input records that follow the bar's own data.
#include "common/structure/structure_input.h"

#include <cmath>
#include <optional>
#include <string>

#include "common/structure/equilibrium.h"

namespace nlbar {

void read_loads_supports_springs(Reader& IR, Report& IW, StructureData& d) {
  const int NV = d.NV;
  BARDAT& b = d.b;
  const std::vector<Record>& rec = kStructureRecords;
  const RecordRead loads(IR, rec[0], {d.QFI}, {NV});
  IW.write(R"(/ 1X "FIXED LOAD OR DISP. VECTOR,QFI = " / 1X 5G13.5)"_layout, first(d.QFI, NV));
  IW.write(
      R"(/ 1X "IF IBC(I) - SEE BELOW - = 0, VARIABLE = A LOAD" / 1X "IF IBC(I) - SEE BELOW - =-1, VARIABLE = A DISP.")"_layout);

  RecordRead(IR, rec[1], {d.IBC}, {NV});
  IW.write(
      R"(/ 1X "BOUND. COND. COUNTER, IBC" / 1X "= 0, FREE:  = 1, REST. TO ZERO: =-1 REST. TO NON-ZERO" / 1X 5I5)"_layout,
      first(d.IBC, NV));
  // A load vector without a load on a free variable or a prescribed displacement leaves the
  // load factor nothing to scale: mostly a record shifted by one line.
  bool movable = false, loaded = false;
  for (int i = 0; i < NV; ++i) {
    if (d.IBC[i] == 1) continue;
    movable = true;
    if (d.QFI[i] != 0.0) loaded = true;
  }
  if (movable && !loaded)
    loads.warn("QFI", "0",
               "at every free or prescribed variable, so the load factor scales nothing");
  // The convergence tests divide by the norm of the loads at the free variables: an infinite
  // one would pass every test at once.
  if (!std::isfinite(free_norm(d.QFI, d.IBC, NV)))
    loads.refuse("QFI", "the norm of the loads at the free variables overflows");

  // The spring list has room for four springs, and the assembly adds each spring to a
  // diagonal entry of the structure matrix: both are checked as they are read.
  RecordRead(IR, rec[2], {b.NSPR}, {NV});
  std::optional<RecordRead> springs;
  if (b.NSPR != 0) {
    RecordRead(IR, rec[3], {b.IVSPR}, {NV, b.NSPR});
    springs.emplace(IR, rec[4], std::initializer_list<Into>{b.SPRK}, Counts{NV, b.NSPR});
    for (int k = 0; k < b.NSPR; ++k)
      IW.write(R"(/ 1X "LINEAR SPRING OF STIFFNESS " G13.5 / 1X "ADDED AT VAR. NO. " I5)"_layout,
               b.SPRK[k], b.IVSPR[k]);
  }
  std::optional<RecordRead> k15;
  if (NV == 5) {
    k15.emplace(IR, rec[5], std::initializer_list<Into>{b.K15}, Counts{NV});
    IW.write(R"(/ 1X "LINEAR SPRING BETWEEN VARBLS. 1 AND 5 OF STIFF " G13.5)"_layout, b.K15);
  }
  // The springs are added to the diagonal of the structure matrix, K15 first, in the order of
  // the assembly: a sum that overflows leaves no stiffness to solve with.
  std::array<double, 5> diagonal{};
  if (NV == 5) {
    diagonal[0] += b.K15;
    diagonal[4] += b.K15;
  }
  for (int k = 0; k < b.NSPR; ++k) {
    double& entry = diagonal[static_cast<std::size_t>(b.IVSPR[k] - 1)];
    entry += b.SPRK[k];
    if (!std::isfinite(entry))
      springs->refuse("SPRK", "the stiffness of the springs at variable " +
                                  std::to_string(b.IVSPR[k]) + " overflows");
  }
}

}  // namespace nlbar
