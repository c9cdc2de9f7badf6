// The parameter study of examples/study as a user runs it: sweep.sh on one machine (with
// xargs -P, and with GNU parallel where it is installed) and the task and submit steps of
// slurm-array.sh. Each run of a study must leave the same report and RESOUT as the same input
// run alone, in its own folder; a run that fails must be listed and make the study fail.
#include "tests/support/study.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/barpath.h"
#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

namespace fs = std::filesystem;

const std::string kStudy = source_path("examples/study");

std::string sweep() {
  return study_script("sweep.sh");
}
std::string slurm() {
  return study_script("slurm-array.sh");
}

// The input of one run as the template defines it: the template with the value in place.
std::string expected_input(const std::string& value) {
  std::string text = read_file(kStudy + "/spring.dat.in");
  const std::string mark = "@VALUE@";
  const auto at = text.find(mark);
  EXPECT_NE(at, std::string::npos);
  return text.replace(at, mark.size(), value);
}

// The same input run alone by bararc in a fresh folder: the reference for a run of a study.
struct Alone {
  RunResult result;
  std::string report, resout;
};
Alone run_alone(const std::string& value) {
  TempDir dir("study_alone");
  write_file(dir.path() + "/input.dat", expected_input(value));
  Alone a;
  a.result = run(exe("bararc"), {"input.dat", "report.txt"}, dir.path());
  a.report = read_file(dir.path() + "/report.txt");
  a.resout = read_file(dir.path() + "/RESOUT");
  return a;
}

// Values of the study below: SPRK = 0 snaps through; 27 is stiffer than the 24.91 that takes
// the snap-through away (c = EA / (2 L0^3) = 2.0E6 / (2 * 10025^1.5) = 0.99626, least slope
// of the path SPRK - 25 c, worked by hand); 1e999 overflows a double and is refused by the
// input check (exit code 2, no path).
const std::vector<std::string> kValues = {"0", "12", "27", "1e999"};
const std::string kValueList = "0 12 27 1e999";

// Checks a study folder after every run has ended: inputs, reports and RESOUT of each run
// against the same input run alone, exit codes in status.txt.
void expect_runs_as_alone(const std::string& study) {
  const auto runs = lines_of(read_file(study + "/runs.txt"));
  ASSERT_EQ(runs.size(), kValues.size());
  for (std::size_t i = 0; i < kValues.size(); ++i) {
    const std::string run = "run0" + std::to_string(i + 1);
    SCOPED_TRACE(run + ", SPRK = " + kValues[i]);
    EXPECT_EQ(runs[i], run + " " + kValues[i]);
    const std::string dir = study + "/" + run;
    EXPECT_EQ(read_file(dir + "/input.dat"), expected_input(kValues[i]));
    const Alone alone = run_alone(kValues[i]);
    EXPECT_EQ(read_file(dir + "/rc"), std::to_string(alone.result.code) + "\n");
    EXPECT_EQ(read_file(dir + "/stdout.txt"), alone.result.out);
    EXPECT_EQ(read_file(dir + "/stderr.txt"), alone.result.err);
    EXPECT_EQ(read_file(dir + "/report.txt"), alone.report);
    EXPECT_EQ(read_file(dir + "/RESOUT"), alone.resout);
  }
}

class SweepTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SweepTest, RunsAsAloneFailedListed) {
  const std::string runner = GetParam();
  if (runner == "parallel" && !installed("parallel"))
    GTEST_SKIP() << "GNU parallel (the command `parallel`) is not installed; .ci/run installs it";
  TempDir tmp("study_" + runner);
  const std::string study = tmp.path() + "/s";
  const RunResult r = run(
      "/bin/sh", {sweep(), "-r", runner, "-j", "3", "-b", NLBAR_BIN_DIR, "-v", kValueList, study},
      tmp.path());
  EXPECT_EQ(r.code, 1) << "a failed run makes the study fail\n" << r.out << r.err;
  EXPECT_NE(r.out.find("with " + runner), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("run04 (SPRK(1) = 1e999) failed: exit code 2, bararc: input.dat"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("3 of 4 runs ended normally"), std::string::npos) << r.out;
  expect_runs_as_alone(study);

  const auto status = lines_of(read_file(study + "/status.txt"));
  ASSERT_EQ(status.size(), 4u);
  EXPECT_EQ(status[0], "run01 0 0 BARARC");
  EXPECT_EQ(status[2], "run03 27 0 BARARC");
  EXPECT_EQ(status[3].rfind("run04 1e999 2 bararc: input.dat, ", 0), 0u) << status[3];

  // The family table holds the three runs with a path, and the spring decides the pivots:
  // SPRK = 0 passes its limit points, SPRK = 27 never softens.
  const auto rows = lines_of(read_file(study + "/family.csv"));
  ASSERT_GT(rows.size(), 1u);
  const auto header = split(rows[0].substr(0, rows[0].find('\r')), ",");
  std::size_t neg = 0;
  while (neg < header.size() && header[neg] != "neg_pivots") ++neg;
  ASSERT_LT(neg, header.size());
  std::map<std::string, int> increments, softened;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto cells = split(rows[i].substr(0, rows[i].find('\r')), ",");
    ASSERT_GT(cells.size(), neg);
    ++increments[cells[0]];
    if (!cells[neg].empty() && cells[neg] != "0") ++softened[cells[0]];  // increment 0: empty
  }
  EXPECT_EQ(increments.size(), 3u);
  EXPECT_EQ(increments["run01/report.txt"], 21);  // the start, increment 0, and 20 increments
  EXPECT_EQ(increments.count("run04/report.txt"), 0u);
  EXPECT_GT(softened["run01/report.txt"], 0);
  EXPECT_EQ(softened["run03/report.txt"], 0);

