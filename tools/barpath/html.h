// The browser page of one or several runs: the load-deflection path with quantities chosen
// from menus, the deformed bar at a chosen increment, the convergence of that increment's
// passes and a table of its values, in one self-contained HTML file (its own script, styles
// and SVG; no network, no other files).
//
// The runs are given as plain data filled from a run trace (or from a report, which then has
// no pass data). The page embeds the values it shows as one JSON object, each real in a form
// that reads back to the same double; only when that would make the page larger than the
// size budget are the reals kept to single precision, and the page says so.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace barpath {

// One pass of an increment's iterations: what the convergence plot draws.
struct PagePass {
  int pass = 0;              // 0 = the test after the predictor
  double conv_factor = 0.0;  // out-of-balance norm over the reference norm
};

// How an increment ended: on the path, or set back (and then drawn apart as a cross).
enum class PageStatus { converged, failed, last_pass };

// One increment. Quantities the program does not have stay empty.
struct PageIncrement {
  int inc = 0;
  double load_factor = 0.0;
  std::vector<double> dt;    // total displacements, NV values
  std::vector<double> reac;  // reactions, NV values
  double axial_force = 0.0;
  std::optional<int> passes;          // passes used
  std::optional<double> conv_factor;  // the last pass's factor
  std::optional<double> load_step, arc_length, stiff_factor;
  std::optional<int> neg_pivots, switched, sign;
  PageStatus status = PageStatus::converged;
  std::vector<PagePass> pass_rows;  // empty when the source holds no pass data
  // A truss: its monitored displacements (PageRun::monitors), and 1 where a probable
  // bifurcation point was passed.
  std::vector<double> mon;
  std::optional<int> bifurcation;
  // A truss: the quantities read from its fields file (PageRun::fields); empty where the file
  // has no state of the increment.
  std::vector<std::optional<double>> fields;
};

struct PageSpring {
  int variable = 1;  // IVSPR: 1 x of node 1, 2 x of node 2, 3 z of node 1, 4 z of node 2
  double stiffness = 0.0;
};

// One run: its constant data and its increments in order.
struct PageRun {
  std::string name;     // legend text
  std::string program;  // barinc, barnew, baritr, bararc or bartruss
  std::string input;    // the input file as the run named it (empty when the source does not)
  std::string source;   // the report or trace the run was read from
  std::string date;     // when the run was made, as the page shows it
  int nv = 4;           // a truss: 0, its displacements are the monitored ones
  std::vector<std::string> monitors;  // a truss's monitored displacements: u13z, ...
  std::vector<std::string> fields;    // a truss's quantities asked for from its fields file
  std::array<double, 2> x{0.0, 0.0};  // node x co-ordinates (shallow bar: 0 and AL)
  std::array<double, 2> z{0.0, 0.0};
  std::vector<int> ibc;     // NV boundary codes
  std::vector<double> qfi;  // NV reference loads or prescribed displacements
  std::vector<PageSpring> springs;
  std::optional<double> k15;    // NV = 5
  std::optional<double> betok;  // the convergence tolerance (not for barinc)
  std::string stop;             // the stop message of a run that ended early, else empty
  std::vector<PageIncrement> increments;
  std::size_t thinned_from = 0;  // increments the run made (not 0), when `increments` has some
  // A truss with its fields file: the structure view's data as a JSON object (truss_view.h),
  // embedded as it is and outside the size budget; empty for none.
  std::string view;
};

// The base64 text of `bytes`.
std::string base64(const std::vector<unsigned char>& bytes);

// Pages larger than this (not counting the structure views) keep their reals to single precision.
constexpr std::size_t kPageBudget = 2'900'000;

// The whole HTML file.
std::string html_page(const std::vector<PageRun>& runs, const std::string& title);

// The JSON object the page embeds; `single` keeps the reals of the bulk columns (pass factors,
// and with `all` every per-increment real) to single precision.
enum class PagePrecision { exact, single_passes, single_all };
std::string page_data(const std::vector<PageRun>& runs, PagePrecision precision);

}  // namespace barpath
