// The SVG chart (plot.h).
//
// The drawing is plain SVG 1.1 with its styles as presentation attributes and no external
// references, so a browser or any SVG viewer opens the file as it stands. The elements carry
// class names (series, path, point, failed, switch, reversal, negpiv, hline, xtick, ytick)
// so that a reader of the file can find the data again. Points are thinned in pixels, so the
// file size depends on the drawing, not on the length of the run.
#include "tools/barpath/plot.h"

#include <algorithm>
#include <optional>

#include "tools/barpath/svg.h"

namespace barpath {

namespace {

constexpr double kPlotW = 560, kHeight = 520;
constexpr double kLeft = 84, kTop = 56, kBottom = 66, kRight = 24;
constexpr double kPlotH = kHeight - kTop - kBottom;
// Marks drawn at most in one chart, and points of all polylines: a long run is thinned
// further until it fits, which keeps the file well under 300 KB.
constexpr size_t kMaxMarks = 1200, kMaxLinePoints = 12000;
// A series shows its markers only when it has so few points that they stand apart.
constexpr size_t kMaxMarkers = 40;

// What the legend holds: an entry per series that has one, one per kind of mark drawn, the
// closing text and the colour bar; and the width of its column.
struct Legend {
  bool shown = false;
  bool failed = false, switches = false, reversals = false, spans = false, bifurcations = false;
  double width = 0;
};

Legend plan_legend(const Chart& c) {
  Legend g;
  size_t longest = 0, entries = 0;
  for (const Series& s : c.series) {
    g.failed = g.failed || !s.failed.empty();
    g.switches = g.switches || !s.switches.empty();
    g.reversals = g.reversals || !s.reversals.empty();
    g.spans = g.spans || !s.spans.empty();
    g.bifurcations = g.bifurcations || !s.bifurcations.empty();
    if (s.legend) longest = std::max(longest, s.name.size()), ++entries;
  }
  for (const std::string& t : c.legend_text) longest = std::max(longest, t.size() * 5 / 6);
  g.shown = entries > 1 || g.failed || g.switches || g.reversals || g.spans || g.bifurcations ||
            c.colour_bar || !c.legend_text.empty();
  g.width =
      g.shown ? std::clamp(48.0 + 6.8 * double(std::max<size_t>(longest, 30)), 160.0, 420.0) : 0;
  return g;
}

// The plot's two axes in pixels, from the data of every series and reference line.
struct Area {
  Scale sx, sy;

