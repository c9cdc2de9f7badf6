// Fixed-size data of one bar structure: structure vectors and matrices (room for five
// variables), the bar data and bar state blocks shared by the routines of a run.
#pragma once

#include <array>
#include <span>

namespace nlbar {

// Structure vector: NV entries used, room for 5 (DT, QFI, FI, RHS, REAC, PIV, ...).
using Vec = std::array<double, 5>;
// Boundary-condition codes, one per structure variable.
using IVec = std::array<int, 5>;
// Node co-ordinates of the bar (node 1, node 2).
using Node2 = std::array<double, 2>;

// Small column-major square matrix. Indices are 0-based here; row I, column J in the
// 1-based notation of the routines' names and comments is (I-1, J-1). Only the upper triangle
// carries a symmetric matrix; the lower triangle stays as the caller left it (zero) and shows only
// in diagnostic prints.
template <int N>
struct ColMatrix {
  std::array<double, N * N> a{};
  double& operator()(int i, int j) { return a[static_cast<std::size_t>(j * N + i)]; }
  double operator()(int i, int j) const { return a[static_cast<std::size_t>(j * N + i)]; }
};
using Mat5 = ColMatrix<5>;  // structure matrix K
using Mat4 = ColMatrix<4>;  // bar matrix ESTIF

// A structure vector of any length as the routines of the solution machinery take it: its
// values, read-only values, and boundary-condition codes. A Vec (or IVec) passes as one.
using Values = std::span<double>;
using CValues = std::span<const double>;
using Codes = std::span<const int>;

// The first n entries of a vector of any type with contiguous doubles, to be changed.
template <class V>
Values values(V& v, int n) {
  return {v.data(), static_cast<std::size_t>(n)};
}

// The first n entries of a vector, as the value list of a report statement.
inline std::span<const double> first(const Vec& v, int n) {
  return {v.data(), static_cast<std::size_t>(n < 0 ? 0 : (n > 5 ? 5 : n))};
}
inline CValues first(CValues v, int n) {
  const std::size_t m = n < 0 ? 0 : static_cast<std::size_t>(n);
  return v.first(m < v.size() ? m : v.size());
}
inline std::span<const int> first(const IVec& v, int n) {
  return {v.data(), static_cast<std::size_t>(n < 0 ? 0 : (n > 5 ? 5 : n))};
}

// Bar data, filled by INPUT. The shallow bar keeps EA in E, 1.0 in ARA and its length AL in
// ALEN; the large-strain bar keeps the modulus, the area and the length from the co-ordinates.
struct BARDAT {
  Node2 X{};
  Node2 Z{};
  double E = 0.0;
  double ARA = 0.0;
  double ALEN = 0.0;
  std::array<int, 4> IVSPR{};
  std::array<double, 4> SPRK{};
  int NSPR = 0;
  double ANIT = 0.0;
  double K15 = 0.0;
};

// Bar state: current area and length (changed only by the large-strain ELUPDT and a restart
// read), Poisson's ratio and element type.
struct BARSTA {
  double ARN = 0.0;
  double POISS = 0.0;
  double ALN = 0.0;
  int ITYPE = 0;
};

}  // namespace nlbar
