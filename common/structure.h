// Structure equations shared by all programs: assembly of the structure internal-force
// vector and tangent stiffness from the bar and the springs, boundary conditions, root-free
// Cholesky factorisation (U-transpose D U) and forward/backward substitution.
#pragma once

#include <array>

#include "common/report.h"
#include "common/types.h"

namespace nlbar {

// What ELEMNT and ASSEMB form, their ICODE.
inline constexpr int kForcesOnly = 1;          // the internal force vector
inline constexpr int kStiffnessOnly = 2;       // the tangent stiffness
inline constexpr int kForcesAndStiffness = 3;  // both (any other code does the same)

// ICODE: 1 force vector only, 2 stiffness only, other (3) both. FI holds the bar's force
// vector in entries 1 to 4 on entry; the springs are added on top.
void ASSEMB(const Mat4& ESTIF, Mat5& K, int NV, double K15, const std::array<int, 4>& IVSPR,
            const std::array<double, 4>& SPRK, int NSPR, Vec& FI, const Vec& DT, int ICODE,
            int IWRIT, Report& IW);

// Imposes the boundary-condition codes on K and on the right-hand side R, which holds at each
// restrained variable the value that variable is to take.
void BCON(Mat5& K, const IVec& IBC, int NV, Vec& R, int IWRIT, Report& IW);

// Factorises K in place; PIV receives the pivots. A pivot that is exactly zero or not a finite
// number stops the run ("FACTOR 1"): the structure is singular or the bar data broke down.
void FACTOR(Mat5& K, Vec& PIV, int NV, int IWRIT, Report& IW);

// Solves with the factors of FACTOR; R is the right-hand side on entry, the solution on exit.
void SUBST(const Mat5& K, const Vec& PIV, Vec& R, int NV, int IWRIT, Report& IW);

}  // namespace nlbar
