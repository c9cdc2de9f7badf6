// Shortest round-trip digits by exact interval tests. A double v = c * 2^q reads back from
// every decimal strictly inside (c - 1/2, c + 1/2) * 2^q (the ends too when c is even; the
// lower half gap is 1/4 when c is the smallest mantissa of a binade). Scaled by 10^-k, with k
// chosen so that the scaled value has 16 or 17 digits, the interval is narrower than 10 units:
// it holds at most one multiple of ten, and when it does, that is the shortest decimal (after
// its trailing zeros are dropped); otherwise the shortest is one of the two integers around
// the scaled value, the closer one when both read back. The scaled ends are products of c and
// a 126-bit upper approximation of a power of ten, rounded to odd, which keeps every test
// against an integer exact: the approximation's error is far below the distance from the
// nearest integer that any product of c and a power of ten can have.
#include "common/trace/trace_digits.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "common/output/fixed_copies.h"

namespace nlbar {
namespace {

__extension__ typedef unsigned __int128 U128;

// floor(q * log10 2), floor(q * log10 (3/4 * 2)) and floor(e * log2 10) by fixed-point
// products, exact over the exponent range of doubles.
constexpr int flog10pow2(int q) {
  return static_cast<int>((static_cast<std::int64_t>(q) * 661971961083LL) >> 41);
}
constexpr int flog10_three_quarters_pow2(int q) {
  return static_cast<int>((static_cast<std::int64_t>(q) * 661971961083LL - 274743187321LL) >> 41);
}
constexpr int flog2pow10(int e) {
  return static_cast<int>((static_cast<std::int64_t>(e) * 913124641741LL) >> 38);
}

constexpr int kEMin = -292;  // -k for the largest doubles
constexpr int kEMax = 324;   // -k for the smallest subnormals

// A big unsigned integer of 32-bit limbs, least significant first: enough for 2^1200 and
// 10^324, the largest numbers the table is cut from.
struct Big {
  static constexpr int kLimbs = 40;
  std::array<std::uint32_t, kLimbs> l{};

