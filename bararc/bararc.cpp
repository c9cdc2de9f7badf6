// bararc: the equilibrium path of a large-strain bar traced through limit points. Each
// increment starts with a tangent solution for the whole fixed load vector QFI; from it come
// the current stiffness parameter CSTIF (the stiffness seen by QFI, relative to that of the
// first increment of the analysis) and the count of negative pivots, which tells that a limit
// point has been passed. The predictor then chooses the increment under load control or
// arc-length control (switching once from the first to the second when the structure has
// softened), the iterations bring it to equilibrium, and with automatic increments the next
// increment is sized from the iterations this one needed, or a failed one is undone and cut.
// A run with automatic increments leaves its final state in RESOUT; copied to RESIN it starts
// a continuation run (IRES = 1).
//
// Input: the large-strain bar records, then the solution controls (see the usage text).
// Run:  bararc examples/bararc/snap_arc.dat snap_arc.txt
#include "bararc/bararc.h"

#include <cmath>
#include <iomanip>
#include <span>
#include <sstream>
#include <string_view>

#include "bararc/bar_system.h"
#include "common/frame/frame.h"
#include "common/stop/stop.h"
#include "common/structure/driver.h"
#include "common/structure/structure.h"
#include "common/types/types.h"
#include "large/large.h"
#include "path/controls.h"
#include "path/follower.h"
#include "path/input2.h"
#include "path/path.h"
#include "path/records.h"
#include "path/tally.h"
#include "restart/restart.h"

namespace {

// The usage text: what the program does, the input records (those of the bar model first),
// the exit codes and an example.
std::string usage() {
  return std::string(R"(usage: bararc [--strict] [--trace FILE] [--resin FILE] [--resout FILE]
              [--] [INPUT [REPORT]]
       bararc --help | --version

Path-following analysis of a large-strain bar: fixed or automatic increments,
load control or arc-length control with a one-time automatic switch, a sign
rule for the load increment past a limit point, full or modified (optionally
accelerated) Newton-Raphson, line searches and restart files. File names
missing from the command line are asked for on the console (unit 5 input,
unit 6 report). The restart files RESIN and RESOUT are in the working
directory, or where --resin FILE and --resout FILE name them (a --resin may
name the RESOUT of an earlier run); both are created empty when absent. A
run with automatic increments (IAUTO = 1) that reaches its end (BARARC)
replaces RESOUT by the state it ends at, also when it exits with 1; a run
refused or stopped early leaves RESOUT as it was. The new RESOUT keeps the
mode of the old one, a link to RESOUT has its target replaced, and a
read-only RESOUT is refused.

)") + nlbar::large::kInputRecords +
         nlbar::usage_lines(nlbar::arc::control_records(), 10) + R"(
)" + std::string(nlbar::kOptionsHelp) +
         R"(
Exit codes: 0 normal end (BARARC), 1 analysis stopped (BARITR 1002: more
than one negative pivot; ITER 100, ITER 30, QSOLV 1, LSLOOP 1002, FACTOR 1),
or a run that ends with BARARC although its last increment failed (its state
set back by the automatic increments) or no increment converged (RESOUT then
holds the state it ends at), 2 bad input or files (INPUT 1000, INPUT2 1009,
INPUT2 1100, LSLOOP 1, and the program's own checks of the input and of the
restart files) or an output that could not be written (the report, the
trace, RESOUT, standard output). Increments that failed are counted on
standard error.
)" + std::string(nlbar::kInterruptHelp) +
         R"(
Example:  bararc examples/bararc/snap_arc.dat snap_arc.txt
Restart:  bararc --resout run1.res restart_1.dat run1.txt
          bararc --resin run1.res --resout run2.res restart_2.dat run2.txt
)";
}

