// bartruss: the equilibrium path of a pin-jointed truss of any size, in the x-z plane or in
// space, by the path-following method of the large-strain bar program: fixed or automatic
// increments, load or arc-length control with the one-time switch, full or modified
// (accelerated) Newton-Raphson, line searches and restart files. The bars are the large-strain
// bar in space with its four strain measures. Each increment starts with a tangent solution
// for the whole fixed load vector; the parity of its negative pivots gives the sign of the load
// increment past a limit point, and a count that changes by more than one between two
// increments is reported as a probable bifurcation point passed (the run goes on).
//
// Input: the truss records, then the solution controls (see the usage text).
// Run:  bartruss examples/bartruss/star_dome.dat star_dome.txt
#include "bartruss/bartruss.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string_view>

#include "bartruss/fields.h"
#include "bartruss/report.h"
#include "bartruss/trace_setup.h"
#include "bartruss/vtk.h"
#include "common/frame/frame.h"
#include "common/output/outfile.h"
#include "common/stop/stop.h"
#include "common/structure/driver.h"
#include "path/controls.h"
#include "path/follower.h"
#include "path/input2.h"
#include "path/path.h"
#include "path/records.h"
#include "path/tally.h"
#include "restart/restart.h"
#include "restart/truss_record.h"
#include "truss/input.h"
#include "truss/model.h"
#include "truss/system.h"

namespace {

std::string usage() {
  return std::string(R"(usage: bartruss [--strict] [--trace FILE] [--fields FILE] [--vtk DIR]
                [--resin FILE] [--resout FILE] [--] [INPUT [REPORT]]
       bartruss --help | --version

Path-following analysis of a pin-jointed truss of any number of nodes and bars,
in the x-z plane (NDIM 2) or in space (NDIM 3), with the large-strain bar and
its four strain measures: fixed or automatic increments, load control or
arc-length control with a one-time automatic switch, the sign of the load
increment from the parity of the tangent's negative pivots, full or modified
(optionally accelerated) Newton-Raphson, line searches and restart files. A
count of negative pivots that changes by more than one between increments is
reported as a probable bifurcation point passed. File names missing from the
command line are asked for on the console (unit 5 input, unit 6 report).
--fields FILE writes the whole state (every node's displacements, every bar's
force) at the start and at every converged increment as CSV; --vtk DIR writes
the same states as VTK files for a viewer: DIR/NAME.pvd, a collection with the
load factor as time, and DIR/NAME_INC.vtu per state (NAME: the input file's
name without its extension), with the displacements and each bar's axial
force, stress and strain. The restart files RESIN and RESOUT are kept as
bararc keeps them (see bararc --help); a truss's restart file holds the state
of every bar and node and is refused by another structure and by bararc.

)") + nlbar::truss::kTrussRecords +
         nlbar::usage_lines(nlbar::arc::control_records(), 8) + R"(
)" + std::string(nlbar::kOptionsHelp) +
         R"(
Exit codes: 0 normal end (BARTRUSS), 1 analysis stopped (ITER 100, ITER 30,
QSOLV 1, LSLOOP 1002, FACTOR 1: a singular structure), or a run that ends with
BARTRUSS although its last increment failed or no increment converged, 2 bad
input or files (INPUT2 1009, INPUT2 1100, LSLOOP 1, the program's own checks of
the input and of the restart files) or an output that could not be written.
)" + std::string(nlbar::kInterruptHelp) +
         R"(
Example:  bartruss examples/bartruss/star_dome.dat star_dome.txt
)";
}

}  // namespace

namespace nlbar {

// RESIN and RESOUT are the program's own files as bararc's are; the fields file and the VTK
// directory are written only when asked for (no fixed name).
const ProgramInfo kBARTRUSS{
    "BARTRUSS", usage, {"RESIN", "RESOUT", "", ""}, {"--resin", "--resout", "--fields", "--vtk"}};

namespace {

using namespace nlbar::arc;
using truss::TrussData;
using truss::TrussSystem;

// The fields file a run was asked for, opened as the report is (nothing changes until the first
// write) and closed with its errors said.
class FieldsFile {
 public:
  explicit FieldsFile(const std::string& name) : name_(name) {
    if (name_.empty()) return;
    buf_.open(name_, "fields file");
    out_.emplace(&buf_);
  }
  std::ostream* stream() { return out_ ? &*out_ : nullptr; }
  // Throws the error of a write or close that failed.
  void close(truss::FieldsWriter& w) {
    if (!out_) return;
    const bool written = w.flush();
    if (!buf_.close() || !written)
      throw InputError(name_, "error writing the fields file" + write_error_reason(&buf_));
  }

