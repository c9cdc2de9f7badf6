// The SVG chart (plot.h).
//
// The drawing is plain SVG 1.1 with its styles as presentation attributes and no external
// references, so a browser or any SVG viewer opens the file as it stands. The elements carry
// class names (series, path, point, failed, switch, reversal, negpiv, hline, xtick, ytick)
// so that a reader of the file can find the data again. Points are thinned in pixels, so the
// file size depends on the drawing, not on the length of the run.
#include "tools/barpath/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace barpath {

namespace {

constexpr double kPlotW = 560, kHeight = 520;
constexpr double kLeft = 84, kTop = 56, kBottom = 66, kRight = 24;
// Marks drawn at most in one chart, and points of all polylines: a long run is thinned
// further until it fits, which keeps the file well under 300 KB.
constexpr size_t kMaxMarks = 1200, kMaxLinePoints = 12000;
// A series shows its markers only when it has so few points that they stand apart.
constexpr size_t kMaxMarkers = 40;

constexpr int kMarkers = 8;

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", std::clamp(v, -1e5, 1e5));
  return buf;
}

// A marker of shape `m` centred at (x, y), as path data.
std::string marker(int m, double x, double y) {
  auto at = [&](std::initializer_list<std::pair<double, double>> pts) {
    std::string d;
    char c = 'M';
    for (auto [dx, dy] : pts) d += c + num(x + dx) + " " + num(y + dy), c = 'L';
    return d + "Z";
  };
  switch (m % kMarkers) {
    case 0:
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

// One axis mapped to pixels: transformed range and ticks.
struct Scale {
  bool log = false;
  double lo = 0, hi = 1, p0 = 0, p1 = 1;              // transformed range onto pixels p0..p1
  std::vector<std::pair<double, std::string>> ticks;  // transformed position, label

  std::optional<double> t(double v) const {
    if (!std::isfinite(v) || (log && v <= 0)) return std::nullopt;
    return log ? std::log10(v) : v;
  }
  double px(double tv) const { return p0 + (tv - lo) / (hi - lo) * (p1 - p0); }
};

Scale make_scale(const Axis& a, const std::vector<double>& data, double p0, double p1) {
  Scale s;
  s.log = a.log;
  s.p0 = p0, s.p1 = p1;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double v : data) {
    if (auto tv = s.t(v)) lo = std::min(lo, *tv), hi = std::max(hi, *tv);
  }
  if (lo > hi) lo = s.log ? -1 : 0, hi = s.log ? 0 : 1;
  // Padding: no point touches the frame unless the range was asked for.
  double span = hi - lo;
  if (span <= std::max(std::fabs(lo), std::fabs(hi)) * 1e-9)
    span = s.log ? 1 : std::max(std::fabs(lo) * 0.2, 1e-300);
  if (span == 0) span = 1;
  lo -= 0.05 * span, hi += 0.05 * span;
  if (a.lo && s.t(*a.lo)) lo = *s.t(*a.lo);
  if (a.hi && s.t(*a.hi)) hi = *s.t(*a.hi);
  if (hi <= lo) hi = lo + (s.log ? 1 : std::max(std::fabs(lo), 1.0));
  s.lo = lo, s.hi = hi;
  if (s.log) {
    int e0 = static_cast<int>(std::ceil(lo - 1e-9)), e1 = static_cast<int>(std::floor(hi + 1e-9));
    if (e1 < e0) s.lo = e1, s.hi = e0, std::swap(e0, e1);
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
      s.lo = std::min(s.lo, s.ticks.front().first), s.hi = std::max(s.hi, s.ticks.back().first);
    }
  }
  return s;
}

