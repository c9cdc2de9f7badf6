// barpath: turns reports and run traces of barinc, barnew, baritr, bararc and bartruss into
// paths and plots that compare solution methods.
//
// It reads each file, tells a trace (first line "# nlbar trace = 1") from a report by its
// content, and takes per increment the load factor, the final total displacements, reactions
// and bar force, the passes with their convergence factors (bararc also the step, the arc
// length, the stiffness factor, the negative pivots, the switch and the sign rule; bartruss
// its monitored displacements in place of the bar's and the bifurcation flag). It writes
// them as a table (CSV) and as plots (SVG): the path of any two quantities, the convergence of
// the passes, the passes per increment and bararc's steps, one series per run; and as one web
// page (--html) on which the bar moves through the increments beside the path. From a
// bartruss fields file it writes the run's VTK files (--vtk DIR) instead.
//
//   barpath snap.txt --svg snap.svg
//   barpath full.txt mod.txt --svg conv.svg --plot convergence --inc 3 --svg p.svg --y reac4
//   barpath snap.trace.csv --html snap.html
//
// Exit codes: 0 written (a run that ends early still gives its path, with a note on standard
// error); 2 bad command line, a missing file, a file that is neither report nor trace, an
// output that is an input, an output that a running program writes, or an output that cannot
// be written; 130 and 143 interrupted (SIGINT, SIGTERM). The table's rows are written as they
// are read; each output file goes to a temporary and is put in place only when every output
// of the call is complete, so a call that fails leaves every file as it was (standard output
// keeps what it was given).
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "common/stop/interrupt.h"
#include "common/stop/stop.h"
#include "tools/barpath/extract.h"
#include "tools/barpath/fields_pick.h"
#include "tools/barpath/options.h"
#include "tools/barpath/output.h"
#include "tools/barpath/page_run.h"
#include "tools/barpath/plots.h"
#include "tools/barpath/table.h"
#include "tools/barpath/table_thread.h"
#include "tools/barpath/thin.h"
#include "tools/barpath/truss_view.h"
#include "tools/barpath/truss_vtk.h"

namespace {

using namespace barpath;

// One line on standard error, its control characters escaped as the programs escape theirs: a
// file name, an option value or a trace's text cannot forge a line or reach the terminal as a
// control sequence.
int fail(const std::string& message) {
  std::cerr << "barpath: " << nlbar::escape_controls(message) << '\n';
  return 2;
}

// Increments kept for the plots and the page over all runs of a call, and at least per run:
// beyond them a run is thinned as it is read (thin.h).
constexpr size_t kKeptIncrements = 20000, kKeptPerRun = 1000;

// The rows of the runs as they are read: each goes to the table at once, and is kept (up to
// a limit, see thin.h) for the plots and the page when the call makes any.
class RowsOut : public RowSink {
 public:
  RowsOut(TableWriter* table, std::optional<size_t> keep, const std::set<int>& wanted,
          std::vector<FieldsPick>& picks)
      : table_(table), limit_(keep), wanted_(wanted), join_(picks) {
    if (limit_) store_.emplace(*limit_, &wanted_);
  }
  void row(Path& p, Row&& r) override {
    nlbar::check_interrupt();
    join_.join(p, r);
    if (table_) {
      if (p.name != name_) name_ = p.name, cell_ = table_name_cell(p.name);
      table_->add(p, cell_, r);
    }
    made_ += r.inc != 0;  // increment 0 is the state the run started from
    if (store_) store_->add(std::move(r));
  }
  // The rows kept of the run just read go into `p`; the store starts afresh for the next.
  void finish(Path& p) {
    if (!store_) return;
    p.rows = store_->take();
    if (store_->thinned()) p.thinned_from = made_;
    store_.emplace(*limit_, &wanted_);
    made_ = 0;
  }

