// The shallow bar: input and echo of the structure and bar data, the bar's internal force
// vector and tangent stiffness, and the axial-force update. The bar axis runs along x; the
// transverse displacements enter the strain through the initial slope and a quadratic term.
// It meets the bar-model interface of the large-strain bar, so that one iteration loop serves
// both.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/input/reader.h"
#include "common/input/record.h"
#include "common/report/report.h"
#include "common/structure/bar_model.h"
#include "common/structure/structure_input.h"
#include "common/types/types.h"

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

// Reads and echoes the bar data (NV, EA, AL, ANIT, then Z) and the structure records that
// follow into d: E takes EA, ARA is 1 and ALEN is AL; X, POISS and ITYPE are left as they were.
void INPUT(Reader& IR, Report& IW, StructureData& d);

// ELEMNT: the bar's internal force vector and tangent stiffness at the axial force args.AN.
void form_element(BarView bar, ElementArgs args, ElementOut out, Writes w);

// ELUPDT: the axial force from the total displacements. The shallow bar keeps its length and
// area: they stay AL and 1.
BarUpdate update(BarView bar, const Vec& DT, Writes w);

}  // namespace nlbar::shallow

namespace nlbar {
// The shallow bar as a bar model for the shared iteration loop.
struct ShallowBar {
  static StructureData read_input(Reader& IR, Report& IW) {
    return read_by(shallow::INPUT, IR, IW);
  }
  static constexpr auto update = &shallow::update;
  static constexpr auto form_element = &shallow::form_element;
};
static_assert(BarModel<ShallowBar>);
}  // namespace nlbar
