// The path table: one row per increment of every report, as comma-separated values.
#pragma once

#include <string>
#include <vector>

#include "tools/barpath/extract.h"

namespace barpath {

// A number in the fewest digits that read back as the same double ("0.01", "-899.87",
// "1e+121"); "NaN", "Infinity" and "-Infinity" for the values that are not finite.
std::string number_text(double v);

// The table with its header row, lines ended by CR LF, cells quoted where they hold a comma,
// a double quote or a line end (doubled quotes inside).
std::string csv_table(const std::vector<Path>& paths);

}  // namespace barpath
