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
#include <sstream>
#include <string_view>

#include "bararc/arciter.h"
#include "bararc/autinc.h"
#include "bararc/input2.h"
#include "bararc/predct.h"
#include "bararc/records.h"
#include "bararc/restart.h"
#include "common/driver.h"
#include "common/frame.h"
#include "common/stop.h"
#include "common/structure.h"
#include "common/types.h"
#include "large/large.h"

namespace {

// The usage text: what the program does, the input records (those of the bar model first),
// the exit codes and an example.
const std::string kUsage =
    std::string(R"(usage: bararc [--strict] [--trace FILE] [--resin FILE] [--resout FILE]
              [--] [INPUT [REPORT]]
       bararc --help | --version

Path-following analysis of a large-strain bar: fixed or automatic increments,
load control or arc-length control with a one-time automatic switch, a sign
rule for the load increment past a limit point, full or modified (optionally
accelerated) Newton-Raphson, line searches and restart files. File names
missing from the command line are asked for on the console (unit 5 input,
unit 6 report). The restart files RESIN and RESOUT are in the working
directory, or where --resin FILE and --resout FILE name them (a --resin may
name the RESOUT of an earlier run); both are created empty when absent.

)") +
    nlbar::large::kInputRecords + nlbar::usage_lines(nlbar::arc::kControlRecords, 10) + R"(
)" + std::string(nlbar::kOptionsHelp) +
    R"(
Exit codes: 0 normal end (BARARC), 1 analysis stopped (BARITR 1002: more
than one negative pivot; ITER 100, ITER 30, QSOLV 1, LSLOOP 1002, FACTOR 1),
or a run that ends with BARARC although its last increment failed (its state
set back by the automatic increments) or no increment converged, 2 bad input
or files (INPUT 1000, INPUT2 1009, INPUT2 1100, LSLOOP 1, and the program's
own checks of the input and of the restart files). Increments that failed
are counted on standard error.

Example:  bararc examples/bararc/snap_arc.dat snap_arc.txt
Restart:  bararc --resout run1.res restart_1.dat run1.txt
          bararc --resin run1.res --resout run2.res restart_2.dat run2.txt
)";

// The increments of a run that its automatic increments set back (failed, or converged only
// in the last pass), for the line on standard error that a run ending with its name but not
// with a converged increment owes its user: such a run exits with 1.
class Tally {
 public:
  void count(int INC, bool converged) {
    ++made_;
    last_failed_ = !converged;
    if (converged)
      last_converged_ = INC;
    else
      ++failed_;
  }
  // FACTOT: the load factor the run ends at (that of its last converged increment).
  nlbar::Ending ending(double FACTOT) const {
    if (failed_ == 0) return {};
    std::ostringstream m;
    m << std::setprecision(5) << failed_ << " of " << made_ << " increments failed";
    if (last_converged_ == 0) {
      m << "; none converged, so the run ends where it started, at load factor " << FACTOT;
      return {nlbar::kExitAnalysis, m.str()};
    }
    m << (last_failed_ ? ", the last one too" : ", but not the last")
      << "; the run ends at load factor " << FACTOT << " (increment " << last_converged_ << ")";
    return {last_failed_ ? nlbar::kExitAnalysis : nlbar::kExitNormal, m.str()};
  }

 private:
  int made_ = 0;
  int failed_ = 0;
  int last_converged_ = 0;
  bool last_failed_ = false;
};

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
const ProgramInfo kBARARC{"BARARC", kUsage, {"RESIN", "RESOUT"}, {"--resin", "--resout"}};

