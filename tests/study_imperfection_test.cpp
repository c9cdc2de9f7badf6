// The imperfection study of examples/study as a user runs it: imperfection.sh on one machine
// (xargs -P, and GNU parallel where it is installed) and the same study as a Slurm array
// through a stand-in sbatch. Each input must be dome.py's for its seed, each run must leave
// what the same input leaves run alone, and the collection must find the limit loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/barpath.h"
#include "tests/support/run.h"
#include "tests/support/study.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

namespace fs = std::filesystem;

const std::string kPython = "/usr/bin/python3";

std::string script() {
  return study_script("imperfection.sh");
}

// The inputs are written by dome.py and the plots drawn by matplotlib: both need the
// system's Python 3 with matplotlib.
bool have_python() {
  return file_exists(kPython) && run(kPython, {"-c", "import matplotlib"}, ".").code == 0;
}
#define NEED_PYTHON()                                                          \
  if (!have_python())                                                          \
  GTEST_SKIP() << kPython                                                      \
               << " with matplotlib is missing (Debian: python3-matplotlib); " \
                  ".ci/run installs it"

// The input of seed `seed` (0: the perfect dome) as dome.py writes it alone.
std::string dome_input(int seed) {
  std::vector<std::string> args = {source_path("examples/bartruss/dome.py"),
                                   "--rings",
                                   "3",
                                   "--span",
                                   "100",
                                   "--rise",
                                   "10",
                                   "--load",
                                   "uniform",
                                   "--DLDES",
                                   "0.05",
                                   "--NINC",
                                   "100"};
  if (seed > 0) {
    for (const std::string a : {"--imperfection", "0.02", "--seed"}) args.push_back(a);
    args.push_back(std::to_string(seed));
  }
  const RunResult r = run(kPython, args, ".");
  EXPECT_EQ(r.code, 0) << r.err;
  return r.out;
}

// The folder names of a study of `count` imperfect domes: the perfect dome, then run001...
std::vector<std::string> run_names(int count) {
  std::vector<std::string> names = {"perfect"};
  for (int k = 1; k <= count; ++k) {
    std::string n = std::to_string(k);
    names.push_back("run" + std::string(3 - n.size(), '0') + n);
  }
  return names;
}

// Every run of a finished study: its input is dome.py's for its seed and its report and exit
// code are those of bartruss on that input alone; limits.csv has a limit load for each, the
// perfect dome's 113.78 (the notebook's, through the Python module), every imperfect one below.
void expect_study(const std::string& study, int count) {
  const auto names = run_names(count);
  const auto limits = lines_of(read_file(study + "/limits.csv"));
  ASSERT_EQ(limits.size(), names.size() + 1);
  EXPECT_EQ(limits[0], "run,seed,amplitude,stop,limit_load");
  double perfect = 0.0;
  for (int k = 0; k <= count; ++k) {
    const std::string& run_name = names[k];
    SCOPED_TRACE(run_name);
    const std::string dir = study + "/" + run_name;
    const std::string input = dome_input(k);
    EXPECT_EQ(read_file(dir + "/input.dat"), input);
    TempDir alone("imperfection_alone");
    write_file(alone.path() + "/input.dat", input);
    const RunResult r = run(exe("bartruss"), {"input.dat", "report.txt"}, alone.path());
    EXPECT_EQ(read_file(dir + "/rc"), std::to_string(r.code) + "\n");
    EXPECT_EQ(read_file(dir + "/report.txt"), read_file(alone.path() + "/report.txt"));
    const auto cells = split(limits[k + 1], ",");
    ASSERT_EQ(cells.size(), 5u) << limits[k + 1];
    EXPECT_EQ(cells[0] + "," + cells[1], run_name + "," + std::to_string(k));
    ASSERT_FALSE(cells[4].empty()) << "no limit load";
    const double limit = std::stod(cells[4]);
    if (k == 0) {
      perfect = limit;
      EXPECT_NEAR(limit, 113.78, 0.005);
    } else {
      EXPECT_GT(limit, 0.5 * perfect);
      EXPECT_LT(limit, perfect);
    }
  }
  for (const char* plot : {"/histogram.svg", "/family.svg"})
    EXPECT_NE(read_file(study + plot).find("<svg"), std::string::npos) << plot;
}

class ImperfectionTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ImperfectionTest, RunsAsAloneLimitsFound) {
  NEED_PYTHON();
  const std::string runner = GetParam();
  if (runner == "parallel" && !installed("parallel"))
    GTEST_SKIP() << "GNU parallel (the command `parallel`) is not installed; .ci/run installs it";
  TempDir tmp("imperfection_" + runner);
  const std::string study = tmp.path() + "/a study";
  const RunResult r =
      run("/bin/sh",
          {script(), "-r", runner, "-j", "3", "-n", "4", "-b", NLBAR_BIN_DIR, "-p", kPython, study},
          tmp.path());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("5 runs, 3 at a time, with " + runner), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("5 of 5 runs ended"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(study + "/runs.txt"),
            "perfect 0 0\nrun001 1 0.02\nrun002 2 0.02\nrun003 3 0.02\nrun004 4 0.02\n");
  expect_study(study, 4);
}

INSTANTIATE_TEST_SUITE_P(Runners, ImperfectionTest, ::testing::Values("xargs", "parallel"),
                         [](const auto& info) { return std::string(info.param); });

// The Slurm array: submit asks for one task per input and a collection after the array; the
// tasks and the collection, run as the jobs would run them, finish the study.
TEST(ImperfectionSlurm, ArrayTasksAndCollection) {
  NEED_PYTHON();
  TempDir tmp("imperfection_slurm");
  fs::create_directories(tmp.path() + "/bin");
  const std::string log = tmp.path() + "/sbatch.log";
  write_file(tmp.path() + "/bin/sbatch", "#!/bin/sh\necho \"$*\" >>'" + log + "'\nn=$(wc -l <'" +
                                             log + "')\necho \"$((4200 + n));cluster\"\n");
  fs::permissions(tmp.path() + "/bin/sbatch", fs::perms::owner_all);
  const std::string slurm = study_script("slurm-array.sh");
  const std::string study = tmp.path() + "/s";
  RunResult r = run("/usr/bin/env",
                    {"PATH=" + tmp.path() + "/bin:/usr/bin:/bin", "sh", slurm,
                     "submit-imperfection", study, "-b", NLBAR_BIN_DIR, "-n", "2"},
                    tmp.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("3 tasks in job 4201, collection in job 4202"), std::string::npos) << r.out;
  const auto calls = lines_of(read_file(log));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].find("--array=1-3 "), std::string::npos) << calls[0];
  EXPECT_NE(calls[0].find("slurm-array.sh task " + study), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("--dependency=afterany:4201 "), std::string::npos) << calls[1];
  EXPECT_FALSE(file_exists(study + "/perfect/report.txt")) << "submit runs nothing";
  for (int id = 1; id <= 3; ++id) {
    r = run("/usr/bin/env",
            {"SLURM_ARRAY_TASK_ID=" + std::to_string(id), "sh", slurm, "task", study}, tmp.path());
    EXPECT_EQ(r.code, 0) << "task " << id << r.err;
  }
  r = run("/bin/sh", {slurm, "collect", study}, tmp.path());
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("3 of 3 runs ended"), std::string::npos) << r.out;
  expect_study(study, 2);
}

// A run that never ran is listed and fails the study; bad options refuse before writing.
TEST(Imperfection, FailedRunListedBadOptionsRefused) {
  NEED_PYTHON();
  TempDir tmp("imperfection_refuse");
  const std::string study = tmp.path() + "/s";
  RunResult r = run("/bin/sh", {script(), "-s", "prepare", "-n", "2", "-b", NLBAR_BIN_DIR, study},
                    tmp.path());
  ASSERT_EQ(r.code, 0) << r.err;
  fs::remove(study + "/run002/input.dat");
  r = run("/bin/sh", {script(), "-s", "run", "-r", "xargs", study}, tmp.path());
  r = run("/bin/sh", {script(), "-s", "collect", study}, tmp.path());
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("imperfection: run002 (seed 2) failed: exit code none, did not run"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(lines_of(read_file(study + "/status.txt"))[2], "run002 2 none did not run");

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"-a", "-1", "new"}, "-a -1: refused by dome.py"},
      {{"-a", "1;x", "new"}, "-a 1;x: only digits"},
      {{"-n", "0", "new"}, "-n 0: not a whole number"},
      {{"s"}, "is not empty"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {script(), "-b", NLBAR_BIN_DIR};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = run("/bin/sh", args, tmp.path());
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(tmp.path() + "/new")) << c.message;
  }
}

}  // namespace
}  // namespace nlbar::test
