// The shallow bar: input and echo of the structure and bar data, the bar's internal force
// vector and tangent stiffness, and the axial-force update. The bar axis runs along x; the
// transverse displacements enter the strain through the initial slope and a quadratic term.
// The argument lists match the large-strain bar's, so that one iteration loop serves both;
// the large-strain slots (X, ITYPE, ALN, ARN, POISS) are accepted and ignored.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/reader.h"
#include "common/record.h"
#include "common/report.h"
#include "common/structure_input.h"
#include "common/types.h"

namespace nlbar::shallow {

// The records INPUT reads: the bar's own, then those of the structure.
inline const std::vector<Record> kRecords = [] {
  std::vector<Record> r{
      {{{.name = "NV", .kind = Kind::kInteger, .admits = "4 or 5", .stop = "INPUT 1000"},
        {.name = "EA", .kind = Kind::kReal, .admits = "not 0", .why = "the bar has no stiffness"},
        {.name = "AL", .kind = Kind::kReal, .admits = "not 0", .why = "the bar has no length"},
        {.name = "ANIT", .kind = Kind::kReal}},
       "always",
       "variables, axial rigidity, length, initial axial force"},
      {{{.name = "Z", .kind = Kind::kReal, .extent = "2"}},
       "always",
       "z co-ordinates of the nodes"},
  };
  r.insert(r.end(), kStructureRecords.begin(), kStructureRecords.end());
  return r;
}();

// The records INPUT reads, as the usage texts of the programs describe them.
inline const std::string kInputRecords = std::string(kRecordsIntro) + usage_lines(kRecords, 1);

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
