// Reading a run trace: the constant data of the run from its "# name = value" lines, then
// one row per pass and per increment, at full precision.
#pragma once

#include "tools/barpath/extract.h"

namespace barpath {

constexpr const char* kTraceFirstLine = "# nlbar trace = 1";

// Reads the rest of a trace from `in`, whose first line was kTraceFirstLine; the increments go
// to `rows` as they are read (see read_run).
Path read_trace(LineReader& in, RowSink* rows = nullptr);

}  // namespace barpath
