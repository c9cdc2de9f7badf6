// The large-strain bar in space. In the plane every quantity is formed exactly as the one
// bar's element forms it (the same operands in the same order), so that a one-bar truss follows
// the one bar's path bit for bit; in space the y terms sit between the x and z terms.
#include "truss/element.h"

#include <cmath>

namespace nlbar::truss {

namespace {

// The current projection of the bar on direction slot k. The one bar forms its x projection as
// X_j + u_j - X_i - u_i but its z projection as Z_j + w_j - w_i - Z_i; y follows x.
double projection(const SpaceBar& sb, const Local& u, int k) {
  const int i = 2 * k;
  if (k == sb.NDIM - 1) return sb.to[k] + u[i + 1] - u[i] - sb.from[k];
  return sb.to[k] + u[i + 1] - sb.from[k] - u[i];
}

}  // namespace

SpaceBar space_bar(const TrussData& d, int b) {
  const TrussBar& bar = d.bars[static_cast<std::size_t>(b)];
  const auto coords = [&](int node) {
    const std::size_t n = static_cast<std::size_t>(node - 1);
    if (d.NDIM == 2) return std::array<double, 3>{d.X[n], d.Z[n], 0.0};
    return std::array<double, 3>{d.X[n], d.Y[n], d.Z[n]};
  };
  return {d.NDIM, d.ITYPE, bar, coords(bar.I), coords(bar.J)};
}

int local_dof(const TrussData& d, const TrussBar& bar, int k) {
  return d.dof(k % 2 == 0 ? bar.I : bar.J, k / 2);
}

Local gather(const TrussData& d, const TrussBar& bar, const double* DT) {
  Local u{};
  for (int k = 0; k < 2 * d.NDIM; ++k) u[static_cast<std::size_t>(k)] = DT[local_dof(d, bar, k)];
  return u;
}

double current_length(const SpaceBar& sb, const Local& u) {
  std::array<double, 3> p{};
  for (int k = 0; k < sb.NDIM; ++k) p[k] = projection(sb, u, k);
  double sq = p[0] * p[0];
  for (int k = 1; k < sb.NDIM; ++k) sq = sq + p[k] * p[k];
  return std::sqrt(sq);
}

double strain(const SpaceBar& sb, const Local& u, double L) {
  const TrussBar& d = sb.bar;
  const int n = sb.NDIM;
  const int nl = 2 * n;
  const double L0 = d.ALEN;
  double e = 0.0;
  if (sb.ITYPE <= 2) {
    // Green's strain straight from the displacements: the linear term b0 . u plus the quadratic
    // term, so that a small strain is not the difference of two nearly equal lengths.
    Local b0{};
    std::array<double, 3> du{};
    for (int k = 0; k < n; ++k) {
      const double c0 = sb.to[k] - sb.from[k];
      du[k] = u[2 * k + 1] - u[2 * k];
      b0[2 * k] = -c0 / (L0 * L0);
      b0[2 * k + 1] = -b0[2 * k];
    }
    for (int I = 0; I < nl; ++I) e = e + u[I] * b0[I];
    double q = du[0] * du[0];
    for (int k = 1; k < n; ++k) q = q + du[k] * du[k];
    e = e + q * 0.5 / (L0 * L0);
    // (L - L0) / L0 = (L^2 - L0^2) / (L0 (L + L0)) = 2 L0 eG / (L + L0), without cancellation.
    if (sb.ITYPE == 2) e = L0 * e * 2.0 / (L + L0);
  } else {
    e = std::log(L / L0);
  }
  return e;
}

BarUpdate update(const SpaceBar& sb, const Local& u) {
  const TrussBar& d = sb.bar;
  const double L0 = d.ALEN;
  const double ALN = current_length(sb, u);
  const double L = ALN;
  const double e = strain(sb, u, L);

  double ARN = d.ARA;
  // Volume change with Poisson's ratio: each lateral dimension scales by (L / L0)^-POISS.
  if (sb.ITYPE == 4) ARN = d.ARA * std::pow(L0 / L, 2.0 * d.POISS);
  const double AN = d.E * ARN * e + d.ANIT;
  return {AN, ALN, ARN};
}

void form_forces(const SpaceBar& sb, const BarGeometry& g, double AN, const Local& u, Local& FI) {
  const double L0 = sb.bar.ALEN;
  const double r = L0 / g.ALN;
  // Green's strain is work-conjugate to the force per initial length, the other measures to
  // the true force N over the current length.
  double f = AN / L0;
  if (sb.ITYPE > 1) f = r * f;
  for (int k = 0; k < sb.NDIM; ++k) {
    FI[2 * k] = -(f * projection(sb, u, k));
    FI[2 * k + 1] = -FI[2 * k];
  }
}

void form_tangent(const SpaceBar& sb, const BarGeometry& g, double AN, const Local& u,
                  LocalMatrix& K) {
  const int nl = 2 * sb.NDIM;
  const double L0 = sb.bar.ALEN;
  const double r = L0 / g.ALN;
  Local b{};
  for (int k = 0; k < sb.NDIM; ++k) {
    const double p = projection(sb, u, k);
    b[2 * k] = -p;
    b[2 * k + 1] = p;
  }
  const double EA = sb.bar.E * g.ARN;
  const double m0 = 1.0 / ((L0 * L0) * L0);
  // Material coefficient: the derivative of the force per unit length with respect to the
  // length, which for the measures other than Green's strain loses part of the force (N r for
  // the engineering strain, k N for the log strains) and gains powers of L0 / L.
  double m = 0.0;
  if (sb.ITYPE == 1) {
    m = EA * m0;
  } else if (sb.ITYPE == 2) {
    m = (EA - AN * r) * r * r * m0;
  } else {  // ITYPE 3 or 4
    const double c = sb.ITYPE == 3 ? 0.5 : 0.0;
    const double k = 1.0 + 0.5 * c;
    m = (EA - k * AN) * ((r * r) * (r * r)) * m0;
  }
  for (int J = 0; J < nl; ++J)
    for (int I = 0; I <= J; ++I) K(I, J) = b[I] * b[J] * m;
  // Geometric (initial-stress) part: the force turning with the bar.
  double gs = AN / L0;
  if (sb.ITYPE >= 2) gs = r * gs;
  for (int I = 0; I < nl; ++I) K(I, I) = K(I, I) + gs;
  for (int k = 0; k < sb.NDIM; ++k) K(2 * k, 2 * k + 1) = K(2 * k, 2 * k + 1) - gs;
}

}  // namespace nlbar::truss
