// The Gw.d and Iw fields: a hand-checked table, then a sweep against a reference that takes the
// exact decimal expansion of each double by long integer arithmetic and rounds it by hand.
#include "common/report/gfield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace nlbar {
namespace {

struct GCase {
  double value;
  int w, d;
  const char* text;
};

// Hand-checked. 2.00005 and 0.123455 are just below their midpoints in binary and round down;
// 1.03125, 1.5625, 1.125 and 99999.5 are exact ties and round away from zero.
TEST(GField, HandCheckedTable) {
  const GCase cases[] = {
      {1.0, 13, 5, "   1.0000    "},
      {-2.5, 13, 5, "  -2.5000    "},
      {0.5, 13, 5, "   .50000    "},
      {0.0, 13, 5, "   .00000    "},
      {0.0, 13, 4, "    .0000    "},
      {0.0, 11, 3, "   .000    "},
      {100.0, 13, 5, "   100.00    "},
      {0.01234, 13, 5, "   .12340E-01"},
      {12345.4, 13, 5, "   12345.    "},
      {1.03125, 13, 5, "   1.0313    "},
      {-1.03125, 13, 5, "  -1.0313    "},
      {1.5625, 13, 4, "    1.563    "},
      {1.125, 11, 3, "   1.13    "},
      {2.00005, 13, 5, "   2.0000    "},
      {0.123455, 13, 5, "   .12345    "},
      {99999.5, 13, 5, "   .10000E+06"},
      {0.0999996, 13, 5, "   .10000    "},
      {9.99996, 13, 5, "   10.000    "},
      {0.099999, 13, 5, "   .99999E-01"},
      {1e120, 13, 5, "   .10000+121"},
      {-1e-120, 13, 5, "  -.10000-119"},
      {-123456.0, 12, 5, " -.12346E+06"},
      {1.0, 12, 5, "  1.0000    "},
      {-0.0, 13, 5, "   .00000    "},
      {123456.0, 13, 5, "   .12346E+06"},
      {99999.4, 13, 5, "   99999.    "},
      {-99999.5, 12, 5, " -.10000E+06"},
      {1e99, 13, 5, "   .10000+100"},
      {9.9e98, 13, 5, "   .99000E+99"},
      {4.9406564584124654e-324, 13, 5, "   .49407-323"},
      {1.7976931348623157e308, 13, 5, "   .17977+309"},
  };
  for (const GCase& c : cases) {
    EXPECT_EQ(gfield(c.value, c.w, c.d), c.text) << c.value << " G" << c.w << "." << c.d;
    // The text the report's field cache keeps: the field after its leading blanks.
    char text[kGFieldTextRoom];
    const int n = gfield_text(text, c.value, c.d);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)),
              std::string(c.text).substr(std::string(c.text).find_first_not_of(' ')))
        << c.value << " G" << c.w << "." << c.d << " text";
  }
}

TEST(GField, TooLongGivesAsterisks) {
  EXPECT_EQ(gfield(-123456.0, 10, 5), "**********");  // "-.12346E+06" is 11
  EXPECT_EQ(gfield(-1e-120, 11, 5), "-.10000-119");
  EXPECT_EQ(gfield(-1.0, 10, 5), "**********");  // "-1.0000    " is 11
  EXPECT_EQ(gfield(-1.0, 11, 5), "-1.0000    ");
}

TEST(GField, InfinityAndNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(gfield(inf, 13, 5), "     Infinity");
  EXPECT_EQ(gfield(-inf, 13, 5), "    -Infinity");
  EXPECT_EQ(gfield(std::nan(""), 13, 5), "          NaN");
  EXPECT_EQ(gfield(-inf, 8, 5), "********");
  EXPECT_EQ(gfield(std::nan(""), 2, 1), "**");
}

TEST(GField, AppendsToExistingText) {
  std::string s = "AN = ";
  append_gfield(s, 0.5, 13, 5);
  append_ifield(s, 7, 3);
  EXPECT_EQ(s, "AN =    .50000      7");
}

