// The four plot kinds built from the runs: path, convergence, passes and steps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/barpath/extract.h"
#include "tools/barpath/options.h"
#include "tools/barpath/plot.h"

namespace barpath {

// A legend name from a file name: the base name without its extension, shortened by whole
// words (never in the middle of one) when it is long.
std::string short_name(const std::string& file);

// The reference curve of --ref: two columns x,y; throws ReportError for a bad line.
std::vector<Point> read_reference(const std::string& file);

struct PlotInput {
  const std::vector<Path>& runs;
  const std::vector<std::string>& names;  // legend names, one per run
  const Options& opt;
  const std::vector<Point>* ref = nullptr;
};

// The chart of one kind; throws UsageError when the runs cannot give it (a quantity a run
// does not have, a convergence plot of runs without passes).
Chart make_chart(PlotKind kind, const PlotInput& in);

// What a chart's axes leave of its data: a refusal when nothing is left to draw (a
// logarithmic axis or a range that no point reaches), and a warning per axis that counts the
// values a logarithmic axis cannot show.
struct ChartCheck {
  std::optional<std::string> refusal;
  std::vector<std::string> warnings;
};
ChartCheck check_chart(const Chart& c, const Options& o);

// Throws UsageError when --x or --y names a variable that a run does not have.
void check_axes(const PlotInput& in);

}  // namespace barpath
