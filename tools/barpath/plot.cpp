// The SVG plot of the paths (plot.h).
//
// The drawing is plain SVG 1.1 with its styles as presentation attributes and no external
// references, so a browser or any SVG viewer opens the file as it stands. The elements carry
// class names (series, path, point, failed, xtick, ytick) so that a reader of the file can
// find the data again.
#include "tools/barpath/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace barpath {

namespace {

// Size of the drawing and the margins around the plot area, in pixels.
constexpr double kWidth = 760, kHeight = 520;
constexpr double kLeft = 84, kTop = 48, kBottom = 66, kRight = 24, kLegend = 196;

// Series colours, chosen to stay apart from one another and from the grey grid.
constexpr const char* kColours[] = {"#1f5fa8", "#d2691e", "#2e8b57", "#8b3a8b",
                                    "#b22222", "#5f6b73", "#b8860b", "#17808a"};

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Text for an XML attribute or element: markup characters escaped, control characters and
// bytes that are not UTF-8 replaced, so the file stays well-formed whatever a name holds.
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

// A legend name short enough for the legend column: the end of a long path is kept.
std::string short_name(const std::string& s) {
  constexpr size_t kMax = 26;
  return s.size() <= kMax ? s : "..." + s.substr(s.size() - (kMax - 3));
}

struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

bool finite(const Point& p) {
  return std::isfinite(p.first) && std::isfinite(p.second);
}

std::string cross(double x, double y) {
  return "M" + num(x - 4) + " " + num(y - 4) + "L" + num(x + 4) + " " + num(y + 4) + "M" +
         num(x - 4) + " " + num(y + 4) + "L" + num(x + 4) + " " + num(y - 4);
}

}  // namespace

Ticks round_ticks(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0.0, hi = 1.0;
  if (hi < lo) std::swap(lo, hi);
  // A range too narrow for its size (one point, or one value repeated) is widened so that
  // the ticks stay distinct numbers.
  double size = std::max(std::fabs(lo), std::fabs(hi));
  double least = size == 0.0 ? 1.0 : size * 1e-9;
  if (hi - lo < least) {
    double mid = lo / 2 + hi / 2;
    double half = size == 0.0 ? 1.0 : std::max(size * 0.1, least);
    lo = mid - half;
    hi = mid + half;
  }
  // The smallest step of 1, 2 or 5 times a power of ten that spans the range in at most
  // eight intervals.
  double power = std::pow(10.0, std::floor(std::log10((hi - lo) / 8.0)));
  Ticks t;
  long long kfirst = 0, klast = 0;
  for (double m : {1.0, 2.0, 5.0, 10.0, 20.0}) {
    t.step = m * power;
    kfirst = static_cast<long long>(std::floor(lo / t.step));
    klast = static_cast<long long>(std::ceil(hi / t.step));
    while (static_cast<double>(kfirst) * t.step > lo) --kfirst;
    while (static_cast<double>(klast) * t.step < hi) ++klast;
    if (klast - kfirst <= 8) break;
  }
  t.kfirst = kfirst;
  t.count = static_cast<int>(klast - kfirst + 1);
  return t;
}

std::string tick_label(double v, double step) {
  if (std::fabs(v) < step / 2) v = 0.0;  // no "-0" from a product that missed zero
  int e = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  char buf[48];
  if (step >= 1e-5 && std::fabs(v) < 1e7) {
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, -e), v);
  } else {
    int lead = v == 0.0 ? e : static_cast<int>(std::floor(std::log10(std::fabs(v)) + 1e-9));
    std::snprintf(buf, sizeof buf, "%.*g", std::clamp(lead - e + 1, 1, 17), v);
  }
  return buf;
}

