// Formatting of the two numeric report fields.
//
// Gw.d: the value rounded to d significant digits, half away from zero on its exact binary
// value, written as 0.d1d2...dd times ten to the power e (e = 0 for zero). For 0 <= e <= d the
// fixed form: optional minus, e digits, the point, d - e digits, four blanks. Otherwise the
// exponent form: optional minus, the point, d digits, E, sign, two exponent digits (three
// digits and no letter E beyond 99). Right-justified in w columns, w asterisks when longer.
// Negative zero is written as zero; infinities and NaN as "Infinity", "-Infinity", "NaN".
//
// Iw: the integer right-justified in w columns, minus sign for negatives, w asterisks when it
// needs more than w columns.
#pragma once

#include <string>

namespace nlbar {

// The most significant digits a G field gives (a layout asking for more is malformed).
inline constexpr int kMaxFieldDigits = 40;

// Writes the field at `out`: exactly w bytes, none when w <= 0. Returns the end of the field.
char* put_gfield(char* out, double value, int w, int d);
// The room gfield_text needs at `text`.
inline constexpr int kGFieldTextRoom = kMaxFieldDigits + 48;
// The text of a Gw.d field before it is right-justified in its w columns (it is the same for
// every w; w asterisks stand for it when it is longer than w). Returns its length; the bytes of
// `text` after it are left undefined.
int gfield_text(char* text, double value, int d);
char* put_ifield(char* out, long long value, int w);

// Appends the field to `out`.
void append_gfield(std::string& out, double value, int w, int d);
void append_ifield(std::string& out, long long value, int w);

inline std::string gfield(double value, int w, int d) {
  std::string s;
  append_gfield(s, value, w, d);
  return s;
}
inline std::string ifield(long long value, int w) {
  std::string s;
  append_ifield(s, value, w);
  return s;
}

}  // namespace nlbar