  const std::string svg = read_file(study + "/family.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  if (barpath({"--help"}, tmp.path()).out.find("--label") != std::string::npos) {
    EXPECT_NE(svg.find("SPRK(1) = 27"), std::string::npos) << "each run labelled by its value";
  }
}

INSTANTIATE_TEST_SUITE_P(Runners, SweepTest, ::testing::Values("xargs", "parallel"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Sweep, ValuesSpreadOverTheDefaultRange) {
  // 0 to 28.5 in equal steps: 20 values step 1.5, 3 values step 14.25.
  TempDir tmp("study_values");
  for (const auto& [count, first, second, last] :
       {std::tuple{"20", "run01 0", "run02 1.5", "run20 28.5"},
        std::tuple{"3", "run01 0", "run02 14.25", "run03 28.5"}}) {
    const std::string study = tmp.path() + "/n" + count;
    const RunResult r =
        run("/bin/sh", {sweep(), "-s", "prepare", "-n", count, "-b", NLBAR_BIN_DIR, study}, ".");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto runs = lines_of(read_file(study + "/runs.txt"));
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(std::stoi(count)));
    EXPECT_EQ(runs[0], first);
    EXPECT_EQ(runs[1], second);
    EXPECT_EQ(runs.back(), last);
    EXPECT_FALSE(file_exists(study + "/run01/report.txt")) << "prepare runs nothing";
  }
}

TEST(Sweep, RefusesWhatWouldSpoilAStudy) {
  TempDir tmp("study_refuse");
  fs::create_directories(tmp.path() + "/old/run01");
  write_file(tmp.path() + "/old/run01/report.txt", "an earlier study's report\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"-v", "1,5", "new"}, "value 1,5: only digits"},  // two values in one record
      {{"-v", "1/5", "new"}, "value 1/5: only digits"},
      {{"-n", "0", "new"}, "-n 0: not a whole number"},
      {{"-r", "make", "new"}, "-r make: not parallel, xargs or auto"},
      {{"old"}, "is not empty"},
      {{"-t", "missing.in", "new"}, "missing.in: no such file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {sweep(), "-b", NLBAR_BIN_DIR};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run("/bin/sh", args, tmp.path());
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(tmp.path() + "/new")) << c.message;
  }
  EXPECT_EQ(read_file(tmp.path() + "/old/run01/report.txt"), "an earlier study's report\n");
}

TEST(SlurmArray, IsValidShell) {
  const RunResult r = run("/bin/sh", {"-n", slurm()}, ".");
  EXPECT_EQ(r.code, 0) << r.err;
}

// The array tasks read the inputs sweep.sh wrote: run as tasks 1 to 4 on a prepared study,
// they leave what the same inputs leave run alone; the collection step lists the failed one.
TEST(SlurmArray, TasksRunTheSweepsInputs) {
  TempDir tmp("study_slurm");
  const std::string study = tmp.path() + "/s";
  RunResult r =
      run("/bin/sh", {sweep(), "-s", "prepare", "-b", NLBAR_BIN_DIR, "-v", kValueList, study}, ".");
  ASSERT_EQ(r.code, 0) << r.err;
  for (std::size_t id = 1; id <= kValues.size(); ++id) {
    r = run("/usr/bin/env",
            {"SLURM_ARRAY_TASK_ID=" + std::to_string(id), "sh", slurm(), "task", study},
            tmp.path());
    EXPECT_EQ(r.code, kValues[id - 1] == "1e999" ? 2 : 0) << "task " << id << r.err;
  }
  expect_runs_as_alone(study);

  r = run("/usr/bin/env", {"SLURM_ARRAY_TASK_ID=5", "sh", slurm(), "task", study}, tmp.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("task 5: runs.txt has 4 runs"), std::string::npos) << r.err;
  r = run("/bin/sh", {slurm(), "task", study}, tmp.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("not a task number"), std::string::npos) << r.err;

  r = run("/bin/sh", {slurm(), "collect", study}, tmp.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("run04 (SPRK(1) = 1e999) failed: exit code 2"), std::string::npos) << r.err;
}

