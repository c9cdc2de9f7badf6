// How the runs and the increments of a plot are told apart: palette colours and markers, or
// for a family of runs labelled by numbers (a sweep) the sequential colour of each run's value
// and a colour bar; and the increments of a plot as a short list for its title.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/barpath/plot.h"

namespace barpath {

// A family of runs labelled by numbers (a sweep): every label "NAME = value" with one NAME, or
// every label a bare value; three runs or more, not all of one value.
struct Sweep {
  std::string title;
  std::vector<double> values;
  double lo = 0.0, hi = 1.0;
};

std::optional<Sweep> sweep_of(const std::vector<std::string>& names);

// How the runs are told apart: palette colours and markers, or in a sweep the sequential
// colour of each run's value, one marker, and a colour bar in place of the legend entries.
struct RunLook {
  std::optional<Sweep> sweep;
  std::string colour(size_t s) const {
    return sweep ? sequential_colour((sweep->values[s] - sweep->lo) / (sweep->hi - sweep->lo))
                 : palette_colour(static_cast<int>(s));
  }
  int style(size_t s) const { return sweep ? 0 : static_cast<int>(s); }
  void dress(Series& se, size_t s) const {
    se.colour = colour(s), se.style = style(s), se.legend = !sweep;
  }
  void finish(Chart& c) const {
    if (sweep) c.colour_bar = ColourBar{sweep->title, sweep->lo, sweep->hi, false};
  }
};

// The look of runs named `names` (the legend names, one per run).
RunLook look_of(const std::vector<std::string>& names);

// Increment numbers as a short list: "1-3, 5".
std::string inc_text(const std::set<int>& incs);

}  // namespace barpath
