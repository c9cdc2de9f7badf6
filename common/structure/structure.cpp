// Structure equations: assembly, boundary conditions, factorisation and substitution.
#include "common/structure/structure.h"

#include "common/structure/dense.h"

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

// FI is added to while K is rebuilt, so the bar's forces must be fresh in FI before each call that
// forms them; a repeated call would count the springs twice.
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
      // IVSPR counts from 1, hence the shift above. A spring of stiffness 2 on variable 3 with
      // DT[2] = 0.5 adds 1.0 to FI[2]; springs sharing a variable add up.
      FI[i] = SPRK[k] * DT[i] + FI[i];
    }
    if (NV == 5) {
      // The two ends get equal and opposite forces: K15 = 10, DT[0] = 0.3 and DT[4] = 0.1 give +2
      // here and -2 in FI[4].
      FI[0] = (DT[0] - DT[4]) * K15 + FI[0];
      FI[4] = (DT[4] - DT[0]) * K15 + FI[4];
    }
    if (IWRIT != 0) IW.write(R"(/ 1X "STR. INT. FORCE VECT IS" / 1X 5G13.4)"_layout, first(FI, NV));
  }
  if (ICODE != 1) {
    // FACTOR leaves its factors in K, and the springs below are added with +=, so old entries must
    // be cleared first.
    for (int j = 0; j < NV; ++j)
      for (int i = 0; i < NV; ++i) K(i, j) = 0.0;
    // Only the upper triangle is filled. With five variables, the last column stays zero until K15
    // is added.
    for (int i = 0; i < 4; ++i)
      for (int j = i; j < 4; ++j) K(i, j) = ESTIF(i, j);
    if (NV == 5) {
      K(0, 0) += K15;
      // The coupling term goes in above the diagonal only; K(4, 0) stays zero.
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
  // Both K and R may change here, whatever IWRIT is; the returned flag only decides whether R is
  // printed.
  const bool prescribed = impose_codes(K, IBC, NV, R);
  if (IWRIT != 0) {
    IW.write(R"(/ 1X "STIFF. MAT. AFTER B. CONDS. IS" /)"_layout);
    write_rows(K, NV, IW, R"(1X 5G12.5)"_layout);
    if (prescribed)
      IW.write(R"(/ 1X "MODIFIED LOAD VECTOR AFTER B CONDS. IS " / 1X 5G13.4)"_layout,
               first(R, NV));
  }
}

void FACTOR(Mat5& K, Vec& PIV, int NV, int IWRIT, Report& IW) {
  factorise_udu(K, PIV, NV);
  if (IWRIT != 0) {
    IW.write(R"(/ 1X "FACTORISED MATRIX IS" /)"_layout);
    write_rows(K, NV, IW, R"(1X 5G12.5)"_layout);
    IW.write(R"(/ 1X "DIAG. PIVOTS ARE" /)"_layout);
    IW.write(R"(1X 5G12.5)"_layout, first(PIV, NV));
  }
  // Pivots are tested after the printing, so the diagnostic blocks are already written when a bad
  // pivot stops the run.
  for (int j = 0; j < NV; ++j) check_pivot(PIV[j], j, IW);
}

void SUBST(const Mat5& K, const Vec& PIV, Vec& R, int NV, int IWRIT, Report& IW) {
  // Both sweeps work in place on R, and the backward one needs what the forward one leaves. K and
  // PIV are only read, so one factorisation can serve several right-hand sides.
  substitute_forward(K, R, NV);
  if (IWRIT != 0)
    IW.write(R"(/ 1X "DISP. INCS AFTER FORWARD SUBS. ARE" / 1X 5G12.5)"_layout, first(R, NV));
  substitute_backward(K, PIV, R, NV);
  if (IWRIT != 0)
    IW.write(R"(/ 1X "DISP INCS. AFTER BACKWARD SUBS. ARE" / 1X 5G12.5)"_layout, first(R, NV));
}

}  // namespace nlbar