TEST(IField, WidthsNegativesAndAsterisks) {
  struct ICase {
    long long value;
    int w;
    const char* text;
  } const cases[] = {
      {.value = 0, .w = 5, .text = "    0"},
      {.value = 7, .w = 5, .text = "    7"},
      {.value = -7, .w = 5, .text = "   -7"},
      {.value = 12345, .w = 5, .text = "12345"},
      {.value = 123456, .w = 5, .text = "*****"},
      {.value = -1234, .w = 5, .text = "-1234"},
      {.value = -12345, .w = 5, .text = "*****"},
      {.value = 42, .w = 1, .text = "*"},
      {.value = 5, .w = 1, .text = "5"},
      {.value = -2147483648LL, .w = 11, .text = "-2147483648"},
  };
  for (const ICase& c : cases) EXPECT_EQ(ifield(c.value, c.w), c.text) << c.value << " I" << c.w;
}

// ---- exact reference -------------------------------------------------------------------

// Unsigned big integer in base 1e9, least significant limb first.
struct Big {
  std::vector<std::uint32_t> limb{0};
  void mul(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (auto& l : limb) {
      const std::uint64_t t = std::uint64_t{l} * m + carry;
      l = static_cast<std::uint32_t>(t % 1000000000u);
      carry = t / 1000000000u;
    }
    while (carry) {
      limb.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
      carry /= 1000000000u;
    }
  }
  std::string str() const {
    std::string s = std::to_string(limb.back());
    for (std::size_t i = limb.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(limb[i]);
      s += std::string(9 - part.size(), '0') + part;
    }
    return s;
  }
};

// Exact significant digits (no leading zeros) and exponent e with a = 0.digits * 10^e, a > 0.
void exact_decimal(double a, std::string& digits, int& e) {
  int bexp = 0;
  const double f = std::frexp(a, &bexp);
  auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));  // a = m * 2^(bexp-53), exact
  int k = bexp - 53;
  while (m % 2 == 0) {
    m /= 2;
    ++k;
  }
  Big b;
  b.limb = {static_cast<std::uint32_t>(m % 1000000000u),
            static_cast<std::uint32_t>(m / 1000000000u)};
  if (b.limb.back() == 0) b.limb.pop_back();
  int point_shift = 0;  // a = b * 10^-point_shift
  // m * 2^k, or for k < 0 m * 5^-k / 10^-k; in chunks that keep a limb product below 2^64.
  for (int i = k; i > 0; i -= 29) b.mul(1u << (i < 29 ? i : 29));
  for (int i = -k; i > 0; i -= 13) {
    std::uint32_t p5 = 1;
    for (int j = 0; j < (i < 13 ? i : 13); ++j) p5 *= 5;
    b.mul(p5);
  }
  if (k < 0) point_shift = -k;
  digits = b.str();
  e = static_cast<int>(digits.size()) - point_shift;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Rounds the exact digits half away from zero and lays the field out, written from the rules
// of the field rather than from the code under test.
std::string reference_gfield(bool neg, std::string digits, int e, int w, int d, bool* was_tie) {
  if (digits == "0") {
    digits.assign(d, '0');
    e = 0;
  } else {
    { *was_tie = digits.size() == static_cast<std::size_t>(d) + 1 && digits.back() == '5'; }
    const bool up = digits.size() > static_cast<std::size_t>(d) && digits[d] >= '5';
    digits.resize(d, '0');
    if (up) {
      int i = d - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i < 0) {
        digits = "1" + digits.substr(0, d - 1);
        ++e;
      } else {
        ++digits[i];
      }
    }
  }
  std::string s = neg ? "-" : "";
  if (0 <= e && e <= d) {
    s += digits.substr(0, e) + "." + digits.substr(e) + "    ";
  } else {
    const int ae = std::abs(e);
    std::string ex = std::to_string(ae);
    if (ae <= 99) {
      ex = "E" + std::string(e < 0 ? "-" : "+") + (ae < 10 ? "0" : "") + ex;
    } else {
      ex = std::string(e < 0 ? "-" : "+") + ex;
    }
    s += "." + digits + ex;
  }
  if (static_cast<int>(s.size()) > w) return std::string(w, '*');
  return std::string(w - s.size(), ' ') + s;
}

