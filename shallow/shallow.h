// The shallow bar: input and echo of the structure and bar data, the bar's internal force
// vector and tangent stiffness, and the axial-force update. The bar axis runs along x; the
// transverse displacements enter the strain through the initial slope and a quadratic term.
// The argument lists match the large-strain bar's, so that one iteration loop serves both;
// the large-strain slots (X, ITYPE, ALN, ARN, POISS) are accepted and ignored.
#pragma once

#include <array>

#include "common/reader.h"
#include "common/report.h"
#include "common/types.h"

namespace nlbar::shallow {

// The records INPUT reads, as the usage texts of the programs describe them.
inline constexpr const char* kInputRecords =
    R"(Input records (free-form; each record starts on a new line, text after its
values is a comment):
  1  NV EA AL ANIT        variables (4 or 5), axial rigidity, length, initial force
  2  Z(1) Z(2)            z co-ordinates of the nodes
  3  QFI(1..NV)           loads (free variables) or prescribed displacements
  4  IBC(1..NV)           0 free, 1 restrained to zero, -1 prescribed displacement
  5  NSPR                 number of springs to ground, 0 to 4
  6  IVSPR(1..NSPR)       variable of each spring (only when NSPR > 0)
  7  SPRK(1..NSPR)        stiffness of each spring (only when NSPR > 0)
  8  K15                  spring between variables 1 and 5 (only when NV = 5)
)";

void INPUT(double& E, double& ARA, double& ALEN, Vec& QFI, Node2& X, Node2& Z, double& ANIT,
           IVec& IBC, Reader& IR, Report& IW, std::array<double, 4>& SPRK,
           std::array<int, 4>& IVSPR, int& NSPR, int& NV, double& K15, double& POISS, int& ITYPE);

void ELEMNT(Vec& FI, Mat4& ESTIF, double AN, const Node2& X, const Node2& Z, const Vec& DT,
            double E, double ARA, double ALEN, int IWRIT, Report& IW, int ICODE, int ITYPE,
            double ALN, double ARN);

void ELUPDT(double& AN, double ANIT, double E, double ARA, double ALEN, const Node2& X,
            const Node2& Z, const Vec& DT, int IWRIT, Report& IW, int ITYPE, double& ARN,
            double& ALN, double POISS);

}  // namespace nlbar::shallow

namespace nlbar {
// The shallow bar as a bar model for the shared iteration loop.
struct ShallowBar {
  static constexpr auto INPUT = &shallow::INPUT;
  static constexpr auto ELEMNT = &shallow::ELEMNT;
  static constexpr auto ELUPDT = &shallow::ELUPDT;
};
}  // namespace nlbar
