// The Gw.d report field against the C library's %E conversion of the same significant digits.
//
// Both sides turn the same values into the same field widths and append them to a line that is
// cleared every six fields, as a report line of vector values is built. The values are a fixed
// pseudo-random mix shaped like report contents: magnitudes from 1e-12 to 1e12 in both the
// fixed and the exponent form, both signs, zeros of both signs, short exact values (1.0, -2.5,
// 100.0), and values that sit exactly on a rounding tie of their field (123455 in G13.5,
// 1234.5 in G11.3), which the field settles away from zero on the exact binary value. A few
// values lie within 1e-13 of a tie, which needs the longest check of all.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "common/report/gfield.h"

namespace {

struct Field {
  int w, d;
  const char* c_format;  // the same width and significant digits in the C library's notation
};

constexpr Field kFields[] = {
    {13, 5, "%13.4E"}, {12, 5, "%12.4E"}, {13, 4, "%13.3E"}, {11, 3, "%11.2E"}};
constexpr int kNumFields = 4;
constexpr std::size_t kValues = 4096;  // a multiple of kNumFields: value i goes to field i % 4

// A value that rounds exactly half-way at the d-th significant digit: d digits then a 5, as an
// integer, scaled by a power of ten that keeps it exact, or as an integer plus one half.
double tie(std::mt19937_64& g, int d) {
  const long long lo = static_cast<long long>(std::pow(10.0, d - 1));
  const long long m = std::uniform_int_distribution<long long>(lo, 10 * lo - 1)(g);
  const int form = std::uniform_int_distribution<int>(0, 3)(g);
  double v = 0.0;
  if (form == 0) {
    v = static_cast<double>(m) + 0.5;
  } else {
    v = static_cast<double>(m * 10 + 5) * std::pow(10.0, form - 1);
  }
  return (g() & 1) ? -v : v;
}

std::vector<double> make_values() {
  std::mt19937_64 g(20261222);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> wide_exp(-12, 12), report_exp(-1, 4), pct(0, 99);
  const double kShort[] = {1.0, -1.0, 2.0, 0.5, -2.5, 100.0, 1000.0, 0.25};
  std::vector<double> v(kValues);
  for (std::size_t i = 0; i < kValues; ++i) {
    const int d = kFields[i % kNumFields].d;
    const int p = pct(g);
    const double sign = (g() & 1) ? -1.0 : 1.0;
    if (p < 40) {
      v[i] = sign * mantissa(g) * std::pow(10.0, wide_exp(g));
    } else if (p < 65) {
      v[i] = sign * mantissa(g) * std::pow(10.0, report_exp(g));
    } else if (p < 75) {
      v[i] = (g() & 1) ? -0.0 : 0.0;
    } else if (p < 83) {
      v[i] = kShort[g() % 8];
    } else if (p < 98) {
      v[i] = tie(g, d);
    } else {
      v[i] = tie(g, d) * (1.0 + 1e-13);
    }
  }
  return v;
}

const std::vector<double>& values() {
  static const std::vector<double> v = make_values();
  return v;
}

void BM_gfield_nlbar(benchmark::State& state) {
  const std::vector<double>& v = values();
  std::string line;
  line.reserve(256);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kValues; ++i) {
      if (i % 6 == 0) line.clear();
      const Field& f = kFields[i % kNumFields];
      nlbar::append_gfield(line, v[i], f.w, f.d);
    }
    benchmark::DoNotOptimize(line.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * kValues));
}

void BM_gfield_baseline(benchmark::State& state) {
  const std::vector<double>& v = values();
  std::string line;
  line.reserve(256);
  char buf[64];
  for (auto _ : state) {
    for (std::size_t i = 0; i < kValues; ++i) {
      if (i % 6 == 0) line.clear();
      const Field& f = kFields[i % kNumFields];
      const int n = std::snprintf(buf, sizeof buf, f.c_format, v[i]);
      line.append(buf, static_cast<std::size_t>(n));
    }
    benchmark::DoNotOptimize(line.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * kValues));
}

const bool kRegistered = [] {
  nlbar::bench::repeated(benchmark::RegisterBenchmark("gfield/nlbar", BM_gfield_nlbar), 5)
      ->Unit(benchmark::kMicrosecond);
  nlbar::bench::repeated(benchmark::RegisterBenchmark("gfield/baseline", BM_gfield_baseline), 5)
      ->Unit(benchmark::kMicrosecond);
  nlbar::bench::set_target("gfield", 1.5);
  return true;
}();

}  // namespace
