// Structure equations shared by all programs: assembly of the structure internal-force
// vector and tangent stiffness from the bar and the springs, boundary conditions, root-free
// Cholesky factorisation (U-transpose D U) and forward/backward substitution.
#pragma once

#include <array>

#include "common/report/report.h"
#include "common/types/types.h"

namespace nlbar {

// What ELEMNT and ASSEMB form, their ICODE.
inline constexpr int kForcesOnly = 1;          // the internal force vector
inline constexpr int kStiffnessOnly = 2;       // the tangent stiffness
inline constexpr int kForcesAndStiffness = 3;  // both (any other code does the same)

// The springs of the structure: NSPR springs to ground, spring k on variable IVSPR(k) with
// the stiffness SPRK(k), and with five variables the spring K15 between variables 1 and 5.
struct Springs {
  double K15;
  const std::array<int, 4>& IVSPR;
  const std::array<double, 4>& SPRK;
  int NSPR;
};
inline Springs springs_of(const BARDAT& b) {
  return {b.K15, b.IVSPR, b.SPRK, b.NSPR};
}

// What an assembly forms and where: the structure's internal force vector FI (entries 1 to 4
// holding the bar's on entry, the springs added on top) and its tangent K, for NV variables;
// ICODE: 1 the force vector only, 2 the stiffness only, other (3) both.
struct Assembly {
  Vec& FI;
  Mat5& K;
  int NV;
  int ICODE;
};

// The factorised structure tangent and its pivots.
struct Factors {
  Mat5& K;
  Vec& PIV;
};

// Assembles the bar's tangent ESTIF and the springs at the displacements DT. IWRIT not 0:
// the diagnostic blocks.
void ASSEMB(const Mat4& ESTIF, const Springs& sp, const Vec& DT, const Assembly& out, int IWRIT,
            Report& IW);

// Imposes the boundary-condition codes on K and on the right-hand side R, which holds at each
// restrained variable the value that variable is to take.
void BCON(Mat5& K, const IVec& IBC, int NV, Vec& R, int IWRIT, Report& IW);

// Factorises K in place; PIV receives the pivots. A pivot that is exactly zero or not a finite
// number stops the run ("FACTOR 1"): the structure is singular or the bar data broke down.
void FACTOR(Mat5& K, Vec& PIV, int NV, int IWRIT, Report& IW);

// Solves with the factors of FACTOR; R is the right-hand side on entry, the solution on exit.
void SUBST(const Mat5& K, const Vec& PIV, Vec& R, int NV, int IWRIT, Report& IW);

}  // namespace nlbar
