// The part of the input that both bar models share: loads or prescribed displacements, the
// boundary codes, the springs to ground and the spring between variables 1 and 5, with their
// echo and the checks that keep the spring list inside its four slots and the NV variables.
#pragma once

#include <array>

#include "common/reader.h"
#include "common/report.h"
#include "common/types.h"

namespace nlbar {

void read_loads_supports_springs(Reader& IR, Report& IW, int NV, Vec& QFI, IVec& IBC, int& NSPR,
                                 std::array<int, 4>& IVSPR, std::array<double, 4>& SPRK,
                                 double& K15);

}  // namespace nlbar
