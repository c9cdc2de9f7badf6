// barpath on a trace whose head ("# name = value" lines) holds a constant it cannot read: the
// one line names the file, the constant's line, the value as written and the constant, for each
// check the head's reading makes (a value's form, a list's length, a spring's variable).
#include <gtest/gtest.h>

#include "tests/support/barpath.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

struct HeadCase {
  const char* name;
  std::string from, to;  // a line of restrained.trace.csv and what replaces it
  std::string err;       // the whole of standard error
};

class TraceHead : public ::testing::TestWithParam<HeadCase> {};

// The fixture's head: line 4 NV, 5 AL, 6 Z, 8 ANIT, 9 QFI, 10 IBC, 11 NSPR, 14 IWRIT (the last).
TEST_P(TraceHead, RefusedInOneLine) {
  const HeadCase& c = GetParam();
  const TempDir tmp(std::string("barpath_trace_head_") + c.name);
  std::string trace = read_file(source_path("tests/data/barpath/restrained.trace.csv"));
  const size_t at = trace.find(c.from + "\n");
  ASSERT_NE(at, std::string::npos) << c.from;
  trace.replace(at, c.from.size(), c.to);
  write_file(tmp.path() + "/t.csv", trace);
  const RunResult r = barpath({"t.csv", "--csv", "t.out.csv"}, tmp.path());
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.code, c.err.empty() ? 0 : 2);
}

const std::string kAfterNspr = "# NSPR = 1\n", kAfterIwrit = "# IWRIT = 0\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceHead,
    ::testing::Values(
        HeadCase{"nv", "# NV = 4", "# NV = 6", "barpath: t.csv, line 4: cannot read \"6\" as NV\n"},
        HeadCase{"al_form", "# AL = 100", "# AL = 1e",
                 "barpath: t.csv, line 5: cannot read \"1e\" as AL\n"},
        HeadCase{"z_one_value", "# Z = 0 5", "# Z = 0",
                 "barpath: t.csv, line 6: cannot read \"0\" as Z\n"},
        HeadCase{"anit_form", "# ANIT = 0", "# ANIT = zero",
                 "barpath: t.csv, line 8: cannot read \"zero\" as ANIT\n"},
        HeadCase{"qfi_item", "# QFI = 1 0 0 0", "# QFI = 1 0 x 0",
                 "barpath: t.csv, line 9: cannot read \"1 0 x 0\" as QFI\n"},
        HeadCase{"ibc_item", "# IBC = 0 1 1 0", "# IBC = 0 1 1 O",
                 "barpath: t.csv, line 10: cannot read \"0 1 1 O\" as IBC\n"},
        // A spring's variable is one of 1 to 4, a whole number; at most four springs.
        HeadCase{"ivspr_range", "# NSPR = 0", kAfterNspr + "# IVSPR = 5",
                 "barpath: t.csv, line 12: cannot read \"5\" as IVSPR\n"},
        HeadCase{"ivspr_whole", "# NSPR = 0", kAfterNspr + "# IVSPR = 1.5",
                 "barpath: t.csv, line 12: cannot read \"1.5\" as IVSPR\n"},
        HeadCase{"sprk_count", "# NSPR = 0", kAfterNspr + "# SPRK = 1 2 3 4 5",
                 "barpath: t.csv, line 12: cannot read \"1 2 3 4 5\" as SPRK\n"},
        HeadCase{"sprk_form", "# NSPR = 0", kAfterNspr + "# IVSPR = 2\n# SPRK = 0.5e",
                 "barpath: t.csv, line 13: cannot read \"0.5e\" as SPRK\n"},
        // The RESIN record is ten numbers.
        HeadCase{"resin_count", "# IWRIT = 0", kAfterIwrit + "# RESIN = 1 2 3",
                 "barpath: t.csv, line 15: cannot read \"1 2 3\" as RESIN\n"},
        HeadCase{"resin_item", "# IWRIT = 0", kAfterIwrit + "# RESIN = 1 2 3 4 5 6 7 8 9 x",
                 "barpath: t.csv, line 15: cannot read \"1 2 3 4 5 6 7 8 9 x\" as RESIN\n"},
        HeadCase{"betok_form", "# IWRIT = 0", kAfterIwrit + "# BETOK = tight",
                 "barpath: t.csv, line 15: cannot read \"tight\" as BETOK\n"},
        HeadCase{"k15_form", "# IWRIT = 0", kAfterIwrit + "# K15 = 1,5",
                 "barpath: t.csv, line 15: cannot read \"1,5\" as K15\n"},
        // A constant barpath does not use is passed over, whatever its value.
        HeadCase{"unknown_name", "# IWRIT = 0", kAfterIwrit + "# NEWTHING = what", ""}),
    [](const ::testing::TestParamInfo<HeadCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace nlbar::test
