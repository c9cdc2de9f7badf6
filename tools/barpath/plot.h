// A chart as a self-contained SVG 1.1 file: axes (linear or logarithmic, with ranges or
// padded to the data), series with their own colour and marker, failed increments as
// crosses, marked points and spans, horizontal reference lines and a legend.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/barpath/axes.h"
#include "tools/barpath/colours.h"

namespace barpath {

struct Series {
  std::string name;                       // legend text
  int style = 0;                          // index of its marker, and of its colour by default
  std::string colour;                     // "#rrggbb"; empty: the palette colour of `style`
  bool legend = true;                     // has a legend entry
  std::vector<std::vector<Point>> lines;  // polylines, in data units
  std::vector<Point> failed;              // failed increments, drawn as crosses
  std::vector<Point> switches;            // load control switched to arc-length control here
  std::vector<Point> reversals;           // the sign rule reversed the load step here
  std::vector<std::vector<Point>> spans;  // stretches with negative pivots
  std::vector<Point> bifurcations;        // a probable bifurcation point passed here
  bool reference = false;                 // a thin grey reference curve, no markers
  bool dashed = false;
};

struct Axis {
  std::string label;
  bool log = false;
  std::optional<double> lo, hi;  // the range asked for; padded to the data where not given
  bool integer = false;          // only whole-number ticks (increments, passes)
};

struct HLine {
  double y = 0.0;
  std::string label;
};

// A colour bar beside the plot: what the sequential colours of the series stand for.
struct ColourBar {
  std::string title;
  double lo = 0.0, hi = 1.0;  // the values of the lightest and the darkest colour
  bool integer = false;       // only whole-number ticks
};

struct Chart {
  std::string title;
  Axis x, y;
  std::vector<Series> series;
  std::vector<HLine> hlines;
  std::string note;                      // a line under the title, when something is not drawn
  std::optional<ColourBar> colour_bar;   // drawn in the legend column
  std::vector<std::string> legend_text;  // lines of text closing the legend
};

// The whole SVG file.
std::string svg_chart(const Chart& c);

// Text for an XML attribute or element.
std::string xml(const std::string& s);

}  // namespace barpath
