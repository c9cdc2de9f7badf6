// The Gw.d and Iw report fields. For the report's usual fields (up to 15 digits of values whose
// scaled form fits 128-bit integers) the d digits are cut from the exact binary value by
// integer arithmetic, with the remainder deciding the rounding exactly, ties included. Other
// values take their digits from std::to_chars, which rounds the exact binary value correctly
// but breaks ties to even; the report rounds ties away from zero, so there ties are found and
// settled on the exact decimal expansion.
#include "common/report/gfield.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/output/fixed_copies.h"

namespace nlbar {
namespace {

// Extra digits asked of to_chars beyond the d kept. With four extra digits the kept prefix can
// be rounded from the longer string without double rounding, except when the extra digits read
// exactly 5000: the exact remainder then lies within 5e-5 units of a half and only the exact
// expansion tells which side it is on.
constexpr int kExtra = 4;
constexpr int kMaxDigits = kMaxFieldDigits;

char* put_justified(char* out, const char* text, int len, int w) {
  if (len > w) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return out + w;
  }
  std::memset(out, ' ', static_cast<std::size_t>(w - len));
  std::memcpy(out + (w - len), text, static_cast<std::size_t>(len));
  return out + w;
}

__extension__ typedef unsigned __int128 U128;

constexpr int kDirectMaxDigits = 15;  // 10^15 and the digits below it fit 64 bits

constexpr auto kPow10 = [] {  // 10^k for 0 <= k <= 38, all that fit 128 bits
  std::array<U128, 39> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

U128 pow10_128(int k) {
  return kPow10[static_cast<std::size_t>(k)];
}

// a (positive, normal) = m * 2^q, rounded to d <= kDirectMaxDigits significant digits, half
// away from zero: the integer N = round(a * 10^k) with k = d - 1 - x, x the decimal exponent
// of a, so that 10^(d-1) <= floor(a * 10^k) < 10^d. Every quantity is an exact integer, so
// the remainder decides the rounding with no approximation. Writes d digits and the exponent
// x of the first one (after a carry into a new decade, x + 1); false when a product or divisor
// would leave 128 bits, the caller then takes the general path.
bool direct_digits(double a, int d, char* digits, int& x_out) {
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int q = biased - 1075;
  // floor(log10 2^(q+52)) is x or x - 1 (2^(q+52) <= a < 2^(q+53)); 315653 / 2^20 is log10 2
  // to six places, close enough for the step below to correct.
  int x = ((q + 52) * 315653) >> 20;
  const std::uint64_t lo = static_cast<std::uint64_t>(pow10_128(d - 1));
  const std::uint64_t hi = lo * 10;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int k = d - 1 - x;
    U128 n, rem, half2, divisor;  // a * 10^k = n + rem / divisor; half2 = 2 rem vs divisor
    if (k >= 0) {
      if (k > 22 || q >= 0) return false;  // m * 10^k < 2^128 needs k <= 22
      const int s = -q;
      if (s > 126) return false;
      const U128 p = static_cast<U128>(m) * pow10_128(k);
      n = p >> s;
      rem = p & ((U128{1} << s) - 1);
      divisor = U128{1} << s;
    } else {
      const int j = -k;
      if (j > 38) return false;
      if (q >= 0) {
        if (q > 74) return false;  // m * 2^q < 2^127
        const U128 num = static_cast<U128>(m) << q;
        divisor = pow10_128(j);
        n = num / divisor;
        rem = num % divisor;
      } else {
        const int s = -q;
        if (j > 22 || s > 50) return false;  // 10^j * 2^s < 2^124
        divisor = pow10_128(j) << s;
        n = static_cast<U128>(m) / divisor;
        rem = static_cast<U128>(m) % divisor;
      }
    }
    if (n >= hi) {
      ++x;
      continue;
    }
    if (n < lo) {
      --x;
      continue;
    }
    half2 = rem << 1;  // rem < divisor <= 2^127: no overflow
    std::uint64_t v = static_cast<std::uint64_t>(n);
    if (half2 >= divisor) ++v;  // at or above one half: away from zero
    if (v == hi) {
      v = lo;
      ++x;
    }
    int i = d;
    while (i >= 2) {
      i -= 2;
      std::memcpy(digits + i, kDigitPairs + 2 * (v % 100), 2);
      v /= 100;
    }
    if (i == 1) digits[0] = static_cast<char>('0' + v);
    x_out = x;
    return true;
  }
  return false;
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

int gfield_text(char* text, double value, int d) {
  if (std::isnan(value)) {
    std::memcpy(text, "NaN", 3);
    return 3;
  }
  if (std::isinf(value)) {
    const std::string_view t = value > 0 ? "Infinity" : "-Infinity";
    std::memcpy(text, t.data(), t.size());
    return static_cast<int>(t.size());
  }
  if (d < 1) d = 1;
  if (d > kMaxDigits) d = kMaxDigits;

  const bool negative = std::signbit(value) && value != 0.0;
  const double a = std::fabs(value);

  char digits[kMaxDigits + kExtra + 2 + 16];  // room for the 16-byte copies below
  int e = 0;                                  // value = 0.d1d2...dd * 10^e
  int x_direct = 0;
  if (a == 0.0) {
    std::memset(digits, '0', static_cast<std::size_t>(d));
  } else if (d <= kDirectMaxDigits && std::isnormal(a) && direct_digits(a, d, digits, x_direct)) {
    e = x_direct + 1;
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

  int n = 0;
  if (negative) text[n++] = '-';
  // Up to 16 digits are moved in copies of 16 bytes (both arrays have room beyond them).
  const auto copy_digits = [&](const char* from, int count) {
    if (count <= 16) {
      std::memcpy(text + n, from, 16);
    } else {
      std::memcpy(text + n, from, static_cast<std::size_t>(count));
    }
    n += count;
  };
  if (e >= 0 && e <= d) {
    copy_digits(digits, e);
    text[n++] = '.';
    copy_digits(digits + e, d - e);
    std::memcpy(text + n, "    ", 4);
    n += 4;
  } else {
    text[n++] = '.';
    copy_digits(digits, d);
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
  return n;
}

char* put_gfield(char* out, double value, int w, int d) {
  if (w <= 0) return out;
  char text[kGFieldTextRoom];
  return put_justified(out, text, gfield_text(text, value, d), w);
}

char* put_ifield(char* out, long long value, int w) {
  if (w <= 0) return out;
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return put_justified(out, buf, static_cast<int>(res.ptr - buf), w);
}

void append_gfield(std::string& out, double value, int w, int d) {
  if (w <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(w));
  put_gfield(out.data() + at, value, w, d);
}

void append_ifield(std::string& out, long long value, int w) {
  if (w <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(w));
  put_ifield(out.data() + at, value, w);
}

}  // namespace nlbar
