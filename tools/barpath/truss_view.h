// The structure view of a truss on the browser page: the truss of a bartruss run (its nodes,
// bars, codes, springs and loads) and every state of its fields file (displacements and bar
// forces), as the JSON object the page's view script reads.
#pragma once

#include <string>

#include "tools/barpath/truss_vtk.h"

namespace barpath {

// The view's data. Node co-ordinates are kept exact; the states' displacements and forces are
// kept to single precision (what a drawing needs), as base64 typed arrays, so that a dome of
// 10,000 bars over 50 increments stays a few megabytes.
std::string truss_view_json(const TrussRunFiles& run);

}  // namespace barpath