// Why the stiffness parameter QFI.DPT / DPT.DPT cannot be formed when the sum of the squares
// of the tangent displacements DPT is zero or not finite: they vanish at every free variable,
// or they are so small that their squares underflow, or so large that the sum overflows. `EA`
// is the bar's axial stiffness, the usual cause of the last two.
std::string undefined_stiffness(const nlbar::Vec& DPT, const nlbar::IVec& IBC, int NV, double EA) {
  const char* const undefined = ", so the current stiffness parameter is undefined";
  int at = -1;
  for (int i = 0; i < NV; ++i)
    if (IBC[i] == 0 && (at < 0 || std::fabs(DPT[i]) > std::fabs(DPT[at]))) at = i;
  if (at < 0 || DPT[at] == 0.0)
    return std::string(
               "the tangent displacements for QFI vanish at every free variable (no free "
               "variable, or no load on one)") +
           undefined;
  const bool small = std::fabs(DPT[at]) < 1.0;
  std::ostringstream m;
  m << std::setprecision(3) << "the tangent displacements for QFI are so "
    << (small ? "small" : "large") << " (the largest, at variable " << at + 1 << ", is " << DPT[at]
    << ") that "
    << (small ? "their squares underflow to zero" : "the sum of their squares overflows")
    << undefined;
  if (small)
    m << " (the axial stiffness E * ARA = " << EA << " is far too large for loads of this size)";
  else
    m << " (the structure is nearly singular for loads of this size; E * ARA = " << EA << ")";
  return m.str();
}

}  // namespace

namespace nlbar {

// RESIN and RESOUT are the program's own: neither may be its input or its report.
const ProgramInfo kBARARC{"BARARC", usage, {"RESIN", "RESOUT"}, {"--resin", "--resout"}};

namespace {

// The solution machinery, its records and the restart files.
using namespace nlbar::arc;

// One run: the bar, the controls and the restart files the increments read, and the
// path-following method on the bar's linear system, which carries the state from one increment
// to the next.
class ArcRun {
 public:
  ArcRun(Units& u, Shared& sh, RestartFiles& restart, const StructureData& data,
         const SolutionControls& c)
      : u(u),
        IR(u.IR),
        IW(u.IW),
        TR(u.TR),
        b(sh.bardat),
        s(sh.barsta),
        it(sh.itctl),
        restart(restart),
        c(c),
        NV(data.NV),
        IBC(data.IBC),
        sys(b, s, IBC, NV, {c.IWRIT, IW}),
        path(sys, data.QFI, c, records_of(sh), Vec{}, true),
        state(path.state),
        steps(path.steps) {}

  // 4. Fresh state, or the state an earlier run left in RESIN (the input accepts IRES = 0
  // or 1 only).
  void start();
  // 5. One increment.
  void increment(int INC);
  // A run with automatic increments leaves the state it ends at in RESOUT.
  Ending ending() const {
    return tally.ending(state.FACTOT, it.IAUTO == 1 ? &u.files.at(1) : nullptr);
  }
  // 6. End of run: the controls the next increment would have used, and the final state
  // for a continuation run.
  void finish();

 private:
  // The tangent solution at the start of the increment: the current stiffness parameter and
  // the negative pivots, stopping the run past a bifurcation.
  IncrementTangent tangent(int INC);
  // The increment's results in the report, the tally of failed ones and the trace row.
  void record(int INC, Control before, const IncrementTangent& t);

