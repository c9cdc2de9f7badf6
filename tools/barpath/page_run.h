// The runs barpath has read, as the browser page shows them: the one place where a run's
// data (from a report or a trace) become the page's.
#pragma once

#include <string>

#include "tools/barpath/extract.h"
#include "tools/barpath/html.h"

namespace barpath {

// The page's run for `p`, shown as `name`; its date is the modification time of the file it
// was read from (p.name), as "YYYY-MM-DD HH:MM" in local time, empty when that is unknown.
PageRun page_run(const Path& p, const std::string& name);

// The modification time of `file` as "YYYY-MM-DD HH:MM" (local time); empty when the file
// cannot be examined.
std::string file_date(const std::string& file);

}  // namespace barpath
