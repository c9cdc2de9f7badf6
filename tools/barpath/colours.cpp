// The colours of the plots (colours.h).
#include "tools/barpath/colours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace barpath {

namespace {

// Colours that stay apart for the common forms of colour blindness, and from the grey grid.
constexpr const char* kColours[] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                    "#e69f00", "#56b4e9", "#332288", "#882255"};
}  // namespace

std::string palette_colour(int style) {
  return kColours[static_cast<size_t>(style) % std::size(kColours)];
}

std::string sequential_colour(double t) {
  // Stops of falling lightness (CIE L* about 79, 73, 61, 48 and 29), yellow to indigo through
  // green, teal and blue, so that no two values share a colour for any common colour blindness.
  static const int stops[][3] = {{0xe0, 0xc2, 0x3a},
                                 {0x93, 0xc0, 0x5a},
                                 {0x3a, 0xa3, 0x8a},
                                 {0x2f, 0x78, 0xa8},
                                 {0x3b, 0x3a, 0x85}};
  constexpr int n = static_cast<int>(std::size(stops)) - 1;
  const double at = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * n;
  const int k = std::min(n - 1, static_cast<int>(at));
  const double f = at - k;
  char buf[8];
  int rgb[3];
  for (int c = 0; c < 3; ++c)
    rgb[c] = static_cast<int>(std::lround(stops[k][c] + f * (stops[k + 1][c] - stops[k][c])));
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return buf;
}

std::string lighter(const std::string& colour, double white) {
  unsigned rgb[3] = {0, 0, 0};
  if (colour.size() != 7 ||
      std::sscanf(colour.c_str() + 1, "%2x%2x%2x", &rgb[0], &rgb[1], &rgb[2]) != 3)
    return colour;
  char buf[8];
  int out[3];
  for (int c = 0; c < 3; ++c)
    out[c] = static_cast<int>(std::lround(rgb[c] + std::clamp(white, 0.0, 1.0) * (255.0 - rgb[c])));
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", out[0], out[1], out[2]);
  return buf;
}

}  // namespace barpath
