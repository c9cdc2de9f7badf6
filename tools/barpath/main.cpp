// barpath: turns reports of barinc, barnew, baritr and bararc into load-deflection paths.
//
// It reads each report, tells from its content which program wrote it, and takes per
// increment the load factor, the final total displacements, reactions and bar force, the
// number of corrections and the last convergence factor (bararc also the current stiffness
// factor and the negative pivots). It writes them as a table (CSV) and plots load factor
// against one displacement variable (SVG), one series per report, so that the purely
// incremental path, the iterated one and the arc-length one of a structure can be compared.
//
//   barpath snap.txt --svg snap.svg
//   barpath inc.txt itr.txt arc.txt --csv paths.csv --svg paths.svg --x 4 --title "Bar"
//
// Exit codes: 0 written (a report that ends early still gives its path, with a note on
// standard error); 2 bad command line, a missing file or a file that is not such a report,
// and then nothing is written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/barpath/extract.h"
#include "tools/barpath/plot.h"
#include "tools/barpath/table.h"

namespace {

constexpr const char* kUsage =
    "usage: barpath REPORT... [--csv FILE] [--svg FILE] [--x N] [--title TEXT]\n"
    "\n"
    "Reads reports of barinc, barnew, baritr and bararc and writes their load-deflection\n"
    "paths: one table row per increment, and a plot of load factor against a displacement.\n"
    "\n"
    "  --csv FILE    write the table to FILE as comma-separated values\n"
    "  --svg FILE    write the plot to FILE as an SVG image\n"
    "  --x N         displacement variable on the horizontal axis, 1 to NV (default: the\n"
    "                one that moves most over the first report's path)\n"
    "  --title TEXT  heading of the plot\n"
    "  --help        this text\n"
    "\n"
    "Without --csv or --svg the table goes to standard output.\n"
    "Variables: 1 x-displacement of node 1, 2 x-displacement of node 2, 3 z-displacement of\n"
    "node 1, 4 z-displacement of node 2, 5 extra variable joined to variable 1 by the spring\n"
    "K15.\n";

constexpr const char* kVariables[] = {"x-displacement of node 1", "x-displacement of node 2",
                                      "z-displacement of node 1", "z-displacement of node 2",
                                      "extra variable joined to variable 1 by the spring K15"};

struct Options {
  std::vector<std::string> reports;
  std::optional<std::string> csv, svg, title, x;
  bool help = false;
};

struct UsageError {
  std::string message;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a.size() < 2 || a[0] != '-') {
      o.reports.push_back(a);
      continue;
    }
    std::string name = a, value;
    bool inline_value = false;
    if (size_t eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inline_value = true;
    }
    std::optional<std::string>* slot = name == "--csv"     ? &o.csv
                                       : name == "--svg"   ? &o.svg
                                       : name == "--x"     ? &o.x
                                       : name == "--title" ? &o.title
                                                           : nullptr;
    if (!slot) throw UsageError{"unknown option " + name};
    if (!inline_value) {
      if (i + 1 >= argc) throw UsageError{name + " needs a value"};
      value = argv[++i];
    }
    if (value.empty() && name != "--title") throw UsageError{name + " needs a value"};
    *slot = value;
  }
  if (!o.help && o.reports.empty()) throw UsageError{"no report given"};
  return o;
}

// The variable that moves most over a path (the lowest number on a tie); 0 when the path
// has no point.
int widest_variable(const barpath::Path& p) {
  int best = 0;
  double widest = -1.0;
  for (int v = 0; v < p.nv; ++v) {
    double lo = INFINITY, hi = -INFINITY;
    for (const barpath::Row& r : p.rows) {
      if (r.failed || !r.dt[v] || !std::isfinite(*r.dt[v])) continue;
      lo = std::min(lo, *r.dt[v]);
      hi = std::max(hi, *r.dt[v]);
    }
    if (lo <= hi && hi - lo > widest) widest = hi - lo, best = v + 1;
  }
  return best;
}

bool write_file(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  // 1. Read the command line.
  Options opt;
  try {
    opt = parse(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "barpath: " << e.message << " (barpath --help shows the usage)\n";
    return 2;
  }
  if (opt.help) {
    std::cout << kUsage;
    return 0;
  }

  // 2. Read every report before anything is written, so that bad input leaves no file.
  std::vector<barpath::Path> paths;
  try {
    for (const std::string& r : opt.reports) paths.push_back(barpath::read_report(r));
  } catch (const barpath::ReportError& e) {
    std::cerr << "barpath: " << e.what() << '\n';
    return 2;
  }

  // 3. The displacement variable of the plot: given, or the one that moves most.
  int x = 0;
  if (opt.x) {
    size_t used = 0;
    try {
      x = std::stoi(*opt.x, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != opt.x->size()) {
      std::cerr << "barpath: --x " << *opt.x << " is not a whole number\n";
      return 2;
    }
    for (const barpath::Path& p : paths) {
      if (x < 1 || x > p.nv) {
        std::cerr << "barpath: --x " << *opt.x << " is outside 1 to " << p.nv << " (NV of "
                  << p.name << ")\n";
        return 2;
      }
    }
  } else {
    for (const barpath::Path& p : paths) {
      if ((x = widest_variable(p)) != 0) break;
    }
    if (x == 0) x = 1;
  }

  // 4. Reports that end early give their path up to the last complete increment.
  for (const barpath::Path& p : paths) {
    if (!p.early.empty()) std::cerr << "barpath: " << p.name << ": " << p.early << '\n';
  }

  // 5. The table.
  const std::string table = barpath::csv_table(paths);
  if (!opt.csv && !opt.svg) {
    std::cout << table << std::flush;
    return std::cout ? 0 : 2;
  }
  if (opt.csv && !write_file(*opt.csv, table)) {
    std::cerr << "barpath: cannot write " << *opt.csv << '\n';
    return 2;
  }

  // 6. The plot.
  if (opt.svg) {
    std::vector<barpath::Series> series;
    for (const barpath::Path& p : paths) {
      barpath::Series s;
      s.name = p.name;
      for (const barpath::Row& r : p.rows) {
        if (!r.dt[x - 1]) continue;
        (r.failed ? s.failed : s.path).push_back({*r.dt[x - 1], r.load_factor});
      }
      series.push_back(std::move(s));
    }
    std::string label = "DT(" + std::to_string(x) + "), " + kVariables[x - 1];
    std::string title = opt.title ? *opt.title
                        : paths.size() == 1
                            ? "Load factor against DT(" + std::to_string(x) + "): " + paths[0].name
                            : "Load factor against DT(" + std::to_string(x) + ")";
    if (!write_file(*opt.svg, barpath::svg_plot(series, label, title))) {
      std::cerr << "barpath: cannot write " << *opt.svg << '\n';
      return 2;
    }
  }
  return 0;
}
