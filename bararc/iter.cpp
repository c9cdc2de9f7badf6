// The iteration loop of the path-following program (being built).
#include "bararc/iter.h"

namespace nlbar::arc {

void ITER(Vec&, double&, double, const Vec&, const IVec&, int, Report&, Mat5&, Vec&, int, int,
          Vec&, Vec&, Vec&, const Vec&, Vec&, double&, double, int, Shared&) {}

}  // namespace nlbar::arc
