// Loads, boundary codes and springs: the input records that follow the bar's own data.
#include "common/structure_input.h"

#include <string>

#include "common/stop.h"

namespace nlbar {

// Records are taken strictly in the order QFI, IBC, NSPR, IVSPR, SPRK, K15, and each value is
// stored as it is read, so an InputError leaves the earlier ones already overwritten.
void read_loads_supports_springs(Reader& IR, Report& IW, int NV, Vec& QFI, IVec& IBC, int& NSPR,
                                 std::array<int, 4>& IVSPR, std::array<double, 4>& SPRK,
                                 double& K15) {
  {
    auto r = IR.read();
    for (int i = 0; i < NV; ++i) r(QFI[i], "QFI", i + 1);
  }
  IW.write(R"(/ 1X "FIXED LOAD OR DISP. VECTOR,QFI = " / 1X 5G13.5)", {first(QFI, NV)});
  // The codes are read only after QFI is echoed, so this legend tells the reader how to interpret
  // the values just printed.
  IW.write(
      R"(/ 1X "IF IBC(I) - SEE BELOW - = 0, VARIABLE = A LOAD" / 1X "IF IBC(I) - SEE BELOW - =-1, VARIABLE = A DISP.")");

  {
    auto r = IR.read();
    for (int i = 0; i < NV; ++i) r(IBC[i], "IBC", i + 1);
  }
  IW.write(
      R"(/ 1X "BOUND. COND. COUNTER, IBC" / 1X "= 0, FREE:  = 1, REST. TO ZERO: =-1 REST. TO NON-ZERO" / 1X 5I5)",
      {first(IBC, NV)});

  {
    auto r = IR.read();
    r(NSPR, "NSPR");
  }
  // The spring list has room for four springs.
  if (NSPR < 0 || NSPR > 4)
    throw InputError(IR.file(), IR.last_line(), "NSPR", IR.last_text(), "outside 0 to 4");
  // Without springs the IVSPR and SPRK records are not read at all, and both arrays keep what the
  // caller had in them.
  if (NSPR != 0) {
    {
      auto r = IR.read();
      for (int k = 0; k < NSPR; ++k) {
        // Each number is tested as soon as it is read, so the error names the first bad entry:
        // with NV = 4, a second value of 5 is reported as IVSPR(2).
        r(IVSPR[k], "IVSPR", k + 1);
        // The assembly adds each spring to a diagonal entry of the structure matrix.
        if (IVSPR[k] < 1 || IVSPR[k] > NV)
          throw InputError(IR.file(), IR.last_line(), "IVSPR(" + std::to_string(k + 1) + ")",
                           std::to_string(IVSPR[k]), "outside 1 to NV = " + std::to_string(NV));
      }
    }
    {
      auto r = IR.read();
      // Stiffnesses pair with variables by position: SPRK[k] belongs to the spring on IVSPR[k].
      for (int k = 0; k < NSPR; ++k) r(SPRK[k], "SPRK", k + 1);
    }
    for (int k = 0; k < NSPR; ++k)
      IW.write(R"(/ 1X "LINEAR SPRING OF STIFFNESS " G13.5 / 1X "ADDED AT VAR. NO. " I5)",
               {SPRK[k], IVSPR[k]});
  }
  // For any other NV the K15 record is not expected and K15 is left unchanged.
  if (NV == 5) {
    {
      auto r = IR.read();
      r(K15, "K15");
    }
    IW.write(R"(/ 1X "LINEAR SPRING BETWEEN VARBLS. 1 AND 5 OF STIFF " G13.5)", {K15});
  }
}

}  // namespace nlbar
