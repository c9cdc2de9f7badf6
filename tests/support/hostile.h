// Shared by the hostile-input tests: one example input per program with the quantities of its
// lines, ways to damage it, a run in a fresh directory, and the checks that a run which ended
// on bad input left its files as they were and a report that is true as far as it goes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "barinc/barinc.h"
#include "baritr/baritr.h"
#include "barnew/barnew.h"
#include "common/input/record.h"
#include "large/large.h"
#include "path/input2.h"
#include "shallow/shallow.h"
#include "tests/support/run.h"

namespace nlbar::test::hostile {

namespace fs = std::filesystem;
using nlbar::test::exe;
using nlbar::test::read_file;
using nlbar::test::report_lines;
using nlbar::test::RunResult;
using nlbar::test::source_path;
using nlbar::test::TempDir;
using nlbar::test::write_file;

// An example input and, for each of its lines, the quantities its values are read into, in
// the words of the reader's messages ("integer NV", "real QFI(1)"). Lines after those are
// notes that no read reaches; the tests leave them out.
struct Example {
  std::string program;
  std::string path;
  std::vector<std::vector<std::string>> values;
};

inline void PrintTo(const Example& ex, std::ostream* os) {
  *os << ex.path;
}

// The lines of the declared records `which` (indices into `records`) for the counts of an
// example, one line per record, followed by `more` lines.
inline std::vector<std::vector<std::string>> lines_of(const std::vector<nlbar::Record>& records,
                                                      std::vector<std::size_t> which,
                                                      nlbar::Counts counts) {
  std::vector<std::vector<std::string>> lines;
  for (std::size_t k : which) {
    std::vector<std::string> line;
    for (const nlbar::Quantity& q : records[k].values) {
      const std::string kind = q.kind == nlbar::Kind::kInteger ? "integer " : "real ";
      const int n = nlbar::count_of(q, counts);
      for (int i = 1; i <= n; ++i)
        line.push_back(kind + std::string(q.name) +
                       (q.extent.empty() ? "" : "(" + std::to_string(i) + ")"));
    }
    lines.push_back(line);
  }
  return lines;
}

inline std::vector<std::vector<std::string>> operator+(
    std::vector<std::vector<std::string>> a, const std::vector<std::vector<std::string>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline const std::vector<Example>& examples() {
  const auto& arc_controls = nlbar::arc::control_records();
  using nlbar::large::kRecords;
  const auto& shallow = nlbar::shallow::kRecords;
  // Each example has NV = 4; the shallow ones and green_full.dat one spring, restart_1.dat
  // none. The programs' own control records follow those of the bar model.
  static const std::vector<Example> kExamples{
      {"barinc", "examples/barinc/spring.dat",
       lines_of(shallow, {0, 1, 2, 3, 4, 5, 6}, {4, 1}) +
           lines_of(nlbar::barinc::control_records(), {0}, {4, 1})},
      {"barnew", "examples/barnew/far.dat",
       lines_of(shallow, {0, 1, 2, 3, 4, 5, 6}, {4, 1}) +
           lines_of(nlbar::barnew::control_records(), {0, 1}, {4, 1})},
      {"baritr", "examples/baritr/green_full.dat",
       lines_of(kRecords, {0, 1, 2, 3, 4, 5, 6, 7}, {4, 1}) +
           lines_of(nlbar::baritr::control_records(), {0, 1}, {4, 1})},
      {"bararc", "examples/bararc/restart_1.dat",
       lines_of(kRecords, {0, 1, 2, 3, 4, 5}, {4, 0}) +
           lines_of(arc_controls, {0, 1, 3, 5}, {4, 0})},
      // The truss's records are a count and then that many lines: written out line by line.
      {"bartruss", "examples/bartruss/two_bar.dat",
       std::vector<std::vector<std::string>>{
           {"integer NN", "integer NB", "integer NDIM", "integer ITYPE"},
           {"real X", "real Z"},
           {"real X", "real Z"},
           {"real X", "real Z"},
           {"integer I", "integer J", "real E", "real ARA", "real POISS", "real ANIT"},
           {"integer I", "integer J", "real E", "real ARA", "real POISS", "real ANIT"},
           {"integer NBC"},
           {"integer NODE", "integer CX", "integer CZ"},
           {"integer NODE", "integer CX", "integer CZ"},
           {"integer NLD"},
           {"integer NODE", "real QX", "real QZ"},
           {"integer NSPR"},
           {"integer NMON"},
           {"integer NODE", "integer DIR"}} +
           lines_of(arc_controls, {0, 1, 3, 5}, {6, 0})},
  };
  return kExamples;
}

inline std::vector<std::string> split_keeping_ends(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto lf = text.find('\n', start);
    const auto end = lf == std::string::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

inline std::string join(const std::vector<std::string>& lines, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += lines[i];
  return s;
}

// The lines of an example that hold values.
inline std::vector<std::string> record_lines(const Example& ex) {
  auto lines = split_keeping_ends(read_file(source_path(ex.path)));
  EXPECT_GE(lines.size(), ex.values.size());
  lines.resize(ex.values.size());
  return lines;
}
inline std::string input_of(const Example& ex) {
  const auto lines = record_lines(ex);
  return join(lines, lines.size());
}

// The text with the value `index` (from 0, counting blank-separated words) of line `line`
// (from 0) replaced by `by`.
inline std::string replace_value(const std::vector<std::string>& lines, std::size_t line,
                                 std::size_t index, const std::string& by) {
  std::vector<std::string> copy = lines;
  std::string& l = copy[line];
  std::size_t at = 0;
  for (std::size_t k = 0;; ++k) {
    at = l.find_first_not_of(' ', at);
    const auto end = l.find_first_of(" \n", at);
    if (k == index) {
      l.replace(at, end - at, by);
      break;
    }
    at = end;
  }
  return join(copy, copy.size());
}

// The first `count` values of a line, without the comment after them.
inline std::string keep_values(const std::string& line, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k)
    at = line.find_first_of(" \n", line.find_first_not_of(' ', at));
  return line.substr(0, at) + "\n";
}

// The RESOUT an earlier run of bararc left: a run that does not end normally keeps it.
inline const std::string kEarlierResout = "RESOUT of an earlier run";

// The programs that keep restart files (RESIN and RESOUT in the working directory).
inline bool has_restart_files(const std::string& program) {
  return program == "bararc" || program == "bartruss";
}

// One run in a fresh directory on `input` saved as in.dat, report to out.txt. A bararc run
// finds an earlier RESOUT there and, when `resin` is given, that RESIN.
struct Outcome {
  TempDir dir;
  RunResult result;
  std::vector<std::string> files;  // names left in the directory, sorted
};

inline Outcome run_on(const std::string& program, const std::string& input,
                      const std::string* resin = nullptr) {
  Outcome o{TempDir("hostile_" + program), {}, {}};
  const std::string& dir = o.dir.path();
  write_file(dir + "/in.dat", input);
  if (has_restart_files(program)) write_file(dir + "/RESOUT", kEarlierResout);
  if (resin != nullptr) write_file(dir + "/RESIN", *resin);
  o.result = nlbar::test::run(exe(program), {"in.dat", "out.txt"}, dir);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  o.files.assign(names.begin(), names.end());
  EXPECT_EQ(read_file(dir + "/in.dat"), input) << "the input file was changed";
  fs::remove(dir + "/in.dat");  // some inputs are megabytes long
  return o;
}

// The report of the intact example, line by line.
inline const std::vector<std::string>& intact_report(const Example& ex) {
  static std::map<std::string, std::vector<std::string>> cache;
  auto it = cache.find(ex.path);
  if (it == cache.end()) {
    const Outcome o = run_on(ex.program, input_of(ex));
    EXPECT_EQ(o.result.code, 0) << o.result.err;
    it = cache.emplace(ex.path, report_lines(o.dir.path() + "/out.txt")).first;
  }
  return it->second;
}

// A run that ended on bad input: exit code 2, exactly `message` on standard error, nothing on
// standard output, only the input, the report and (bararc) the restart files left, an earlier
// RESOUT as it was, and the report's lines the first lines of the report `whole`.
inline void expect_input_error(const std::string& program, const Outcome& o,
                               const std::string& message, const std::vector<std::string>& whole) {
  EXPECT_EQ(o.result.code, 2);
  EXPECT_EQ(o.result.err, program + ": " + message + "\n");
  EXPECT_EQ(o.result.out, "");
  if (has_restart_files(program)) {
    EXPECT_EQ(o.files, (std::vector<std::string>{"RESIN", "RESOUT", "in.dat", "out.txt"}));
    EXPECT_EQ(read_file(o.dir.path() + "/RESOUT"), kEarlierResout);
  } else {
    EXPECT_EQ(o.files, (std::vector<std::string>{"in.dat", "out.txt"}));
  }
  const auto lines = report_lines(o.dir.path() + "/out.txt");
  ASSERT_LE(lines.size(), whole.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], whole[i]) << "line " << i + 1;
}

inline void expect_input_error(const Example& ex, const Outcome& o, const std::string& message) {
  expect_input_error(ex.program, o, message, intact_report(ex));
}

// A run on an input that reads the same as the intact example gives the intact report.
inline void expect_intact(const Example& ex, const Outcome& o) {
  EXPECT_EQ(o.result.code, 0) << o.result.err;
  EXPECT_EQ(o.result.err, "");
  EXPECT_EQ(report_lines(o.dir.path() + "/out.txt"), intact_report(ex));
}

}  // namespace nlbar::test::hostile
