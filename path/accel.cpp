// Acceleration of modified Newton-Raphson.
#include "path/accel.h"

namespace nlbar::arc {

std::optional<AccelFactors> accelerate(Values RHS, const AccelInput& in, const AccelMemory& m,
                                       Writes w) {
  const CValues RSTART = in.RSTART;
  const Codes IBC = in.IBC;
  const int NV = static_cast<int>(RHS.size());
  const double ETA = in.ETA;
  const double R1C = m.R1C;
  const double R2C = m.R2C;
  const Values DOLD = m.DOLD;
  const Values ROLD = m.ROLD;
  std::optional<AccelFactors> applied;
  // The first pass of an increment has no previous correction of its own: what DOLD and
  // ROLD hold then belongs to another increment and must not be used.
  if (in.ITE != 1) {
    double s1 = 0.0;
    double s2 = 0.0;
    double s3 = 0.0;
    for (int i = 0; i < NV; ++i) {
      if (IBC[i] != 0) continue;
      s1 = s1 + (RSTART[i] - ROLD[i]) * DOLD[i];
      s2 = s2 + DOLD[i] * RSTART[i];
      s3 = s3 + (RSTART[i] - ROLD[i]) * RHS[i];
    }
    if (s1 != 0.0) {
      const double q = s2 / s1;
      const double A = 1.0 - q;
      const double B = -q - A * s3 / (ETA * s1);
      // The cut-outs keep the secant update from wild scalings where the residual change is
      // a poor guide. Comparisons are written so that a value that is not a number fails,
      // and B / A is formed only once A has passed.
      bool accept = 1.0 / R1C <= A && A <= R1C;
      if (accept) {
        const double BA = B / A;
        accept = -R2C / 2.0 <= BA && BA <= R2C;
      }
      if (accept) {
        for (int i = 0; i < NV; ++i) {
          if (IBC[i] != 0) continue;
          RHS[i] = A * RHS[i] + B * ETA * DOLD[i];
        }
        if (w.IWRIT == 1) w.IW.write(R"(/ 1X "ACCN. WITH A = " G13.4 " B = " G13.4)"_layout, A, B);
        applied = AccelFactors{A, B};
      }
    }
  }
  for (int i = 0; i < NV; ++i) {
    if (IBC[i] != 0) continue;
    DOLD[i] = RHS[i];
    ROLD[i] = RSTART[i];
  }
  return applied;
}

}  // namespace nlbar::arc
