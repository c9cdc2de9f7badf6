// Damaged input files and unusable report files, run as a user would: one example per program,
// cut short at every line, each value replaced by text or by a number out of range, NUL bytes,
// CR LF line ends, very long lines, and reports that cannot be written. Every run must end with
// the expected message and exit code, leave the input as it was, and leave a report that is
// true as far as it goes: its lines are the first lines of the intact run's report.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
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
// the words of the reader's messages. Lines after those are notes that no read reaches; the
// tests leave them out.
struct Example {
  std::string program;
  std::string path;
  std::vector<std::vector<std::string>> values;
};

void PrintTo(const Example& ex, std::ostream* os) { *os << ex.path; }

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
      {"bararc", "examples/bararc/restart_1.dat",
       {{"integer NV", "integer ITYPE", "real E", "real ARA", "real POISS", "real ANIT"},
        {"real X(1)", "real X(2)"},
        {"real Z(1)", "real Z(2)"},
        {"real QFI(1)", "real QFI(2)", "real QFI(3)", "real QFI(4)"},
        {"integer IBC(1)", "integer IBC(2)", "integer IBC(3)", "integer IBC(4)"},
        {"integer NSPR"},
        {"real FACI", "integer NINC", "integer IWRIT", "integer IAUTO", "integer IARC",
         "integer IACC", "integer IRES"},
        {"real BETOK", "integer ITERTY", "integer ITEMX", "integer ILSMX"},
        {"integer ITDES", "real FACMX", "real FACMN", "integer ISWCH"},
        {"real DLDES", "real DLMX", "real DLMN"}}},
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

// The lines of an example that hold values.
std::vector<std::string> record_lines(const Example& ex) {
  auto lines = split_keeping_ends(read_file(source_path(ex.path)));
  EXPECT_GE(lines.size(), ex.values.size());
  lines.resize(ex.values.size());
  return lines;
}
std::string input_of(const Example& ex) {
  const auto lines = record_lines(ex);
  return join(lines, lines.size());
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

// The RESOUT an earlier run of bararc left: a run that does not end normally keeps it.
const std::string kEarlierResout = "RESOUT of an earlier run";

// One run in a fresh directory on `input` saved as in.dat, report to out.txt. A bararc run
// finds an earlier RESOUT there and, when `resin` is given, that RESIN.
struct Outcome {
  RunResult result;
  std::string dir;
  std::vector<std::string> files;  // names left in the directory, sorted
};

Outcome run_on(const std::string& program, const std::string& input,
               const std::string* resin = nullptr) {
  Outcome o;
  o.dir = fresh_dir("hostile_" + program);
  write_file(o.dir + "/in.dat", input);
  if (program == "bararc") write_file(o.dir + "/RESOUT", kEarlierResout);
  if (resin != nullptr) write_file(o.dir + "/RESIN", *resin);
  o.result = nlbar::test::run(exe(program), {"in.dat", "out.txt"}, o.dir);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(o.dir)) names.insert(e.path().filename().string());
  o.files.assign(names.begin(), names.end());
  EXPECT_EQ(read_file(o.dir + "/in.dat"), input) << "the input file was changed";
  fs::remove(o.dir + "/in.dat");  // some inputs are megabytes long
  return o;
}

// The report of the intact example, line by line.
const std::vector<std::string>& intact_report(const Example& ex) {
  static std::map<std::string, std::vector<std::string>> cache;
  auto it = cache.find(ex.path);
  if (it == cache.end()) {
    const Outcome o = run_on(ex.program, input_of(ex));
    EXPECT_EQ(o.result.code, 0) << o.result.err;
    it = cache.emplace(ex.path, report_lines(o.dir + "/out.txt")).first;
  }
  return it->second;
}

// A run that ended on bad input: exit code 2, exactly `message` on standard error, nothing on
// standard output, only the input, the report and (bararc) the restart files left, an earlier
// RESOUT as it was, and the report's lines the first lines of the report `whole`.
void expect_input_error(const std::string& program, const Outcome& o, const std::string& message,
                        const std::vector<std::string>& whole) {
  EXPECT_EQ(o.result.code, 2);
  EXPECT_EQ(o.result.err, program + ": " + message + "\n");
  EXPECT_EQ(o.result.out, "");
  if (program == "bararc") {
    EXPECT_EQ(o.files, (std::vector<std::string>{"RESIN", "RESOUT", "in.dat", "out.txt"}));
    EXPECT_EQ(read_file(o.dir + "/RESOUT"), kEarlierResout);
  } else {
    EXPECT_EQ(o.files, (std::vector<std::string>{"in.dat", "out.txt"}));
  }
  const auto lines = report_lines(o.dir + "/out.txt");
  ASSERT_LE(lines.size(), whole.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], whole[i]) << "line " << i + 1;
}

