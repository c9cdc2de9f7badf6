// The colours of barpath's plots: a palette for runs told apart by kind, a sequential map for
// values in order (increments, a sweep's labels), and lighter shades of a colour.
#pragma once

#include <string>

namespace barpath {

// The palette colour of a style (colour-blind safe, apart from the grey grid).
std::string palette_colour(int style);
// A sequential colour for t in 0..1, from light to dark, with a steady fall in lightness so
// that the order of the values reads without a legend.
std::string sequential_colour(double t);
// `colour` mixed with white: `white` 0 keeps it, 1 is white.
std::string lighter(const std::string& colour, double white);

}  // namespace barpath
