// Shared by the barpath tests: a committed report or trace of tests/data/barpath/ copied into
// a test's directory, a barpath run, splitting its output, a small XML reader of its plot and
// the mapping of its pixels back to data through the tick labels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace nlbar::test {

// Copies tests/data/barpath/<fixture> to <dir>/<as>. The reports there were written once by
// the programs from the .dat file of the same name and are committed, so that a change in the
// last digit of a solver does not move barpath's tests; the traces are written by hand.
inline void copy_fixture(const std::string& fixture, const std::string& dir,
                         const std::string& as) {
  write_file(dir + "/" + as, read_file(source_path("tests/data/barpath/" + fixture)));
}

inline RunResult barpath(const std::vector<std::string>& args, const std::string& dir) {
  return run(exe("barpath"), args, dir);
}

inline std::vector<std::string> split(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  size_t start = 0, at;
  while ((at = text.find(sep, start)) != std::string::npos) {
    out.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// ---- A small XML reader: enough to prove the plot well-formed and to count its parts. ----

struct Element {
  std::string name;
  std::map<std::string, std::string> attr;
  std::string text;  // character data directly inside, entities resolved
  std::vector<Element> children;
};

class Xml {
 public:
  explicit Xml(const std::string& s) : s_(s) {}

  // Throws std::runtime_error at the first fault.
  Element document() {
    if (s_.compare(0, 5, "<?xml") == 0) skip_past("?>");
    space();
    Element root = element();
    space();
    if (i_ != s_.size()) fail("content after the root element");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " at offset " + std::to_string(i_));
  }
  void skip_past(const std::string& end) {
    size_t at = s_.find(end, i_);
    if (at == std::string::npos) fail("no " + end);
    i_ = at + end.size();
  }
  void space() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  std::string name() {
    size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' ||
                              s_[i_] == ':' || s_[i_] == '_' || s_[i_] == '.'))
      ++i_;
    if (i_ == start) fail("a name expected");
    return s_.substr(start, i_ - start);
  }
  std::string chars(char stop) {
    std::string out;
    while (i_ < s_.size() && s_[i_] != stop) {
      char c = s_[i_];
      if (c == '<') fail("'<' in character data");
      if (c == '&') {
        size_t end = s_.find(';', i_);
        if (end == std::string::npos) fail("unended entity");
        std::string e = s_.substr(i_ + 1, end - i_ - 1);
        static const std::map<std::string, std::string> known = {
            {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
        if (known.count(e)) {
          out += known.at(e);
        } else if (e.size() > 1 && e[0] == '#') {
          out += '?';
        } else {
          fail("unknown entity &" + e + ";");
        }
        i_ = end + 1;
      } else {
        out += c;
        ++i_;
      }
    }
    return out;
  }
  Element element() {
    if (s_[i_] != '<') fail("'<' expected");
    ++i_;
    Element e;
    e.name = name();
    for (;;) {
      space();
      if (s_.compare(i_, 2, "/>") == 0) {
        i_ += 2;
        return e;
      }
      if (s_[i_] == '>') break;
      std::string a = name();
      space();
      if (s_[i_] != '=') fail("'=' expected");
      ++i_;
      space();
      char q = s_[i_];
      if (q != '"' && q != '\'') fail("quoted value expected");
      ++i_;
      if (e.attr.count(a)) fail("attribute " + a + " twice");
      e.attr[a] = chars(q);
      ++i_;
    }
    ++i_;
    for (;;) {
      e.text += chars('<');
      if (i_ >= s_.size()) fail("unclosed <" + e.name + ">");
      if (s_.compare(i_, 4, "<!--") == 0) {
        skip_past("-->");
      } else if (s_.compare(i_, 2, "</") == 0) {
        i_ += 2;
        if (name() != e.name) fail("mismatched end tag of <" + e.name + ">");
        space();
        if (s_[i_] != '>') fail("'>' expected");
        ++i_;
        return e;
      } else {
        e.children.push_back(element());
      }
    }
  }

  const std::string& s_;
  size_t i_ = 0;
};

// All elements below `e` (itself included) of a name and, when given, a class.
inline void find_all(const Element& e, const std::string& name, const std::string& cls,
                     std::vector<const Element*>& out) {
  if (e.name == name && (cls.empty() || (e.attr.count("class") && e.attr.at("class") == cls)))
    out.push_back(&e);
  for (const Element& c : e.children) find_all(c, name, cls, out);
}
inline std::vector<const Element*> find_all(const Element& e, const std::string& name,
                                            const std::string& cls = "") {
  std::vector<const Element*> out;
  find_all(e, name, cls, out);
  return out;
}

inline Element parse_svg(const std::string& path) {
  std::string text = read_file(path);
  Xml x(text);
  return x.document();
}

// Pixel to data along one axis, from the tick labels (class `cls`, "xtick" or "ytick") and
// their positions: linear ticks read as numbers, "1e-6", "1", "10" ... on a log axis.
struct AxisMap {
  double p0 = 0, v0 = 0, p1 = 1, v1 = 1;  // two ticks: pixel and (log of) value
  bool log = false;
  double value(double px) const {
    double t = v0 + (px - p0) / (p1 - p0) * (v1 - v0);
    return log ? std::pow(10.0, t) : t;
  }
};

inline AxisMap axis_map(const Element& svg, const std::string& cls, bool log = false) {
  auto ticks = find_all(svg, "text", cls);
  if (ticks.size() < 2) throw std::runtime_error("fewer than two " + cls + " labels");
  const bool x = cls == "xtick";
  auto pos = [&](const Element* e) {
    return std::stod(e->attr.at(x ? "x" : "y")) - (x ? 0.0 : 4.0);  // labels sit 4 below
  };
  auto val = [&](const Element* e) {
    double v = std::stod(e->text);
    return log ? std::log10(v) : v;
  };
  return AxisMap{pos(ticks.front()), val(ticks.front()), pos(ticks.back()), val(ticks.back()), log};
}

// The points of a polyline as pixel pairs.
inline std::vector<std::pair<double, double>> points(const Element& polyline) {
  std::vector<std::pair<double, double>> out;
  for (const std::string& p : split(polyline.attr.at("points"), " ")) {
    size_t comma = p.find(',');
    out.push_back({std::stod(p.substr(0, comma)), std::stod(p.substr(comma + 1))});
  }
  return out;
}

}  // namespace nlbar::test
