// Writes that fail, run as a user would: no run ends with exit code 0 after standard output
// lost its stop message, usage text or version, and a report or trace write that failed is
// always said, also when the run then ends with an error of its own (a failure found only at
// the next block hand-over used to be dropped in favour of that error).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hostile.h"

namespace {

using namespace nlbar::test::hostile;

const Example& example_of(const std::string& program) {
  for (const Example& ex : examples())
    if (ex.program == program) return ex;
  return examples()[0];
}

// `program` with `args` in `dir`, its standard output on /dev/full.
RunResult run_on_full_stdout(const std::string& program, std::vector<std::string> args,
                             const std::string& dir) {
  args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" > /dev/full", exe(program)});
  return nlbar::test::run("/bin/sh", args, dir);
}

struct Lost {
  std::string program;
  std::vector<std::string> args;  // "@" stands for in.dat out.txt on the program's example
  std::string err;                // after "<program>: "
};

TEST(LostWrites, StandardOutputThatCannotBeWrittenEndsWithCode2) {
  const std::string full = ": No space left on device\n";
  const std::string stop = "standard output: error writing the stop message ";
  const std::vector<Lost> rows{
      {"barinc", {"@"}, stop + "\"BARINC\"" + full},
      {"barnew", {"@"}, stop + "\"BARNEW\"" + full},
      {"baritr", {"@"}, stop + "\"BARITR\"" + full},
      {"bararc", {"@"}, stop + "\"BARARC\"" + full},
      {"barinc", {"--help"}, "standard output: error writing the usage text" + full},
      {"bararc", {"--version"}, "standard output: error writing the version" + full},
      // A stop with exit code 1 is not told either.
      {"baritr", {"limit.dat", "out.txt"}, stop + "\"ITER 100\"" + full},
  };
  for (const Lost& row : rows) {
    SCOPED_TRACE(row.program + " " + row.args[0]);
    const Example& ex = example_of(row.program);
    const TempDir tmp("lost_stdout");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", input_of(ex));
    write_file(dir + "/limit.dat", read_file(source_path("examples/baritr/limit.dat")));
    const bool example = row.args[0] == "@";
    const RunResult r = run_on_full_stdout(
        row.program, example ? std::vector<std::string>{"in.dat", "out.txt"} : row.args, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, row.program + ": " + row.err);
    // Only the console lost its line: the report is whole.
    if (example) {
      EXPECT_EQ(report_lines(dir + "/out.txt"), intact_report(ex));
    }
  }
}

struct Pending {
  const char* what;
  std::vector<std::string> args;  // of bararc (of the shell when they begin with "-c")
  std::vector<std::string> last;  // the last lines on standard error
};

// The input the bararc fuzz target found: full output (IWRIT = 5) past the first block of the
// report, then in increment 6 a tangent solution whose squares underflow, an error of the
// run. On /dev/full the block written beside the run has failed by then, and that
// failure is found only after the run has ended with its own error.
TEST(LostWrites, PendingWriteErrorIsSaidAfterTheRunsOwnError) {
  const std::string input =
      read_file(source_path("tests/fuzz/corpus/bararc/write_error_then_input_error"));
  ASSERT_FALSE(input.empty());
  const std::string vanish =
      "bararc: in.dat: increment 6: the tangent displacements for QFI are so small (the "
      "largest, at variable 4, is -1.02e-224) that their squares underflow to zero, so the "
      "current stiffness parameter is undefined (the axial stiffness E * ARA = 1.21e+10 is far "
      "too large for loads of this size)";
  const std::string report =
      "bararc: /dev/full: error writing the report file: No space left "
      "on device";
  const std::string trace =
      "bararc: /dev/full: error writing the trace file: No space left on "
      "device";
  const std::vector<Pending> rows{
      {"report on a full device", {"in.dat", "/dev/full"}, {vanish, report}},
      {"trace on a full device", {"--trace", "/dev/full", "in.dat", "out.txt"}, {vanish, trace}},
      // A file size limit fails the report on a regular file the same way.
      {"report over the file size limit",
       {"-c", "ulimit -f 100 && exec \"$0\" in.dat out.txt", exe("bararc")},
       {vanish, "bararc: out.txt: error writing the report file: File too large"}},
  };
  for (const Pending& row : rows) {
    SCOPED_TRACE(row.what);
    const TempDir tmp("lost_pending");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", input);
    write_file(dir + "/RESOUT", kEarlierResout);
    const RunResult r =
        nlbar::test::run(row.args[0] == "-c" ? "/bin/sh" : exe("bararc"), row.args, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.err.size();) {
      const std::size_t lf = r.err.find('\n', at);
      lines.push_back(r.err.substr(at, lf - at));
      at = lf + 1;
    }
    ASSERT_GE(lines.size(), row.last.size()) << r.err;
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - static_cast<long>(row.last.size()), lines.end()),
        row.last);
    EXPECT_EQ(read_file(dir + "/RESOUT"), kEarlierResout);
  }
}

}  // namespace
