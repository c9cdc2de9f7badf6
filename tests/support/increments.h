// Test support: what the report of an iterating program (baritr, bararc) says of each of its
// increments, read from the report's lines.
#pragma once

#include <string>
#include <vector>

namespace nlbar::test {

// The numbers of a line of fields `width` characters wide after the leading blank (a field
// that is not a number throws, which fails the test).
inline std::vector<double> fields(const std::string& line, int width) {
  std::vector<double> v;
  for (std::size_t p = 1; p + width <= line.size(); p += width)
    v.push_back(std::stod(line.substr(p, width)));
  return v;
}

struct Increment {
  double load_factor = 0.0;    // after convergence
  std::vector<double> dt;      // final total displacements
  double an = 0.0;             // axial force in the bar
  bool warned = false;         // baritr: warned of negative pivots
  int nneg = -1;               // bararc: negative pivots of the current stiffness (-1: not said)
  bool sign_switched = false;  // bararc: switched the sign of the load increment
};

// The increments in the order of the report. An increment begins at baritr's "INC =" or
// bararc's "INCREMENT NO. =" line; baritr gives its load factor there, bararc after the
// arc-length adjustment.
inline std::vector<Increment> increments(const std::vector<std::string>& lines) {
  std::vector<Increment> incs;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const bool itr = l.rfind(" INC = ", 0) == 0;
    if (itr || l.rfind(" INCREMENT NO. = ", 0) == 0) incs.emplace_back();
    if (incs.empty()) continue;
    Increment& in = incs.back();
    if (itr) in.load_factor = std::stod(l.substr(26));
    if (l.rfind(" TOTAL LOAD FACTOR AFTER ARC-L ADJUST = ", 0) == 0)
      in.load_factor = std::stod(l.substr(40));
    if (l.rfind(" *** WARNING, NO. OF NEG. PIVOTS = ", 0) == 0) in.warned = true;
    if (l.rfind(" CURRENT STIFF. FACTOR = ", 0) == 0) in.nneg = std::stoi(l.substr(59));
    if (l == " SWITCHING SIGN OF LOAD INCREMENT") in.sign_switched = true;
    if (l == " FINAL TOTAL DISPLACEMENTS ARE" && i + 1 < lines.size())
      in.dt = fields(lines[i + 1], 12);
    if (l.rfind(" AXIAL FORCE IN BAR IS ", 0) == 0) in.an = std::stod(l.substr(23));
  }
  return incs;
}

}  // namespace nlbar::test