  constexpr void mul10() {
    std::uint64_t carry = 0;
    for (auto& x : l) {
      const std::uint64_t p = std::uint64_t{x} * 10 + carry;
      x = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
  }
  constexpr void div10() {
    std::uint64_t rem = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
      const std::uint64_t cur = (rem << 32) | l[static_cast<std::size_t>(i)];
      l[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(cur / 10);
      rem = cur % 10;
    }
  }
  // floor(this / 2^shift), of which the caller knows it fits 128 bits.
  constexpr U128 bits_from(int shift) const {
    U128 r = 0;
    for (int b = 127; b >= 0; --b) {
      const int at = shift + b;
      const std::uint32_t bit =
          at / 32 < kLimbs ? (l[static_cast<std::size_t>(at / 32)] >> (at % 32)) & 1u : 0u;
      r = (r << 1) | bit;
    }
    return r;
  }
};

// g(e) = 10^e * 2^(125 - flog2pow10(e)) when that is a whole number (small e >= 0: only then
// can a scaled value lie exactly half-way between two integers, and the tie must be seen),
// else floor of it plus one; in [2^125, 2^126), for kEMin <= e <= kEMax.
// Nested floor divisions by integers are exact, so floor(2^N / 10^n) is reached by dividing
// 2^N by ten n times, and floor(2^m / 10^n) is that shifted right by N - m.
constexpr auto kG = [] {
  std::array<U128, kEMax - kEMin + 1> g{};
  Big p;  // 10^e
  p.l[0] = 1;
  for (int e = 0; e <= kEMax; ++e) {
    const int shift = flog2pow10(e) - 125;
    U128 v = 0;
    bool exact = true;
    if (shift >= 0) {
      v = p.bits_from(shift);
      for (int b = 0; b < shift; ++b) {
        if ((p.l[static_cast<std::size_t>(b / 32)] >> (b % 32)) & 1u) exact = false;
      }
    } else {
      v = p.bits_from(0) << -shift;  // 10^e < 2^125 here
    }
    g[static_cast<std::size_t>(e - kEMin)] = exact ? v : v + 1;
    p.mul10();
  }
  constexpr int kN = 1200;
  Big r;  // floor(2^kN / 10^n)
  r.l[kN / 32] = 1u << (kN % 32);
  for (int n = 1; n <= -kEMin; ++n) {
    r.div10();
    const int m = 125 - flog2pow10(-n);
    g[static_cast<std::size_t>(-n - kEMin)] = r.bits_from(kN - m) + 1;
  }
  return g;
}();

// Divisibility by 5^j (1 <= j <= 25, all that can divide a mantissa of 55 bits) through the
// inverse of 5^j modulo 2^64: x is a multiple of 5^j exactly when x times that inverse, which
// then is x / 5^j, is at most (2^64 - 1) / 5^j.
struct Pow5 {
  std::uint64_t inverse = 0, limit = 0;
};
constexpr auto kPow5 = [] {
  std::array<Pow5, 26> t{};
  std::uint64_t p = 1;
  for (std::size_t j = 1; j < t.size(); ++j) {
    p *= 5;
    std::uint64_t inv = p;  // Newton's iteration doubles the good low bits: 3, 6, ..., 96
    for (int i = 0; i < 5; ++i) inv *= 2 - p * inv;
    t[j] = {inv, ~std::uint64_t{0} / p};
  }
  return t;
}();

// x * 2^q * 10^-k, the exact value of an interval end or of v in units of 2^(q - 2) scaled,
// as floor(g * (x << h) / 2^127) with its lowest bit set when bits were cut off (round to
// odd). With 10^-k below one (k > 0), g is larger than the exact factor, and a product whose
// exact value is a whole number would come out as one with bits cut off: that happens only
// for k <= 25, when 5^k divides x and 2^k divides x * 2^q, and is then set right.
[[gnu::always_inline]] inline std::uint64_t scaled(U128 g, std::uint64_t x, int h, int q, int k) {
  const std::uint64_t cp = x << h;
  const U128 lo = static_cast<U128>(static_cast<std::uint64_t>(g)) * cp;
  const U128 hi = static_cast<U128>(static_cast<std::uint64_t>(g >> 64)) * cp;
  const U128 mid = hi + (lo >> 64);
  const std::uint64_t floor = static_cast<std::uint64_t>(mid >> 63);
  const std::uint64_t cut = (static_cast<std::uint64_t>(mid) & ((std::uint64_t{1} << 63) - 1)) |
                            static_cast<std::uint64_t>(lo);
  if (cut == 0) return floor;
  if (k > 0 && k <= 25 && std::countr_zero(x) + q >= k) {
    const Pow5& p = kPow5[static_cast<std::size_t>(k)];
    if (x * p.inverse <= p.limit) return floor;
  }
  return floor | 1;
}

constexpr char kZeros[] = "00000000";

// The decimal digits of f (no leading zeros) ending at `end`; returns their start.
char* digits_before(char* end, std::uint64_t f) {
  while (f >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (f % 100), 2);
    f /= 100;
  }
  if (f >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * f, 2);
  } else {
    *--end = static_cast<char>('0' + f);
  }
  return end;
}

// Eight digits of x < 10^8, with leading zeros.
[[gnu::always_inline]] inline void put8(char* out, std::uint32_t x) {
  const std::uint32_t hi = x / 10000, lo = x % 10000;
  std::memcpy(out, kDigitPairs + 2 * (hi / 100), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (hi % 100), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * (lo / 100), 2);
  std::memcpy(out + 6, kDigitPairs + 2 * (lo % 100), 2);
}

// Seventeen digits of f < 10^17, with leading zeros.
[[gnu::always_inline]] inline void put17(char* out, std::uint64_t f) {
  const std::uint64_t rest = f % 10000000000000000u;
  out[0] = static_cast<char>('0' + f / 10000000000000000u);
  put8(out + 1, static_cast<std::uint32_t>(rest / 100000000));
  put8(out + 9, static_cast<std::uint32_t>(rest % 100000000));
}

}  // namespace

