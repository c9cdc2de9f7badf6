// Damaged input files, run as a user would: one example per program, cut short at every line,
// each value replaced by text or by a number out of range, NUL bytes, CR LF line ends and very
// long lines. Every run must end with
// the expected message and exit code, leave the input as it was, and leave a report that is
// true as far as it goes: its lines are the first lines of the intact run's report.

#include "tests/support/hostile.h"

namespace {

using namespace nlbar::test::hostile;
namespace fs = std::filesystem;

class Damaged : public testing::TestWithParam<Example> {};

// "integer IBC(3)" is IBC(3), and text in its place is "not an integer".
std::string name_of(const std::string& q) {
  return q.substr(q.find(' ') + 1);
}
std::string not_of_kind(const std::string& q) {
  return q.rfind("integer", 0) == 0 ? "not an integer" : "not a real number";
}

// Cut after each whole line: the first value of the next line is missing, and the end of file
// is reported on the last line there is (line 1 for an empty file).
TEST_P(Damaged, CutAtEveryLineEndsAtEndOfFile) {
  const Example& ex = GetParam();
  const auto lines = record_lines(ex);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE("first " + std::to_string(k) + " lines");
    const Outcome o = run_on(ex.program, join(lines, k));
    expect_input_error(ex, o,
                       "in.dat, line " + std::to_string(k == 0 ? 1 : k) +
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
                     "in.dat, line " + std::to_string(lines.size()) + ": end of file where the " +
                         last_values.back() + " was expected");
  text.pop_back();
  expect_intact(ex, run_on(ex.program, text));
}

// Every value in turn replaced by a word, by an integer beyond 32 bits and by 1e400.
TEST_P(Damaged, EachValueBadOrOutOfRange) {
  const Example& ex = GetParam();
  const auto lines = record_lines(ex);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    for (std::size_t v = 0; v < ex.values[l].size(); ++v) {
      const std::string& q = ex.values[l][v];
      const bool is_int = q.rfind("integer", 0) == 0;
      const std::string where = "in.dat, line " + std::to_string(l + 1) + ": " + name_of(q);
      SCOPED_TRACE(q);
      expect_input_error(ex, run_on(ex.program, replace_value(lines, l, v, "abc")),
                         where + " = \"abc\": " + not_of_kind(q));
      expect_input_error(
          ex, run_on(ex.program, replace_value(lines, l, v, "1e400")),
          where + " = \"1e400\": " + (is_int ? not_of_kind(q) : "out of range for a real number"));
      if (is_int)
        expect_input_error(ex, run_on(ex.program, replace_value(lines, l, v, "-99999999999")),
                           where + " = \"-99999999999\": out of range for an integer");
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
  const std::string nul_message = "in.dat, line 1: " + name_of(first) +
                                  " = byte 0x00: a control character, " + not_of_kind(first);
  expect_input_error(ex, run_on(ex.program, nul_value), nul_message);
  expect_input_error(ex, run_on(ex.program, std::string(4096, '\0')), nul_message);

  // Line ends of CR alone would make the file one line, all of it after the first read a
  // comment: the file is named as such. A lone CR between values of an LF file is an error.
  std::string cr_only;
  for (char c : text) cr_only += c == '\n' ? '\r' : c;
  expect_input_error(ex, run_on(ex.program, cr_only),
                     "in.dat: line ends are CR only; save it with LF or CR LF line ends");
  std::string cr_value = text;
  cr_value.insert(text.find(' '), "\r");
  expect_input_error(ex, run_on(ex.program, cr_value),
                     "in.dat, line 1: " + name_of(ex.values[0][1]) +
                         " = byte 0x0D: a control character, " + not_of_kind(ex.values[0][1]));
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
                     "in.dat, line " + std::to_string(empty + 2) + ": " + name_of(ex.values[1][0]) +
                         " = \"abc\": " + not_of_kind(ex.values[1][0]));

  const Outcome o = run_on(ex.program, std::string(big, '7') + text);
  expect_input_error(ex, o,
                     "in.dat, line 1: " + name_of(ex.values[0][0]) +
                         " = \"7777777777777777\"...: longer than 100 characters");
}

INSTANTIATE_TEST_SUITE_P(Examples, Damaged, testing::ValuesIn(examples()),
                         [](const auto& info) { return info.param.program; });

}  // namespace
