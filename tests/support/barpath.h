// Shared by the barpath tests: a report made by one of the programs from an input of
// tests/data/barpath/, a barpath run, splitting its output, and a small XML reader of its plot.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace nlbar::test {

// Runs `program` on tests/data/barpath/<input> in `dir`, leaving the report `report` there.
inline void make_report(const std::string& program, const std::string& input,
                        const std::string& dir, const std::string& report) {
  std::string path = input.find('/') == std::string::npos
                         ? source_path("tests/data/barpath/" + input)
                         : source_path(input);
  RunResult r = run(exe(program), {path, report}, dir);
  ASSERT_EQ(r.code, program == "baritr" && input.find("limit") != std::string::npos ? 1 : 0)
      << r.out << r.err;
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

}  // namespace nlbar::test
