// The seam between a structure and the solution controls: read_solution_controls looks at the
// structure's boundary codes only, one per variable, whatever their number, and the one bar
// passes the first NV of its five slots. The stop texts are those bararc prints for INPUT2 1100.
#include "path/controls.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/stop/stop.h"

namespace nlbar::arc {
namespace {

// Arc-length control with modified Newton-Raphson: the controls that refuse prescribed
// displacements (IARC = 1 on line 1, ITERTY = 2, then the arc-length group DLDES DLMX DLMN).
constexpr const char* kArcModified = "1 3 0 0 1 0 0\n.01 2 5 0\n2 9 .1\n";

// The explanation of the stop, or "" when the controls were read to the end.
template <class Structure>
std::string refusal(const Structure& structure) {
  std::istringstream in(kArcModified);
  std::ostringstream out;
  Reader IR(in, "in.dat");
  Report IW(out);
  Shared sh;
  try {
    const SolutionControls c = read_solution_controls(IR, IW, structure, sh);
    EXPECT_EQ(c.DLMX, 9.0);
    return "";
  } catch (const Stop& s) {
    EXPECT_EQ(s.message, "INPUT2 1100");
    return s.explanation;
  }
}

std::string explanation(const std::string& code) {
  return "in.dat, line 1: IARC = 1: arc-length control with modified Newton-Raphson (ITERTY = "
         "2) cannot take prescribed displacements, and " +
         code;
}

TEST(SolutionControls, TrussCodesOfAnyNumberAreAllLookedAt) {
  struct Case {
    const char* what;
    std::vector<int> IBC;
    std::string refusal;
  };
  const Case cases[] = {
      {"nine variables, none prescribed", {1, 1, 0, 0, 0, 0, 0, 1, 0}, ""},
      {"the first prescribed past the fifth",
       {1, 1, 0, 0, 0, 0, 0, -1, -1},
       explanation("IBC(8) = -1")},
      {"the last of twelve", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, -1}, explanation("IBC(12) = -1")},
      {"a structure of two variables", {0, -1}, explanation("IBC(2) = -1")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(refusal(Codes(k.IBC)), k.refusal);
  }
}

// The bar's fifth slot lies beyond a structure of four variables: whatever it holds is no
// variable of the bar.
TEST(SolutionControls, OneBarPassesItsFirstNvCodes) {
  StructureData d;
  d.IBC = {1, 0, 1, 0, -1};
  d.NV = 4;
  EXPECT_EQ(refusal(d), "");
  d.NV = 5;
  EXPECT_EQ(refusal(d), explanation("IBC(5) = -1"));
}

}  // namespace
}  // namespace nlbar::arc
