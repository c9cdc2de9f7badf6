// The SVG pieces of the plots (svg.h).
#include "tools/barpath/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tools/barpath/colours.h"

namespace barpath {

namespace {

// Must equal the number of branches in marker(): cases 0 to 6 and the default, which draws shape
// 7.
constexpr int kMarkers = 8;

}  // namespace

std::string num(double v) {
  char buf[32];
  // After the clamp the longest text is "-100000.0", well within the buffer; 12.34 becomes "12.3".
  std::snprintf(buf, sizeof buf, "%.1f", std::clamp(v, -1e5, 1e5));
  return buf;
}

std::string marker(int m, double x, double y) {
  // Joins offsets from the centre into a closed outline: the first point is a move, the later ones
  // are lines. SVG's y grows downwards, so a negative dy lies above the centre.
  auto at = [&](std::initializer_list<std::pair<double, double>> pts) {
    std::string d;
    char c = 'M';
    for (auto [dx, dy] : pts) d += c + num(x + dx) + " " + num(y + dy), c = 'L';
    return d + "Z";
  };
  // Shapes repeat after the last one: m = 9 draws the square of m = 1 again.
  switch (m % kMarkers) {
    case 0:
      // Two half circles of radius 3.5, because SVG draws nothing for an arc that ends where it
      // starts.
      return "M" + num(x - 3.5) + " " + num(y) + "a3.5 3.5 0 1 0 7 0a3.5 3.5 0 1 0 -7 0Z";
    case 1:
      return at({{-3, -3}, {3, -3}, {3, 3}, {-3, 3}});
    case 2:
      return at({{0, -4}, {3.6, 2.6}, {-3.6, 2.6}});
    case 3:
      return at({{0, -4.2}, {4.2, 0}, {0, 4.2}, {-4.2, 0}});
    case 4:
      return at({{0, 4}, {3.6, -2.6}, {-3.6, -2.6}});
    case 5:
      return at({{-4, -1.3},
                 {-1.3, -1.3},
                 {-1.3, -4},
                 {1.3, -4},
                 {1.3, -1.3},
                 {4, -1.3},
                 {4, 1.3},
                 {1.3, 1.3},
                 {1.3, 4},
                 {-1.3, 4},
                 {-1.3, 1.3},
                 {-4, 1.3}});
    case 6:
      return at({{-4, 0}, {-2, -3.5}, {2, -3.5}, {4, 0}, {2, 3.5}, {-2, 3.5}});
    default:
      return at({{-4, -2}, {4, -2}, {0, 4}});
  }
}

std::string cross(double x, double y) {
  return "M" + num(x - 4) + " " + num(y - 4) + "L" + num(x + 4) + " " + num(y + 4) + "M" +
         num(x - 4) + " " + num(y + 4) + "L" + num(x + 4) + " " + num(y - 4);
}

Scale make_scale(const Axis& a, const std::vector<double>& data, double p0, double p1) {
  Scale s;
  s.log = a.log;
  s.p0 = p0, s.p1 = p1;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double v : data) {
    // Values with no place on the axis, such as zero on a logarithmic one, do not affect the
    // range.
    if (auto tv = s.t(v)) lo = std::min(lo, *tv), hi = std::max(hi, *tv);
  }
  // Without usable data the axis runs from 0 to 1, or over the decade from 0.1 to 1 when
  // logarithmic.
  if (lo > hi) lo = s.log ? -1 : 0, hi = s.log ? 0 : 1;
  // Padding: no point touches the frame unless the range was asked for.
  double span = hi - lo;
  // Values that are practically equal get a width from their size: if all are 50, the span is 10
  // and the padded range 49.5 to 50.5. A logarithmic axis takes one decade.
  if (span <= std::max(std::fabs(lo), std::fabs(hi)) * 1e-9)
    span = s.log ? 1 : std::max(std::fabs(lo) * 0.2, 1e-300);
  if (span == 0) span = 1;
  lo -= 0.05 * span, hi += 0.05 * span;
  // An end that was asked for replaces the padded one, in transformed units; on a logarithmic axis
  // a limit of zero or less has no such value and is passed over.
  if (a.lo && s.t(*a.lo)) lo = *s.t(*a.lo);
  if (a.hi && s.t(*a.hi)) hi = *s.t(*a.hi);
  // Scale::px divides by hi - lo, so the range must not be empty or reversed. A lower end asked
  // for at 10 over data that stop at 5 gives 10 to 20.
  if (hi <= lo) hi = lo + (s.log ? 1 : std::max(std::fabs(lo), 1.0));
  s.lo = lo, s.hi = hi;
  if (s.log) {
    // Ticks stand on whole powers of ten; the small tolerance keeps a decade that rounding has
    // moved just outside the range.
    int e0 = static_cast<int>(std::ceil(lo - 1e-9)), e1 = static_cast<int>(std::floor(hi + 1e-9));
    // A range inside one decade holds no power of ten: 2 to 5 is 0.30 to 0.70, which gives e0 = 1
    // and e1 = 0. It is widened to the whole decade, so both ends get a tick.
    if (e1 < e0) s.lo = e1, s.hi = e0, std::swap(e0, e1);
    // Keeps the ticks to eleven at most: a spread of 24 decades gives 33 / 10 = 3, so every third
    // one is labelled.
    int every = std::max(1, (e1 - e0 + 9) / 10);
    for (int e = e0; e <= e1; e += every) s.ticks.push_back({double(e), decade_label(e)});
  } else {
    double step = 1;
    std::vector<double> ts = inner_ticks(lo, hi, step);
    if (a.integer && step < 1) ts = inner_ticks(lo, hi, step = 1), step = 1;
    for (double v : ts) {
      if (a.integer && v != std::floor(v)) continue;
      s.ticks.push_back({v, tick_label(v, step)});
    }
    if (s.ticks.size() >= 2) {
      // The range only grows here, out to the outermost ticks, so no data are cut off.
      s.lo = std::min(s.lo, s.ticks.front().first), s.hi = std::max(s.hi, s.ticks.back().first);
    }
  }
  return s;
}