void expect_input_error(const Example& ex, const Outcome& o, const std::string& message) {
  expect_input_error(ex.program, o, message, intact_report(ex));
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
  const auto lines = record_lines(ex);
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
  const auto lines = record_lines(ex);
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
  const std::string text = input_of(ex);
  const auto lines = record_lines(ex);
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
  const std::string text = input_of(ex);
  const auto lines = record_lines(ex);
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
  const std::string input = input_of(ex);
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

// Every program on a full device: exit code 2 and the message, and bararc keeps the earlier
// RESOUT (its example's report outgrows the write buffer, so the failure shows before the end
// of the run).
TEST(HostileFiles, FullDeviceForEveryProgram) {
  for (const Example& ex : examples()) {
    SCOPED_TRACE(ex.program);
    const std::string dir = fresh_dir("hostile_full_all");
    const std::string input = input_of(ex);
    write_file(dir + "/in.dat", input);
    write_file(dir + "/RESOUT", kEarlierResout);
    const RunResult r = nlbar::test::run(exe(ex.program), {"in.dat", "/dev/full"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, ex.program + ": error writing report file /dev/full\n");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
    EXPECT_EQ(read_file(dir + "/RESOUT"), kEarlierResout);
  }
}

// Standard output a closed pipe (the reader of `program ... | head` gone): the stop message
// cannot be delivered, but the report is written whole and the run ends by itself.
TEST(HostileFiles, ClosedPipeAsStandardOutput) {
  for (const Example& ex : examples()) {
    SCOPED_TRACE(ex.program);
    const std::string dir = fresh_dir("hostile_pipe");
    write_file(dir + "/in.dat", input_of(ex));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const std::string program = exe(ex.program);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(fds[1], 1);
      if (::chdir(dir.c_str()) == 0)
        ::execl(program.c_str(), program.c_str(), "in.dat", "out.txt", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(report_lines(dir + "/out.txt"), intact_report(ex));
  }
}

// A run that would write for ever onto a full device ends as soon as a write fails, rather
// than only when the report is closed.
TEST(HostileFiles, FullDeviceEndsARunOfCountlessIncrements) {
  const Example& ex = examples()[0];
  const auto lines = record_lines(ex);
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

// File names typed on the keyboard: a reply of any length or content is taken or refused
// with one line, and CR LF ends a reply as LF does.
TEST(HostileFiles, TypedFileNames) {
  const Example& ex = examples()[0];
  const std::string input = input_of(ex);
  struct Row {
    const char* what;
    std::string keyboard;
    int code;
    std::string err;
  };
  const std::string unit5 = ex.program + ": the file name typed for unit 5 ";
  const std::vector<Row> rows{
      {"endless reply", std::string(100000, 'a'), 2, unit5 + "is longer than 4096 characters\n"},
      {"NUL in a reply", std::string("in.dat\0x\n", 9), 2, unit5 + "holds a NUL byte\n"},
      {"CR LF replies", "in.dat\r\nout.txt\r\n", 0, ""},
      {"blank replies, then the end", "\n  \t \r\nin.dat\n", 2,
       ex.program + ": end of standard input while asking for the report file name\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string dir = fresh_dir("hostile_typed");
    write_file(dir + "/in.dat", input);
    const RunResult r = nlbar::test::run(exe(ex.program), {}, dir, row.keyboard);
    EXPECT_EQ(r.code, row.code);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
    if (row.code == 0) {
      EXPECT_EQ(report_lines(dir + "/out.txt"), intact_report(ex));
    }
  }
}

// The restart files of bararc: the RESOUT of restart_1.dat is the good RESIN of restart_2.dat.
const Example& first_run() { return examples()[3]; }

std::string second_input() {
  const auto lines = split_keeping_ends(read_file(source_path("examples/bararc/restart_2.dat")));
  return join(lines, first_run().values.size());
}

const std::string& good_resin() {
  static const std::string resin = [] {
    const Outcome o = run_on("bararc", input_of(first_run()));
    EXPECT_EQ(o.result.code, 0) << o.result.err;
    return read_file(o.dir + "/RESOUT");
  }();
  return resin;
}

const std::vector<std::string>& second_report() {
  static const std::vector<std::string> lines = [] {
    const Outcome o = run_on("bararc", second_input(), &good_resin());
    EXPECT_EQ(o.result.code, 0) << o.result.err;
    return report_lines(o.dir + "/out.txt");
  }();
  return lines;
}

// A damaged RESIN ends a restart before its first increment, says what is wrong, and is left
// as it was, as is the earlier RESOUT.
TEST(HostileRestart, DamagedResinEndsTheRunBeforeAnyIncrement) {
  const std::string good = good_resin();
  ASSERT_EQ(good.size(), 84u);
  std::string bad_close = good;
  bad_close[82] = static_cast<char>(bad_close[82] ^ 1);
  const std::string short_record = "\x4B\x28" + good.substr(2, 40) + "\x28\x82";
  struct Row {
    const char* what;
    const std::string* resin;  // nothing: no RESIN at all
    std::string message;
  };
  const std::string empty, forty = good.substr(0, 40), bad_start = '\0' + good.substr(1),
                           trailing = good + "xy";
  const std::string not_restart = "restart file RESIN is not a restart file: ";
  const std::vector<Row> rows{
      {"missing", nullptr,
       "restart file RESIN is missing (it has been created empty); a restart (IRES = 1) needs "
       "the RESOUT of an earlier run copied to RESIN"},
      {"empty", &empty, "restart file RESIN is empty"},
      {"40 bytes", &forty, not_restart + "the file ends inside a block of 80 bytes at byte 1"},
      {"wrong start byte", &bad_start, not_restart + "the start byte is 0x00, not 0x4B"},
      {"wrong closing byte", &bad_close,
       not_restart + "the block closing byte is 0x51 at byte 82, not its opening byte 0x50"},
      {"bytes after the end", &trailing, not_restart + "2 bytes follow the end byte at byte 83"},
      {"record of 40 bytes", &short_record,
       "restart file RESIN: its record holds 40 bytes, fewer than the 80 of a restart record"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Outcome o = run_on("bararc", second_input(), row.resin);
    expect_input_error("bararc", o, row.message, second_report());
    EXPECT_EQ(read_file(o.dir + "/RESIN"), row.resin ? *row.resin : "");
    for (const auto& line : report_lines(o.dir + "/out.txt"))
      EXPECT_EQ(line.find("INCREMENT NO."), std::string::npos);
  }

  const std::string dir = fresh_dir("hostile_resin_dir");
  write_file(dir + "/in.dat", second_input());
  fs::create_directory(dir + "/RESIN");
  const RunResult r = nlbar::test::run(exe("bararc"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "bararc: cannot open restart file RESIN: it is a directory\n");
  EXPECT_TRUE(fs::is_empty(dir + "/RESIN"));
}

// A RESIN far larger than a restart file, read with too little memory for it: a message line
// and exit code 2, not a crash, and both restart files as they were. (An address-sanitized
// build reserves more address space than the limit allows, so it skips this.)
TEST(HostileRestart, HugeResinWithLittleMemory) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "address space limits do not apply under AddressSanitizer";
#endif
  const std::string dir = fresh_dir("hostile_resin_huge");
  write_file(dir + "/in.dat", second_input());
  write_file(dir + "/RESOUT", kEarlierResout);
  auto run_limited = [&] {
    return nlbar::test::run(
        "/bin/sh", {"-c", "ulimit -v 200000 && exec \"$0\" in.dat out.txt", exe("bararc")}, dir);
  };
  // The limit leaves room for a run with a good RESIN.
  write_file(dir + "/RESIN", good_resin());
  ASSERT_EQ(run_limited().code, 0);
  write_file(dir + "/RESOUT", kEarlierResout);

  const std::string resin(160u << 20, '\x81');
  write_file(dir + "/RESIN", resin);
  const RunResult r = run_limited();
  EXPECT_EQ(r.code, 2);
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.rfind("bararc: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(read_file(dir + "/RESOUT"), kEarlierResout);
  EXPECT_EQ(fs::file_size(dir + "/RESIN"), resin.size());
  fs::remove_all(dir);
}

// RESOUT in the way: a directory, or a link that leads nowhere usable, stops the run at the
// start and nothing is written through it; a link to a device is replaced by the new file
// rather than written through.
TEST(HostileRestart, ResoutThatCannotBeReplaced) {
  const std::string input = input_of(first_run());
  {
    const std::string dir = fresh_dir("hostile_resout_dir");
    write_file(dir + "/in.dat", input);
    fs::create_directory(dir + "/RESOUT");
    write_file(dir + "/RESOUT/kept", "kept");
    const RunResult r = nlbar::test::run(exe("bararc"), {"in.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "bararc: cannot open restart file RESOUT: it is a directory\n");
    EXPECT_EQ(read_file(dir + "/RESOUT/kept"), "kept");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
  }
  {
    const std::string dir = fresh_dir("hostile_resout_link");
    write_file(dir + "/in.dat", input);
    fs::create_symlink("in.dat/RESOUT", dir + "/RESOUT");
    const RunResult r = nlbar::test::run(exe("bararc"), {"in.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "bararc: cannot create restart file RESOUT: Not a directory\n");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
  }
  {
    const std::string dir = fresh_dir("hostile_resout_device");
    write_file(dir + "/in.dat", input);
    fs::create_symlink("/dev/full", dir + "/RESOUT");
    const RunResult r = nlbar::test::run(exe("bararc"), {"in.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/RESOUT")));
    EXPECT_EQ(read_file(dir + "/RESOUT"), good_resin());
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

}  // namespace