char* put_shortest(char* out, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  if (bits >> 63) *out++ = '-';
  bits &= ~(std::uint64_t{1} << 63);
  if (bits == 0) {
    *out++ = '0';
    return out;
  }
  const int bq = static_cast<int>(bits >> 52);
  const std::uint64_t frac = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t c = bq != 0 ? frac | (std::uint64_t{1} << 52) : frac;
  const int q = bq != 0 ? bq - 1075 : -1074;

  // The interval's ends and the value in units of 2^(q - 2).
  const std::uint64_t cb = c << 2;
  const std::uint64_t cbr = cb + 2;
  std::uint64_t cbl;
  int k;
  if (frac != 0 || bq <= 1) {
    cbl = cb - 2;
    k = flog10pow2(q);
  } else {
    cbl = cb - 1;  // the binade below is twice as dense
    k = flog10_three_quarters_pow2(q);
  }
  const int h = q + flog2pow10(-k) + 2;
  const U128 g = kG[static_cast<std::size_t>(-k - kEMin)];
  const std::uint64_t vb = scaled(g, cb, h, q, k);
  const std::uint64_t vbl = scaled(g, cbl, h, q, k);
  const std::uint64_t vbr = scaled(g, cbr, h, q, k);
  const std::uint64_t open = c & 1;  // an odd mantissa: the ends do not read back

  std::uint64_t f;
  int e10 = k;
  const std::uint64_t s = vb >> 2;
  bool done = false;
  if (s >= 10) {
    const std::uint64_t sp10 = s / 10 * 10;
    const std::uint64_t tp10 = sp10 + 10;
    const bool upin = vbl + open <= sp10 << 2;
    const bool wpin = (tp10 << 2) + open <= vbr;
    if (upin != wpin) {
      f = upin ? sp10 : tp10;
      done = true;
    }
  }
  if (!done) {
    const std::uint64_t t = s + 1;
    const bool uin = vbl + open <= s << 2;
    const bool win = (t << 2) + open <= vbr;
    if (uin != win) {
      f = uin ? s : t;
    } else {
      // Both read back: the closer one, a tie to the even one.
      const std::uint64_t mid4 = (s + t) << 1;
      f = vb < mid4 || (vb == mid4 && (s & 1) == 0) ? s : t;
    }
  }
  // f < 10^17: its 17 digits with leading zeros, then the zeros at both ends cut off. The
  // digits are then moved in copies of a fixed 8, 16 or 17 bytes, whatever their number: the
  // bytes beyond them are written over or lie past the end, and kShortestMax leaves room.
  char buf[48];
  put17(buf, f);
  const char* d = buf;
  while (*d == '0') ++d;
  const char* end = buf + 17;
  while (end[-1] == '0') --end;
  e10 += static_cast<int>(buf + 17 - end);
  const int n = static_cast<int>(end - d);
  const int x = e10 + n - 1;  // exponent of the first digit
  const int ax = x < 0 ? -x : x;
  const int sci_len = n + (n > 1 ? 1 : 0) + 2 + (ax >= 100 ? 3 : 2);
  const int fixed_len = e10 >= 0 ? n + e10 : x >= 0 ? n + 1 : n + 1 - x;
  if (fixed_len <= sci_len) {
    if (e10 > 0 && q > 0) {
      // A whole number beyond 2^53 in the fixed form is written with all its exact digits.
      if (q > 11) return std::to_chars(out, out + kShortestMax, v < 0 ? -v : v).ptr;
      char* const w = digits_before(buf + sizeof buf, c << q);
      const auto len = static_cast<std::size_t>(buf + sizeof buf - w);
      std::memcpy(out, w, len);
      return out + len;
    }
    // The fixed form is the shorter only for at most 5 zeros after the digits, 3 before.
    if (e10 >= 0) {
      std::memcpy(out, d, 17);
      out += n;
      std::memcpy(out, kZeros, 8);
      return out + e10;
    }
    if (x >= 0) {
      const int whole = x + 1;  // fewer than the n <= 17 digits
      std::memcpy(out, d, 16);
      out += whole;
      *out++ = '.';
      std::memcpy(out, d + whole, 16);
      return out + (n - whole);
    }
    *out++ = '0';
    *out++ = '.';
    std::memcpy(out, kZeros, 8);
    out += -x - 1;
    std::memcpy(out, d, 17);
    return out + n;
  }
  *out++ = d[0];
  if (n > 1) {
    *out++ = '.';
    std::memcpy(out, d + 1, 16);
    out += n - 1;
  }
  *out++ = 'e';
  *out++ = x < 0 ? '-' : '+';
  if (ax >= 100) {
    *out++ = static_cast<char>('0' + ax / 100);
    std::memcpy(out, kDigitPairs + 2 * (ax % 100), 2);
  } else {
    std::memcpy(out, kDigitPairs + 2 * ax, 2);
  }
  return out + 2;
}

}  // namespace nlbar
