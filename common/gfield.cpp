// The Gw.d and Iw report fields. Digits come from std::to_chars, which rounds the exact binary
// value correctly but breaks ties to even; the report rounds ties away from zero, so ties are
// found and settled here on the exact decimal expansion.
#include "common/gfield.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace nlbar {
namespace {

// Extra digits asked of to_chars beyond the d kept. With four extra digits the kept prefix can
// be rounded from the longer string without double rounding, except when the extra digits read
// exactly 5000: the exact remainder then lies within 5e-5 units of a half and only the exact
// expansion tells which side it is on.
constexpr int kExtra = 4;
constexpr int kMaxDigits = 40;  // d beyond this is not a report field

void append_justified(std::string& out, const char* text, int len, int w) {
  if (len > w) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  out.append(text, static_cast<std::size_t>(len));
}

// Parses "D.DDDDe+XX" (or "De+XX" when no fraction digits) into digits and the exponent X.
int split_scientific(const char* first, const char* last, char* digits, int& ndig) {
  // to_chars writes one digit, then the point and the other digits when there are any.
  const char* p = first + 1;
  digits[0] = *first;
  int n = 1;
  if (*p == '.') {
    const char* e =
        static_cast<const char*>(std::memchr(p, 'e', static_cast<std::size_t>(last - p)));
    n += static_cast<int>(e - p - 1);
    std::memcpy(digits + 1, p + 1, static_cast<std::size_t>(n - 1));
    p = e;
  }
  ndig = n;
  ++p;  // 'e'
  const bool neg = (*p == '-');
  ++p;
  int x = 0;
  for (; p < last; ++p) x = x * 10 + (*p - '0');
  return neg ? -x : x;
}

// True when the exact decimal expansion of a (positive, finite) has a digit of 5 at index d
// followed by zeros only, or anything above that: the remainder beyond d digits is at least
// one half. Only called when the rounded extra digits read 5000, so the leading d digits and
// the exponent of the exact expansion agree with the rounded ones.
bool exact_remainder_at_least_half(double a, int d) {
  // a = f * 2^e with 53 significant bits: its exact decimal expansion ends at the digit of
  // 10^min(0, e - 53), so X - (e - 53) + 1 significant digits hold all of it.
  int e = 0;
  std::frexp(a, &e);
  const int x10 = static_cast<int>(std::floor(std::log10(a)));  // may be off by one: padded
  int precision = x10 - (e - 53) + 2;
  if (precision < x10 + 2) precision = x10 + 2;
  if (precision < d + kExtra) precision = d + kExtra;
  if (precision > 800) precision = 800;
  char buf[840];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision);
  char digits[820];
  int ndig = 0;
  split_scientific(buf, res.ptr, digits, ndig);
  if (digits[d] > '5') return true;
  if (digits[d] < '5') return false;
  for (int i = d + 1; i < ndig; ++i) {
    if (digits[i] != '0') return true;
  }
  return true;  // an exact tie: away from zero
}

}  // namespace

void append_gfield(std::string& out, double value, int w, int d) {
  if (w <= 0) return;
  if (std::isnan(value)) {
    append_justified(out, "NaN", 3, w);
    return;
  }
  if (std::isinf(value)) {
    if (value > 0) {
      append_justified(out, "Infinity", 8, w);
    } else {
      append_justified(out, "-Infinity", 9, w);
    }
    return;
  }
  if (d < 1) d = 1;
  if (d > kMaxDigits) d = kMaxDigits;

  const bool negative = std::signbit(value) && value != 0.0;
  const double a = std::fabs(value);

  char digits[kMaxDigits + kExtra + 2];
  int e = 0;  // value = 0.d1d2...dd * 10^e
  if (a == 0.0) {
    std::memset(digits, '0', static_cast<std::size_t>(d));
  } else {
    char buf[kMaxDigits + kExtra + 16];
    int ndig = 0;
    int x = 0;
    bool up;
    if (d <= 15 && std::isnormal(a)) {
      // The shortest digits that read back as a lie within half an ulp of it, far closer than
      // the half unit of the d-th digit (d <= 15), so they round the same way as the exact
      // value, except when they end exactly on the midpoint: only then is the exact
      // expansion needed. Digits beyond the midpoint digit put it above the midpoint, since a
      // shorter midpoint that reads back as a would have been the shortest digits.
      const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
      x = split_scientific(buf, res.ptr, digits, ndig);
      for (int i = ndig; i <= d; ++i) digits[i] = '0';
      if (ndig <= d || digits[d] != '5') {
        up = ndig > d && digits[d] > '5';
      } else {
        up = ndig > d + 1 ? true : exact_remainder_at_least_half(a, d);
      }
    } else {
      const auto res =
          std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, d - 1 + kExtra);
      x = split_scientific(buf, res.ptr, digits, ndig);
      if (digits[d] != '5') {
        up = digits[d] > '5';
      } else {
        bool rest_zero = true;
        for (int i = d + 1; i < ndig; ++i) {
          if (digits[i] != '0') rest_zero = false;
        }
        up = rest_zero ? exact_remainder_at_least_half(a, d) : true;
      }
    }
    e = x + 1;
    if (up) {
      int i = d - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // 9.99..9 carried into a new leading digit: 1.00..0 of the next decade.
        digits[0] = '1';
        ++e;
      }
    }
  }

  char text[kMaxDigits + 16];
  int n = 0;
  if (negative) text[n++] = '-';
  if (e >= 0 && e <= d) {
    std::memcpy(text + n, digits, static_cast<std::size_t>(e));
    n += e;
    text[n++] = '.';
    std::memcpy(text + n, digits + e, static_cast<std::size_t>(d - e));
    n += d - e;
    std::memcpy(text + n, "    ", 4);
    n += 4;
  } else {
    text[n++] = '.';
    std::memcpy(text + n, digits, static_cast<std::size_t>(d));
    n += d;
    int ae = e < 0 ? -e : e;
    if (ae <= 99) text[n++] = 'E';
    text[n++] = e < 0 ? '-' : '+';
    if (ae > 99) {
      text[n++] = static_cast<char>('0' + ae / 100);
      ae %= 100;
    }
    text[n++] = static_cast<char>('0' + ae / 10);
    text[n++] = static_cast<char>('0' + ae % 10);
  }
  append_justified(out, text, n, w);
}

void append_ifield(std::string& out, long long value, int w) {
  if (w <= 0) return;
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  append_justified(out, buf, static_cast<int>(res.ptr - buf), w);
}

}  // namespace nlbar
