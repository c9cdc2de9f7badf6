// The command line of barpath: its options, their checks and the usage text.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/barpath/quantity.h"

namespace barpath {

enum class PlotKind { path, convergence, passes, steps };

struct Range {
  std::optional<double> lo, hi;
};

struct Options {
  std::vector<std::string> inputs;
  std::vector<std::string> labels;  // --label, one per input in order
  std::optional<std::string> csv;   // "-": standard output
  std::optional<std::string> html;  // the browser page
  std::vector<std::pair<std::string, PlotKind>> svgs;
  std::optional<Quantity> x, y;
  Range xrange, yrange;
  bool logx = false, logy = false;
  std::set<int> incs;  // --inc; empty: all
  std::optional<std::string> ref, title;
  // --vtk DIR: the VTK files of a bartruss fields file (the one input), its truss read from
  // --input FILE or the input the fields file names.
  std::optional<std::string> vtk, truss_input;
  bool help = false, version = false;
};

// A bad command line, with its one-line message (without "barpath: ").
struct UsageError {
  std::string message;
};

// Throws UsageError for an unknown option, a missing or bad value.
Options parse_options(int argc, char** argv);

extern const char* const kUsage;

}  // namespace barpath
