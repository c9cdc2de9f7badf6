// barpath: turns reports and run traces of barinc, barnew, baritr and bararc into paths and
// plots that compare solution methods.
//
// It reads each file, tells a trace (first line "# nlbar trace = 1") from a report by its
// content, and takes per increment the load factor, the final total displacements, reactions
// and bar force, the passes with their convergence factors (bararc also the step, the arc
// length, the stiffness factor, the negative pivots, the switch and the sign rule). It writes
// them as a table (CSV) and as plots (SVG): the path of any two quantities, the convergence of
// the passes, the passes per increment and bararc's steps, one series per run; and as one web
// page (--html) on which the bar moves through the increments beside the path.
//
//   barpath snap.txt --svg snap.svg
//   barpath full.txt mod.txt --svg conv.svg --plot convergence --inc 3 --svg p.svg --y reac4
//   barpath snap.trace.csv --html snap.html
//
// Exit codes: 0 written (a run that ends early still gives its path, with a note on standard
// error); 2 bad command line, a missing file, a file that is neither report nor trace, an
// output that is an input, or an output that cannot be written. Every check is made before the
// first output is written, so bad input leaves no file.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/barpath/extract.h"
#include "tools/barpath/options.h"
#include "tools/barpath/output.h"
#include "tools/barpath/page_run.h"
#include "tools/barpath/plots.h"
#include "tools/barpath/table.h"

namespace {

int fail(const std::string& message) {
  std::cerr << "barpath: " << message << '\n';
  return 2;
}

int run(int argc, char** argv) {
  using namespace barpath;
  // 1. The command line.
  Options opt;
  try {
    opt = parse_options(argc, argv);
  } catch (const UsageError& e) {
    return fail(e.message + " (barpath --help shows the usage)");
  }
  if (opt.help || opt.version) {
    std::string text = opt.help ? kUsage : "barpath " NLBAR_VERSION "\n";
    if (auto err = write_output("-", text)) return fail(*err);
    return 0;
  }

  // 2. No output may be an input or another output.
  std::vector<std::pair<std::string, std::string>> outputs;
  if (opt.csv) outputs.push_back({"--csv", *opt.csv});
  for (const auto& [file, kind] : opt.svgs) outputs.push_back({"--svg", file});
  if (opt.html) outputs.push_back({"--html", *opt.html});
  std::vector<std::string> inputs = opt.inputs;
  if (opt.ref) inputs.push_back(*opt.ref);
  if (auto clash = output_clash(inputs, outputs)) return fail(*clash);
  int console = 0;
  for (const auto& o : outputs) console += o.second == "-";
  if (console > 1) return fail("standard output (-) is given as more than one output");

  // 3. Every input, read before anything is written.
  std::vector<Path> runs;
  std::vector<Point> ref;
  try {
    for (const std::string& f : opt.inputs) runs.push_back(read_run(f));
    if (opt.ref) ref = read_reference(*opt.ref);
  } catch (const ReportError& e) {
    return fail(e.what());
  }
  std::vector<std::string> names;
  for (size_t k = 0; k < runs.size(); ++k) {
    names.push_back(k < opt.labels.size() ? opt.labels[k] : short_name(runs[k].name));
  }

  // 4. Every output, made in memory.
  std::vector<std::string> texts, notes;
  if (!opt.csv && opt.svgs.empty() && !opt.html) opt.csv = "-";
  if (opt.csv) texts.push_back(csv_table(runs));
  try {
    PlotInput in{runs, names, opt, opt.ref ? &ref : nullptr};
    check_axes(in);
    for (const auto& [file, kind] : opt.svgs) {
      const Chart chart = make_chart(kind, in);
      const ChartCheck check = check_chart(chart, opt);
      if (check.refusal) return fail("--svg " + file + ": " + *check.refusal);
      for (const std::string& w : check.warnings) notes.push_back(file + ": " + w);
      texts.push_back(svg_chart(chart));
    }
  } catch (const UsageError& e) {
    return fail(e.message);
  }
  if (opt.html) {
    std::vector<PageRun> page;
    std::string title;
    for (size_t r = 0; r < runs.size(); ++r) {
      page.push_back(page_run(runs[r], names[r]));
      title += (r ? ", " : "") + names[r];
    }
    texts.push_back(html_page(page, opt.title ? *opt.title : title));
  }

  // 5. Runs that end early give their path up to the last complete increment.
  for (const std::string& n : notes) std::cerr << "barpath: " << n << '\n';
  for (const Path& p : runs) {
    if (!p.early.empty()) std::cerr << "barpath: " << p.name << ": " << p.early << '\n';
    if (p.restart && !p.resin) {
      std::cerr << "barpath: " << p.name
                << ": a restart run's report does not give the state it read from RESIN: the "
                   "path starts at increment 1 (its trace gives increment 0)\n";
    }
  }

  // 6. The outputs.
  size_t k = 0;
  if (opt.csv) {
    if (auto err = write_output(*opt.csv, texts[k++])) return fail(*err);
  }
  for (const auto& [file, kind] : opt.svgs) {
    if (auto err = write_output(file, texts[k++])) return fail(*err);
  }
  if (opt.html) {
    if (auto err = write_output(*opt.html, texts[k++])) return fail(*err);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("barpath: out of memory\n", stderr);
    return 2;
  }
}
