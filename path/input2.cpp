// The solution controls of the path-following program.
#include "path/input2.h"

#include <cstddef>
#include <string>

#include "common/stop/stop.h"

namespace nlbar::arc {

namespace {

// The 1-based number of the first variable with a prescribed displacement, 0 if none.
int first_prescribed(Codes IBC) {
  for (std::size_t i = 0; i < IBC.size(); ++i)
    if (IBC[i] < 0) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

void INPUT2(Reader& IR, Report& IW, Codes IBC, SolutionControls& c, Shared& sh) {
  ITCTL& it = sh.itctl;
  LSDATA& ls = sh.lsdata;
  ACCDAT& ac = sh.accdat;

  const std::vector<Record>& rec = control_records();

  // 1. Increments and switches. The routines test a switch against 1 in some places and
  // against 0 in others, so any value but these two would give a mixture of behaviours.
  const RecordRead r10(IR, rec[0], {c.FACI, c.NINC, c.IWRIT, it.IAUTO, c.IARC, ac.IACC, c.IRES},
                       {});
  IW.write(
      R"(/ 1X "INCREMENTAL LOAD FACTOR = " G13.5 / 1X "NO. OF INCS. (NINC) = " I5 / 1X "WRITE CONTROL (IWRIT) = " I5 / 3X "0 = LIMITED ; 1 = FULL" / 1X "IAUTO = " I5 / 3X "0 = FIXED INCS., 1 = AUTOMATIC" / 1X "IARC = " I5 / 3X "0 = LOAD INCS., 1 = ARC-LENGTH" / 1X "IACC = " I5 / 3X "0 = NO ACCEL, 1 = ACCEL WITH MOD. N-R" / 1X "IRES = " I5 / 3X "0 = NOT A RE-START, 1 = IS A RE-START")"_layout,
      c.FACI, c.NINC, c.IWRIT, it.IAUTO, c.IARC, ac.IACC, c.IRES);
  r10.check("IAUTO", it.IAUTO);
  r10.check("IARC", c.IARC);
  r10.check("IACC", ac.IACC);
  r10.check("IRES", c.IRES);

  // 2. Iterations.
  const RecordRead r11(IR, rec[1], {c.BETOK, c.ITERTY, it.ITEMX, ls.ILSMX}, {});
  IW.write(
      R"(/ 1X "CONV. TOL FACTOR, BETOK = " G13.5 / 1X "ITERATIVE SOLN. TYPE, ITERTY = " I5 / 5X "= 1, FULL N-R;   = 2, MOD. N-R" / 1X "MAX NO OF ITERATIONS = " I5 / 1X "MAX NO. OF L-SEARCHES = " I5)"_layout,
      c.BETOK, c.ITERTY, it.ITEMX, ls.ILSMX);
  r11.check("ITERTY", c.ITERTY);
  // A negative count would read the line-search group and then allow no trial at all, so
  // that every search failed at once.
  r11.check("ILSMX", ls.ILSMX);

  // 3. Acceleration works on the corrections of modified Newton-Raphson at a fixed load
  // level only.
  if (ac.IACC == 1 && (c.ITERTY == 1 || c.IARC == 1))
    throw Stop{"INPUT2 1009", kExitInput,
               r10.explain("IACC",
                           "acceleration needs modified Newton-Raphson (ITERTY = 2) under "
                           "load control (IARC = 0); here ITERTY = " +
                               std::to_string(c.ITERTY) + " and IARC = " + std::to_string(c.IARC))};
  // LSLOOP stops on a larger ILSMX when it is first called, after the echo of what follows,
  // and carries this line to say why.
  if (ls.ILSMX > kMaxLineSearches)
    ls.ILSMX_refusal = r11.explain("ILSMX", "above " + std::to_string(kMaxLineSearches) +
                                                ", the most line searches a pass can make");

  // 4. Line searches.
  if (ls.ILSMX != 0) {
    RecordRead(IR, rec[2], {ls.PERMLS, ls.AMPMX, ls.ETMXA, ls.ETMNA}, {});
    IW.write(
        R"(/ 1X "LINE SEARCH PARAMS ARE" / 3X "TOLERANCE ON RATIO, PERMLS = " G13.4 / 3X "MAX. AMP. AT ANY STEP, AMPMX = " G13.4 / 3X "MAX. TOTAL STEP-LENGTH, ETMXA = " G13.4 / 3X "MIN. TOTAL STEP-LENGTH, ETMNA = " G13.4)"_layout,
        ls.PERMLS, ls.AMPMX, ls.ETMXA, ls.ETMNA);
  }

  // 5. Automatic increments.
  if (it.IAUTO == 1) {
    const RecordRead r13(IR, rec[3], {c.ITDES, c.FACMX, c.FACMN, c.ISWCH}, {});
    IW.write(
        R"(/ 1X "DATA FOR AUTOMATIC INCREMENTS" / 1X "DESIRED NO. OF ITERATIONS = " I5 / 1X "MAX. LOAD INC. =     " G13.4 / 1X "MIN. LOAD INC. =     " G13.4 / 1X "PARAM FOR ARC-L, ISWCH  =   " I5 / 3X "= 0 NO SWITCH, = 1 SWITCH")"_layout,
        c.ITDES, c.FACMX, c.FACMN, c.ISWCH);
    r13.check("ISWCH", c.ISWCH);
    // The next increment is scaled by the square root of ITDES over the corrections needed.
    r13.check("ITDES", c.ITDES);
    if (c.ISWCH == 1) {
      RecordRead(IR, rec[4], {c.CSTIFS}, {});
      IW.write(R"(/ 1X "SWITCHES TO ARC-L WHEN CSTIF.LE.CSTIFS = " G13.4)"_layout, c.CSTIFS);
    }
  }

  // 6. Arc-length control.
  if (c.IARC == 1) {
    RecordRead(IR, rec[5], {c.DLDES, c.DLMX, c.DLMN}, {});
    IW.write(
        R"(/ 1X "FOR ARC-LENGTH CONTROL " / 3X "DESIRED LENGTH INC., DLDES = " G13.4 / 3X "MAX. LENGTH INC.,     DLMX = " G13.4 / 3X "MIN. LENGTH INC.,     DLMN = " G13.4 / 5X "NOTE **, IF DLDES=DLMX=DLMN=0., USES LOAD INC FACT FOR 1ST INC")"_layout,
        c.DLDES, c.DLMX, c.DLMN);
    // Prescribed displacements move with the load factor, which the constraint changes in
    // every pass; the iteration loop carries that change only when it re-forms the tangent.
    const int prescribed = first_prescribed(IBC);
    if (prescribed != 0 && c.ITERTY == 2) {
      IW.write(R"(/ 1X "** STOPS,CANNOT HAVE PRESC DISPS + ARC-L + MOD N.R")"_layout);
      throw Stop{"INPUT2 1100", kExitInput,
                 r10.explain("IARC",
                             "arc-length control with modified Newton-Raphson (ITERTY = "
                             "2) cannot take prescribed displacements, and IBC(" +
                                 std::to_string(prescribed) + ") = " +
                                 std::to_string(IBC[static_cast<std::size_t>(prescribed - 1)]))};
    }
  }

  // 7. Acceleration cut-outs.
  if (ac.IACC == 1) {
    const RecordRead r16(IR, rec[6], {ac.R1C, ac.R2C}, {});
    IW.write(R"(/ 1X "CUT-OUT PARAMS FOR ACCN. ARE" / "R1C = " G13.4 " R2C = " G13.4)"_layout,
             ac.R1C, ac.R2C);
    // The cut-out window on the acceleration factor runs from 1/R1C to R1C.
    r16.check("R1C", ac.R1C);
  }
}

}  // namespace nlbar::arc