std::string colour_bar(const ColourBar& b, double x, double y) {
  constexpr double kBarW = 16, kBarH = 180;
  std::string o = "<g class=\"colourbar\">\n";
  o += "<text class=\"colourbartitle\" x=\"" + num(x) + "\" y=\"" + num(y + 4) +
       "\" font-weight=\"bold\">" + xml(b.title) + "</text>\n";
  y += 16;
  // The gradient runs from y = 1 up to y = 0, so offset 0% is the bottom. The id is fixed, and an
  // SVG needs its ids unique, so a document can hold one such bar.
  o += "<defs><linearGradient id=\"colourbar\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
  for (int k = 0; k <= 8; ++k) {
    o += "<stop offset=\"" + num(k / 8.0 * 100) + "%\" stop-color=\"" + sequential_colour(k / 8.0) +
         "\"/>";
  }
  o += "</linearGradient></defs>\n";
  o += "<rect class=\"colourbarbox\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" +
       num(kBarW) + "\" height=\"" + num(kBarH) +
       "\" fill=\"url(#colourbar)\" stroke=\"#333333\"/>\n";
  // An empty or reversed range is given width 1, as the tick positions divide by hi - lo.
  const double lo = b.lo, hi = b.hi > b.lo ? b.hi : b.lo + 1;
  double step = 1;
  std::vector<double> ticks = inner_ticks(lo, hi, step);
  if (b.integer && step < 1) ticks = inner_ticks(lo, hi, step = 1), step = 1;
  for (double v : ticks) {
    if (v < lo - 1e-9 * (hi - lo) || v > hi + 1e-9 * (hi - lo)) continue;
    if (b.integer && v != std::floor(v)) continue;
    // The lowest value sits at the bottom edge: over a range of 0 to 10, the value 2.5 lies 45
    // pixels above it, at y + 135.
    const double ty = y + kBarH - (v - lo) / (hi - lo) * kBarH;
    o += "<line x1=\"" + num(x + kBarW) + "\" y1=\"" + num(ty) + "\" x2=\"" + num(x + kBarW + 4) +
         "\" y2=\"" + num(ty) + "\" stroke=\"#333333\"/><text class=\"colourbartick\" x=\"" +
         num(x + kBarW + 7) + "\" y=\"" + num(ty + 4) + "\">" + tick_label(v, step) + "</text>\n";
  }
  return o + "</g>\n";
}

std::string xml(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&apos;";
    } else if (c < 0x20 || c == 0x7f) {
      // XML 1.0 does not admit most control characters even when escaped, so each becomes a blank,
      // tabs and line ends included.
      out += ' ';
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // The number of continuation bytes that the UTF-8 lead byte calls for. Stray continuation
      // bytes, the overlong leads 0xc0 and 0xc1, and those from 0xf5 up give -1.
      int n = c >= 0xc2 && c < 0xe0   ? 1
              : c >= 0xe0 && c < 0xf0 ? 2
              : c >= 0xf0 && c < 0xf5 ? 3
                                      : -1;
      bool ok = n > 0;
      for (int k = 1; ok && k <= n; ++k) {
        // The length test comes first, so a sequence cut off by the end of the string is refused
        // without reading past it.
        ok = i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
      }
      if (ok) {
        out.append(s, i, n + 1);
        i += n;
      } else {
        out += '?';
      }
    }
  }
  return out;
}

}  // namespace barpath
