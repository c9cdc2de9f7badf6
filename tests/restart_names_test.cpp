// bararc's restart files by the names --resin and --resout give: the run uses them in place of
// RESIN and RESOUT in the working directory, refuses names that would make one file serve two
// purposes, and chains runs without copying: a --resin naming the RESOUT of the run before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

namespace fs = std::filesystem;

const std::string kRun1 = source_path("examples/bararc/restart_1.dat");
const std::string kRun2 = source_path("examples/bararc/restart_2.dat");

RunResult bararc(const std::vector<std::string>& args, const std::string& dir) {
  return run(exe("bararc"), args, dir);
}

// The files in `dir` and below, as paths relative to it.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// The reference: the first run and the RESOUT it leaves with the fixed names.
struct Reference {
  std::string report1, resout1;
};
Reference first_run_alone() {
  TempDir dir("resnames_ref");
  const RunResult r = bararc({kRun1, "r1.txt"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  return {read_file(dir.path() + "/r1.txt"), read_file(dir.path() + "/RESOUT")};
}

TEST(RestartNames, ResoutGoesWhereNamedAnywhere) {
  const Reference ref = first_run_alone();
  ASSERT_FALSE(ref.resout1.empty());
  const std::vector<std::vector<std::string>> command_lines = {
      {"--resout", "out/state.res", kRun1, "r1.txt"},
      {kRun1, "--resout", "out/state.res", "r1.txt"},
      {kRun1, "r1.txt", "--resout", "out/state.res"},
  };
  for (const auto& args : command_lines) {
    TempDir dir("resnames_out");
    fs::create_directory(dir.path() + "/out");
    const RunResult r = bararc(args, dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "BARARC\n");
    EXPECT_EQ(read_file(dir.path() + "/out/state.res"), ref.resout1);
    EXPECT_EQ(read_file(dir.path() + "/r1.txt"), ref.report1);
    // RESIN is still the default one, created empty as always; no RESOUT in the working
    // directory, and no temporary left beside the named file.
    EXPECT_EQ(listing(dir.path()),
              (std::vector<std::string>{"RESIN", "out", "out/state.res", "r1.txt"}));
    EXPECT_EQ(read_file(dir.path() + "/RESIN"), "");
  }
}

TEST(RestartNames, DefaultsStayInTheWorkingDirectory) {
  const Reference ref = first_run_alone();
  TempDir dir("resnames_default");
  const RunResult r = bararc({"--resin", "given.in", kRun1, "r1.txt"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file(dir.path() + "/RESOUT"), ref.resout1);
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"RESOUT", "given.in", "r1.txt"}));
  // After "--" an option's spelling is a file name like any other.
  const RunResult named = bararc({"--", "--resin", "r.txt"}, dir.path());
  EXPECT_EQ(named.code, 2);
  EXPECT_EQ(named.err, "bararc: --resin: cannot open the input file: No such file or directory\n");
}

// The chain of examples/bararc without copying: the second run reads the first one's RESOUT by
// its name. The result must be that of `cp RESOUT RESIN` between the two runs, and its RESOUT
// that of the whole path in one run (snap_arc.dat, as restart_2.dat says).
TEST(RestartNames, ChainThroughResinNamingTheEarlierResout) {
  TempDir copied("resnames_cp");
  ASSERT_EQ(bararc({kRun1, "r1.txt"}, copied.path()).code, 0);
  fs::copy_file(copied.path() + "/RESOUT", copied.path() + "/RESIN",
                fs::copy_options::overwrite_existing);
  ASSERT_EQ(bararc({kRun2, "r2.txt"}, copied.path()).code, 0);

  TempDir chain("resnames_chain");
  fs::create_directory(chain.path() + "/one");
  fs::create_directory(chain.path() + "/two");
  RunResult r = bararc({"--resout", "one/RESOUT", kRun1, "one/r1.txt"}, chain.path());
  ASSERT_EQ(r.code, 0) << r.err;
  r = bararc({"--resin", "one/RESOUT", "--resout", "two/RESOUT", kRun2, "two/r2.txt"},
             chain.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "BARARC\n");
  EXPECT_EQ(read_file(chain.path() + "/two/r2.txt"), read_file(copied.path() + "/r2.txt"));
  EXPECT_EQ(read_file(chain.path() + "/two/RESOUT"), read_file(copied.path() + "/RESOUT"));
  EXPECT_EQ(read_file(chain.path() + "/one/RESOUT"), read_file(copied.path() + "/RESIN"))
      << "the continuation leaves the state it started from as it was";

  TempDir whole("resnames_whole");
  ASSERT_EQ(bararc({source_path("examples/bararc/snap_arc.dat"), "s.txt"}, whole.path()).code, 0);
  EXPECT_EQ(read_file(chain.path() + "/two/RESOUT"), read_file(whole.path() + "/RESOUT"));
}

