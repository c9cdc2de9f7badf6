// Test support: closed-form equilibrium paths of two symmetric trusses under a vertical load at
// their apex, for the four strain measures of the large-strain bar. They are the independent
// references the truss program's runs are compared with (header only).
//
// The bar (the large-strain bar of large/element.cpp):
//   e   = Green (L^2 - L0^2) / (2 L0^2)        ITYPE 1
//         engineering (L - L0) / L0            ITYPE 2
//         logarithmic ln(L / L0)               ITYPE 3 and 4
//   ARN = ARA, but ARA (L0 / L)^(2 POISS) for ITYPE 4 (each lateral dimension scales by
//         (L / L0)^-POISS)
//   AN  = E ARN e + ANIT
// and the force the bar puts on its end node j is (AN / Lref) times the current bar vector
// from i to j, Lref = L0 for ITYPE 1 (Green's strain is work-conjugate to the force per initial
// length) and Lref = L otherwise (the true force along the deformed bar). The element computes
// Green's strain from the displacements (linear plus quadratic term) and the engineering strain
// as 2 L0 eG / (L + L0): both equal the forms above in exact arithmetic.
//
// The pyramid (n bars; n = 2 is the two-bar truss in the plane). The supports lie on a circle
// of radius r at z = 0, at the angles 2 pi k / n, all restrained; the apex starts at (0, 0, h)
// and carries the load P0 (downward) at load factor 1. By symmetry the apex moves straight down;
// let its drop be w (positive downward), so that every bar has
//   L0 = sqrt(r^2 + h^2),   L = sqrt(r^2 + (h - w)^2),
// and the bar vector from support to apex is (-r cos t, -r sin t, h - w). The horizontal
// components of the n bar forces cancel (the cosines and sines of n equally spaced angles sum
// to zero for n >= 2). In z, every bar pushes the apex by (AN / Lref) (h - w); the internal
// force at the apex's z freedom equals the applied one, -lambda P0:
//   n (AN / Lref) (h - w) = -lambda P0
//   lambda(w) = -n (h - w) AN(w) / (Lref(w) P0).
// A compressed bar (AN < 0) while the apex is above the supports (h - w > 0) makes lambda > 0;
// at w = h the bars are horizontal and lambda = 0 whatever AN, and at w = 2 h (the mirror
// image) L = L0 again, so with ANIT = 0 the path returns through zero.
//
// Green's strain in polynomial form, with s = h - w: L^2 - L0^2 = s^2 - h^2 = -w (2 h - w), so
//   lambda P0 = n EA w (2 h - w) (h - w) / (2 L0^3) - n ANIT (h - w) / L0,
// a cubic in w. With ANIT = 0 its maximum is where d/ds [(h^2 - s^2) s] = h^2 - 3 s^2 = 0:
//   w_lim = h (1 - 1/sqrt(3)),   lambda_lim P0 = n EA h^3 / (3 sqrt(3) L0^3).
// For n = 1 these are the load and limit of the single shallow bar of the bar examples (half
// of the two-bar truss: one bar of the pair with its apex held in x).
#pragma once

#include <cmath>

namespace nlbar::test {

// The strain measures of the large-strain bar (the input's ITYPE).
enum class Strain { kGreen = 1, kEngineering = 2, kLog = 3, kLogVolume = 4 };

// The bar of a symmetric truss: modulus, initial area, Poisson's ratio (ITYPE 4 only) and
// initial axial force.
struct TrussBarData {
  double E = 0.0;
  double ARA = 0.0;
  double POISS = 0.0;
  double ANIT = 0.0;
};

// The symmetric pyramid: n bars from a circle of radius r to an apex of height h, the load P0.
struct Pyramid {
  int n = 0;
  double r = 0.0;
  double h = 0.0;
  double P0 = 1.0;
  TrussBarData bar;
  Strain strain = Strain::kGreen;
};

// The state of every bar at an apex drop w: the current length, area and axial force.
struct SymmetricBarState {
  double L = 0.0;
  double ARN = 0.0;
  double AN = 0.0;
};

inline double initial_length(const Pyramid& p) {
  return std::sqrt(p.r * p.r + p.h * p.h);
}

inline SymmetricBarState bar_state(const Pyramid& p, double w) {
  const double L0 = initial_length(p);
  const double s = p.h - w;
  SymmetricBarState b;
  b.L = std::sqrt(p.r * p.r + s * s);
  b.ARN = p.bar.ARA;
  double e = 0.0;
  switch (p.strain) {
    case Strain::kGreen:
      // -w (2h - w) in place of L^2 - L0^2: no cancellation for a small drop.
      e = -w * (2.0 * p.h - w) / (2.0 * L0 * L0);
      break;
    case Strain::kEngineering:
      e = (b.L - L0) / L0;
      break;
    case Strain::kLog:
      e = std::log(b.L / L0);
      break;
    case Strain::kLogVolume:
      e = std::log(b.L / L0);
      b.ARN = p.bar.ARA * std::pow(L0 / b.L, 2.0 * p.bar.POISS);
      break;
  }
  b.AN = p.bar.E * b.ARN * e + p.bar.ANIT;
  return b;
}

// The load factor in equilibrium with an apex drop w (see the derivation above).
inline double load_factor(const Pyramid& p, double w) {
  const SymmetricBarState b = bar_state(p, w);
  const double Lref = p.strain == Strain::kGreen ? initial_length(p) : b.L;
  return -p.n * (p.h - w) * b.AN / (Lref * p.P0);
}

// The symmetric two-bar truss in the plane: supports at x = -a and x = +a, apex at height h.
struct TwoBar {
  double a = 0.0;
  double h = 0.0;
  double P0 = 1.0;
  TrussBarData bar;
  Strain strain = Strain::kGreen;
};

inline Pyramid as_pyramid(const TwoBar& t) {
  return {2, t.a, t.h, t.P0, t.bar, t.strain};
}

inline double load_factor(const TwoBar& t, double w) {
  return load_factor(as_pyramid(t), w);
}

// Green's strain, ANIT = 0: the apex drop at the first limit point and the load factor there.
inline double green_limit_drop(const Pyramid& p) {
  return p.h * (1.0 - 1.0 / std::sqrt(3.0));
}
inline double green_limit_load(const Pyramid& p) {
  const double L0 = initial_length(p);
  return p.n * p.bar.E * p.bar.ARA * (p.h * p.h) * p.h /
         (3.0 * std::sqrt(3.0) * (L0 * L0) * L0 * p.P0);
}

}  // namespace nlbar::test
