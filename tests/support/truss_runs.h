// Test support: bartruss (and the one-bar program beside it) run as a user runs them, in a
// directory, with the files each run leaves read back: the trace as a table, the report and
// the fields file as text, and the fields file's states beside the structure the input
// describes, read by the program's own reader; and the words of a report by their labels
// (header only).
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/input/reader.h"
#include "common/report/report.h"
#include "tests/support/csv_table.h"
#include "tests/support/run.h"
#include "tests/support/tmpdir.h"
#include "tests/support/truss_check.h"
#include "truss/input.h"

namespace nlbar::test {

struct Outcome {
  RunResult result;
  CsvTable trace;
  std::string report;
  std::string fields;
};

// The names a run uses in its directory; `extra` goes on the command line before the input
// (restart files, say). An empty trace or fields name asks for no such file.
struct RunFiles {
  std::string input = "in.dat";
  std::string report = "r.txt";
  std::string trace = "t.csv";
  std::string fields = "f.csv";
  std::vector<std::string> extra;
};

// Writes the input text to its file in `dir` and runs `program` there. Output files of an
// earlier run of the same names are removed first, so that what is read back is this run's.
inline Outcome run_in(const std::string& dir, const std::string& program, const std::string& input,
                      const RunFiles& f = {}) {
  write_file(dir + "/" + f.input, input);
  std::vector<std::string> args;
  for (const std::string* name : {&f.report, &f.trace, &f.fields})
    if (!name->empty()) std::remove((dir + "/" + *name).c_str());
  if (!f.trace.empty()) args.insert(args.end(), {"--trace", f.trace});
  if (!f.fields.empty() && program == "bartruss") args.insert(args.end(), {"--fields", f.fields});
  args.insert(args.end(), f.extra.begin(), f.extra.end());
  args.insert(args.end(), {f.input, f.report});
  Outcome r;
  r.result = run(exe(program), args, dir);
  const std::string trace = dir + "/" + f.trace, report = dir + "/" + f.report,
                    fields = dir + "/" + f.fields;
  if (!f.trace.empty() && file_exists(trace)) r.trace = read_csv(read_file(trace));
  if (file_exists(report)) r.report = read_file(report);
  if (!f.fields.empty() && file_exists(fields)) r.fields = read_file(fields);
  return r;
}

// Runs `program` on the input text in a directory of its own with a trace (and, for bartruss,
// a fields file).
inline Outcome run_alone(const std::string& program, const std::string& input) {
  const TempDir dir(program);
  return run_in(dir.path(), program, input);
}

// The fields file's states, and the structure the input describes (read by the program's own
// reader: the checks do not use the program's assembly).
struct FieldsRun {
  truss::TrussData t;
  std::vector<FieldsState> states;
};

inline FieldsRun fields_of(const std::string& input, const Outcome& r) {
  std::istringstream text(input);
  Reader IR(text, "in.dat");
  std::ostringstream sink;
  Report IW(sink);
  FieldsRun f{truss::read_truss(IR, IW), read_fields(r.fields)};
  return f;
}

// An example input of bartruss (examples/bartruss/NAME) with the text of some of its records
// replaced (each pair: the text as the file has it, the text in its place); the test fails
// when a text is not there.
using Edits = std::vector<std::pair<std::string, std::string>>;
inline std::string example_with(const std::string& name, const Edits& edits) {
  std::string input = read_file(source_path("examples/bartruss/" + name));
  for (const auto& [from, to] : edits) {
    const auto at = input.find(from);
    EXPECT_NE(at, std::string::npos) << name << " has no " << from;
    if (at != std::string::npos) input.replace(at, from.size(), to);
  }
  return input;
}

// The word after "NAME =" on the first line of `text` that holds it ("" when none).
inline std::string value_after(const std::string& text, const std::string& name) {
  const auto at = text.find(" " + name + " = ");
  if (at == std::string::npos) return "";
  std::istringstream rest(text.substr(at + name.size() + 4));
  std::string word;
  rest >> word;
  return word;
}

// The lines of increment `inc` of a report, from its "INCREMENT NO." line to the next one.
inline std::string increment_block(const std::string& report, int inc) {
  char head[40];
  std::snprintf(head, sizeof head, " INCREMENT NO. = %5d\r\n", inc);
  const auto from = report.find(head);
  if (from == std::string::npos) return "";
  return report.substr(from, report.find(" INCREMENT NO. = ", from + 1) - from);
}

}  // namespace nlbar::test