std::string svg_plot(const std::vector<Series>& series, const std::string& x_label,
                     const std::string& title) {
  bool any_failed = false;
  Range xr, yr;
  for (const Series& s : series) {
    for (const Point& p : s.path) {
      if (finite(p)) xr.add(p.first), yr.add(p.second);
    }
    for (const Point& p : s.failed) {
      if (finite(p)) xr.add(p.first), yr.add(p.second), any_failed = true;
    }
  }
  if (xr.lo > xr.hi) xr.lo = 0, xr.hi = 1;
  if (yr.lo > yr.hi) yr.lo = 0, yr.hi = 1;
  const bool legend = series.size() > 1 || any_failed;
  const double pw = kWidth - kLeft - (legend ? kLegend : kRight);
  const double ph = kHeight - kTop - kBottom;
  const Ticks xt = round_ticks(xr.lo, xr.hi), yt = round_ticks(yr.lo, yr.hi);
  const double x0 = xt.value(0), x1 = xt.value(xt.count - 1);
  const double y0 = yt.value(0), y1 = yt.value(yt.count - 1);
  auto px = [&](double x) { return kLeft + (x - x0) / (x1 - x0) * pw; };
  auto py = [&](double y) { return kTop + ph - (y - y0) / (y1 - y0) * ph; };

  std::string o;
  o += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  o += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + num(kWidth) +
       "\" height=\"" + num(kHeight) + "\" viewBox=\"0 0 " + num(kWidth) + " " + num(kHeight) +
       "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  o += "<title>" + xml(title) + "</title>\n";
  o += "<rect x=\"0\" y=\"0\" width=\"" + num(kWidth) + "\" height=\"" + num(kHeight) +
       "\" fill=\"white\"/>\n";
  o += "<text class=\"title\" x=\"" + num(kLeft + pw / 2) +
       "\" y=\"28\" text-anchor=\"middle\" "
       "font-size=\"15\">" +
       xml(title) + "</text>\n";

  // Grid at the ticks, and a darker line where load factor or displacement is zero.
  o += "<g class=\"grid\" stroke=\"#e4e4e4\" stroke-width=\"1\">\n";
  for (int k = 0; k < xt.count; ++k) {
    double x = px(xt.value(k));
    o += "<line x1=\"" + num(x) + "\" y1=\"" + num(kTop) + "\" x2=\"" + num(x) + "\" y2=\"" +
         num(kTop + ph) + "\"/>\n";
  }
  for (int k = 0; k < yt.count; ++k) {
    double y = py(yt.value(k));
    o += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(y) + "\" x2=\"" + num(kLeft + pw) +
         "\" y2=\"" + num(y) + "\"/>\n";
  }
  if (x0 < 0 && x1 > 0) {
    o += "<line stroke=\"#a8a8a8\" x1=\"" + num(px(0)) + "\" y1=\"" + num(kTop) + "\" x2=\"" +
         num(px(0)) + "\" y2=\"" + num(kTop + ph) + "\"/>\n";
  }
  if (y0 < 0 && y1 > 0) {
    o += "<line stroke=\"#a8a8a8\" x1=\"" + num(kLeft) + "\" y1=\"" + num(py(0)) + "\" x2=\"" +
         num(kLeft + pw) + "\" y2=\"" + num(py(0)) + "\"/>\n";
  }
  o += "</g>\n";

  // Frame, tick marks and tick values.
  o += "<rect class=\"frame\" x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" + num(pw) +
       "\" height=\"" + num(ph) + "\" fill=\"none\" stroke=\"#333333\"/>\n";
  o += "<g class=\"xticks\" text-anchor=\"middle\">\n";
  for (int k = 0; k < xt.count; ++k) {
    double x = px(xt.value(k));
    o += "<line x1=\"" + num(x) + "\" y1=\"" + num(kTop + ph) + "\" x2=\"" + num(x) + "\" y2=\"" +
         num(kTop + ph + 5) + "\" stroke=\"#333333\"/>";
    o += "<text class=\"xtick\" x=\"" + num(x) + "\" y=\"" + num(kTop + ph + 19) + "\">" +
         tick_label(xt.value(k), xt.step) + "</text>\n";
  }
  o += "</g>\n<g class=\"yticks\" text-anchor=\"end\">\n";
  for (int k = 0; k < yt.count; ++k) {
    double y = py(yt.value(k));
    o += "<line x1=\"" + num(kLeft - 5) + "\" y1=\"" + num(y) + "\" x2=\"" + num(kLeft) +
         "\" y2=\"" + num(y) + "\" stroke=\"#333333\"/>";
    o += "<text class=\"ytick\" x=\"" + num(kLeft - 8) + "\" y=\"" + num(y + 4) + "\">" +
         tick_label(yt.value(k), yt.step) + "</text>\n";
  }
  o += "</g>\n";
  o += "<text class=\"xlabel\" x=\"" + num(kLeft + pw / 2) + "\" y=\"" + num(kHeight - 18) +
       "\" text-anchor=\"middle\" font-size=\"13\">" + xml(x_label) + "</text>\n";
  o += "<text class=\"ylabel\" x=\"22\" y=\"" + num(kTop + ph / 2) +
       "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 22 " +
       num(kTop + ph / 2) + ")\">Load factor</text>\n";

  // The series: the converged points joined in report order; failed points apart.
  for (size_t s = 0; s < series.size(); ++s) {
    const char* colour = kColours[s % std::size(kColours)];
    o += "<g class=\"series\" id=\"series" + std::to_string(s + 1) + "\" stroke=\"" + colour +
         "\" fill=\"" + colour + "\">\n<title>" + xml(series[s].name) + "</title>\n";
    std::string points;
    int joined = 0;
    for (const Point& p : series[s].path) {
      if (!finite(p)) continue;
      points += (joined++ ? " " : "") + num(px(p.first)) + "," + num(py(p.second));
    }
    if (joined > 1) {
      o += "<polyline class=\"path\" fill=\"none\" stroke-width=\"1.5\" points=\"" + points +
           "\"/>\n";
    }
    for (const Point& p : series[s].path) {
      if (!finite(p)) continue;
      o += "<circle class=\"point\" cx=\"" + num(px(p.first)) + "\" cy=\"" + num(py(p.second)) +
           "\" r=\"3\"/>\n";
    }
    for (const Point& p : series[s].failed) {
      if (!finite(p)) continue;
      o += "<path class=\"failed\" fill=\"none\" stroke-width=\"1.5\" d=\"" +
           cross(px(p.first), py(p.second)) + "\"/>\n";
    }
    o += "</g>\n";
  }

  if (legend) {
    double x = kLeft + pw + 16, y = kTop + 10;
    o += "<g class=\"legend\">\n";
    for (size_t s = 0; s < series.size(); ++s, y += 20) {
      const char* colour = kColours[s % std::size(kColours)];
      o += "<line x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x + 24) + "\" y2=\"" +
           num(y) + "\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>";
      o += "<circle cx=\"" + num(x + 12) + "\" cy=\"" + num(y) + "\" r=\"3\" fill=\"" + colour +
           "\"/>";
      o += "<text x=\"" + num(x + 32) + "\" y=\"" + num(y + 4) + "\">" +
           xml(short_name(series[s].name)) + "</text>\n";
    }
    if (any_failed) {
      o += "<path d=\"" + cross(x + 12, y) +
           "\" fill=\"none\" stroke=\"#555555\" "
           "stroke-width=\"1.5\"/>";
      o += "<text x=\"" + num(x + 32) + "\" y=\"" + num(y + 4) + "\">failed, not joined</text>\n";
    }
    o += "</g>\n";
  }
  o += "</svg>\n";
  return o;
}

}  // namespace barpath
