// Structure equations: assembly, boundary conditions, factorisation and substitution.
#include "common/structure/structure.h"

#include <cmath>

#include "common/stop/stop.h"

namespace nlbar {

namespace {

// Row block of a diagnostic print: one line per row, the whole row of the stored matrix
// (the zeros below the diagonal included).
template <class RowLayout>
void write_rows(const Mat5& K, int NV, Report& IW, RowLayout row_layout) {
  for (int i = 0; i < NV; ++i) {
    Vec row{};
    for (int j = 0; j < NV; ++j) row[j] = K(i, j);
    IW.write(row_layout, first(row, NV));
  }
}

}  // namespace

void ASSEMB(const Mat4& ESTIF, const Springs& sp, const Vec& DT, const Assembly& out, int IWRIT,
            Report& IW) {
  Vec& FI = out.FI;
  Mat5& K = out.K;
  const int NV = out.NV;
  const int ICODE = out.ICODE;
  const double K15 = sp.K15;
  const std::array<int, 4>& IVSPR = sp.IVSPR;
  const std::array<double, 4>& SPRK = sp.SPRK;
  const int NSPR = sp.NSPR;
  if (ICODE != 2) {
    // Entry 5 has no bar contribution: it starts from zero whatever it held.
    if (NV == 5) FI[4] = 0.0;
    for (int k = 0; k < NSPR; ++k) {
      const int i = IVSPR[k] - 1;
      FI[i] = SPRK[k] * DT[i] + FI[i];
    }
    if (NV == 5) {
      FI[0] = (DT[0] - DT[4]) * K15 + FI[0];
      FI[4] = (DT[4] - DT[0]) * K15 + FI[4];
    }
    if (IWRIT != 0) IW.write(R"(/ 1X "STR. INT. FORCE VECT IS" / 1X 5G13.4)"_layout, first(FI, NV));
  }
  if (ICODE != 1) {
    for (int j = 0; j < NV; ++j)
      for (int i = 0; i < NV; ++i) K(i, j) = 0.0;
    for (int i = 0; i < 4; ++i)
      for (int j = i; j < 4; ++j) K(i, j) = ESTIF(i, j);
    if (NV == 5) {
      K(0, 0) += K15;
      K(0, 4) = K(0, 4) - K15;
      K(4, 4) += K15;
    }
    for (int k = 0; k < NSPR; ++k) {
      const int i = IVSPR[k] - 1;
      K(i, i) += SPRK[k];
    }
    if (IWRIT != 0) {
      IW.write(R"(/ 1X "FULL STRUCT. TAN. STIFF. IS " /)"_layout);
      write_rows(K, NV, IW, R"(1X 5G13.5)"_layout);
    }
  }
}

void BCON(Mat5& K, const IVec& IBC, int NV, Vec& R, int IWRIT, Report& IW) {
  bool prescribed = false;
  // Row by row over the upper triangle: a coupling is moved to the right-hand side while the
  // restrained entry still holds the caller's value, which is never changed.
  for (int i = 0; i < NV; ++i) {
    if (IBC[i] < 0) prescribed = true;
    if (IBC[i] != 0) K(i, i) = 1.0;
    for (int j = i + 1; j < NV; ++j) {
      const bool i_free = IBC[i] == 0;
      const bool j_free = IBC[j] == 0;
      if (i_free && j_free) continue;
      if (!i_free && j_free) {
        R[j] = R[j] - K(i, j) * R[i];
      } else if (i_free && !j_free) {
        R[i] = R[i] - K(i, j) * R[j];
      }
      K(i, j) = 0.0;
    }
  }
  if (IWRIT != 0) {
    IW.write(R"(/ 1X "STIFF. MAT. AFTER B. CONDS. IS" /)"_layout);
    write_rows(K, NV, IW, R"(1X 5G12.5)"_layout);
    if (prescribed)
      IW.write(R"(/ 1X "MODIFIED LOAD VECTOR AFTER B CONDS. IS " / 1X 5G13.4)"_layout,
               first(R, NV));
  }
}

void FACTOR(Mat5& K, Vec& PIV, int NV, int IWRIT, Report& IW) {
  PIV[0] = K(0, 0);
  for (int j = 1; j < NV; ++j) {
    // Entries K(l,i) of earlier columns are already divided by their pivots; those of the
    // current column are divided only after the whole column is reduced.
    for (int i = 0; i < j; ++i) {
      double t = K(i, j);
      for (int l = 0; l < i; ++l) t = t - K(l, j) * K(l, i);
      K(i, j) = t;
    }
    for (int i = 0; i < j; ++i) K(i, j) = K(i, j) / K(i, i);
    for (int l = 0; l < j; ++l) K(j, j) = K(j, j) - (K(l, j) * K(l, j)) * K(l, l);
    PIV[j] = K(j, j);
  }
  if (IWRIT != 0) {
    IW.write(R"(/ 1X "FACTORISED MATRIX IS" /)"_layout);
    write_rows(K, NV, IW, R"(1X 5G12.5)"_layout);
    IW.write(R"(/ 1X "DIAG. PIVOTS ARE" /)"_layout);
    IW.write(R"(1X 5G12.5)"_layout, first(PIV, NV));
  }
  // A zero pivot would be divided by in the substitution and give infinite or undefined
  // displacements; a pivot that is not finite means the bar data have broken down (a bar
  // collapsed to zero length, say). Either way the results would be meaningless.
  for (int j = 0; j < NV; ++j) {
    if (PIV[j] == 0.0) {
      IW.write(R"(/ 1X "*** ZERO PIVOT AT VARIABLE " I5 " - STRUCTURE IS SINGULAR")"_layout, j + 1);
      throw Stop{"FACTOR 1", kExitAnalysis};
    }
    if (!std::isfinite(PIV[j])) {
      IW.write(R"(/ 1X "*** PIVOT AT VARIABLE " I5 " IS NOT A FINITE NUMBER")"_layout, j + 1);
      throw Stop{"FACTOR 1", kExitAnalysis};
    }
  }
}

void SUBST(const Mat5& K, const Vec& PIV, Vec& R, int NV, int IWRIT, Report& IW) {
  for (int j = 1; j < NV; ++j)
    for (int i = 0; i < j; ++i) R[j] = R[j] - K(i, j) * R[i];
  if (IWRIT != 0)
    IW.write(R"(/ 1X "DISP. INCS AFTER FORWARD SUBS. ARE" / 1X 5G12.5)"_layout, first(R, NV));
  for (int i = 0; i < NV; ++i) R[i] = R[i] / PIV[i];
  for (int j = NV - 1; j >= 1; --j)
    for (int i = 0; i < j; ++i) R[i] = R[i] - K(i, j) * R[j];
  if (IWRIT != 0)
    IW.write(R"(/ 1X "DISP INCS. AFTER BACKWARD SUBS. ARE" / 1X 5G12.5)"_layout, first(R, NV));
}

}  // namespace nlbar
