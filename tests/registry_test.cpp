// The program registry against what the build makes of it: the CMake list names the table's
// programs in its order; each entry is an executable of its name that prints the entry's usage
// text, a program of the Python module, a fuzz target, and the program barpath finds in the
// report and the trace of a run of that executable.
#include "programs/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/targets.h"
#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace {

namespace fs = std::filesystem;
using nlbar::programs::kPrograms;

std::vector<std::string> table_names() {
  std::vector<std::string> names;
  for (const nlbar::programs::Program& p : kPrograms) names.emplace_back(p.name);
  return names;
}

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  return parts;
}

// The number of times `what` occurs in `text`.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Registry, TheCMakeListIsTheTable) {
  EXPECT_EQ(split(NLBAR_CMAKE_PROGRAMS, ','), table_names());
}

TEST(Registry, EachEntryIsAnExecutableOfItsName) {
  const nlbar::test::TempDir dir("registry");
  for (const nlbar::programs::Program& p : kPrograms) {
    const std::string name(p.name);
    SCOPED_TRACE(name);
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_EQ(p.info->name, upper);  // its normal stop message
    const std::string exe = nlbar::test::exe(name);
    ASSERT_TRUE(fs::exists(exe)) << exe;
    // The executable is made of this entry, not another one's.
    const nlbar::test::RunResult help = nlbar::test::run(exe, {"--help"}, dir.path());
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, p.info->usage());
    EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0u);
  }
}

TEST(Registry, EachEntryIsAFuzzTargetAfterTheReaderTheRestartFileAndTheFieldsFile) {
  std::vector<std::string> targets;
  for (std::size_t k = 0; k < nlbar::fuzz::kTargetCount; ++k)
    targets.emplace_back(nlbar::fuzz::kTargets[k].name);
  std::vector<std::string> expected{"reader", "restart", "fields"};
  for (const std::string& n : table_names()) expected.push_back(n);
  EXPECT_EQ(targets, expected);
}

TEST(Registry, EachEntryIsAProgramOfThePythonModule) {
  const std::string dir = NLBAR_PYTHON_DIR;
  if (!fs::exists(fs::path(dir) / "nlbar" / "__init__.py"))
    GTEST_SKIP() << "the Python module is not built (pybind11 or the Python 3 development files "
                    "were missing when the build was configured)";
  const nlbar::test::TempDir work("registry_python");
  const nlbar::test::RunResult r =
      nlbar::test::run("/usr/bin/env",
                       {"PYTHONPATH=" + dir, "/usr/bin/python3", "-c",
                        "import nlbar, nlbar.inputs\n"
                        "for p in nlbar.programs: print(p, callable(getattr(nlbar.inputs, p)), "
                        "len(nlbar._core.records(p)) > 0)"},
                       work.path());
  ASSERT_EQ(r.code, 0) << r.err;
  std::string expected;
  for (const std::string& n : table_names()) expected += n + " True True\n";
  EXPECT_EQ(r.out, expected);
}

// barpath tells the program of a report and of a trace, which its page names: every entry
// that has a report line barpath knows it by.
TEST(Registry, BarpathFindsEachEntryInItsReportAndTrace) {
  for (const nlbar::programs::Program& p : kPrograms) {
    const std::string name(p.name);
    SCOPED_TRACE(name);
    if (p.signature.text.empty()) continue;
    std::vector<std::string> inputs;
    for (const auto& e : fs::directory_iterator(nlbar::test::source_path("examples/" + name)))
      if (e.path().extension() == ".dat") inputs.push_back(e.path().string());
    ASSERT_FALSE(inputs.empty()) << "no example of " << name;
    std::sort(inputs.begin(), inputs.end());
    const nlbar::test::TempDir dir("registry_barpath");
    const std::string at = dir.path();
    const nlbar::test::RunResult run =
        nlbar::test::run(nlbar::test::exe(name), {"--trace", "t.csv", inputs[0], "r.txt"}, at);
    ASSERT_NE(run.code, 2) << run.err;
    const nlbar::test::RunResult page = nlbar::test::run(
        nlbar::test::exe("barpath"), {"r.txt", "t.csv", "--html", "page.html"}, at);
    ASSERT_EQ(page.code, 0) << page.err;
    const std::string html = nlbar::test::read_file(at + "/page.html");
    EXPECT_EQ(count(html, "\"program\":\"" + name + "\""), 2);
  }
}

}  // namespace
