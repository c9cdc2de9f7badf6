// barpath on hostile and huge files and outputs: an output that is an input or another output
// (by name and through links), a device that never ends a line, a report too large to hold,
// overflowed fields of a valid report, and a standard output that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/barpath.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

struct ClashCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

class OutputClash : public ::testing::TestWithParam<ClashCase> {};

// Each refused output leaves every file as it was: the report keeps its bytes, no output appears.
TEST_P(OutputClash, Refused) {
  const ClashCase& c = GetParam();
  const TempDir tmp_dir(std::string("barpath_clash_") + c.name);
  std::string dir = tmp_dir.path();
  copy_fixture("barinc_short.txt", dir, "keep.txt");
  write_file(dir + "/ref.csv", "0,0\n1,1\n");
  std::filesystem::create_directory(dir + "/sub");
  std::filesystem::create_symlink("keep.txt", dir + "/link.txt");
  ASSERT_EQ(::link((dir + "/keep.txt").c_str(), (dir + "/hard.txt").c_str()), 0);
  const std::string before = read_file(dir + "/keep.txt");
  RunResult r = barpath(c.args, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(c.message) + "\n");
  EXPECT_EQ(read_file(dir + "/keep.txt"), before);
  EXPECT_EQ(read_file(dir + "/ref.csv"), "0,0\n1,1\n");
  EXPECT_FALSE(file_exists(dir + "/o.svg"));
  EXPECT_FALSE(file_exists(dir + "/o.csv"));
  EXPECT_FALSE(file_exists(dir + "/o.html"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputClash,
    ::testing::Values(
        ClashCase{"csv_is_input",
                  {"keep.txt", "--csv", "keep.txt"},
                  "barpath: keep.txt: the output of --csv is the input keep.txt; nothing written"},
        ClashCase{"svg_through_dot_dot",
                  {"keep.txt", "--svg", "sub/../keep.txt"},
                  "barpath: sub/../keep.txt: the output of --svg is the input keep.txt; nothing "
                  "written"},
        ClashCase{"symbolic_link",
                  {"keep.txt", "--svg", "link.txt"},
                  "barpath: link.txt: the output of --svg is the input keep.txt; nothing written"},
        ClashCase{"hard_link",
                  {"keep.txt", "--csv", "hard.txt"},
                  "barpath: hard.txt: the output of --csv is the input keep.txt; nothing written"},
        ClashCase{"reference_curve",
                  {"keep.txt", "--ref", "ref.csv", "--svg", "ref.csv"},
                  "barpath: ref.csv: the output of --svg is the input ref.csv; nothing written"},
        ClashCase{"two_outputs",
                  {"keep.txt", "--csv", "o.csv", "--svg", "./o.csv"},
                  "barpath: ./o.csv: the output of --svg is also the output of --csv o.csv; "
                  "nothing written"},
        ClashCase{"html_is_input",
                  {"keep.txt", "--html", "link.txt"},
                  "barpath: link.txt: the output of --html is the input keep.txt; nothing "
                  "written"},
        ClashCase{"html_is_csv",
                  {"keep.txt", "--csv", "o.csv", "--html", "o.csv"},
                  "barpath: o.csv: the output of --html is also the output of --csv o.csv; "
                  "nothing written"},
        ClashCase{"html_and_csv_on_the_console",
                  {"keep.txt", "--csv", "-", "--html", "-"},
                  "barpath: standard output (-) is given as more than one output"},
        ClashCase{"two_plots",
                  {"keep.txt", "--svg", "o.svg", "--svg", "sub/../o.svg"},
                  "barpath: sub/../o.svg: the output of --svg is also the output of --svg o.svg; "
                  "nothing written"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines are read one at a time and none may pass 4096 characters: /dev/zero (one endless line)
// ends at once with a message instead of exhausting memory.
TEST(BarpathFiles, EndlessOrOverlongLineIsRefused) {
  const TempDir tmp_dir("barpath_endless");
  std::string dir = tmp_dir.path();
  write_file(dir + "/long.txt", "\r\n NV = NO. OF VARBLS. =     4\r\n" + std::string(5000, ' '));
  for (const auto& [file, line] : {std::pair<std::string, int>{"/dev/zero", 1}, {"long.txt", 3}}) {
    RunResult r = barpath({file, "--csv", "o.csv"}, dir);
    EXPECT_EQ(r.code, 2) << file;
    EXPECT_EQ(r.err, "barpath: " + file + ", line " + std::to_string(line) +
                         ": longer than 4096 characters, which no line of a report or trace is\n");
    EXPECT_FALSE(file_exists(dir + "/o.csv"));
  }
}

// A full-output report of 2000 increments (about 12 MB) read under an address-space limit that
// holding it whole, as text and as its lines, would not fit in beside the program.
TEST(BarpathFiles, MemoryStaysFlatInTheReportSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space limit cannot be set under AddressSanitizer";
#else
  const TempDir tmp_dir("barpath_huge");
  std::string dir = tmp_dir.path();
  const std::string one = read_file(source_path("tests/data/barpath/baritr_short.txt"));
  // Echo up to the first increment, then increment 1 repeated with its number counted up.
  size_t first = one.find(" INC =     1"), second = one.find(" INC =     2");
  std::string text = one.substr(0, first), inc = one.substr(first, second - first);
  text.replace(text.find("(NINC) =     3"), 14, "(NINC) =  2000");
  for (int k = 1; k <= 2000; ++k) {
    std::string n = std::to_string(k);
    text += " INC = " + std::string(5 - n.size(), ' ') + n + inc.substr(12);
  }
  write_file(dir + "/huge.txt", text);
  ASSERT_GT(text.size(), 11u << 20);
  text.clear();
  text.shrink_to_fit();
  RunResult r = run(
      "/bin/sh", {"-c", "ulimit -v 40000; exec " + exe("barpath") + " huge.txt --csv o.csv"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(split(read_file(dir + "/o.csv"), "\n").size(), 2002u);  // increments 0 to 2000
#endif
}

// NINC of 100000 or more and increment numbers that wide are written as ***** (the I5 field is
// too narrow): barpath needs neither value, counting the increments from their lines.
TEST(BarpathFiles, StarredFieldsAreCountedNotRead) {
  const TempDir tmp_dir("barpath_starred");
  std::string dir = tmp_dir.path();
  std::string text = read_file(source_path("tests/data/barpath/barinc_short.txt"));
  text.replace(text.find("(NINC) =     3"), 14, "(NINC) = *****");
  text.replace(text.find(" INC =     2"), 12, " INC = *****");
  text.replace(text.find(" INC =     3"), 12, " INC = *****");
  write_file(dir + "/r.txt", text);
  RunResult r = barpath({"r.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = split(r.out, "\n");
  ASSERT_EQ(lines.size(), 5u);
  // Increments 2 and 3 keep their values ("LD. FACTOR =    3.0000", "-1.2492" under TOTAL
  // DISPS. ARE) and get the numbers that follow 1.
  EXPECT_EQ(lines[3].substr(0, 12), "r.txt,2,2,0,");
  EXPECT_EQ(lines[4].substr(0, 25), "r.txt,3,3,0,0,0,-1.2492,,");
}

TEST(BarpathFiles, FailingStandardOutputSaysSo) {
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const TempDir tmp_dir("barpath_full");
  std::string dir = tmp_dir.path();
  copy_fixture("barinc_short.txt", dir, "r.txt");
  RunResult r = run("/bin/sh", {"-c", "exec " + exe("barpath") + " r.txt > /dev/full"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "barpath: standard output: cannot write (No space left on device)\n");
}

}  // namespace
}  // namespace nlbar::test