namespace {

void run_bararc(Units& u, arc::RestartMemory* memory) {
  using namespace nlbar::arc;
  Reader& IR = u.IR;
  Report& IW = u.IW;
  Shared sh;
  BARDAT& b = sh.bardat;
  BARSTA& s = sh.barsta;
  ITCTL& it = sh.itctl;

  // 1. The restart files, after the input and the report that the frame has opened.
  RestartFiles restart(u.files.at(0), u.files.at(1), memory);
  restart.open();

  // 2. Structure and bar data; the bar starts at its initial length and area.
  // Named members, not a structured binding: the increment loop below captures them.
  StructureData data = read_structure<LargeBar>(IR, IW);
  BARDAT& bar = data.b;
  BARSTA& state = data.s;
  int& NV = data.NV;
  Vec& QFI = data.QFI;
  IVec& IBC = data.IBC;
  b = bar;
  s = state;

  // 3. Solution controls.
  double FACI = 0.0, BETOK = 0.0, FACMX = 0.0, FACMN = 0.0, DLDES = 0.0, DLMX = 0.0, DLMN = 0.0,
         CSTIFS = 0.0;
  int NINC = 0, IARC = 0, ITERTY = 0, ITDES = 0, ISWCH = 0, IWRIT = 0, IRES = 0;
  INPUT2(FACI, NINC, IARC, BETOK, ITERTY, ITDES, FACMX, FACMN, DLDES, DLMX, DLMN, ISWCH, CSTIFS,
         IBC, NV, IR, IW, IWRIT, IRES, sh);
  Trace& TR = u.TR;
  // The structure and the solution controls as read, before a switch to arc-length control
  // or the automatic sizing changes any of them.
  TR.structure(b, s, NV, QFI, IBC, true);
  TR.constant("FACI", FACI);
  TR.constant("NINC", NINC);
  TR.constant("IWRIT", IWRIT);
  TR.constant("IAUTO", it.IAUTO);
  TR.constant("IARC", IARC);
  TR.constant("IACC", sh.accdat.IACC);
  TR.constant("IRES", IRES);
  TR.constant("BETOK", BETOK);
  TR.constant("ITERTY", ITERTY);
  TR.constant("ITEMX", it.ITEMX);
  TR.constant("ILSMX", sh.lsdata.ILSMX);
  if (sh.lsdata.ILSMX != 0) {
    TR.constant("PERMLS", sh.lsdata.PERMLS);
    TR.constant("AMPMX", sh.lsdata.AMPMX);
    TR.constant("ETMXA", sh.lsdata.ETMXA);
    TR.constant("ETMNA", sh.lsdata.ETMNA);
  }
  if (it.IAUTO == 1) {
    TR.constant("ITDES", ITDES);
    TR.constant("FACMX", FACMX);
    TR.constant("FACMN", FACMN);
    TR.constant("ISWCH", ISWCH);
    if (ISWCH == 1) TR.constant("CSTIFS", CSTIFS);
  }
  if (IARC == 1) {
    TR.constant("DLDES", DLDES);
    TR.constant("DLMX", DLMX);
    TR.constant("DLMN", DLMN);
  }
  if (sh.accdat.IACC == 1) {
    TR.constant("R1C", sh.accdat.R1C);
    TR.constant("R2C", sh.accdat.R2C);
  }

  // 4. Fresh state, or the state an earlier run left in RESIN (the input accepts IRES = 0
  // or 1 only).
  double AN = 0.0, FACTOT = 0.0, CSTIF0 = 0.0;
  Vec DT{};
  if (IRES == 0) {
    AN = b.ANIT;
    FACTOT = 0.0;
    for (int i = 0; i < NV; ++i) DT[i] = 0.0;
  } else {
    const RestartRecord rec = restart.read_resin();
    AN = rec.AN;
    s.ALN = rec.ALN;
    s.ARN = rec.ARN;
    CSTIF0 = rec.CSTIF0;
    FACTOT = rec.FACTOT;
    DT = rec.DT;
  }

  Vec DT0{}, DPT{}, QMOD{}, REAC{}, FI{}, PIV{};
  double FACTOT0 = 0.0, AN0 = 0.0, DL = 0.0;
  Mat5 K;

  // 5. Increments.
  Tally tally;
  for_each_increment(NINC, u.limits, [&](int INC) {
    IW.write(R"(/ / 1X "INCREMENT NO. = " I5)", {INC});
    if (TR.on()) TR.start_increment(INC);
    for (int i = 0; i < NV; ++i) {
      DT0[i] = DT[i];
      DPT[i] = QFI[i];
    }
    FACTOT0 = FACTOT;
    AN0 = AN;

    // Tangent solution for the whole load vector at the state the increment starts from.
    factor_tangent<LargeBar>(AN, DT, IBC, NV, b, s, DPT, K, PIV, IWRIT, IW);
    // The load vector with the boundary conditions imposed, for the stiffness parameter.
    for (int i = 0; i < NV; ++i) QMOD[i] = DPT[i];
    SUBST(K, PIV, DPT, NV, IWRIT, IW);

    // The stiffness QFI sees, QFI.DPT / DPT.DPT over the free variables, and the negative
    // pivots there: restrained variables have unit pivots and say nothing of the structure.
    double S1 = 0.0, S2 = 0.0;
    int NNEG = 0;
    for (int i = 0; i < NV; ++i) {
      if (IBC[i] != 0) continue;
      S1 = S1 + DPT[i] * QMOD[i];
      S2 = S2 + DPT[i] * DPT[i];
      if (PIV[i] < 0.0) NNEG = NNEG + 1;
    }
    if (S2 == 0.0)
      throw InputError(IR.file(), "increment " + std::to_string(INC) + ": " +
                                      undefined_stiffness(DPT, IBC, NV, b.E * b.ARA));
    const double CSTIFR = S1 / S2;
    // The reference stiffness is that of the first increment of the analysis; a restart
    // record from a run that made no increment does not hold one yet.
    if (INC == 1 && (IRES == 0 || CSTIF0 == 0.0)) CSTIF0 = CSTIFR;
    // An overflowing sum of squares gives a zero ratio too, though QFI does work.
    if (CSTIF0 == 0.0 && !std::isfinite(S2))
      throw InputError(IR.file(), "increment " + std::to_string(INC) + ": " +
                                      undefined_stiffness(DPT, IBC, NV, b.E * b.ARA));
    if (CSTIF0 == 0.0)
      throw InputError(IR.file(), "increment " + std::to_string(INC) +
                                      ": the tangent displacements for QFI do no work against "
                                      "QFI, so the reference stiffness CSTIF0 is zero and the "
                                      "stiffness parameter is undefined");
    const double CSTIF = CSTIFR / CSTIF0;
    DL = std::sqrt(S2);
    IW.write(R"(/ 1X "CURRENT STIFF. FACTOR = " G13.4 1X "NO. OF NEG. PIVS. = " I5)",
             {CSTIF, NNEG});
    // One negative pivot is a limit point passed, which the sign rule of the predictor
    // handles; more mean a bifurcation the path-following cannot resolve.
    if (NNEG > 1) {
      IW.write(R"(/ "STOP BECAUSE NO OF NEG PIVS. GT. 1")");
      throw Stop{"BARITR 1002", kExitAnalysis};
    }

    const int IARC0 = IARC;
    PREDCT(it.IAUTO, IARC, NNEG, FACI, FACTOT, DL, DLDES, DT, DT0, DPT, ISWCH, CSTIF, CSTIFS, NV,
           IW, DLMX, DLMN);
    try {
      ITER(DT, AN, BETOK, QFI, IBC, IWRIT, IW, K, PIV, ITERTY, NV, QMOD, FI, REAC, DT0, DPT, FACTOT,
           DL, IARC, sh, TR);
    } catch (Stop& stop) {
      // The line search refuses ILSMX only when it is first called; the input said where.
      if (stop.message == "LSLOOP 1" && stop.explanation.empty())
        stop.explanation = sh.ilsmx_explanation;
      throw;
    }

    if (IARC == 1) IW.write(R"(/ 1X "TOTAL LOAD FACTOR AFTER ARC-L ADJUST = " G13.4)", {FACTOT});
    write_results(IW, DT, REAC, AN, NV);
    // A factor that is not a number has not converged. An increment that converged only in
    // its last pass is set back by the automatic increments all the same.
    const bool converged = it.BETA <= BETOK;
    const char* status = !converged                            ? "failed"
                         : it.IAUTO == 1 && it.ITE >= it.ITEMX ? "last_pass"
                                                               : "converged";
    tally.count(INC, std::string_view(status) == "converged");
    if (TR.on()) {
      // The increment as the report shows it, before automatic increments set a failed one back.
      IncrementRow r;
      r.load_factor = FACTOT;
      r.dt = first(DT, NV);
      r.reac = first(REAC, NV);
      r.axial_force = AN;
      r.load_step = FACI;
      r.arc_length = DL;
      r.stiff_factor = CSTIF;
      r.neg_pivots = NNEG;
      r.status = status;
      r.switched = IARC != IARC0 ? 1 : 0;
      // The predictor's sign rule acts under arc-length control with automatic increments.
      r.sign = it.IAUTO != 0 && IARC == 1 && NNEG == 1 ? -1 : 1;
      TR.increment(r);
    }

    if (it.IAUTO == 1)
      AUTINC(IARC, it.ITE, it.ITEMX, FACI, FACMX, FACMN, DL, DLDES, DLMX, DLMN, BETOK, it.BETA, DT,
             DT0, AN, AN0, NV, ITDES, FACTOT, FACTOT0);
  });
  u.ending = tally.ending(FACTOT);

  // 6. End of run: the controls the next increment would have used, and the final state
  // for a continuation run.
  if (it.IAUTO == 1) {
    IW.write(
        R"(/ 1X "AT END OF RUN " / 1X " FACI = " G13.4 " FACMX = " G13.4 " FACMN = " G13.4 / 1X " DLDES = " G13.4 " DLDMX = " G13.4 " DLDMN = " G13.4)",
        {FACI, FACMX, FACMN, DLDES, DLMX, DLMN});
    // The restart state replaces RESOUT only when the report of the run is known to be whole.
    IW.flush();
    TR.flush();
    restart.write_resout({AN, s.ALN, s.ARN, CSTIF0, FACTOT, DT});
  }
}

}  // namespace

void BARARC(Units& u) {
  run_bararc(u, nullptr);
}

void bararc_in_memory(Units& u, arc::RestartMemory& memory) {
  run_bararc(u, &memory);
}

}  // namespace nlbar