// The submit step asks for one array task per input and a collection that waits for the
// array; a stand-in sbatch records what it was asked.
TEST(SlurmArray, OneTaskPerInputAndADependentCollection) {
  TempDir tmp("study_submit");
  fs::create_directories(tmp.path() + "/bin");
  const std::string log = tmp.path() + "/sbatch.log";
  write_file(tmp.path() + "/bin/sbatch",
             "#!/bin/sh\n"
             "echo \"$*\" >>'" +
                 log +
                 "'\n"
                 "n=$(wc -l <'" +
                 log +
                 "')\n"
                 "echo \"$((4200 + n));cluster\"\n");
  fs::permissions(tmp.path() + "/bin/sbatch", fs::perms::owner_all);
  const std::string study = tmp.path() + "/s";
  const RunResult r = run("/usr/bin/env",
                          {"PATH=" + tmp.path() + "/bin:/usr/bin:/bin", "sh", slurm(), "submit",
                           study, "-b", NLBAR_BIN_DIR, "-n", "7"},
                          tmp.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("7 tasks in job 4201, collection in job 4202"), std::string::npos) << r.out;
  const auto calls = lines_of(read_file(log));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].find("--array=1-7 "), std::string::npos) << calls[0];
  EXPECT_NE(calls[0].find("slurm-array.sh task " + study), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("--dependency=afterany:4201 "), std::string::npos) << calls[1];
  EXPECT_NE(calls[1].find("slurm-array.sh collect " + study), std::string::npos) << calls[1];
  EXPECT_EQ(lines_of(read_file(study + "/runs.txt")).size(), 7u);
}

// A collection that sbatch refuses leaves an array whose results nobody would gather: submit
// cancels it and fails. The stand-in sbatch refuses every call with a dependency.
TEST(SlurmArray, RefusedCollectionCancelsTheArray) {
  TempDir tmp("study_refused");
  fs::create_directories(tmp.path() + "/bin");
  const std::string log = tmp.path() + "/scancel.log";
  write_file(tmp.path() + "/bin/sbatch",
             "#!/bin/sh\n"
             "case $* in *--dependency=*) echo 'sbatch: error: Job dependency problem' >&2; "
             "exit 1 ;; esac\n"
             "echo 4201\n");
  write_file(tmp.path() + "/bin/scancel", "#!/bin/sh\necho \"$*\" >>'" + log + "'\n");
  for (const char* f : {"/bin/sbatch", "/bin/scancel"})
    fs::permissions(tmp.path() + f, fs::perms::owner_all);
  const RunResult r = run("/usr/bin/env",
                          {"PATH=" + tmp.path() + "/bin:/usr/bin:/bin", "sh", slurm(), "submit",
                           tmp.path() + "/s", "-b", NLBAR_BIN_DIR, "-n", "3"},
                          tmp.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("slurm-array: sbatch could not submit the collection after job 4201; job "
                       "4201 is cancelled"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(log), "4201\n");
}

// The collection fails when barpath cannot draw the family, on one machine and as the Slurm
// collection job; status.txt is written all the same.
TEST(Sweep, CollectionFailsWhenTheFamilyIsNotDrawn) {
  TempDir tmp("study_family");
  const std::string study = tmp.path() + "/s";
  RunResult r = run("/bin/sh", {sweep(), "-b", NLBAR_BIN_DIR, "-v", "0 27", study}, tmp.path());
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* output : {"family.csv", "family.svg"}) {
    SCOPED_TRACE(output);
    for (const auto& step : {std::vector<std::string>{sweep(), "-s", "collect", study},
                             std::vector<std::string>{slurm(), "collect", study}}) {
      fs::remove_all(study + "/" + output);
      fs::remove(study + "/status.txt");
      fs::create_directory(study + "/" + output);  // barpath cannot write over a folder
      r = run("/bin/sh", step, tmp.path());
      EXPECT_EQ(r.code, 2) << step[0];
      EXPECT_NE(r.err.find("\nsweep: barpath could not draw the family (exit code 2)\n"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(lines_of(read_file(study + "/status.txt")).size(), 2u);
    }
  }
}

}  // namespace
}  // namespace nlbar::test
