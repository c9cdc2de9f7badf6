// Damaged input files and unusable report files, run as a user would: one example per program,
// cut short at every line, each value replaced by text or by a number out of range, NUL bytes,
// CR LF line ends, very long lines, and reports that cannot be written. Every run must end with
// the expected message and exit code, leave the input as it was, and leave a report that is
// true as far as it goes: its lines are the first lines of the intact run's report.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;
using nlbar::test::exe;
using nlbar::test::fresh_dir;
using nlbar::test::read_file;
using nlbar::test::report_lines;
using nlbar::test::RunResult;
using nlbar::test::source_path;
using nlbar::test::write_file;

// An example input and, for each of its lines, the quantities its values are read into, in
// the words of the reader's messages.
struct Example {
  std::string program;
  std::string path;
  std::vector<std::vector<std::string>> values;
};

const std::vector<Example>& examples() {
  static const std::vector<Example> kExamples{
      {"barinc", "examples/barinc/spring.dat",
       {{"integer NV", "real EA", "real AL", "real ANIT"},
        {"real Z(1)", "real Z(2)"},
        {"real QFI(1)", "real QFI(2)", "real QFI(3)", "real QFI(4)"},
        {"integer IBC(1)", "integer IBC(2)", "integer IBC(3)", "integer IBC(4)"},
        {"integer NSPR"},
        {"integer IVSPR(1)"},
        {"real SPRK(1)"},
        {"real DLAM", "integer NINC", "integer IWRIT"}}},
      {"barnew", "examples/barnew/far.dat",
       {{"integer NV", "real EA", "real AL", "real ANIT"},
        {"real Z(1)", "real Z(2)"},
        {"real QFI(1)", "real QFI(2)", "real QFI(3)", "real QFI(4)"},
        {"integer IBC(1)", "integer IBC(2)", "integer IBC(3)", "integer IBC(4)"},
        {"integer NSPR"},
        {"integer IVSPR(1)"},
        {"real SPRK(1)"},
        {"real DT(1)", "real DT(2)", "real DT(3)", "real DT(4)"},
        {"real BETOK", "integer IWRIT"}}},
      {"baritr", "examples/baritr/green_full.dat",
       {{"integer NV", "integer ITYPE", "real E", "real ARA", "real POISS", "real ANIT"},
        {"real X(1)", "real X(2)"},
        {"real Z(1)", "real Z(2)"},
        {"real QFI(1)", "real QFI(2)", "real QFI(3)", "real QFI(4)"},
        {"integer IBC(1)", "integer IBC(2)", "integer IBC(3)", "integer IBC(4)"},
        {"integer NSPR"},
        {"integer IVSPR(1)"},
        {"real SPRK(1)"},
        {"real DLAM", "integer NINC", "integer IWRIT"},
        {"real BETOK", "integer ITERTY"}}},
  };
  return kExamples;
}

std::vector<std::string> split_keeping_ends(const std::string& text) {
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

std::string join(const std::vector<std::string>& lines, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += lines[i];
  return s;
}

// The text with the value `index` (from 0, counting blank-separated words) of line `line`
// (from 0) replaced by `by`.
std::string replace_value(const std::vector<std::string>& lines, std::size_t line,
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
std::string keep_values(const std::string& line, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k) at = line.find_first_of(" \n", line.find_first_not_of(' ', at));
  return line.substr(0, at) + "\n";
}

// One run in a fresh directory on `input` saved as in.dat, report to out.txt (or `report`).
struct Outcome {
  RunResult result;
  std::string dir;
  std::vector<std::string> files;  // names left in the directory, sorted
};

Outcome run_on(const std::string& program, const std::string& input,
               const std::string& report = "out.txt") {
  Outcome o;
  o.dir = fresh_dir("hostile_" + program);
  write_file(o.dir + "/in.dat", input);
  o.result = nlbar::test::run(exe(program), {"in.dat", report}, o.dir);
  std::map<std::string, int> names;
  for (const auto& e : fs::directory_iterator(o.dir)) names[e.path().filename().string()] = 0;
  for (const auto& [name, unused] : names) o.files.push_back(name);
  EXPECT_EQ(read_file(o.dir + "/in.dat"), input) << "the input file was changed";
  return o;
}

// The report of the intact example, line by line.
const std::vector<std::string>& intact_report(const Example& ex) {
  static std::map<std::string, std::vector<std::string>> cache;
  auto it = cache.find(ex.path);
  if (it == cache.end()) {
    const Outcome o = run_on(ex.program, read_file(source_path(ex.path)));
    EXPECT_EQ(o.result.code, 0) << o.result.err;
    it = cache.emplace(ex.path, report_lines(o.dir + "/out.txt")).first;
  }
  return it->second;
}

// A run that ended on bad input: exit code 2, exactly `message` on standard error, nothing on
// standard output, only the input and the report left, and the report's lines the first lines
// of the intact report.
void expect_input_error(const Example& ex, const Outcome& o, const std::string& message) {
  EXPECT_EQ(o.result.code, 2);
  EXPECT_EQ(o.result.err, ex.program + ": " + message + "\n");
  EXPECT_EQ(o.result.out, "");
  EXPECT_EQ(o.files, (std::vector<std::string>{"in.dat", "out.txt"}));
  const auto lines = report_lines(o.dir + "/out.txt");
  const auto& whole = intact_report(ex);
  ASSERT_LE(lines.size(), whole.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], whole[i]) << "line " << i + 1;
}

