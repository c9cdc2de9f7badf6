// barpath --html as a user runs it: what the page embeds of each kind of source (reports of
// the programs, traces), the page's title and date, and that the page is its only output.
// Expected values are read off the sources by hand: the data echo of each committed report
// (made by the programs from the .dat file beside it), the constant lines of each trace.
#include <gtest/gtest.h>
#include <utime.h>

#include <cstdlib>

#include "tests/support/barpath.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

// The JSON object the page embeds.
std::string page_data(const std::string& html) {
  const std::string open = "<script type=\"application/json\" id=\"data\">";
  const size_t at = html.find(open), end = html.find("</script>", at);
  if (at == std::string::npos || end == std::string::npos) return "";
  return html.substr(at + open.size(), end - at - open.size());
}

// A hand-made trace of a shallow bar (its length AL, no X) with two springs, K15 and a run
// that stopped in its second increment.
const char* const kStoppedTrace =
    "# nlbar trace = 1\n# program = barnew\n# input = sprung.dat\n# NV = 5\n# AL = 250\n"
    "# Z = 1 26\n# EA = 5e7\n# ANIT = 0\n# QFI = 0 0 0 -10 0.5\n# IBC = 0 1 1 0 -1\n"
    "# NSPR = 2\n# IVSPR = 4 2\n# SPRK = 0.5 7.25\n# K15 = 10000\n# DT0 = 0 0 0 -1 0\n"
    "# BETOK = 1e-06\n# IWRIT = 0\n"
    "kind,inc,pass,conv_factor,oob_norm,ref_norm,load_factor,dt1,dt2,dt3,dt4,dt5,reac1,reac2,"
    "reac3,reac4,reac5,axial_force,ls_trials,ls_step,ls_ratios,acc_a,acc_b,arc_root,load_step,"
    "arc_length,passes,stiff_factor,neg_pivots,status,switched,sign,message\n"
    "pass,1,0,0.5,,,1,0,0,0,-1,0,,,,,,-3,,,,,,,,,,,,,,,\n"
    "pass,1,1,0.125,,,1,0,0,0,-1.5,0,,,,,,-4,,,,,,,,,,,,,,,\n"
    "increment,1,,0.125,,,1,0,0,0,-1.5,0,0,0,1,-1,0,-4,,,,,,,,,2,,,converged,,,\n"
    "pass,2,0,0.75,,,1,0,0,0,-2,0,,,,,,-5,,,,,,,,,,,,,,,\n"
    "stop,2,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,ITER 100\n"
    "end,,,,,,,,,,,,,,,,,,,,,,,,,,,,,1,,,ITER 100\n";

struct PageCase {
  const char* name;
  const char* fixture;                // in tests/data/barpath, or "" for kStoppedTrace
  std::vector<std::string> contains;  // parts of the embedded JSON
  std::vector<std::string> lacks = {};
  bool cut = false;  // the fixture without its end row, as a killed run leaves it
};

