// The large-strain bar: input and echo of the structure and bar data (the initial length from
// the node co-ordinates), the state update (axial force, current length and area) and the
// internal force vector and tangent stiffness for four strain measures: ITYPE 1 Green's strain,
// 2 engineering strain, 3 logarithmic strain, 4 logarithmic strain with volume change.
// It meets the bar-model interface of the shallow bar, so that one iteration loop serves both.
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

namespace nlbar::large {

// The records INPUT reads: the bar's own, then those of the structure.
inline const std::vector<Record> kRecords = [] {
  std::vector<Record> r{
      {{{.name = "NV", .kind = Kind::kInteger, .admits = "4 or 5", .stop = "INPUT 1000"},
        {.name = "ITYPE", .kind = Kind::kInteger, .admits = "1 to 4"},
        {.name = "E", .kind = Kind::kReal, .admits = "not 0", .why = "the bar has no stiffness"},
        {.name = "ARA", .kind = Kind::kReal, .admits = "above 0"},
        {.name = "POISS", .kind = Kind::kReal},
        {.name = "ANIT", .kind = Kind::kReal}},
       "always",
       "variables, element type (1 Green's strain, 2 engineering strain, 3 logarithmic strain, 4 "
       "logarithmic strain with volume change), Young's modulus, area, Poisson's ratio, initial "
       "axial force"},
      {{{.name = "X", .kind = Kind::kReal, .extent = "2"}},
       "always",
       "x co-ordinates of the nodes"},
      {{{.name = "Z", .kind = Kind::kReal, .extent = "2"}},
       "always",
       "z co-ordinates of the nodes"},
  };
  r.insert(r.end(), kStructureRecords.begin(), kStructureRecords.end());
  return r;
}();

// The records INPUT reads, as the usage texts of the programs describe them.
inline const std::string kInputRecords = std::string(kRecordsIntro) + usage_lines(kRecords, 1);

// Reads and echoes the bar data (NV, ITYPE, E, ARA, POISS, ANIT, then X and Z, from which
// ALEN) and the structure records that follow into d.
void INPUT(Reader& IR, Report& IW, StructureData& d);

// ELEMNT: the bar's internal force vector and tangent stiffness at the current length and area
// of bar.state and the axial force args.AN, as the last update left them (not recomputed).
void form_element(BarView bar, ElementArgs args, ElementOut out, Writes w);

// ELUPDT: the current length, the current area and the axial force from the total
// displacements.
BarUpdate update(BarView bar, const Vec& DT, Writes w);

}  // namespace nlbar::large

namespace nlbar {
// The large-strain bar as a bar model for the shared iteration loop.
struct LargeBar {
  static StructureData read_input(Reader& IR, Report& IW) { return read_by(large::INPUT, IR, IW); }
  static constexpr auto update = &large::update;
  static constexpr auto form_element = &large::form_element;
};
static_assert(BarModel<LargeBar>);
}  // namespace nlbar
