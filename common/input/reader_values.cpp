// The free-form reader's conversion of a value's text (reader.h): the integer or real a read
// asks for, its form checked before the conversion so that no text is taken for a number it
// is not, and the line and text of a variable left unchanged kept for later checks. The
// tokenizer that finds the value's text is reader.cpp.
#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

#include "common/input/reader.h"
#include "common/input/reader_text.h"

namespace nlbar {

using namespace reader_text;

namespace {

const char* const kNotInteger = "not an integer";
const char* const kNotReal = "not a real number";

}  // namespace

// A variable left unchanged still gets its line and text recorded, so that a later check on
// it names the value it really has.
void Reader::keep(int v) {
  char s[16];
  const auto [p, ec] = std::to_chars(s, s + sizeof s, v);
  last_line_ = tok_line_ > 0 ? tok_line_ : line_;
  last_text_.assign(s, p);
  static_cast<void>(ec);
}

void Reader::keep(double v) {
  char s[32];
  const auto [p, ec] = std::to_chars(s, s + sizeof s, v);
  last_line_ = tok_line_ > 0 ? tok_line_ : line_;
  last_text_.assign(s, p);
  static_cast<void>(ec);
}

void Reader::take(int& v, std::string_view name, int index) {
  prev_name_ = last_name_;
  prev_index_ = last_index_;
  last_name_ = name;
  last_index_ = index;
  if (!next_value(name, index, true)) {
    keep(v);
    if (join_pending_) complete_join(name, index, last_text_);
    return;
  }
  const char* b = tok_ + val_off_;
  const char* e = tok_ + tok_len_;
  // from_chars takes no plus sign; the sign must still be followed by a digit.
  const char* s = (b != e && *b == '+') ? b + 1 : b;
  if (s != b && (s == e || !is_digit(*s)))
    fail(tok_line_, quoted_token(), kNotInteger, name, index);
  int x = 0;
  const auto [p, ec] = std::from_chars(s, e, x);
  if (ec == std::errc::invalid_argument || p != e)
    fail(tok_line_, quoted_token(), kNotInteger, name, index);
  if (ec == std::errc::result_out_of_range)
    fail(tok_line_, quoted_token(), "out of range for an integer", name, index);
  v = x;
  last_line_ = tok_line_;
  last_text_.assign(b, e);
  if (join_pending_) complete_join(name, index, last_text_);
}

// A real is [sign] digits [. digits] [e|E|d|D [sign] digits] with at least one mantissa digit.
// The form is checked here, because from_chars alone would also take "inf", "nan", "1e" (as 1)
// and hexadecimal forms; it then converts the text with d mapped to e and a leading plus
// dropped.
void Reader::take(double& v, std::string_view name, int index) {
  prev_name_ = last_name_;
  prev_index_ = last_index_;
  last_name_ = name;
  last_index_ = index;
  if (!next_value(name, index, false)) {
    keep(v);
    if (join_pending_) complete_join(name, index, last_text_);
    return;
  }
  const char* b = tok_ + val_off_;
  const std::size_t n = tok_len_ - val_off_;
  std::size_t i = 0;
  const bool plus = n > 0 && b[0] == '+';
  if (n > 0 && (b[0] == '+' || b[0] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && is_digit(b[i])) ++i, ++digits;
  if (i < n && b[i] == '.') {
    ++i;
    while (i < n && is_digit(b[i])) ++i, ++digits;
  }
  bool d_exp = false;
  bool exp_up = false;
  bool ok = digits > 0;
  if (ok && i < n && (b[i] == 'e' || b[i] == 'E' || b[i] == 'd' || b[i] == 'D')) {
    d_exp = b[i] == 'd' || b[i] == 'D';
    ++i;
    exp_up = true;
    if (i < n && (b[i] == '+' || b[i] == '-')) exp_up = b[i++] == '+';
    std::size_t exp_digits = 0;
    while (i < n && is_digit(b[i])) ++i, ++exp_digits;
    ok = exp_digits > 0;
  }
  if (!ok || i != n) fail(tok_line_, quoted_token(), kNotReal, name, index);

  char mapped[kMaxToken];
  const char* s = b;
  const char* e = b + n;
  if (plus || d_exp) {
    std::size_t m = 0;
    for (std::size_t j = plus ? 1 : 0; j < n; ++j)
      mapped[m++] = (b[j] == 'd' || b[j] == 'D') ? 'e' : b[j];
    s = mapped;
    e = mapped + m;
  }
  double x = 0.0;
  const auto [p, ec] = std::from_chars(s, e, x);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports both overflow and an underflow to zero (a subnormal result is
    // returned as such). With at most kMaxToken digits the mantissa moves the magnitude by
    // fewer than 100 decades, so an out-of-range value has an exponent of over 200 whose
    // sign tells the two apart.
    if (exp_up) fail(tok_line_, quoted_token(), "out of range for a real number", name, index);
    x = (*s == '-') ? -0.0 : 0.0;
  } else if (ec != std::errc{} || p != e) {
    fail(tok_line_, quoted_token(), kNotReal, name, index);
  }
  v = x;
  last_line_ = tok_line_;
  last_text_.assign(b, b + n);
  if (join_pending_) complete_join(name, index, last_text_);
}

void Reader::Read::operator()(int& v, std::string_view name, int index) {
  r_->take(v, name, index);
}

void Reader::Read::operator()(double& v, std::string_view name, int index) {
  r_->take(v, name, index);
}

}  // namespace nlbar
