// Test support: small helpers that build what a program is expected to write, for the tests
// and the fuzz targets alike (header only: the fuzz build links no test support).
#pragma once

#include <cstdint>
#include <string>

namespace nlbar::test {

// Eight bytes of an IEEE double given by its bit pattern, least significant byte first: the
// values of a restart record as they lie in the file.
inline std::string le(std::uint64_t bits) {
  std::string s;
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  return s;
}

// A program's name as its messages begin ("BARARC" -> "bararc"), mapped letter by letter
// rather than through the locale the program uses.
inline std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace nlbar::test