  std::optional<Point> to_px(const Point& p) const {
    auto tx = sx.t(p.x), ty = sy.t(p.y);
    if (!tx || !ty) return std::nullopt;
    return Point{sx.px(*tx), sy.px(*ty)};
  }
  // The points an axis can show, in pixels.
  std::vector<Point> pixels(const std::vector<Point>& pts) const {
    std::vector<Point> out;
    for (const Point& p : pts)
      if (auto q = to_px(p)) out.push_back(*q);
    return out;
  }
};

Area make_area(const Chart& c) {
  std::vector<double> xs, ys;
  for (const Series& s : c.series) {
    for (const auto& l : s.lines)
      for (const Point& p : l) xs.push_back(p.x), ys.push_back(p.y);
    for (const Point& p : s.failed) xs.push_back(p.x), ys.push_back(p.y);
  }
  for (const HLine& h : c.hlines) ys.push_back(h.y);
  return {make_scale(c.x, xs, kLeft, kLeft + kPlotW), make_scale(c.y, ys, kTop + kPlotH, kTop)};
}

// Per series its polylines and its failed increments in pixels, thinned until they fit their
// budgets.
struct Drawn {
  std::vector<std::vector<std::vector<Point>>> lines;
  std::vector<std::vector<Point>> failed;
};

Drawn thin_to_budget(const Chart& c, const Area& a) {
  std::vector<std::vector<std::vector<Point>>> lines(c.series.size());
  for (double r = 1.0;; r *= 2) {
    size_t n = 0;
    for (size_t s = 0; s < c.series.size(); ++s) {
      lines[s].clear();
      for (const auto& l : c.series[s].lines) {
        lines[s].push_back(thin(a.pixels(l), r));
        n += lines[s].back().size();
      }
    }
    if (n <= kMaxLinePoints || r > 1e4) break;
  }
  std::vector<std::vector<Point>> failed(c.series.size());
  for (double r = 3.0;; r *= 2) {
    size_t n = 0;
    for (size_t s = 0; s < c.series.size(); ++s)
      n += (failed[s] = spread(a.pixels(c.series[s].failed), r)).size();
    if (n <= kMaxMarks || r > 1e4) break;
  }
  return {std::move(lines), std::move(failed)};
}

std::string series_colour(const Series& se) {
  return se.reference ? "#7a7a7a" : se.colour.empty() ? palette_colour(se.style) : se.colour;
}

// The XML declaration, the svg element of the given width, the clip path of the plot area,
// the white ground, the title and the note.
std::string head(const Chart& c, double width) {
  const double ph = kPlotH;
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
  return o;
}

// The grid with the zero lines, the frame, the ticks with their labels and the axis labels.
std::string axes(const Chart& c, const Scale& sx, const Scale& sy) {
  const double ph = kPlotH;
  std::string o;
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
  return o;
}

// Horizontal reference lines (the convergence tolerance).
std::string hlines(const Chart& c, const Scale& sy) {
  std::string o;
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
  return o;
}

// An open diamond around (x, y), wider than a marker: the mark of a bifurcation point.
std::string diamond(double x, double y) {
  constexpr double r = 8;
  return "M" + num(x) + "," + num(y - r) + "L" + num(x + r) + "," + num(y) + "L" + num(x) + "," +
         num(y + r) + "L" + num(x - r) + "," + num(y) + "Z";
}

// Series s (0-based) as a group of its own: the spans of negative pivots under its lines, the
// lines, the markers of a short series, the failed increments, switches and reversals.
std::string one_series(const Chart& c, const Area& a, const Drawn& drawn, size_t s) {
  const Series& se = c.series[s];
  const std::string colour = series_colour(se);
  std::string o;
  o += "<g class=\"series\" id=\"series" + std::to_string(s + 1) + "\" stroke=\"" + colour +
       "\" fill=\"" + colour + "\">\n<title>" + xml(se.name) + "</title>\n";
  for (const auto& span : se.spans) {
    std::vector<Point> px = thin(a.pixels(span), 1.0);
    if (px.empty()) continue;
    std::string pts;
    for (const Point& p : px) pts += (pts.empty() ? "" : " ") + num(p.x) + "," + num(p.y);
    if (px.size() == 1) pts += " " + num(px[0].x + 0.1) + "," + num(px[0].y);
    o += "<polyline class=\"negpiv\" fill=\"none\" stroke-width=\"9\" stroke-opacity=\"0.25\" "
         "stroke-linecap=\"round\" points=\"" +
         pts + "\"/>\n";
  }
  size_t npoints = 0;
  for (const auto& l : drawn.lines[s]) {
    npoints += l.size();
    if (l.size() < 2) continue;
    std::string pts;
    for (const Point& p : l) pts += (pts.empty() ? "" : " ") + num(p.x) + "," + num(p.y);
    o += std::string("<polyline class=\"path\" fill=\"none\" stroke-width=\"") +
         (se.reference ? "1" : "1.5") + "\"" + (se.dashed ? " stroke-dasharray=\"5 3\"" : "") +
         " points=\"" + pts + "\"/>\n";
  }
  if (!se.reference && npoints <= kMaxMarkers) {
    for (const auto& l : drawn.lines[s])
      for (const Point& p : l)
        o += "<path class=\"point\" d=\"" + marker(se.style, p.x, p.y) + "\"/>\n";
  }
  for (const Point& p : drawn.failed[s])
    o += "<path class=\"failed\" fill=\"none\" stroke-width=\"1.5\" d=\"" + cross(p.x, p.y) +
         "\"/>\n";
  for (const Point& p : a.pixels(se.switches))
    o += "<circle class=\"switch\" cx=\"" + num(p.x) + "\" cy=\"" + num(p.y) +
         "\" r=\"8\" fill=\"none\" stroke-width=\"2\"/>\n";
  for (const Point& p : spread(a.pixels(se.reversals), 3.0))
    o += "<path class=\"reversal\" fill=\"none\" stroke-width=\"1.2\" d=\"" +
         marker(4, p.x, p.y - 9) + "\"/>\n";
  for (const Point& p : a.pixels(se.bifurcations))
    o += "<path class=\"bifurcation\" fill=\"none\" stroke-width=\"2\" d=\"" + diamond(p.x, p.y) +
         "\"/>\n";
  o += "</g>\n";
  return o;
}

// The legend column right of the plot: a sample and the name of every series that has an
// entry, one entry per kind of mark drawn, the closing text and the colour bar.
std::string legend(const Chart& c, const Legend& g) {
  std::string o;
  double x = kLeft + kPlotW + 16, y = kTop + 10;
  o += "<g class=\"legend\">\n";
  auto entry = [&](const std::string& sample, const std::string& text) {
    o += sample + "<text x=\"" + num(x + 32) + "\" y=\"" + num(y + 4) + "\">" + xml(text) +
         "</text>\n";
    y += 20;
  };
  for (const Series& se : c.series) {
    if (!se.legend) continue;
    const std::string colour = series_colour(se);
    std::string sample = "<line x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x + 24) +
                         "\" y2=\"" + num(y) + "\" stroke=\"" + colour + "\" stroke-width=\"1.5\"" +
                         (se.dashed ? " stroke-dasharray=\"5 3\"" : "") + "/>";
    if (!se.reference)
      sample += "<path d=\"" + marker(se.style, x + 12, y) + "\" fill=\"" + colour + "\"/>";
    entry(sample, se.name);
  }
  if (g.failed)
    entry("<path d=\"" + cross(x + 12, y) +
              "\" fill=\"none\" stroke=\"#555555\" stroke-width=\"1.5\"/>",
          "failed increment, set back");
  if (g.switches)
    entry("<circle cx=\"" + num(x + 12) + "\" cy=\"" + num(y) +
              "\" r=\"7\" fill=\"none\" stroke=\"#555555\" stroke-width=\"2\"/>",
          "switch to arc-length control");
  if (g.reversals)
    entry("<path d=\"" + marker(4, x + 12, y) +
              "\" fill=\"none\" stroke=\"#555555\" stroke-width=\"1.2\"/>",
          "load step reversed (sign rule)");
  if (g.spans)
    entry("<line x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x + 24) + "\" y2=\"" +
              num(y) + "\" stroke=\"#555555\" stroke-width=\"9\" stroke-opacity=\"0.25\"/>",
          "negative pivots");
  if (g.bifurcations)
    entry("<path d=\"" + diamond(x + 12, y) +
              "\" fill=\"none\" stroke=\"#555555\" stroke-width=\"2\"/>",
          "probable bifurcation point passed");
  for (const std::string& t : c.legend_text) {
    o += "<text class=\"legendtext\" x=\"" + num(x) + "\" y=\"" + num(y + 4) +
         "\" fill=\"#333333\">" + xml(t) + "</text>\n";
    y += 18;
  }
  if (c.colour_bar) o += colour_bar(*c.colour_bar, x, y + 6);
  o += "</g>\n";
  return o;
}

}  // namespace

std::string svg_chart(const Chart& c) {
  const Legend g = plan_legend(c);
  const double width = kLeft + kPlotW + (g.shown ? g.width : kRight);
  const Area a = make_area(c);
  const Drawn drawn = thin_to_budget(c, a);
  std::string o = head(c, width) + axes(c, a.sx, a.sy) + hlines(c, a.sy);
  o += "<g clip-path=\"url(#area)\">\n";
  for (size_t s = 0; s < c.series.size(); ++s) o += one_series(c, a, drawn, s);
  o += "</g>\n";
  if (g.shown) o += legend(c, g);
  o += "</svg>\n";
  return o;
}

}  // namespace barpath