std::vector<double> sweep_values() {
  std::vector<double> v;
  // Dyadic fractions j/2^n: many have exactly d+1 digits ending in 5, i.e. exact ties.
  for (int n = 1; n <= 24; ++n) {
    for (int j = 1; j < 2000; j += 2) v.push_back(std::ldexp(j, -n));
  }
  // Integers ending in 5 (ties when they have d+1 digits), scaled by powers of two (exact).
  for (long long j = 5; j < 2000000; j += 997 * 10) {
    for (int s = -30; s <= 30; s += 6) v.push_back(std::ldexp(static_cast<double>(j), s));
  }
  // Decimal near-ties: d+1 digit strings ending in 5, converted to the nearest double, which
  // usually lies a hair above or below the midpoint (as 2.00005 and 0.123455 do).
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 4000; ++i) {
    const int nd = 3 + static_cast<int>(rng() % 4);  // 3..6 digits: d+1 for d = 2..5
    std::string s = "0.";
    for (int k = 0; k < nd - 1; ++k) s += static_cast<char>('0' + rng() % 10);
    s += "5e" + std::to_string(static_cast<int>(rng() % 41) - 20);
    v.push_back(std::strtod(s.c_str(), nullptr));
  }
  // Around the carry into a new decade and the fixed/exponent boundaries, in every decade.
  for (int p = -320; p <= 308; ++p) {
    for (double m : {0.99995, 0.9995, 0.995, 1.0, 0.1}) {
      double x = m * std::pow(10.0, p);
      if (!std::isfinite(x) || x == 0) continue;
      for (int k = 0; k < 3; ++k) x = std::nextafter(x, 0.0);
      for (int k = 0; k < 7; ++k, x = std::nextafter(x, 1e308)) v.push_back(x);
    }
  }
  // Random bit patterns: every binary exponent, subnormals included.
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = rng() & 0x7fefffffffffffffULL;  // finite
    double x;
    static_assert(sizeof x == sizeof bits);
    std::memcpy(&x, &bits, sizeof x);
    v.push_back(x);
  }
  return v;
}

TEST(GField, SweepAgainstExactReference) {
  const std::vector<double> values = sweep_values();
  const int formats[][2] = {{13, 5}, {12, 5}, {13, 4}, {11, 3}};
  int ties = 0;
  int failures = 0;
  for (const double x : values) {
    std::string digits = "0";
    int e = 0;
    if (x != 0) exact_decimal(x, digits, e);
    for (const auto& f : formats) {
      for (const double s : {x, -x}) {
        bool tie = false;
        const std::string want = reference_gfield(s < 0, digits, e, f[0], f[1], &tie);
        ties += tie;
        const std::string got = gfield(s, f[0], f[1]);
        if (got != want && ++failures <= 20) {
          ADD_FAILURE() << std::hexfloat << s << std::defaultfloat << " G" << f[0] << "." << f[1]
                        << ": got [" << got << "] want [" << want << "]";
        }
        // The text the report's field cache keeps, the same in every width: the field after
        // its blanks, or w asterisks when it is longer.
        char text[kGFieldTextRoom];
        const auto n = static_cast<std::size_t>(gfield_text(text, s, f[1]));
        const auto w = static_cast<std::size_t>(f[0]);
        const std::string got_text(text, n);
        const bool same =
            n <= w ? want == std::string(w - n, ' ') + got_text : want == std::string(w, '*');
        if (!same && ++failures <= 20) {
          ADD_FAILURE() << std::hexfloat << s << std::defaultfloat << " G" << f[0] << "." << f[1]
                        << " text: got [" << got_text << "] want [" << want << "]";
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(ties, 1000);  // the sweep really exercises exact ties
}

}  // namespace
}  // namespace nlbar