// The colour bar at (x, y) downwards: its title, a vertical gradient from the darkest colour
// (the greatest value) at the top to the lightest at the bottom, and round ticks.
std::string colour_bar(const ColourBar& b, double x, double y) {
  constexpr double kBarW = 16, kBarH = 180;
  std::string o = "<g class=\"colourbar\">\n";
  o += "<text class=\"colourbartitle\" x=\"" + num(x) + "\" y=\"" + num(y + 4) +
       "\" font-weight=\"bold\">" + xml(b.title) + "</text>\n";
  y += 16;
  o += "<defs><linearGradient id=\"colourbar\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
  for (int k = 0; k <= 8; ++k) {
    o += "<stop offset=\"" + num(k / 8.0 * 100) + "%\" stop-color=\"" + sequential_colour(k / 8.0) +
         "\"/>";
  }
  o += "</linearGradient></defs>\n";
  o += "<rect class=\"colourbarbox\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" +
       num(kBarW) + "\" height=\"" + num(kBarH) +
       "\" fill=\"url(#colourbar)\" stroke=\"#333333\"/>\n";
  const double lo = b.lo, hi = b.hi > b.lo ? b.hi : b.lo + 1;
  double step = 1;
  std::vector<double> ticks = inner_ticks(lo, hi, step);
  if (b.integer && step < 1) ticks = inner_ticks(lo, hi, step = 1), step = 1;
  for (double v : ticks) {
    if (v < lo - 1e-9 * (hi - lo) || v > hi + 1e-9 * (hi - lo)) continue;
    if (b.integer && v != std::floor(v)) continue;
    const double ty = y + kBarH - (v - lo) / (hi - lo) * kBarH;
    o += "<line x1=\"" + num(x + kBarW) + "\" y1=\"" + num(ty) + "\" x2=\"" + num(x + kBarW + 4) +
         "\" y2=\"" + num(ty) + "\" stroke=\"#333333\"/><text class=\"colourbartick\" x=\"" +
         num(x + kBarW + 7) + "\" y=\"" + num(ty + 4) + "\">" + tick_label(v, step) + "</text>\n";
  }
  return o + "</g>\n";
}

}  // namespace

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
      out += ' ';
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      int n = c >= 0xc2 && c < 0xe0   ? 1
              : c >= 0xe0 && c < 0xf0 ? 2
              : c >= 0xf0 && c < 0xf5 ? 3
                                      : -1;
      bool ok = n > 0;
      for (int k = 1; ok && k <= n; ++k) {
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

std::string svg_chart(const Chart& c) {
  // Legend entries and the width they need.
  bool any_failed = false, any_switch = false, any_rev = false, any_span = false;
  size_t longest = 0, entries = 0;
  for (const Series& s : c.series) {
    any_failed = any_failed || !s.failed.empty();
    any_switch = any_switch || !s.switches.empty();
    any_rev = any_rev || !s.reversals.empty();
    any_span = any_span || !s.spans.empty();
    if (s.legend) longest = std::max(longest, s.name.size()), ++entries;
  }
  for (const std::string& t : c.legend_text) longest = std::max(longest, t.size() * 5 / 6);
  const bool legend = entries > 1 || any_failed || any_switch || any_rev || any_span ||
                      c.colour_bar || !c.legend_text.empty();
  const double legend_w =
      legend ? std::clamp(48.0 + 6.8 * double(std::max<size_t>(longest, 30)), 160.0, 420.0) : 0;
  const double width = kLeft + kPlotW + (legend ? legend_w : kRight);
  const double ph = kHeight - kTop - kBottom;

  std::vector<double> xs, ys;
  for (const Series& s : c.series) {
    for (const auto& l : s.lines)
      for (const Point& p : l) xs.push_back(p.x), ys.push_back(p.y);
    for (const Point& p : s.failed) xs.push_back(p.x), ys.push_back(p.y);
  }
  for (const HLine& h : c.hlines) ys.push_back(h.y);
  const Scale sx = make_scale(c.x, xs, kLeft, kLeft + kPlotW);
  const Scale sy = make_scale(c.y, ys, kTop + ph, kTop);
  auto to_px = [&](const Point& p) -> std::optional<Point> {
    auto tx = sx.t(p.x), ty = sy.t(p.y);
    if (!tx || !ty) return std::nullopt;
    return Point{sx.px(*tx), sy.px(*ty)};
  };
  auto pixels = [&](const std::vector<Point>& pts) {
    std::vector<Point> out;
    for (const Point& p : pts)
      if (auto q = to_px(p)) out.push_back(*q);
    return out;
  };

  // Thin the polylines and the marks until they fit their budgets.
  std::vector<std::vector<std::vector<Point>>> lines(c.series.size());
  for (double r = 1.0;; r *= 2) {
    size_t n = 0;
    for (size_t s = 0; s < c.series.size(); ++s) {
      lines[s].clear();
      for (const auto& l : c.series[s].lines) {
        lines[s].push_back(thin(pixels(l), r));
        n += lines[s].back().size();
      }
    }
    if (n <= kMaxLinePoints || r > 1e4) break;
  }
  std::vector<std::vector<Point>> failed(c.series.size());
  for (double r = 3.0;; r *= 2) {
    size_t n = 0;
    for (size_t s = 0; s < c.series.size(); ++s)
      n += (failed[s] = spread(pixels(c.series[s].failed), r)).size();
    if (n <= kMaxMarks || r > 1e4) break;
  }

  std::string o;
  o += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  o += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + num(width) +
       "\" height=\"" + num(kHeight) + "\" viewBox=\"0 0 " + num(width) + " " + num(kHeight) +
       "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  o += "<title>" + xml(c.title) + "</title>\n";
  o += "<defs><clipPath id=\"area\"><rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) +
       "\" width=\"" + num(kPlotW) + "\" height=\"" + num(ph) + "\"/></clipPath></defs>\n";
  o += "<rect x=\"0\" y=\"0\" width=\"" + num(width) + "\" height=\"" + num(kHeight) +
       "\" fill=\"white\"/>\n";
  o += "<text class=\"title\" x=\"" + num(kLeft + kPlotW / 2) +
       "\" y=\"26\" text-anchor=\"middle\" font-size=\"15\">" + xml(c.title) + "</text>\n";
  if (!c.note.empty()) {
    o += "<text class=\"note\" x=\"" + num(kLeft + kPlotW / 2) +
         "\" y=\"44\" text-anchor=\"middle\" fill=\"#555555\">" + xml(c.note) + "</text>\n";
  }

  // Grid and ticks.
  o += "<g class=\"grid\" stroke=\"#e4e4e4\" stroke-width=\"1\">\n";
  for (const auto& [v, l] : sx.ticks)
    o += "<line x1=\"" + num(sx.px(v)) + "\" y1=\"" + num(kTop) + "\" x2=\"" + num(sx.px(v)) +
         "\" y2=\"" + num(kTop + ph) + "\"/>\n";
  for (const auto& [v, l] : sy.ticks)
    o += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(sy.px(v)) + "\" x2=\"" +
         num(kLeft + kPlotW) + "\" y2=\"" + num(sy.px(v)) + "\"/>\n";
  if (!sx.log && sx.lo < 0 && sx.hi > 0)
    o += "<line stroke=\"#a8a8a8\" x1=\"" + num(sx.px(0)) + "\" y1=\"" + num(kTop) + "\" x2=\"" +
         num(sx.px(0)) + "\" y2=\"" + num(kTop + ph) + "\"/>\n";
  if (!sy.log && sy.lo < 0 && sy.hi > 0)
    o += "<line stroke=\"#a8a8a8\" x1=\"" + num(kLeft) + "\" y1=\"" + num(sy.px(0)) + "\" x2=\"" +
         num(kLeft + kPlotW) + "\" y2=\"" + num(sy.px(0)) + "\"/>\n";
  o += "</g>\n";
  o += "<rect class=\"frame\" x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" +
       num(kPlotW) + "\" height=\"" + num(ph) + "\" fill=\"none\" stroke=\"#333333\"/>\n";
  o += "<g class=\"xticks\" text-anchor=\"middle\">\n";
  for (const auto& [v, l] : sx.ticks) {
    o += "<line x1=\"" + num(sx.px(v)) + "\" y1=\"" + num(kTop + ph) + "\" x2=\"" + num(sx.px(v)) +
         "\" y2=\"" + num(kTop + ph + 5) + "\" stroke=\"#333333\"/>";
    o += "<text class=\"xtick\" x=\"" + num(sx.px(v)) + "\" y=\"" + num(kTop + ph + 19) + "\">" +
         l + "</text>\n";
  }
  o += "</g>\n<g class=\"yticks\" text-anchor=\"end\">\n";
  for (const auto& [v, l] : sy.ticks) {
    o += "<line x1=\"" + num(kLeft - 5) + "\" y1=\"" + num(sy.px(v)) + "\" x2=\"" + num(kLeft) +
         "\" y2=\"" + num(sy.px(v)) + "\" stroke=\"#333333\"/>";
    o += "<text class=\"ytick\" x=\"" + num(kLeft - 8) + "\" y=\"" + num(sy.px(v) + 4) + "\">" + l +
         "</text>\n";
  }
  o += "</g>\n";
  o += "<text class=\"xlabel\" x=\"" + num(kLeft + kPlotW / 2) + "\" y=\"" + num(kHeight - 18) +
       "\" text-anchor=\"middle\" font-size=\"13\">" + xml(c.x.label) + "</text>\n";
  o += "<text class=\"ylabel\" x=\"22\" y=\"" + num(kTop + ph / 2) +
       "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 22 " +
       num(kTop + ph / 2) + ")\">" + xml(c.y.label) + "</text>\n";

  // Horizontal reference lines (the convergence tolerance).
  for (const HLine& h : c.hlines) {
    auto ty = sy.t(h.y);
    if (!ty) continue;
    double y = sy.px(*ty);
    o += "<g class=\"hline\"><line x1=\"" + num(kLeft) + "\" y1=\"" + num(y) + "\" x2=\"" +
         num(kLeft + kPlotW) + "\" y2=\"" + num(y) +
         "\" stroke=\"#333333\" stroke-dasharray=\"6 4\"/>";
    o += "<text x=\"" + num(kLeft + kPlotW - 4) + "\" y=\"" + num(y - 4) +
         "\" text-anchor=\"end\" fill=\"#333333\">" + xml(h.label) + "</text></g>\n";
  }

  // The series.
  o += "<g clip-path=\"url(#area)\">\n";
  for (size_t s = 0; s < c.series.size(); ++s) {
    const Series& se = c.series[s];
    const std::string colour = se.reference        ? "#7a7a7a"
                               : se.colour.empty() ? palette_colour(se.style)
                                                   : se.colour;
    o += "<g class=\"series\" id=\"series" + std::to_string(s + 1) + "\" stroke=\"" + colour +
         "\" fill=\"" + colour + "\">\n<title>" + xml(se.name) + "</title>\n";
    for (const auto& span : se.spans) {
      std::vector<Point> px = thin(pixels(span), 1.0);
      if (px.empty()) continue;
      std::string pts;
      for (const Point& p : px) pts += (pts.empty() ? "" : " ") + num(p.x) + "," + num(p.y);
      if (px.size() == 1) pts += " " + num(px[0].x + 0.1) + "," + num(px[0].y);
      o += "<polyline class=\"negpiv\" fill=\"none\" stroke-width=\"9\" stroke-opacity=\"0.25\" "
           "stroke-linecap=\"round\" points=\"" +
           pts + "\"/>\n";
    }
    size_t npoints = 0;
    for (const auto& l : lines[s]) {
      npoints += l.size();
      if (l.size() < 2) continue;
      std::string pts;
      for (const Point& p : l) pts += (pts.empty() ? "" : " ") + num(p.x) + "," + num(p.y);
      o += std::string("<polyline class=\"path\" fill=\"none\" stroke-width=\"") +
           (se.reference ? "1" : "1.5") + "\"" + (se.dashed ? " stroke-dasharray=\"5 3\"" : "") +
           " points=\"" + pts + "\"/>\n";
    }
    if (!se.reference && npoints <= kMaxMarkers) {
      for (const auto& l : lines[s])
        for (const Point& p : l)
          o += "<path class=\"point\" d=\"" + marker(se.style, p.x, p.y) + "\"/>\n";
    }
    for (const Point& p : failed[s])
      o += "<path class=\"failed\" fill=\"none\" stroke-width=\"1.5\" d=\"" + cross(p.x, p.y) +
           "\"/>\n";
    for (const Point& p : pixels(se.switches))
      o += "<circle class=\"switch\" cx=\"" + num(p.x) + "\" cy=\"" + num(p.y) +
           "\" r=\"8\" fill=\"none\" stroke-width=\"2\"/>\n";
    for (const Point& p : spread(pixels(se.reversals), 3.0))
      o += "<path class=\"reversal\" fill=\"none\" stroke-width=\"1.2\" d=\"" +
           marker(4, p.x, p.y - 9) + "\"/>\n";
    o += "</g>\n";
  }
  o += "</g>\n";

  if (legend) {
    double x = kLeft + kPlotW + 16, y = kTop + 10;
    o += "<g class=\"legend\">\n";
    auto entry = [&](const std::string& sample, const std::string& text) {
      o += sample + "<text x=\"" + num(x + 32) + "\" y=\"" + num(y + 4) + "\">" + xml(text) +
           "</text>\n";
      y += 20;
    };
    for (const Series& se : c.series) {
      if (!se.legend) continue;
      const std::string colour = se.reference        ? "#7a7a7a"
                                 : se.colour.empty() ? palette_colour(se.style)
                                                     : se.colour;
      std::string sample = "<line x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x + 24) +
                           "\" y2=\"" + num(y) + "\" stroke=\"" + colour +
                           "\" stroke-width=\"1.5\"" +
                           (se.dashed ? " stroke-dasharray=\"5 3\"" : "") + "/>";
      if (!se.reference)
        sample += "<path d=\"" + marker(se.style, x + 12, y) + "\" fill=\"" + colour + "\"/>";
      entry(sample, se.name);
    }
    if (any_failed)
      entry("<path d=\"" + cross(x + 12, y) +
                "\" fill=\"none\" stroke=\"#555555\" stroke-width=\"1.5\"/>",
            "failed increment, set back");
    if (any_switch)
      entry("<circle cx=\"" + num(x + 12) + "\" cy=\"" + num(y) +
                "\" r=\"7\" fill=\"none\" stroke=\"#555555\" stroke-width=\"2\"/>",
            "switch to arc-length control");
    if (any_rev)
      entry("<path d=\"" + marker(4, x + 12, y) +
                "\" fill=\"none\" stroke=\"#555555\" stroke-width=\"1.2\"/>",
            "load step reversed (sign rule)");
    if (any_span)
      entry("<line x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x + 24) + "\" y2=\"" +
                num(y) + "\" stroke=\"#555555\" stroke-width=\"9\" stroke-opacity=\"0.25\"/>",
            "negative pivots");
    for (const std::string& t : c.legend_text) {
      o += "<text class=\"legendtext\" x=\"" + num(x) + "\" y=\"" + num(y + 4) +
           "\" fill=\"#333333\">" + xml(t) + "</text>\n";
      y += 18;
    }
    if (c.colour_bar) o += colour_bar(*c.colour_bar, x, y + 6);
    o += "</g>\n";
  }
  o += "</svg>\n";
  return o;
}

}  // namespace barpath
