// Reading the command line (options.h).
#include "tools/barpath/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/frame/command_line.h"

namespace barpath {

// Turns the command line into Options in one pass over the arguments. parse_options splits each
// option into name and value, check_known refuses names it does not list, set_option stores the
// value, and check_together judges the combinations afterwards. PlotOrder carries from option to
// option which plot a --plot may still name. A refusal is thrown as UsageError with the offending
// text in its message. An option that takes a value has its name in this text, in check_known's
// list and in set_option, and the three must agree.
const char* const kUsage =
    "usage: barpath REPORT... [--csv FILE] [--svg FILE [--plot KIND]]... [options]\n"
    "\n"
    "Reads reports or run traces (--trace FILE) of barinc, barnew, baritr, bararc and\n"
    "bartruss, and fields files of bartruss (--fields FILE), and writes their paths: one\n"
    "table row per increment, and plots that compare the runs.\n"
    "\n"
    "  --csv FILE      write the table to FILE as comma-separated values (- : standard output)\n"
    "  --svg FILE      write a plot to FILE as an SVG image; may be given several times\n"
    "  --html FILE     write one web page of all the runs to FILE: the path with its axes\n"
    "                  chosen from menus, the deformed bar at an increment chosen with a\n"
    "                  slider (play, arrow keys), the convergence of that increment's passes\n"
    "                  and its values; the page needs no network and no other file; a\n"
    "                  bartruss fields file given beside its run's trace or report adds the\n"
    "                  truss in 3-D at the slider's increment\n"
    "  --plot KIND     the kind of the plot of the --svg it follows (default path; it may\n"
    "                  come first when the call has one --svg):\n"
    "                    path         one quantity against another, one series per run\n"
    "                    convergence  convergence factor (log axis) against the pass, one\n"
    "                                 line per increment in a shade of its own, the\n"
    "                                 tolerance BETOK dashed\n"
    "                    passes       passes per increment (pass 0 included: the\n"
    "                                 report's ITERN. NO. lines, one more than the\n"
    "                                 corrections) against the increment (or, with\n"
    "                                 --x lambda, against the load factor)\n"
    "                    steps        bararc, bartruss: load-factor step and arc length per\n"
    "                                 increment\n"
    "  --x Q, --y Q    quantities of the path plot's axes (default: lambda against the\n"
    "                  displacement that moves most over all runs, never a restrained one,\n"
    "                  as -dtN when it moves mostly the negative way):\n"
    "                    dtN    displacement N (1 to NV)    -dtN   the same, sign flipped\n"
    "                    lambda the load factor             loadN  load factor times QFI(N)\n"
    "                    reacN  reaction at variable N (at a prescribed variable: the force\n"
    "                           that drives it)             force  axial force of the bar\n"
    "                    inc    increment number (0: the    pass   passes of the increment\n"
    "                           start of the run)\n"
    "                    N alone (1 to 5) is dtN\n"
    "                  of a truss (bartruss): lambda, inc, pass and\n"
    "                    uNd    displacement of node N in direction d (x, y or z): u13z\n"
    "                    -uNd   the same, sign flipped\n"
    "                    reacNd reaction at node N in direction d: reac1x\n"
    "                    forceB axial force of bar B: force7\n"
    "                  the trace or report gives its monitored displacements; the others\n"
    "                  come from the run's fields file given beside it (a fields file\n"
    "                  alone is a run of its states, without passes)\n"
    "                  (default: lambda against the monitored displacement that moves most)\n"
    "  --xrange A:B    range of the horizontal axis (either end may be left out: 0: or :5)\n"
    "  --yrange A:B    range of the vertical axis\n"
    "  --log x|y       logarithmic axis (may be given for both)\n"
    "  --inc LIST      increments of the convergence plot, as 1,4,7-9 (default: all)\n"
    "  --label TEXT    legend text of the next input, in order (default: a short name made\n"
    "                  from the file name); three or more labels NAME = NUMBER (or bare\n"
    "                  numbers) colour the runs by their values, with a colour bar\n"
    "  --ref FILE      a reference curve: CSV of two columns x,y (a first line that is not\n"
    "                  numbers is a heading), drawn as a thin line in the path plot\n"
    "  --title TEXT    heading of the plots\n"
    "  --vtk DIR       the input is a fields file of bartruss (--fields): write the VTK\n"
    "                  files of its states to DIR as bartruss --vtk DIR does (a .pvd\n"
    "                  collection and a .vtu per state, named after the truss input)\n"
    "  --input FILE    with --vtk or a fields file on the page: the truss input of the\n"
    "                  run (default: the input the fields file names, as the run was\n"
    "                  given it)\n"
    "  --version       the version of barpath\n"
    "  --help          this text\n"
    "\n"
    "Without --csv, --svg or --html the table goes to standard output. Ranges and log axes\n"
    "apply to every plot of the call; a plot they leave nothing to draw is refused, and\n"
    "values a log axis cannot show are counted on standard error. --title is also the\n"
    "page's title (default: the runs). Paths start at increment 0, the state the run\n"
    "started from (a restart's: the RESIN record its trace names).\n"
    "Variables: 1 x-displacement of node 1, 2 x-displacement of node 2, 3 z-displacement of\n"
    "node 1, 4 z-displacement of node 2, 5 extra variable joined to variable 1 by the spring\n"
    "K15.\n"
    "\n"
    "Example: full and modified Newton-Raphson on one structure, and a displacement-control\n"
    "path with the driving force:\n"
    "  barpath full.txt mod.txt --label \"full N-R\" --label \"modified N-R\" \\\n"
    "          --svg conv.svg --plot convergence --inc 3 --svg path.svg --y reac4\n";

namespace {

// The whole text must be one finite number: from_chars stops at the first character it cannot use,
// so "5x" fails on the end pointer. It takes no leading blank or plus sign, and "inf" and "nan",
// which it does parse, fail on isfinite.
std::optional<double> number(const std::string& t) {
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// Needs exactly one colon. "0:5" sets both ends, "0:" only the lower, and ":" alone passes with
// neither set.
Range range(const std::string& name, const std::string& t) {
  size_t colon = t.find(':');
  auto bad = [&] {
    return UsageError{name + " " + t + ": not a range A:B of numbers (an end may be left out)"};
  };
  if (colon == std::string::npos || t.find(':', colon + 1) != std::string::npos) throw bad();
  Range r;
  std::string a = t.substr(0, colon), b = t.substr(colon + 1);
  // The assignment inside the condition stores the end and tests it at once: an empty result from
  // number() means the text was not a number. An end left out skips this and stays unset.
  if (!a.empty() && !(r.lo = number(a))) throw bad();
  if (!b.empty() && !(r.hi = number(b))) throw bad();
  // Ends are compared only when both are given, and strictly, so "5:5" is refused as an axis of no
  // length.
  if (r.lo && r.hi && !(*r.lo < *r.hi)) {
    throw UsageError{name + " " + t + ": the first end must be below the second"};
  }
  return r;
}

// Expands the list into a set, so overlapping items such as "1-4,3" merge and the order given does
// not matter.
std::set<int> inc_list(const std::string& t) {
  std::set<int> out;
  auto bad = [&] {
    return UsageError{"--inc " + t + ": not a list of increments such as 1,4,7-9"};
  };
  size_t start = 0;
  // The test is <= so that an empty item after a trailing comma is still visited and refused: for
  // "1,4," start reaches 4, the length, and whole("") throws. After a proper last item start is
  // the length plus one and the loop ends.
  while (start <= t.size()) {
    size_t comma = t.find(',', start);
    if (comma == std::string::npos) comma = t.size();
    std::string item = t.substr(start, comma - start);
    // Only the first dash splits an item. "7-9-11" leaves "9-11" for the upper end, which whole()
    // refuses at the second dash, and "-3" leaves an empty lower end.
    size_t dash = item.find('-');
    auto whole = [&](const std::string& s) {
      int v = 0;
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // Increment 0, the state a run starts from, cannot be asked for. A number too large for int
      // comes back as an error code and is refused too.
      if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 1) throw bad();
      return v;
    };
    int a = whole(dash == std::string::npos ? item : item.substr(0, dash));
    int b = dash == std::string::npos ? a : whole(item.substr(dash + 1));
    // Both ends are at least 1 here, so the difference cannot overflow. The limit bounds the
    // numbers one item can put into the set, which holds each of them separately.
    if (b < a || b - a > 1000000) throw bad();
    for (int k = a; k <= b; ++k) out.insert(k);
    start = comma + 1;
  }
  return out;
}

// Where the --plot options stand against the --svg ones while the command line is read: a
// --plot names the kind of the --svg before it, or, before any, of a call's one --svg.
struct PlotOrder {
  // Starts false, is cleared by each --svg and set by the --plot that follows it.
  bool explicit_kind = false;          // the last --svg has its --plot
  // Held until check_together, because whether the call has just one --svg is known only at its
  // end.
  std::optional<PlotKind> early_kind;  // a --plot before the first --svg
  std::string early_text;
};

// A name that is no option is refused with the programs' own guess at a misspelling: within
// two edits, or the start of one.
void check_known(const std::string& name) {
  // These are the options that take a value. --help and --version are handled in parse_options
  // before this check, so they join only the list of guesses below.
  static const std::vector<std::string> known = {
      "--csv", "--svg", "--html",  "--plot", "--x",     "--y",   "--xrange", "--yrange",
      "--log", "--inc", "--label", "--ref",  "--title", "--vtk", "--input"};
  if (std::find(known.begin(), known.end(), name) != known.end()) return;
  std::vector<std::string> all = known;
  all.insert(all.end(), {"--help", "--version"});
  const std::string guess = nlbar::closest_option(name, all);
  throw UsageError{"unknown option " + name +
                   (guess.empty() ? "" : "; did you mean " + guess + "?")};
}

void set_plot(Options& o, PlotOrder& order, const std::string& v) {
  // A throw may stand as the last arm of a conditional expression, so an unknown kind leaves
  // before any state is changed.
  PlotKind k = (v == "path"          ? PlotKind::path
                : v == "convergence" ? PlotKind::convergence
                : v == "passes"      ? PlotKind::passes
                : v == "steps"       ? PlotKind::steps
                                     : throw UsageError{"--plot " + v +
                                                  ": not one of path, convergence, "
                                                        "passes, steps"});
  // Of two --plot options before the first --svg, the second finds early_kind already set and
  // falls into the refusal below.
  if (o.svgs.empty() && !order.early_kind) {
    // fine when the call has one --svg (checked once all options are read)
    order.early_kind = k, order.early_text = v;
  } else if (o.svgs.empty() || order.explicit_kind) {
    throw UsageError{"--plot " + v + ": not after an --svg FILE of its own"};
  } else {
    // Marks the plot as named, so a second --plot after the same --svg is refused instead of
    // replacing the first.
    o.svgs.back().second = k, order.explicit_kind = true;
  }
}

// One option with its value.
void set_option(Options& o, PlotOrder& order, const std::string& name, const std::string& v) {
  if (name == "--csv") {
    // A repeated --csv replaces the earlier file, as with the other options that hold one value;
    // --svg and --label add to a list.
    o.csv = v;
  } else if (name == "--svg") {
    // The kind starts as path, the default, and stays so unless a --plot replaces it.
    o.svgs.push_back({v, PlotKind::path});
    // Opens the new plot to a --plot of its own, even when the one before already had its kind.
    order.explicit_kind = false;
  } else if (name == "--html") {
    o.html = v;
    order.explicit_kind = true;  // a --plot after it does not reach back to an earlier --svg
  } else if (name == "--plot") {
    set_plot(o, order, v);
  } else if (name == "--x" || name == "--y") {
    std::optional<Quantity> q = parse_quantity(v);
    if (!q) {
      throw UsageError{
          name + " " + v +
          ": not one of dtN, -dtN, lambda, loadN, reacN, force, inc, pass (N 1 to 5), or a "
          "truss's uNd, -uNd, reacNd (node N, direction d: x, y or z), forceB (bar B)"};
    }
    (name == "--x" ? o.x : o.y) = q;
  } else if (name == "--xrange" || name == "--yrange") {
    (name == "--xrange" ? o.xrange : o.yrange) = range(name, v);
  } else if (name == "--log") {
    if (v != "x" && v != "y") throw UsageError{"--log " + v + ": not x or y"};
    (v == "x" ? o.logx : o.logy) = true;
  } else if (name == "--inc") {
    // A second --inc replaces the first list; the two are not joined.
    o.incs = inc_list(v);
  } else if (name == "--label") {
    // The order matters: main gives label r to run r by its index.
    o.labels.push_back(v);
  } else if (name == "--ref") {
    o.ref = v;
  } else if (name == "--vtk") {
    o.vtk = v;
  } else if (name == "--input") {
    o.truss_input = v;
  } else {
    // Takes whatever name is left, which is --title as long as each other name in check_known's
    // list has a branch above. A new option without a branch would end up as the title.
    o.title = v;
  }
}

// What only the whole command line shows: an early --plot's --svg, the inputs, and the
// options that need or exclude others.
void check_together(Options& o, const PlotOrder& order) {
  if (order.early_kind) {
    // explicit_kind catches a kind given twice, as in "--plot passes --svg a.svg --plot steps".
    if (o.svgs.size() != 1 || order.explicit_kind) {
      throw UsageError{"--plot " + order.early_text +
                       ": before its --svg FILE, which only a call of one --svg allows"};
    }
    // Replaces the path kind that the --svg was stored with.
    o.svgs[0].second = *order.early_kind;
  }
  if (o.inputs.empty()) throw UsageError{"no report given"};
  if (o.truss_input && !o.vtk && !o.html)
    throw UsageError{"--input is the truss input of --vtk or of a fields file for --html"};
  // main writes the VTK files and returns before it opens any other output, so a table or plot
  // asked for in the same call would be dropped without a word. It also reads just the first
  // input.
  if (o.vtk && (o.inputs.size() != 1 || o.csv || !o.svgs.empty() || o.html))
    throw UsageError{"--vtk " + *o.vtk +
                     ": makes the VTK files of one bartruss fields file, with no other output"};
  // Fewer labels than inputs are allowed: main names the remaining runs by a short form of their
  // file names.
  if (o.labels.size() > o.inputs.size()) {
    throw UsageError{"--label given " + std::to_string(o.labels.size()) + " times for " +
                     std::to_string(o.inputs.size()) + " inputs"};
  }
}

}  // namespace

// Options are read in order, each refused as it comes; what depends on several is checked at
// the end, unless --help or --version makes the rest moot.
Options parse_options(int argc, char** argv) {
  Options o;
  PlotOrder order;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      // Reading goes on after --help, so a bad option elsewhere on the line is still refused.
      o.help = true;
      continue;
    }
    if (a == "--version") {
      o.version = true;
      continue;
    }
    // A lone "-" and an empty argument count as inputs. Anything longer that starts with a dash is
    // taken as an option.
    if (a.size() < 2 || a[0] != '-') {
      o.inputs.push_back(a);
      continue;
    }
    std::string name = a, v;
    bool inline_value = false;
    // The first '=' ends the name and the rest belongs to the value, so "--label=k=3" gives the
    // label "k=3".
    if (size_t eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq), v = a.substr(eq + 1), inline_value = true;
    }
    // Comes before the value is fetched, so a misspelt last option is reported as unknown and not
    // as lacking a value.
    check_known(name);
    // Tests the flag and not v, because "--title=" has a value that is empty and must not take the
    // next argument instead.
    if (!inline_value) {
      if (i + 1 >= argc) throw UsageError{name + " needs a value"};
      // The next argument is taken even when it starts with a dash, which lets "--y -dt3" work;
      // the increment keeps it from being read again as an option.
      v = argv[++i];
    }
    // An empty title or label is a usable text, while for the other options an empty value is
    // treated like a missing one.
    if (v.empty() && name != "--title" && name != "--label")
      throw UsageError{name + " needs a value"};
    set_option(o, order, name, v);
  }
  // Leaves before the combined checks, so "barpath --help" works with no report named.
  if (o.help || o.version) return o;
  check_together(o, order);
  return o;
}

}  // namespace barpath