 private:
  TableWriter* table_;
  std::optional<size_t> limit_;
  const std::set<int>& wanted_;  // increments asked for by number: never thinned away
  std::optional<RowStore> store_;
  FieldsJoin join_;
  size_t made_ = 0;          // increments the run being read made
  std::string name_, cell_;  // the report cell of the run being read
};

// The truss quantities the axes ask for, which fields files give.
std::vector<Asked> asked_quantities(const Options& opt) {
  std::vector<Asked> asked;
  if (opt.x && is_truss_quantity(*opt.x)) asked.push_back({"--x", *opt.x});
  if (opt.y && is_truss_quantity(*opt.y)) asked.push_back({"--y", *opt.y});
  return asked;
}

// What a plot of thinned runs says under its title.
void note_thinning(Chart& c, const std::vector<Path>& runs) {
  for (const Path& p : runs) {
    if (p.thinned_from == 0) continue;
    c.note += (c.note.empty() ? "" : "; ") + std::string("runs of many increments thinned, ") +
              "limit points, failed increments and sign changes kept";
    return;
  }
}

// The structure view of fields file `f` on the page's truss run of the same input, or on the
// one truss run without a view.
void attach_view(std::vector<PageRun>& page, const std::string& f,
                 const std::optional<std::string>& input) {
  const TrussRunFiles files = read_truss_run(f, input);
  PageRun* to = nullptr;
  int open = 0;
  for (PageRun& r : page) {
    if (r.program != "bartruss" || !r.view.empty()) continue;
    ++open;
    if (r.input == files.fields.input) to = &r;
  }
  if (!to && open == 1)
    for (PageRun& r : page)
      if (r.program == "bartruss" && r.view.empty()) to = &r;
  if (!to)
    throw UsageError{f + ": no trace or report of its run (input " + files.fields.input +
                     ") is given beside it"};
  to->view = truss_view_json(files);
}

// Steps 3 to 6 of run(): the outputs opened, the inputs read into them, the plots and the page
// made, the outputs put in place.
void write_all(Options& opt, const std::vector<std::pair<std::string, std::string>>& outputs) {
  Outputs outs(outputs);
  outs.open();
  size_t k = 0;

  // 3. Every input, the table's rows written as they are read.
  std::optional<TableWriter> table;
  if (opt.csv) table.emplace(outs.sink(k++));
  std::optional<size_t> keep;
  if (!opt.svgs.empty() || opt.html)
    keep = std::max(kKeptPerRun, kKeptIncrements / std::max<size_t>(1, opt.inputs.size()));
  // The fields files first: their quantities join the rows of their runs as those are read.
  std::vector<std::string> fields;
  std::vector<FieldsPick> picks;
  const std::vector<Asked> asked = asked_quantities(opt);
  for (const std::string& f : opt.inputs)
    if (is_fields_file(f)) fields.push_back(f), picks.push_back(pick_fields(f, asked));
  RowsOut rows(table ? &*table : nullptr, keep, opt.incs, picks);
  std::vector<Path> runs;
  std::vector<Point> ref;
  for (const std::string& f : opt.inputs) {
    if (is_fields_file(f)) continue;
    runs.push_back(read_run(f, &rows));
    rows.finish(runs.back());
  }
  // A fields file that no run given beside it takes is a run of its own, after the others.
  for (const FieldsPick& pick : picks) {
    if (pick.taken) continue;
    runs.push_back(fields_path(pick));
    for (const FieldsPick::State& s : pick.states) {
      Row r;
      r.inc = s.inc, r.load_factor = s.load;
      rows.row(runs.back(), std::move(r));
    }
    rows.finish(runs.back());
  }
  if (opt.ref) ref = read_reference(*opt.ref);
  if (table) table->finish();
  std::vector<std::string> names;
  for (size_t r = 0; r < runs.size(); ++r) {
    names.push_back(r < opt.labels.size() ? opt.labels[r] : short_name(runs[r].name));
  }

  // 4. The plots and the page.
  PlotInput in{runs, names, opt, opt.ref ? &ref : nullptr};
  check_axes(in);
  std::vector<std::string> notes;
  for (const auto& [file, kind] : opt.svgs) {
    Chart c = make_chart(kind, in);
    const ChartCheck check = check_chart(c, opt);
    if (check.refusal) throw UsageError{"--svg " + file + ": " + *check.refusal};
    for (const std::string& w : check.warnings) notes.push_back(file + ": " + w);
    note_thinning(c, runs);
    outs.sink(k++).put(svg_chart(c));
  }
  if (opt.html) {
    std::vector<PageRun> page;
    std::string title;
    for (size_t r = 0; r < runs.size(); ++r) {
      page.push_back(page_run(runs[r], names[r]));
      title += (r ? ", " : "") + names[r];
    }
    for (const std::string& f : fields) attach_view(page, f, opt.truss_input);
    outs.sink(k++).put(html_page(page, opt.title ? *opt.title : title));
  }

  // 5. Runs that end early give their path up to the last complete increment.
  for (const std::string& n : notes) std::cerr << "barpath: " << nlbar::escape_controls(n) << '\n';
  for (const Path& p : runs) {
    if (!p.early.empty())
      std::cerr << "barpath: " << nlbar::escape_controls(p.name + ": " + p.early) << '\n';
    if (p.restart && !p.resin) {
      std::cerr << "barpath: " << nlbar::escape_controls(p.name)
                << ": a restart run's report does not give the state it read from RESIN: the "
                   "path starts at increment 1 (its trace gives increment 0)\n";
    }
  }

  // 6. The outputs in place.
  nlbar::check_interrupt();
  outs.commit();
}

int run(int argc, char** argv) {
  // 1. The command line.
  Options opt;
  try {
    opt = parse_options(argc, argv);
  } catch (const UsageError& e) {
    return fail(e.message + " (barpath --help shows the usage)");
  }
  if (opt.help || opt.version) {
    try {
      Sink out(std::cout.rdbuf(), "standard output");
      out.put(opt.help ? kUsage : "barpath " NLBAR_VERSION "\n");
      out.flush();
    } catch (const OutputError& e) {
      return fail(e.message);
    }
    return 0;
  }

  // A fields file's VTK files are an output of their own.
  if (opt.vtk) {
    try {
      write_truss_vtk({opt.inputs.front(), opt.truss_input, *opt.vtk});
    } catch (const ReportError& e) {
      return fail(e.what());
    } catch (const nlbar::InputError& e) {
      return fail(e.what());
    }
    return 0;
  }

  // 2. No output may be an input or another output.
  if (!opt.csv && opt.svgs.empty() && !opt.html) opt.csv = "-";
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

  // From here an interrupt is noted and ends the call where it leaves nothing behind.
  nlbar::defer_interrupts();
  try {
    write_all(opt, outputs);
  } catch (const ReportError& e) {
    return fail(e.what());
  } catch (const UsageError& e) {
    return fail(e.message);
  } catch (const OutputError& e) {
    return fail(e.message);
  } catch (const nlbar::InputError& e) {  // the truss input of a fields file on the page
    return fail(e.what());
  } catch (const nlbar::Interrupted& i) {
    fail(std::string("interrupted by ") + (i.signal == SIGINT ? "SIGINT" : "SIGTERM"));
    return 128 + i.signal;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  nlbar::install_interrupt_handler("barpath");
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("barpath: out of memory\n", stderr);
    return 2;
  }
}