 private:
  std::string name_;
  OutputFile buf_;
  std::optional<std::ostream> out_;
};

class TrussRun {
 public:
  TrussRun(Units& u, Shared& sh, RestartFiles& restart, const TrussData& t,
           const SolutionControls& c, truss::FieldsSink& fields, truss::VtkCollection& vtk)
      : u(u),
        IR(u.IR),
        IW(u.IW),
        TR(u.TR),
        it(sh.itctl),
        restart(restart),
        t(t),
        c(c),
        fields(fields),
        vtk(vtk),
        sys(t, {0, u.IW}),
        path(sys, t.QFI, c, records_of(sh), std::vector<double>(t.NV(), 0.0), false),
        state(path.state),
        steps(path.steps) {}

  void start();
  void increment(int INC);
  Ending ending() const {
    return tally.ending(state.FACTOT, it.IAUTO == 1 ? &u.files.at(1) : nullptr);
  }
  // The final state in the report; with automatic increments the controls the next increment
  // would have used and the restart record.
  void finish();

 private:
  IncrementTangent tangent(int INC);
  void record(int INC, Control before, const IncrementTangent& t, bool bifurcation);
  truss::TrussState shown() const { return {state.DT, path.REAC, state.AN, sys.ALN()}; }

  Units& u;
  Reader& IR;
  Report& IW;
  Trace& TR;
  ITCTL& it;
  RestartFiles& restart;
  const TrussData& t;
  const SolutionControls& c;
  truss::FieldsSink& fields;
  truss::VtkCollection& vtk;
  TrussSystem sys;
  PathFollower<TrussSystem> path;
  PathFollower<TrussSystem>::State& state;
  StepControls& steps;
  Tally tally;
  // The negative pivots of the last increment's tangent; none before the first.
  std::optional<int> NNEG_before;
};

void TrussRun::start() {
  if (c.IRES == 0) {
    state.AN.resize(t.bars.size());
    for (std::size_t b = 0; b < t.bars.size(); ++b) state.AN[b] = t.bars[b].ANIT;
    state.FACTOT = 0.0;
  } else {
    const TrussRestart rec = read_truss_resin(restart, {t.NN, t.NB, t.NDIM});
    state.AN = rec.AN;
    sys.set_geometry(rec.ALN, rec.ARN);
    path.CSTIF0 = rec.CSTIF0;
    state.FACTOT = rec.FACTOT;
    state.DT = rec.DT;
    // The count the first increment's is held against, as in the run continued.
    NNEG_before = rec.NNEG;
    // The trace names the load factor the run starts from, which its rows do not hold.
    TR.constant("RESIN_FACTOT", rec.FACTOT);
  }
  // A fresh structure without prestress starts unloaded: its reactions are 0. Another start's
  // reactions are those of a state no out-of-balance has been evaluated at, so none are given.
  const bool unstressed =
      c.IRES == 0 && std::all_of(t.bars.begin(), t.bars.end(),
                                 [](const truss::TrussBar& b) { return b.ANIT == 0.0; });
  const truss::TrussStateAt s0{
      0, state.FACTOT, state.DT, state.AN,
      unstressed ? std::span<const double>(path.REAC) : std::span<const double>()};
  fields.state(s0);
  vtk.state(t, s0);
}

void TrussRun::increment(int INC) {
  IW.write(R"(/ / 1X "INCREMENT NO. = " I5)"_layout, INC);
  if (TR.on()) TR.start_increment(INC);
  const PathFollower<TrussSystem>::State start = state;
  const IncrementTangent tg = tangent(INC);
  const bool bifurcation = NNEG_before && std::abs(tg.NNEG - *NNEG_before) > 1;
  if (bifurcation) truss::write_bifurcation(IW, *NNEG_before, tg.NNEG);
  NNEG_before = tg.NNEG;
  const Control before = steps.control;
  path.iterate(start, tg, IW, TR);
  record(INC, before, tg, bifurcation);
  path.size_next(start);
}

IncrementTangent TrussRun::tangent(int INC) {
  const IncrementTangent tg = path.tangent(INC, IW);
  const std::string at = "increment " + std::to_string(INC) + ": ";
  if (tg.status == Stiffness::undefined)
    throw InputError(IR.file(), at + "the tangent displacements for QFI vanish at every free "
                                     "direction (no load on a free direction), or the sum of "
                                     "their squares underflows or overflows, so the current "
                                     "stiffness parameter is undefined");
  if (tg.status == Stiffness::no_work) throw InputError(IR.file(), at + kNoWork);
  return tg;
}

void TrussRun::record(int INC, Control before, const IncrementTangent& tg, bool bifurcation) {
  const bool arc = steps.control == Control::arc_length;
  if (arc) IW.write(R"(/ 1X "TOTAL LOAD FACTOR AFTER ARC-L ADJUST = " G13.4)"_layout, state.FACTOT);
  truss::write_monitored(IW, t, state.DT);
  if (c.IWRIT == 1) {
    truss::write_displacements(IW, t, state.DT);
    truss::write_bar_forces(IW, t, shown());
  }
  const bool converged = path.converged();
  const char* status = !converged ? "failed" : path.last_pass() ? "last_pass" : "converged";
  const bool kept = std::string_view(status) == "converged";
  tally.count(INC, kept);
  if (kept) {
    const truss::TrussStateAt s{INC, state.FACTOT, state.DT, state.AN, path.REAC};
    fields.state(s);
    vtk.state(t, s);
  }
  if (TR.on()) {
    std::vector<double> monitored;
    for (const truss::TrussMonitor& m : t.monitors) monitored.push_back(state.DT[m.dof]);
    IncrementRow r;
    r.load_factor = state.FACTOT;
    r.dt = monitored;
    r.load_step = steps.FACI;
    r.arc_length = steps.DL;
    r.stiff_factor = tg.CSTIF;
    r.neg_pivots = tg.NNEG;
    r.bifurcation = bifurcation ? 1 : 0;
    r.status = status;
    r.switched = steps.control != before ? 1 : 0;
    r.sign = it.IAUTO != 0 && arc && determinant_negative(tg.NNEG) ? -1 : 1;
    TR.increment(r);
  }
}

void TrussRun::finish() {
  sys.release_factors();
  truss::write_final_state(IW, t, shown(), state.FACTOT);
  if (it.IAUTO != 1) return;
  IW.write(
      R"(/ 1X "AT END OF RUN " / 1X " FACI = " G13.4 " FACMX = " G13.4 " FACMN = " G13.4 / 1X " DLDES = " G13.4 " DLDMX = " G13.4 " DLDMN = " G13.4)"_layout,
      steps.FACI, c.FACMX, c.FACMN, steps.DLDES, steps.DLMX, steps.DLMN);
  // The restart state replaces RESOUT only when the report of the run is known to be whole.
  IW.flush();
  TR.flush();
  const TrussRestart rec{t.NN,     t.NB,     t.NDIM,    path.CSTIF0, state.FACTOT,
                         state.DT, state.AN, sys.ALN(), sys.ARN(),   NNEG_before};
  write_truss_resout(restart, rec);
  if (const std::string bad = not_finite(rec); !bad.empty())
    u.ending.warning = u.files.at(1) + ": " + bad + ": " +
                       "the run ended in a state that is not finite (it diverged); a restart "
                       "from this file is refused";
}

// `sink`, when given, takes the states in place of the fields file.
void run_bartruss(Units& u, RestartMemory* memory, truss::FieldsSink* sink) {
  Shared sh;

  // 1. The restart files, the fields file and the VTK directory, after the input and the
  // report.
  RestartFiles restart(u.files.at(0), u.files.at(1), memory, "bartruss");
  restart.open();
  FieldsFile file(memory != nullptr ? std::string() : u.files.at(2));
  truss::VtkCollection vtk(memory != nullptr ? std::string() : u.files.at(3),
                           truss::vtk_stem(u.IR.file()));

  // 2. The structure.
  const TrussData t = truss::read_truss(u.IR, u.IW);

  // 3. Solution controls.
  const SolutionControls c = read_solution_controls(u.IR, u.IW, Codes(t.IBC), sh);
  truss::trace_structure(u.TR, t);
  trace_solution_controls(u.TR, c, sh);

  truss::FieldsWriter writer(file.stream(), t, u.IR.file());
  truss::FieldsSink& fields = sink != nullptr ? *sink : writer;
  fields.structure(t);

  // 4. Fresh state, or the state an earlier run left in RESIN.
  TrussRun run(u, sh, restart, t, c, fields, vtk);
  run.start();

  // 5. Increments.
  for (const int INC : Increments(c.NINC, u.limits)) run.increment(INC);
  u.ending = run.ending();

  // 6. End of run.
  run.finish();
  file.close(writer);
}

}  // namespace

void BARTRUSS(Units& u) {
  run_bartruss(u, nullptr, nullptr);
}

void bartruss_in_memory(Units& u, arc::RestartMemory& memory) {
  run_bartruss(u, &memory, nullptr);
}

void bartruss_in_memory(Units& u, arc::RestartMemory& memory, truss::FieldsSink& fields) {
  run_bartruss(u, &memory, &fields);
}

}  // namespace nlbar
