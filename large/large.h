// The large-strain bar: input and echo of the structure and bar data (the initial length from
// the node co-ordinates), the state update (axial force, current length and area) and the
// internal force vector and tangent stiffness for four strain measures: ITYPE 1 Green's strain,
// 2 engineering strain, 3 logarithmic strain, 4 logarithmic strain with volume change.
// The argument lists match the shallow bar's, so that one iteration loop serves both.
#pragma once

#include <array>

#include "common/reader.h"
#include "common/report.h"
#include "common/types.h"

namespace nlbar::large {

// The records INPUT reads, as the usage texts of the programs describe them.
inline constexpr const char* kInputRecords =
    R"(Input records (free-form; each record starts on a new line, text after its
values is a comment):
  1  NV ITYPE E ARA POISS ANIT  variables (4 or 5), element type (1 Green's,
                          2 engineering, 3 logarithmic, 4 logarithmic with
                          volume change), modulus, area, Poisson's ratio,
                          initial force
  2  X(1) X(2)            x co-ordinates of the nodes
  3  Z(1) Z(2)            z co-ordinates of the nodes
  4  QFI(1..NV)           loads (free variables) or prescribed displacements
  5  IBC(1..NV)           0 free, 1 restrained to zero, -1 prescribed displacement
  6  NSPR                 number of springs to ground, 0 to 4
  7  IVSPR(1..NSPR)       variable of each spring (only when NSPR > 0)
  8  SPRK(1..NSPR)        stiffness of each spring (only when NSPR > 0)
  9  K15                  spring between variables 1 and 5 (only when NV = 5)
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

}  // namespace nlbar::large

namespace nlbar {
// The large-strain bar as a bar model for the shared iteration loop.
struct LargeBar {
  static constexpr auto INPUT = &large::INPUT;
  static constexpr auto ELEMNT = &large::ELEMNT;
  static constexpr auto ELUPDT = &large::ELUPDT;
};
}  // namespace nlbar