  Units& u;
  Reader& IR;
  Report& IW;
  Trace& TR;
  const BARDAT& b;
  BARSTA& s;
  ITCTL& it;
  RestartFiles& restart;
  const SolutionControls& c;
  const int NV;
  const IVec& IBC;
  BarSystem sys;
  PathFollower<BarSystem> path;
  PathFollower<BarSystem>::State& state;
  StepControls& steps;
  Tally tally;
};

void ArcRun::start() {
  if (c.IRES == 0) {
    state.AN = b.ANIT;
    state.FACTOT = 0.0;
    for (int i = 0; i < NV; ++i) state.DT[i] = 0.0;
  } else {
    const RestartRecord rec = restart.read_resin();
    state.AN = rec.AN;
    s.ALN = rec.ALN;
    s.ARN = rec.ARN;
    path.CSTIF0 = rec.CSTIF0;
    state.FACTOT = rec.FACTOT;
    state.DT = rec.DT;
    // The trace names the state the run starts from, which its rows do not hold.
    const double read[] = {rec.AN,    rec.ALN,   rec.ARN,   rec.CSTIF0, rec.FACTOT,
                           rec.DT[0], rec.DT[1], rec.DT[2], rec.DT[3],  rec.DT[4]};
    TR.constant("RESIN", std::span<const double>(read));
  }
}

void ArcRun::increment(int INC) {
  IW.write(R"(/ / 1X "INCREMENT NO. = " I5)"_layout, INC);
  if (TR.on()) TR.start_increment(INC);
  const PathFollower<BarSystem>::State start = state;
  const IncrementTangent t = tangent(INC);
  const Control before = steps.control;
  path.iterate(start, t, IW, TR);
  record(INC, before, t);
  path.size_next(start);
}

IncrementTangent ArcRun::tangent(int INC) {
  const IncrementTangent t = path.tangent(INC, IW);
  const std::string at = "increment " + std::to_string(INC) + ": ";
  if (t.status == Stiffness::undefined)
    throw InputError(IR.file(), at + undefined_stiffness(path.DPT, IBC, NV, b.E * b.ARA));
  if (t.status == Stiffness::no_work) throw InputError(IR.file(), at + kNoWork);
  // One negative pivot is a limit point passed, which the sign rule of the predictor
  // handles; more mean a bifurcation the path-following cannot resolve.
  if (t.NNEG > 1) {
    IW.write(R"(/ "STOP BECAUSE NO OF NEG PIVS. GT. 1")"_layout);
    throw Stop{"BARITR 1002", kExitAnalysis};
  }
  return t;
}

void ArcRun::record(int INC, Control before, const IncrementTangent& t) {
  const bool arc = steps.control == Control::arc_length;
  if (arc) IW.write(R"(/ 1X "TOTAL LOAD FACTOR AFTER ARC-L ADJUST = " G13.4)"_layout, state.FACTOT);
  write_results(IW, state.DT, path.REAC, state.AN, NV);
  // A factor that is not a number has not converged. An increment that converged only in
  // its last pass is set back by the automatic increments all the same.
  const bool converged = path.converged();
  const char* status = !converged ? "failed" : path.last_pass() ? "last_pass" : "converged";
  tally.count(INC, std::string_view(status) == "converged");
  if (TR.on()) {
    // The increment as the report shows it, before automatic increments set a failed one back.
    IncrementRow r;
    r.load_factor = state.FACTOT;
    r.dt = first(state.DT, NV);
    r.reac = first(path.REAC, NV);
    r.axial_force = state.AN;
    r.load_step = steps.FACI;
    r.arc_length = steps.DL;
    r.stiff_factor = t.CSTIF;
    r.neg_pivots = t.NNEG;
    r.status = status;
    r.switched = steps.control != before ? 1 : 0;
    // The predictor's sign rule acts under arc-length control with automatic increments.
    r.sign = it.IAUTO != 0 && arc && t.NNEG == 1 ? -1 : 1;
    TR.increment(r);
  }
}

void ArcRun::finish() {
  IW.write(
      R"(/ 1X "AT END OF RUN " / 1X " FACI = " G13.4 " FACMX = " G13.4 " FACMN = " G13.4 / 1X " DLDES = " G13.4 " DLDMX = " G13.4 " DLDMN = " G13.4)"_layout,
      steps.FACI, c.FACMX, c.FACMN, steps.DLDES, steps.DLMX, steps.DLMN);
  // The restart state replaces RESOUT only when the report of the run is known to be whole.
  IW.flush();
  TR.flush();
  const RestartRecord rec{state.AN, s.ALN, s.ARN, path.CSTIF0, state.FACTOT, state.DT};
  restart.write_resout(rec);
  // Written all the same, for a look at where the run went; a restart from it is refused.
  if (const std::string bad = not_finite(rec); !bad.empty())
    u.ending.warning = u.files.at(1) + ": " + bad + ": " +
                       "the run ended in a state that is not finite (it diverged); a restart "
                       "from this file is refused";
}

void run_bararc(Units& u, RestartMemory* memory) {
  Shared sh;

  // 1. The restart files, after the input and the report that the frame has opened.
  RestartFiles restart(u.files.at(0), u.files.at(1), memory);
  restart.open();

  // 2. Structure and bar data; the bar starts at its initial length and area.
  const StructureData data = read_structure<LargeBar>(u.IR, u.IW);
  sh.bardat = data.b;
  sh.barsta = data.s;

  // 3. Solution controls.
  const SolutionControls c = read_solution_controls(u.IR, u.IW, data, sh);
  u.TR.structure(sh.bardat, sh.barsta, data.NV, data.QFI, data.IBC, true);
  trace_solution_controls(u.TR, c, sh);

  // 4. Fresh state, or the state an earlier run left in RESIN.
  ArcRun run(u, sh, restart, data, c);
  run.start();

  // 5. Increments.
  for (const int INC : Increments(c.NINC, u.limits)) run.increment(INC);
  u.ending = run.ending();

  // 6. End of run.
  if (sh.itctl.IAUTO == 1) run.finish();
}

}  // namespace

void BARARC(Units& u) {
  run_bararc(u, nullptr);
}

void bararc_in_memory(Units& u, arc::RestartMemory& memory) {
  run_bararc(u, &memory);
}

}  // namespace nlbar
