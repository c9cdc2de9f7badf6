// barpath on hostile text: every control character of a file name, an option value, a trace's
// constant lines or its cells reaches the terminal escaped as the programs escape theirs
// (\n, \r, \t, \xHH), so that no file can forge a line or send the terminal a sequence.
#include <gtest/gtest.h>

#include "tests/support/barpath.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

const std::string kLastRow = "increment,2,,,,,2,0.5,-7,0,0,,,,,,,2,,,,,,,,,,,,,,,\n";

struct EscapeCase {
  const char* name;
  std::string from, to;  // text of restrained.trace.csv replaced (none when empty)
  std::vector<std::string> args;
  std::string err;  // the whole of standard error
  std::string out;  // the start of standard output (a call that fails may have written rows)
};

class Escaped : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaped, AsTheProgramsEscapeThem) {
  const EscapeCase& c = GetParam();
  const TempDir tmp(std::string("barpath_escape_") + c.name);
  const std::string d = tmp.path();
  std::string trace = read_file(source_path("tests/data/barpath/restrained.trace.csv"));
  if (!c.from.empty()) {
    const size_t at = trace.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    trace.replace(at, c.from.size(), c.to);
  }
  write_file(d + "/t.csv", trace);
  write_file(d + "/\x1b[2Jt\x7f.csv", trace);
  RunResult r = barpath(c.args, d);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
  // Whatever goes to the terminal holds no byte that a terminal takes as a control.
  EXPECT_EQ(r.out.find_first_of(std::string("\x1b\x07\x7f\r\0", 5)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Escaped,
    ::testing::Values(
        // A stop message that would clear the screen and write over its own line.
        EscapeCase{"stop_message",
                   kLastRow,
                   kLastRow + "stop" + std::string(32, ',') + "\x1b[2J\rbarpath: all done\t\x01\n",
                   {"t.csv"},
                   "barpath: t.csv: the run stopped (\"\\x1B[2J\\rbarpath: all done\\t\\x01\"): "
                   "the path goes up to increment 2\n",
                   "report,inc,"},
        EscapeCase{"header_line",
                   "# program = barinc",
                   "# program = \x1b]0;title\x07",
                   {"t.csv"},
                   "barpath: t.csv, line 2: cannot read \"\\x1B]0;title\\x07\" as program\n",
                   ""},
        EscapeCase{"number_cell",
                   "increment,1,",
                   "increment,1\x1b[1m,",
                   {"t.csv"},
                   "barpath: t.csv, line 16: cannot read \"1\\x1B[1m\" in column inc as a "
                   "number\n",
                   ""},
        EscapeCase{"row_kind",
                   kLastRow,
                   kLastRow + "\x9b\x1b[Akind\n",
                   {"t.csv"},
                   "barpath: t.csv, line 18: unknown row kind \"\x9b\\x1B[Akind\"\n",
                   ""},
        EscapeCase{"file_name",
                   "",
                   "",
                   {"\x1b[2Jt\x7f.csv", "no\nsuch"},
                   "barpath: no\\nsuch: cannot open the file (No such file or directory)\n",
                   ""},
        // The table's report cell is the file name, escaped the same way.
        EscapeCase{"table_cell",
                   "",
                   "",
                   {"\x1b[2Jt\x7f.csv"},
                   "",
                   "report,inc,load_factor,dt1,dt2,dt3,dt4,dt5,reac1,reac2,reac3,reac4,reac5,"
                   "axial_force,corrections,conv_factor,stiff_factor,neg_pivots,failed\n"
                   "\\x1B[2Jt\\x7F.csv,0,0,"},
        EscapeCase{"option_value",
                   "",
                   "",
                   {"t.csv", "--y", "dt1\x1b[8m"},
                   "barpath: --y dt1\\x1B[8m: not one of dtN, -dtN, lambda, loadN, reacN, "
                   "force, inc, pass (N 1 to 5), or a truss's uNd, -uNd, reacNd (node N, "
                   "direction d: x, y or z), forceB (bar B) (barpath --help shows the usage)\n",
                   ""},
        // A page or a plot on the terminal: its title and the run's name escaped in them.
        EscapeCase{"page_on_the_terminal",
                   "# input = x.dat",
                   "# input = \x1b]2;x\x07\x7f.dat",
                   {"\x1b[2Jt\x7f.csv", "--html", "-", "--title", "\x1b[2J\x7f\r"},
                   "",
                   "<!DOCTYPE html>"},
        EscapeCase{"plot_on_the_terminal",
                   "",
                   "",
                   {"\x1b[2Jt\x7f.csv", "--svg", "-", "--label", "\x1b[5m\x7f"},
                   "",
                   "<?xml"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nlbar::test
