// Writes the pages the browser tests open, from small hand-made runs whose values the tests
// know independently (they are stated here and again, as plain numbers, in page_test.mjs).
//
//   make_page DIR   writes DIR/snap.html (three runs) and DIR/long.html (20,000 increments)
//
// The structure is a shallow bar from node 1 at (0, 0) to node 2 at (100, 5), node 1 pinned,
// pushed down at node 2 through the horizontal position (a drop of 10 is the mirror image):
//   "arc":  bararc, node 2 free in z only, increment k drops node 2 by 0.75 k; it has 2 + k % 3
//           passes, except increment 5, which fails after 10 passes; increment 2 ends on a
//           factor of exactly 0;
//   "spring": baritr, node 2 also free in x on a spring of 50; increment k moves it by
//           (0.2 k, -0.6 k); three passes each;
//   "incremental": barinc, no pass data; increment k drops node 2 by 0.4 k.
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/barpath/html.h"

namespace {

using barpath::PageIncrement;
using barpath::PagePass;
using barpath::PageRun;

constexpr double kEA = 2.0e6;

PageRun bar(const std::string& name, const std::string& program) {
  PageRun r;
  r.name = name;
  r.program = program;
  r.input = name + ".dat";
  r.date = "2024-05-17 10:30";
  r.x = {0.0, 100.0};
  r.z = {0.0, 5.0};
  r.ibc = {1, 1, 1, 0};
  r.qfi = {0.0, 0.0, 0.0, -1.0};
  return r;
}

// The increment of a bar whose node 2 has moved by (u, w): Green's strain gives the force.
PageIncrement state(int k, double u, double w) {
  const double l0 = 100.0 * 100.0 + 25.0, l = (100.0 + u) * (100.0 + u) + (5.0 + w) * (5.0 + w);
  const double force = kEA * (l - l0) / (2.0 * l0);
  PageIncrement i;
  i.inc = k;
  i.dt = {0.0, u, 0.0, w};
  i.axial_force = force;
  const double cx = (100.0 + u) / std::sqrt(l0), cz = (5.0 + w) / std::sqrt(l0);
  i.reac = {-force * cx, force * cx, -force * cz, force * cz};
  i.load_factor = -force * cz;  // the load down at node 2 that the force holds
  return i;
}

std::vector<PagePass> passes(int n, double first, double ratio) {
  std::vector<PagePass> p;
  for (int k = 0; k < n; ++k) p.push_back({k, first * std::pow(ratio, k)});
  return p;
}

std::vector<PageRun> snap() {
  PageRun arc = bar("arc", "bararc");
  arc.betok = 1.0e-6;
  for (int k = 1; k <= 16; ++k) {
    PageIncrement i = state(k, 0.0, -0.75 * k);
    const int n = k == 5 ? 10 : 2 + k % 3;
    i.pass_rows = k == 5 ? passes(10, 0.5, 0.8) : passes(n, 0.5, std::pow(1.0e-7, 1.0 / (n - 1)));
    if (k == 2) i.pass_rows.back().conv_factor = 0.0;
    i.passes = n - 1;
    i.conv_factor = i.pass_rows.back().conv_factor;
    i.load_step = 0.1 * k;
    i.arc_length = 0.75;
    i.stiff_factor = 1.0 - 0.125 * k;
    i.neg_pivots = k >= 6 && k <= 12 ? 1 : 0;
    i.switched = 0;
    i.sign = i.neg_pivots == 1 ? -1 : 1;
    if (k == 5) i.status = barpath::PageStatus::failed;
    arc.increments.push_back(i);
  }
  PageRun spring = bar("spring", "baritr");
  spring.ibc = {1, 0, 1, 0};
  spring.springs = {{2, 50.0}};
  spring.betok = 1.0e-5;
  for (int k = 1; k <= 10; ++k) {
    PageIncrement i = state(k, 0.2 * k, -0.6 * k);
    i.pass_rows = passes(3, 0.1, 1.0e-3);
    i.passes = 2;
    i.conv_factor = i.pass_rows.back().conv_factor;
    i.neg_pivots = 0;
    spring.increments.push_back(i);
  }
  // A name that would end the script element if the page did not escape it.
  PageRun inc = bar("incremental </script><b>", "barinc");
  inc.input = "spring.dat";
  for (int k = 1; k <= 8; ++k) inc.increments.push_back(state(k, 0.0, -0.4 * k));
  return {arc, spring, inc};
}

// A long arc-length run with every column varying at full precision: the size bound's case.
std::vector<PageRun> long_run() {
  PageRun r = bar("long", "bararc");
  r.betok = 1.0e-6;
  for (int k = 1; k <= 20000; ++k) {
    const double t = k / 20000.0;
    PageIncrement i = state(k, 0.0, -12.0 * t + 1.0e-3 * std::sin(k * 0.7));
    i.pass_rows = passes(3, 0.3 + 0.1 * std::sin(k * 1.3), 1.0e-4 * (1.0 + t));
    i.passes = 2;
    i.conv_factor = i.pass_rows.back().conv_factor;
    i.load_step = 0.01 * std::cos(6.0 * t) + 1.0e-7 * k;
    i.arc_length = 6.0e-4 * (1.0 + 0.1 * std::sin(k * 0.01));
    i.stiff_factor = std::cos(3.0 * t) / 3.0;
    i.neg_pivots = t > 0.3 && t < 0.7 ? 1 : 0;
    i.switched = k == 100 ? 1 : 0;
    i.sign = i.neg_pivots == 1 ? -1 : 1;
    r.increments.push_back(i);
  }
  return {r};
}

bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_page DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  if (!write(dir + "/snap.html",
             barpath::html_page(snap(), "Snap-through <shallow bar> & springs")) ||
      !write(dir + "/long.html", barpath::html_page(long_run(), "A long run"))) {
    std::cerr << "make_page: " << dir << ": cannot write the pages\n";
    return 1;
  }
  return 0;
}