// A run on an input that reads the same as the intact example gives the intact report.
void expect_intact(const Example& ex, const Outcome& o) {
  EXPECT_EQ(o.result.code, 0) << o.result.err;
  EXPECT_EQ(o.result.err, "");
  EXPECT_EQ(report_lines(o.dir + "/out.txt"), intact_report(ex));
}

class Damaged : public testing::TestWithParam<Example> {};

// Cut after each whole line: the first value of the next line is missing, and the end of file
// is reported on the last line there is (line 1 for an empty file).
TEST_P(Damaged, CutAtEveryLineEndsWithTheEndOfFile) {
  const Example& ex = GetParam();
  const auto lines = split_keeping_ends(read_file(source_path(ex.path)));
  ASSERT_EQ(lines.size(), ex.values.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE("first " + std::to_string(k) + " lines");
    const Outcome o = run_on(ex.program, join(lines, k));
    expect_input_error(ex, o,
                       "in.dat, unit 5, line " + std::to_string(k == 0 ? 1 : k) +
                           ": end of file where the " + ex.values[k][0] + " was expected");
  }
  // The last value of the last line missing, and the last line without its line end.
  std::string text = join(lines, lines.size());
  const std::size_t last = lines.size() - 1;
  const auto& last_values = ex.values[last];
  std::vector<std::string> short_last = lines;
  short_last[last] = keep_values(lines[last], last_values.size() - 1);
  const std::string cut = join(short_last, short_last.size());
  expect_input_error(ex, run_on(ex.program, cut),
                     "in.dat, unit 5, line " + std::to_string(lines.size()) +
                         ": end of file where the " + last_values.back() + " was expected");
  text.pop_back();
  expect_intact(ex, run_on(ex.program, text));
}

// Every value in turn replaced by a word, by an integer beyond 32 bits and by 1e400.
TEST_P(Damaged, EveryValueReplacedByTextOrOutOfRange) {
  const Example& ex = GetParam();
  const auto lines = split_keeping_ends(read_file(source_path(ex.path)));
  for (std::size_t l = 0; l < lines.size(); ++l) {
    for (std::size_t v = 0; v < ex.values[l].size(); ++v) {
      const std::string& q = ex.values[l][v];
      const bool is_int = q.rfind("integer", 0) == 0;
      const std::string where = "in.dat, unit 5, line " + std::to_string(l + 1) + ": ";
      SCOPED_TRACE(q);
      expect_input_error(ex, run_on(ex.program, replace_value(lines, l, v, "abc")),
                         where + "found \"abc\" where the " + q + " was expected");
      expect_input_error(ex, run_on(ex.program, replace_value(lines, l, v, "1e400")),
                         where + (is_int ? "found \"1e400\" where the " + q + " was expected"
                                         : "\"1e400\" is out of range for the " + q));
      if (is_int)
        expect_input_error(ex, run_on(ex.program, replace_value(lines, l, v, "-99999999999")),
                           where + "\"-99999999999\" is out of range for the " + q);
    }
  }
}

// NUL and CR bytes: a line end is LF or CR LF, a NUL or a lone CR among the values is an error,
// and bytes after the values of a line are a comment whatever they are.
TEST_P(Damaged, NulBytesAndCarriageReturns) {
  const Example& ex = GetParam();
  const std::string text = read_file(source_path(ex.path));
  const auto lines = split_keeping_ends(text);
  const std::string first = ex.values[0][0];

  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  expect_intact(ex, run_on(ex.program, crlf));

  std::string nul_comment = text;
  nul_comment.insert(lines[0].size() - 1, std::string("\0\0 \0", 4));
  expect_intact(ex, run_on(ex.program, nul_comment));

  std::string nul_value = text;
  nul_value.insert(0, 1, '\0');
  expect_input_error(ex, run_on(ex.program, nul_value),
                     "in.dat, unit 5, line 1: found the control character 0x00 where the " +
                         first + " was expected");
  expect_input_error(ex, run_on(ex.program, std::string(4096, '\0')),
                     "in.dat, unit 5, line 1: found the control character 0x00 where the " +
                         first + " was expected");

  // Line ends of CR alone make the file one line, all of it after the first read a comment;
  // a lone CR between values is an error.
  std::string cr_only;
  for (char c : text) cr_only += c == '\n' ? '\r' : c;
  expect_input_error(ex, run_on(ex.program, cr_only),
                     "in.dat, unit 5, line 1: end of file where the " + ex.values[1][0] +
                         " was expected");
  std::string cr_value = text;
  cr_value.insert(text.find(' '), "\r");
  expect_input_error(ex, run_on(ex.program, cr_value),
                     "in.dat, unit 5, line 1: found the control character 0x0D where the " +
                         ex.values[0][1] + " was expected");
}

