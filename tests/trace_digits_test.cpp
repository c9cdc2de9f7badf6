// The trace's shortest round-trip text of a double. Two independent checks: the text reads
// back to the same bits through strtod, and it is byte for byte the standard library's
// std::to_chars(first, last, double), whose shortest form the trace promises (fewest digits,
// closest, ties to even, the shorter of fixed and exponent form).
#include "common/trace/trace_digits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string mine(double v) {
  char buf[nlbar::kShortestMax];
  return std::string(buf, nlbar::put_shortest(buf, v));
}

std::string library(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Counts the values whose text differs from the library's or does not read back; prints the
// first few.
struct Checker {
  long failures = 0;
  void operator()(double v) {
    const std::string s = mine(v);
    const std::string ref = library(v);
    const double back = std::strtod(s.c_str(), nullptr);
    if (s == ref && bits_of(back) == bits_of(v) && s.size() < nlbar::kShortestMax) return;
    if (++failures <= 10) {
      ADD_FAILURE() << std::hexfloat << v << ": " << s << ", expected " << ref;
    }
  }
};

TEST(TraceDigits, KnownTexts) {
  // Hand-checked: the fewest digits that read back, and the form the shorter one.
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-4, "1e-04"},        // "0.0001" is one longer
      {1.23e-4, "0.000123"},  // as long as "1.23e-04": the fixed form
      {2e4, "20000"},         // as long as "2e+04": the fixed form
      {2e5, "2e+05"},         // one shorter than "200000"
      {123456.0, "123456"},
      {1e22, "1e+22"},
      {1e23, "1e+23"},     // 1e23 is not a double; its neighbour still reads as 1e+23
      {5e-324, "5e-324"},  // the smallest subnormal
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},  // the smallest normal
      {9007199254740993.0, "9007199254740992"},              // 2^53 + 1 rounds to 2^53
      {1316436775194682.25, "1316436775194682.2"},           // a tie: to the even digit
  };
  for (const auto& c : cases) EXPECT_EQ(mine(c.v), c.text) << std::hexfloat << c.v;
}

TEST(TraceDigits, EdgeFamilies) {
  Checker check;
  // Every exponent at its first, second and last mantissas (powers of two, the irregular
  // lower gap at each binade's start, the largest double).
  for (std::uint64_t e = 0; e < 2047; ++e) {
    for (std::uint64_t f : {0ull, 1ull, 2ull, 3ull, (1ull << 52) - 2, (1ull << 52) - 1}) {
      check(from_bits(e << 52 | f));
      check(-from_bits(e << 52 | f));
    }
  }
  // The smallest subnormals, where the interval is as wide as the value.
  for (std::uint64_t b = 1; b < 100000; ++b) check(from_bits(b));
  // Decimals of few digits at every decade: powers of ten and their neighbours.
  for (int e = -325; e <= 309; ++e) {
    for (int m = 1; m < 1000; m += (m < 100 ? 1 : 7)) {
      const double v = std::strtod((std::to_string(m) + "e" + std::to_string(e)).c_str(), nullptr);
      if (!std::isfinite(v)) continue;
      check(v);
      check(std::nextafter(v, 0.0));
      check(std::nextafter(v, std::numeric_limits<double>::infinity()));
    }
  }
  // Whole numbers, binary fractions with ties, and whole numbers beyond 2^53.
  for (long i = 0; i < 300000; ++i) {
    check(static_cast<double>(i));
    check(static_cast<double>(i) / 1024);
    check(std::ldexp(static_cast<double>(i * 7919 + 1), 40 + static_cast<int>(i % 40)));
  }
  EXPECT_EQ(check.failures, 0);
}

TEST(TraceDigits, RandomBitsReadBack) {
  // Every bit pattern is as likely: all exponents, subnormals included.
#if defined(__OPTIMIZE__)
  constexpr long kCount = 10000000;
#else
  constexpr long kCount = 1000000;  // unoptimised (sanitizer) builds
#endif
  std::mt19937_64 rng(20261224);
  Checker check;
  for (long i = 0; i < kCount && check.failures == 0; ++i) {
    const double v = from_bits(rng());
    if (std::isfinite(v)) check(v);
  }
  EXPECT_EQ(check.failures, 0);
}

}  // namespace
