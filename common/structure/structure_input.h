// The part of the input that both bar models share: loads or prescribed displacements, the
// boundary codes, the springs to ground and the spring between variables 1 and 5, with their
// echo and the checks that keep the spring list inside its four slots and the NV variables.
#pragma once

#include <array>

#include "common/input/reader.h"
#include "common/input/record.h"
#include "common/report/report.h"
#include "common/structure/bar_model.h"
#include "common/types/types.h"

namespace nlbar {

// The records after the bar's own data, the same for both bar models.
inline const std::vector<Record> kStructureRecords{
    {{{.name = "QFI", .kind = Kind::kReal, .extent = "NV"}},
     "always",
     "loads (free variables) or prescribed displacements"},
    {{{.name = "IBC",
       .kind = Kind::kInteger,
       .extent = "NV",
       .usual = "-1 to 1",
       .unusual = "is taken as a prescribed displacement"}},
     "always",
     "0 free, 1 restrained to zero, -1 prescribed displacement"},
    {{{.name = "NSPR", .kind = Kind::kInteger, .admits = "0 to 4", .at_read = true}},
     "always",
     "number of springs to ground"},
    {{{.name = "IVSPR",
       .kind = Kind::kInteger,
       .extent = "NSPR",
       .admits = "1 to NV",
       .at_read = true}},
     "NSPR > 0",
     "variable of each spring"},
    {{{.name = "SPRK", .kind = Kind::kReal, .extent = "NSPR"}},
     "NSPR > 0",
     "stiffness of each spring"},
    {{{.name = "K15", .kind = Kind::kReal}}, "NV = 5", "spring between variables 1 and 5"},
};

// Reads and echoes QFI, IBC, NSPR, IVSPR, SPRK and K15 into d for the d.NV variables the bar
// data gave.
void read_loads_supports_springs(Reader& IR, Report& IW, StructureData& d);

}  // namespace nlbar
