// Reading report fields back into numbers (fields.h).
#include "tools/barpath/fields.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace barpath {

namespace {

bool all_asterisks(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c != '*') return false;
  }
  return true;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Counts the digits from `i` on and moves `i` past them.
int digits(std::string_view s, size_t& i) {
  int n = 0;
  while (i < s.size() && is_digit(s[i])) {
    ++i;
    ++n;
  }
  return n;
}

}  // namespace

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

Field read_real(std::string_view t) {
  if (all_asterisks(t)) return {true, std::nullopt};
  if (t == "NaN") return {true, std::numeric_limits<double>::quiet_NaN()};
  if (t == "Infinity") return {true, std::numeric_limits<double>::infinity()};
  if (t == "-Infinity") return {true, -std::numeric_limits<double>::infinity()};

  // Mantissa: optional minus, digits, the point, digits (at least one digit in all).
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  int n = digits(t, i);
  if (i >= t.size() || t[i] != '.') return {};
  ++i;
  n += digits(t, i);
  if (n == 0) return {};
  // The text as it reads: mantissa, then "E", sign and exponent digits.
  std::string text(t.substr(0, i));
  if (i < t.size()) {
    // Exponent: "E", sign, two digits; or, beyond 99 in size, sign and three digits alone.
    bool letter = t[i] == 'E';
    if (letter) ++i;
    if (i >= t.size() || (t[i] != '+' && t[i] != '-')) return {};
    char sign = t[i++];
    int e = digits(t, i);
    if (i != t.size() || e != (letter ? 2 : 3)) return {};
    text += 'E';
    text += sign;
    text += t.substr(t.size() - e);
  }
  double v = 0.0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // An underflow or overflow: strtod gives the nearest double (0 or infinity), as wanted.
    return {true, std::strtod(text.c_str(), nullptr)};
  }
  if (ec != std::errc() || end != text.data() + text.size()) return {};
  return {true, v};
}

Field read_int(std::string_view t) {
  if (all_asterisks(t)) return {true, std::nullopt};
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  size_t start = i;
  if (digits(t, i) == 0 || i != t.size() || i - start > 10) return {};
  long long v = std::strtoll(std::string(t).c_str(), nullptr, 10);
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return {};
  return {true, static_cast<double>(v)};
}

std::vector<std::string_view> fixed_fields(std::string_view line, int n, int w) {
  std::vector<std::string_view> out;
  for (int k = 0; k < n; ++k) {
    size_t from = 1 + static_cast<size_t>(k) * w;
    out.push_back(from < line.size() ? trim(line.substr(from, w)) : std::string_view{});
  }
  return out;
}

}  // namespace barpath
