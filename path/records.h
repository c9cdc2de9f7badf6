// The run-long shared records of the path-following program, besides the bar data and bar
// state: iteration control, line search and acceleration. All members start at zero.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "common/types/types.h"

namespace nlbar::arc {

// Iteration control: IAUTO and ITEMX from the solution controls; ITE and BETA left by ITER
// for the driver and the automatic increment sizing.
struct ITCTL {
  int IAUTO = 0;
  int ITE = 0;
  int ITEMX = 0;
  double BETA = 0.0;
};

// Trials one search may make: the largest ILSMX the program accepts. A search keeps its
// trial steps in this many slots and two more (the start and the step chosen last).
inline constexpr int kMaxLineSearches = 8;

// Line search: controls from the input. ILSMX_refusal is the
// input-error line the search's stop on a too large ILSMX carries (empty when ILSMX is in range).
struct LSDATA {
  int ILSMX = 0;
  double PERMLS = 0.0;
  double AMPMX = 0.0;
  double ETMXA = 0.0;
  double ETMNA = 0.0;
  std::string ILSMX_refusal{};
};

// Acceleration of modified Newton-Raphson: the switch and the two cut-out parameters (the
// previous pass's correction and residual are the path follower's).
struct ACCDAT {
  int IACC = 0;
  double R1C = 0.0;
  double R2C = 0.0;
};

// What the last line search tried, kept for the run trace only (no routine reads it): the
// trials evaluated (the full step first), their ratios, and the step length it accepted.
struct LineSearchTrials {
  int count = 0;
  std::array<double, kMaxLineSearches + 2> ratios{};
  std::optional<double> accepted;
};

// Everything the routines of the path-following program share, passed by reference.
struct Shared {
  BARDAT bardat;
  BARSTA barsta;
  ITCTL itctl;
  LSDATA lsdata;
  ACCDAT accdat;
  LineSearchTrials lstrials;
};

}  // namespace nlbar::arc
