// barpath's table in the dialect of the run trace (LF line ends, the shortest digits that read
// back, nan and inf), and long runs in bounded memory: a bararc run of 200000 increments
// tabulated, plotted and put on a page under an address-space limit that holding the run
// would not fit in, the plot and the page thinned and saying so.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/barpath.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

// A real as the trace holds it (written by the programs or by hand) and as the table writes it.
struct Digits {
  const char* trace;
  const char* table;
};

TEST(BarpathTable, RealsInTheShortestFormThatReadsBack) {
  const Digits cases[] = {
      {"0.1", "0.1"},
      {"-0", "-0"},
      {"5e-324", "5e-324"},  // the least subnormal
      {"-1.7976931348623157e+308", "-1.7976931348623157e+308"},
      {"123456789012345680", "123456789012345680"},  // fixed is shorter than 1.2345678901234568e+17
      {"1e+21", "1e+21"},
      {"0.0001", "1e-04"},  // the exponent form is shorter
      {"0.001", "0.001"},   // as long as 1e-03: the fixed form
      {"2.50", "2.5"},
      {"1E5", "1e+05"},
      {"nan", "nan"},
      {"inf", "inf"},
      {"-inf", "-inf"},
  };
  std::string t = read_file(source_path("tests/data/barpath/restrained.trace.csv"));
  t = t.substr(0, t.find("\nincrement,") + 1);  // constants and the header row
  int k = 0;
  for (const Digits& c : cases)
    t += "increment," + std::to_string(++k) + ",,,,,1," + c.trace + ",0,0,0,,,,,,,1" +
         std::string(15, ',') + "\n";
  const TempDir tmp("barpath_digits");
  write_file(tmp.path() + "/t.csv", t);
  RunResult r = barpath({"t.csv"}, tmp.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  const std::vector<std::string> lines = split(r.out, "\n");
  ASSERT_EQ(lines.size(), std::size(cases) + 2);  // the header and increment 0 too
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(lines[i + 2],
              "t.csv," + std::to_string(i + 1) + ",1," + cases[i].table + ",0,0,0,,,,,,,1,,,,,0")
        << cases[i].trace;
  }
}

struct LongCase {
  const char* name;
  std::vector<std::string> args;  // in.csv: the trace; in.txt: the report
};

class LongRun : public ::testing::TestWithParam<LongCase> {};

// A bararc run of 200000 increments (about 0.3 s; the snap-through of bench/barpath_bench.py)
// writes the one input a case reads. Holding the run's increments takes some 90 MB; the limit
// is 40 MB.
TEST_P(LongRun, FitsInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space limit cannot be set under AddressSanitizer";
#else
  const LongCase& c = GetParam();
  const TempDir tmp(std::string("barpath_long_") + c.name);
  const std::string d = tmp.path();
  write_file(d + "/in.dat",
             "4  1  2.0E5  10.0  0.0  0.0\n0.0  100.0\n0.0  5.0\n0.0  0.0  0.0  -1.0\n"
             "1  1  1  0\n0\n1.0  200000  0  1  1  0  0\n1.0E-6  1  10  0\n4  50.0  0.01  0\n"
             "5.0E-5  5.0E-5  5.0E-6\n");
  const bool trace = c.args[0] == "in.csv";
  RunResult made = run(exe("bararc"),
                       trace ? std::vector<std::string>{"--trace", "in.csv", "in.dat", "/dev/null"}
                             : std::vector<std::string>{"in.dat", "in.txt"},
                       d);
  ASSERT_EQ(made.code, 0) << made.err;
  std::string call = "ulimit -v 40000; exec " + exe("barpath");
  for (const std::string& a : c.args) call += " " + a;
  RunResult r = run("/bin/sh", {"-c", call}, d);
  ASSERT_EQ(r.code, 0) << r.err;
  if (file_exists(d + "/o.csv")) {
    const std::vector<std::string> lines = split(read_file(d + "/o.csv"), "\n");
    ASSERT_EQ(lines.size(), 200002u);  // the header, increment 0, then 200000 increments
    EXPECT_EQ(lines[1].substr(0, c.args[0].size() + 5), c.args[0] + ",0,0,");
    EXPECT_EQ(lines[2].substr(0, c.args[0].size() + 3), c.args[0] + ",1,");
  }
  if (file_exists(d + "/o.svg")) {
    EXPECT_NE(read_file(d + "/o.svg")
                  .find("runs of many increments thinned, limit points, "
                        "failed increments and sign changes kept"),
              std::string::npos);
  }
  if (file_exists(d + "/o.html")) {
    const std::string page = read_file(d + "/o.html");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, std::regex("\"n\":([0-9]+),\"of\":200000")));
    EXPECT_LE(std::stoi(m[1]), 20000);
    EXPECT_LT(page.size(), 2'900'000u);
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, LongRun,
                         ::testing::Values(LongCase{"trace_table", {"in.csv", "--csv", "o.csv"}},
                                           LongCase{"trace_plot", {"in.csv", "--svg", "o.svg"}},
                                           LongCase{"trace_page", {"in.csv", "--html", "o.html"}},
                                           LongCase{"report_all",
                                                    {"in.txt", "--csv", "o.csv", "--svg", "o.svg",
                                                     "--html", "o.html"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nlbar::test