class PageOfSource : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageOfSource, EmbedsTheRun) {
  const PageCase& c = GetParam();
  const TempDir tmp_dir(std::string("barpath_html_") + c.name);
  const std::string dir = tmp_dir.path();
  if (*c.fixture)
    copy_fixture(c.fixture, dir, "run.txt");
  else
    write_file(dir + "/run.txt", kStoppedTrace);
  if (c.cut) {
    const std::string whole = read_file(dir + "/run.txt");
    write_file(dir + "/run.txt", whole.substr(0, whole.rfind("\nend,") + 1));
  }
  // 1715941800 s is 2024-05-17 10:30:00 UTC (date -u -d @1715941800); the page tells the
  // file's modification time in local time, here UTC.
  const utimbuf when{1715941800, 1715941800};
  ASSERT_EQ(::utime((dir + "/run.txt").c_str(), &when), 0);
  ::setenv("TZ", "UTC0", 1);
  RunResult r = barpath({"run.txt", "--html", "page.html"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "") << "the page is the only output";
  const std::string data = page_data(read_file(dir + "/page.html"));
  ASSERT_FALSE(data.empty());
  EXPECT_NE(data.find("\"name\":\"run\",\"program\":"), std::string::npos) << data;
  EXPECT_NE(data.find("\"source\":\"run.txt\",\"date\":\"2024-05-17 10:30\""), std::string::npos)
      << data;
  for (const std::string& part : c.contains) EXPECT_NE(data.find(part), std::string::npos) << part;
  for (const std::string& part : c.lacks) EXPECT_EQ(data.find(part), std::string::npos) << part;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageOfSource,
    ::testing::Values(
        // The echo: "AL = EL. LENGTH = 2500.0", "Z CO-ORD OF NODE 2 = 25.000", a spring of
        // .50000 at variable 4, "LINEAR SPRING BETWEEN VARBLS. 1 AND 5 OF STIFF 10000."; IBC
        // 0 1 1 0 -1; six "ITERN. NO." lines, passes 0 to 5.
        PageCase{"barnew_report",
                 "barnew_nv5.txt",
                 {"\"program\":\"barnew\",\"input\":\"\"", "\"nv\":5,\"x\":[0,2500],\"z\":[0,25]",
                  "\"ibc\":[0,1,1,0,-1],\"qfi\":[0,0,0,-10,0.5],\"springs\":[[4,0.5]]",
                  "\"k15\":10000,\"betok\":1e-06", "\"passes\":[null,6]",
                  "\"passes\":{\"count\":[0,6],\"first\":{\"c\":0}"}},
        // The large-strain echo: "X CO-ORD OF NODE 2 = 2500.0", the spring .50000 at 4; three
        // increments of three passes each (ITERN. NO. 0 to 2).
        PageCase{"baritr_report",
                 "baritr_short.txt",
                 {"\"program\":\"baritr\"", "\"x\":[0,2500],\"z\":[0,25]", "\"springs\":[[4,0.5]]",
                  "\"n\":4,", "\"inc\":[0,1,2,3]"}},
        // bararc's automatic increments: 1 did not converge, 2 and 4 converged only in the last
        // allowed pass (ITEMX = 3: "ITERN. NO. = 2" is the last), 3 and 5 converged; no pass
        // data is lost for the failed ones. No switch can happen ("ISWCH = 0"): no switch
        // column. Increment 0, the start, has no sign of a step.
        PageCase{"bararc_failed_report",
                 "bararc_failed.txt",
                 {"\"status\":[0,1,2,0,2,0]", "\"sign\":[null,1,1,1,1,1]"},
                 {"\"switched\""}},
        // barinc iterates not: no passes, no tolerance, no pass block.
        PageCase{"barinc_report", "barinc_short.txt", {"\"springs\":[[4,0.5]],\"n\":4,"}},
        // The trace fixture: its X, Z, input; increment 2 switched, 3 failed with negative
        // pivots, the sign rule's -1 from increment 3; increment 0 first, of no passes.
        PageCase{
            "bararc_trace",
            "arc.trace.csv",
            {"\"input\":\"arc.dat\"", "\"x\":[0,100],\"z\":[0,5]", "\"switched\":[null,0,1,0,0]",
             "\"sign\":[null,1,1,-1,-1]", "\"status\":[0,0,0,1,0]", "\"negpiv\":[null,0,0,1,1]",
             "\"passes\":{\"count\":[0,3,5,11,3]"}},
        // A shallow bar's trace: node 2 at x = AL; springs as IVSPR and SPRK pair them; the
        // stop row's message; the increment the run stopped in is no point of the path.
        PageCase{"stopped_trace",
                 "",
                 {"\"input\":\"sprung.dat\"", "\"stop\":\"ITER 100\"", "\"x\":[0,250],\"z\":[1,26]",
                  "\"springs\":[[4,0.5],[2,7.25]]", "\"k15\":10000", "\"n\":2,"}},
        // A trace that a kill cut short (no end row): the page says so where it says how a run
        // stopped.
        PageCase{"cut_trace",
                 "arc.trace.csv",
                 {"\"stop\":\"the trace ends early (the run was interrupted?): the path goes up to "
                  "increment 4\""},
                 {},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// The page's title is --title, else the runs' names; the table is written only when asked for.
TEST(BarpathHtml, TitleAndTheOtherOutputs) {
  const TempDir tmp_dir("barpath_html_title");
  const std::string dir = tmp_dir.path();
  copy_fixture("baritr_short.txt", dir, "a.txt");
  copy_fixture("arc.trace.csv", dir, "b.csv");
  RunResult named = barpath({"a.txt", "b.csv", "--label", "first", "--html", "n.html"}, dir);
  ASSERT_EQ(named.code, 0) << named.err;
  EXPECT_NE(read_file(dir + "/n.html").find("<title>first, b</title>"), std::string::npos);
  RunResult titled = barpath(
      {"a.txt", "--html=t.html", "--title", "Two <bars> & one", "--csv", "t.csv", "--svg", "t.svg"},
      dir);
  ASSERT_EQ(titled.code, 0) << titled.err;
  EXPECT_NE(read_file(dir + "/t.html").find("<h1>Two &lt;bars&gt; &amp; one</h1>"),
            std::string::npos);
  EXPECT_TRUE(file_exists(dir + "/t.csv"));
  EXPECT_TRUE(file_exists(dir + "/t.svg"));
  // The page to standard output.
  RunResult out = barpath({"a.txt", "--html", "-"}, dir);
  ASSERT_EQ(out.code, 0);
  EXPECT_EQ(out.out.rfind("<!DOCTYPE html>", 0), 0u);
}

}  // namespace
}  // namespace nlbar::test
