// The solution controls of the path-following program: the groups of the input file that
// follow the structure section, each echoed as it is read, the optional groups read only when
// their switches ask for them, and the checks on switch combinations and values.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "common/input/reader.h"
#include "common/input/record.h"
#include "common/report/report.h"
#include "common/types/types.h"
#include "path/records.h"

namespace nlbar::arc {

// A text that quotes the line-search limit, '#' standing for it: made from kMaxLineSearches
// when compiled, so that the texts follow the limit.
template <std::size_t N>
consteval std::array<char, N> with_search_limit(const char (&text)[N]) {
  static_assert(kMaxLineSearches >= 0 && kMaxLineSearches <= 9, "one digit");
  std::array<char, N> out{};
  for (std::size_t i = 0; i < N; ++i)
    out[i] = text[i] == '#' ? static_cast<char>('0' + kMaxLineSearches) : text[i];
  return out;
}
inline constexpr auto kIlsmxWhy =
    with_search_limit("below 0: 0 turns the line searches off, and a pass makes at most #");
inline constexpr auto kIterationsHelp = with_search_limit(
    "tolerance, 1 full / 2 modified Newton-Raphson, passes per increment, line searches per "
    "pass (0 none, at most #)");

// The solution-control records, numbered after the bar records (10 to 16).
inline const std::vector<Record>& control_records() {
  static const std::vector<Record> records{
      {{{.name = "FACI", .kind = Kind::kReal},
        {.name = "NINC", .kind = Kind::kInteger, .usual = "at least 0", .unusual = kNincUnusual},
        {.name = "IWRIT", .kind = Kind::kInteger, .usual = "0 or 1", .unusual = kIwritUnusual},
        {.name = "IAUTO", .kind = Kind::kInteger, .admits = "0 or 1"},
        {.name = "IARC", .kind = Kind::kInteger, .admits = "0 or 1"},
        {.name = "IACC", .kind = Kind::kInteger, .admits = "0 or 1"},
        {.name = "IRES", .kind = Kind::kInteger, .admits = "0 or 1"}},
       "always",
       "load-factor increment (the first one under automatic increments), increments, write "
       "control, 0 fixed / 1 automatic increments, 0 load / 1 arc-length control, 0 / 1 "
       "acceleration of modified Newton-Raphson, 0 fresh run / 1 restart from RESIN"},
      {{{.name = "BETOK", .kind = Kind::kReal, .usual = "above 0", .unusual = kBetokUnusual},
        {.name = "ITERTY", .kind = Kind::kInteger, .admits = "1 or 2"},
        {.name = "ITEMX",
         .kind = Kind::kInteger,
         .usual = "at least 1",
         .unusual = "leaves no pass to make, so no increment can converge"},
        {.name = "ILSMX",
         .kind = Kind::kInteger,
         .admits = "at least 0",
         .why = {kIlsmxWhy.data(), kIlsmxWhy.size() - 1}}},
       "always",
       {kIterationsHelp.data(), kIterationsHelp.size() - 1}},
      {{{.name = "PERMLS", .kind = Kind::kReal},
        {.name = "AMPMX", .kind = Kind::kReal},
        {.name = "ETMXA", .kind = Kind::kReal},
        {.name = "ETMNA", .kind = Kind::kReal}},
       "ILSMX not 0",
       "line-search tolerance on the ratio of inner products, largest growth of the step length, "
       "largest and smallest total step length"},
      {{{.name = "ITDES",
         .kind = Kind::kInteger,
         .admits = "at least 0",
         .why = "negative: increments are scaled by the square root of it"},
        {.name = "FACMX", .kind = Kind::kReal},
        {.name = "FACMN", .kind = Kind::kReal},
        {.name = "ISWCH", .kind = Kind::kInteger, .admits = "0 or 1"}},
       "IAUTO = 1",
       "desired passes per increment, largest and smallest load increment, 1 = switch to "
       "arc-length control when the structure softens"},
      {{{.name = "CSTIFS", .kind = Kind::kReal}},
       "IAUTO = 1 and ISWCH = 1",
       "the stiffness parameter below which the switch happens"},
      {{{.name = "DLDES", .kind = Kind::kReal},
        {.name = "DLMX", .kind = Kind::kReal},
        {.name = "DLMN", .kind = Kind::kReal}},
       "IARC = 1",
       "desired, largest and smallest arc length (all 0: taken from the first load increment)"},
      {{{.name = "R1C",
         .kind = Kind::kReal,
         .admits = "not 0",
         .why = "zero with IACC = 1: the acceleration cut-out divides by it"},
        {.name = "R2C", .kind = Kind::kReal}},
       "IACC = 1",
       "cut-out parameters of the acceleration"},
  };
  return records;
}

// The controls that INPUT2 fills; IAUTO, ITEMX, the line-search controls, IACC, R1C and R2C
// go to the run-long records of Shared instead.
struct SolutionControls {
  double FACI = 0.0;
  int NINC = 0;
  int IWRIT = 0;
  int IARC = 0;
  int IRES = 0;
  double BETOK = 0.0;
  int ITERTY = 0;
  int ITDES = 0;
  double FACMX = 0.0;
  double FACMN = 0.0;
  int ISWCH = 0;
  double CSTIFS = 0.0;
  double DLDES = 0.0;
  double DLMX = 0.0;
  double DLMN = 0.0;
};

// Reads groups 1 and 2 always, then the line-search group (ILSMX not 0), the automatic-
// increment groups (IAUTO = 1, the switch threshold only with ISWCH = 1), the arc-length
// group (IARC = 1) and the acceleration group (IACC = 1) into c, and IAUTO, ITEMX, the
// line-search controls, IACC, R1C and R2C straight into the shared records. A value whose
// group is not read keeps what it held. Stops "INPUT2 1009" (acceleration with full
// Newton-Raphson or arc-length control) and "INPUT2 1100" (prescribed displacements with
// arc-length control and modified Newton-Raphson); throws InputError on a switch value with no
// defined meaning. IBC holds the boundary codes of the structure, one per variable (its length
// is the number of variables NV): they are looked at only for the prescribed displacements
// that arc-length control with modified Newton-Raphson cannot take.
void INPUT2(Reader& IR, Report& IW, Codes IBC, SolutionControls& c, Shared& sh);

}  // namespace nlbar::arc