// Lines far longer than the reader's buffer: a long comment, a long run of blanks before a
// value, many empty lines (line numbers still count right) and a value too long to be one.
TEST_P(Damaged, VeryLongLinesAndManyLines) {
  const Example& ex = GetParam();
  const std::string text = read_file(source_path(ex.path));
  const auto lines = split_keeping_ends(text);
  const std::size_t big = 3u << 20;

  std::string long_comment = text;
  long_comment.insert(lines[0].size() - 1, std::string(big, 'c'));
  expect_intact(ex, run_on(ex.program, long_comment));

  std::string blanks = text;
  blanks.insert(0, std::string(big, ' '));
  expect_intact(ex, run_on(ex.program, blanks));

  // The first read goes on over empty lines, so 200000 of them before the first value change
  // nothing but the line numbers of later messages.
  const std::size_t empty = 200000;
  const std::string padded = std::string(empty, '\n') + replace_value(lines, 1, 0, "abc");
  expect_input_error(ex, run_on(ex.program, padded),
                     "in.dat, unit 5, line " + std::to_string(empty + 2) + ": found \"abc\" where the " +
                         ex.values[1][0] + " was expected");

  const Outcome o = run_on(ex.program, std::string(big, '7') + text);
  expect_input_error(ex, o,
                     "in.dat, unit 5, line 1: found a value longer than 100 characters where the " +
                         ex.values[0][0] + " was expected");
}

INSTANTIATE_TEST_SUITE_P(Examples, Damaged, testing::ValuesIn(examples()),
                         [](const auto& info) { return info.param.program; });

// Report files that cannot be written, and reports that would overwrite the input. In each
// case the message names the file, the exit code is 2 and the input is untouched.
TEST(HostileFiles, ReportThatCannotBeWritten) {
  const Example& ex = examples()[0];
  const std::string input = read_file(source_path(ex.path));
  struct Row {
    std::string report;
    std::string message;
  };
  const std::vector<Row> rows{
      {"/dev/full", "error writing report file /dev/full"},
      {"in.dat/out.txt", "cannot create report file in.dat/out.txt: Not a directory"},
      {"sub", "cannot create report file sub: Is a directory"},
      {"in.dat", "report file in.dat is the input file in.dat; refusing to overwrite the input"},
      {"./in.dat", "report file ./in.dat is the input file in.dat; refusing to overwrite the input"},
      {"link.txt", "report file link.txt is the input file in.dat; refusing to overwrite the input"},
      {"hard.txt", "report file hard.txt is the input file in.dat; refusing to overwrite the input"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.report);
    const std::string dir = fresh_dir("hostile_report");
    write_file(dir + "/in.dat", input);
    fs::create_directory(dir + "/sub");
    fs::create_symlink("in.dat", dir + "/link.txt");
    fs::create_hard_link(dir + "/in.dat", dir + "/hard.txt");
    const RunResult r = nlbar::test::run(exe(ex.program), {"in.dat", row.report}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, ex.program + ": " + row.message + "\n");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
    EXPECT_TRUE(fs::is_directory(dir + "/sub"));
    EXPECT_TRUE(fs::is_empty(dir + "/sub"));
  }
}

// A run that would write for ever onto a full device ends as soon as a write fails, rather
// than only when the report is closed.
TEST(HostileFiles, FullDeviceEndsARunOfCountlessIncrements) {
  const Example& ex = examples()[0];
  const auto lines = split_keeping_ends(read_file(source_path(ex.path)));
  const std::string input = replace_value(lines, lines.size() - 1, 1, "2147483647");
  const std::string dir = fresh_dir("hostile_full");
  write_file(dir + "/in.dat", input);
  const RunResult r = nlbar::test::run(exe(ex.program), {"in.dat", "/dev/full"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, ex.program + ": error writing report file /dev/full\n");
}

TEST(HostileFiles, InputThatCannotBeRead) {
  const std::string dir = fresh_dir("hostile_input");
  fs::create_directory(dir + "/sub");
  for (const auto& ex : examples()) {
    RunResult r = nlbar::test::run(exe(ex.program), {"none.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, ex.program + ": cannot open input file none.dat: No such file or directory\n");
    r = nlbar::test::run(exe(ex.program), {"sub", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, ex.program + ": cannot open input file sub: it is a directory\n");
    EXPECT_FALSE(fs::exists(dir + "/out.txt"));
  }
}

}  // namespace
