// Character classes and names shared by the free-form reader's tokenizer (reader.cpp) and its
// messages (reader_messages.cpp); not for use outside the reader.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace nlbar::reader_text {

// Character classes of the tokenizer, one table lookup per character.
enum Cls : unsigned char { kText, kBlank, kLf, kCr, kComma, kSlash, kControl };

constexpr std::array<unsigned char, 256> make_classes() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 32; ++c) t[c] = kControl;
  t[127] = kControl;
  t[' '] = kBlank;
  t['\t'] = kBlank;
  t['\n'] = kLf;
  t['\r'] = kCr;
  t[','] = kComma;
  t['/'] = kSlash;
  return t;
}
inline constexpr std::array<unsigned char, 256> kClass = make_classes();

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// "IBC(3)" for ("IBC", 3), "NV" for ("NV", 0).
inline std::string quantity(std::string_view name, int index) {
  std::string q(name);
  if (index != 0) q += "(" + std::to_string(index) + ")";
  return q;
}

}  // namespace nlbar::reader_text