TEST(RestartNames, RefusesOneFileServingTwice) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const Case cases[] = {
      {{"--resin", "s.res", "--resout", "s.res", "in.dat", "r.txt"},
       "bararc: s.res: the file of --resout is also the file of --resin; they must be two files"},
      {{"--resout", "./sub/../RESIN", "in.dat", "r.txt"},
       "bararc: ./sub/../RESIN: the file of --resout is also the file of --resin; they must be two "
       "files"},
      {{"--resin", "RESOUT", "in.dat", "r.txt"},
       "bararc: RESOUT: the file of --resout is also the file of --resin; they must be two files"},
      {{"--resin", "in.dat", "in.dat", "r.txt"},
       "bararc: in.dat: the input file is in.dat, the file given by --resin; refusing to use it "
       "as the input"},
      {{"--resout", "./in.dat", "in.dat", "r.txt"},
       "bararc: in.dat: the input file is ./in.dat, the file given by --resout; refusing to use "
       "it as the input"},
      {{"--resout", "r.txt", "in.dat", "r.txt"},
       "bararc: r.txt: the report file is r.txt, the file given by --resout; refusing to "
       "overwrite it"},
      {{"in.dat", "--resin", "sub/../r.txt", "r.txt"},
       "bararc: r.txt: the report file is sub/../r.txt, the file given by --resin; refusing to "
       "overwrite it"},
      {{"--trace", "t.csv", "--resout", "t.csv", "in.dat", "r.txt"},
       "bararc: t.csv: the trace file is t.csv, the file given by --resout; refusing to "
       "overwrite it"},
      {{"--trace", "RESIN", "in.dat", "r.txt"},
       "bararc: RESIN: the trace file is RESIN, a file the program keeps in the working "
       "directory; refusing to overwrite it"},
      {{"in.dat", "r.txt", "--resin"}, "bararc: --resin: no file name follows it"},
      {{"--resout", "a", "--resout", "b", "in.dat", "r.txt"}, "bararc: --resout: given twice"},
      {{"--resin", "  ", "in.dat", "r.txt"}, "bararc: --resin: the file name is blank"},
  };
  const std::string input = read_file(kRun1);
  for (const Case& c : cases) {
    TempDir dir("resnames_refuse");
    fs::create_directory(dir.path() + "/sub");
    write_file(dir.path() + "/in.dat", input);
    const RunResult r = bararc(c.args, dir.path());
    EXPECT_EQ(r.code, 2) << c.err;
    EXPECT_EQ(r.err, std::string(c.err) + "\n");
    EXPECT_EQ(r.out, "");
    // Refused before anything is opened: nothing new, the input as it was.
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"in.dat", "sub"})) << c.err;
    EXPECT_EQ(read_file(dir.path() + "/in.dat"), input);
  }
}

// The temporary RESOUT is written beside the named file and renamed there: were it in the
// working directory, the rename onto another file system would fail.
TEST(RestartNames, ResoutOnAnotherFileSystemIsWrittenThere) {
  const std::string other = "/dev/shm";
  TempDir dir("resnames_fs");
  struct stat a {
  }, b{};
  if (::stat(other.c_str(), &a) != 0 || ::stat(dir.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at " << other << " beside " << dir.path();
  const std::string target = other + "/nlbar_resout_" + std::to_string(::getpid());
  fs::create_directory(target);
  const RunResult r = bararc({"--resout", target + "/RESOUT", kRun1, "r1.txt"}, dir.path());
  const std::string resout = read_file(target + "/RESOUT");
  const auto left = listing(target);
  fs::remove_all(target);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(resout, first_run_alone().resout1);
  EXPECT_EQ(left, std::vector<std::string>{"RESOUT"});
}

}  // namespace
}  // namespace nlbar::test
