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

void INPUT(double& E, double& ARA, double& ALEN, Vec& QFI, Node2& X, Node2& Z, double& ANIT,
           IVec& IBC, Reader& IR, Report& IW, std::array<double, 4>& SPRK,
           std::array<int, 4>& IVSPR, int& NSPR, int& NV, double& K15, double& POISS,
           int& ITYPE);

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
