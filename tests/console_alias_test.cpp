// Standard output or standard error redirected to a file of the run: the report and the trace
// are written from their first byte through descriptors of their own, so a console line would
// land over them (or at the end of the input or a restart file). Each such run is refused
// before any file is opened, by any name or link of the file, and leaves the files as the
// redirection left them; a console on a device or on another file is no alias.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/hostile.h"

namespace {

using namespace nlbar::test::hostile;
namespace fs = std::filesystem;

struct Alias {
  const char* what;
  std::string command;   // the program and its options, before the names in.dat r.txt
  std::string redirect;  // of the program's descriptors, in the shell
  std::string message;   // of the refusal, after "<program>: "; empty: the run goes on
  std::string file;      // a file that must hold `kept` after the run
  std::string kept;
};

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t end = std::min(s.find(' ', at), s.size());
    w.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  return w;
}

const Example& example_of(const std::string& program) {
  for (const Example& ex : examples())
    if (ex.program == program) return ex;
  return examples()[0];
}

TEST(ConsoleAlias, ConsoleOnAFileOfTheRunIsRefused) {
  const std::string stop = "; refusing to write the stop message into it";
  const std::string errors = "; refusing to write error lines into it";
  const std::string resout = "RESOUT, a file the program keeps in the working directory";
  const std::string earlier = "an earlier file\n";
  const std::vector<Alias> rows{
      // Unrefused, the stop message lands over the first bytes of the trace, with exit code 0.
      {"stdout is the trace", "bararc --trace t.csv", "> t.csv",
       "t.csv: standard output is the trace file" + stop, "t.csv", ""},
      {"stdout appends to the report", "barinc", ">> r.txt",
       "r.txt: standard output is the report file" + stop, "r.txt", earlier},
      {"stdout a hard link of the report", "barnew", ">> hard.txt",
       "r.txt: standard output is the report file" + stop, "r.txt", earlier},
      {"stdout a symbolic link to the trace", "baritr --trace t.csv", ">> link.csv",
       "t.csv: standard output is the trace file" + stop, "t.csv", earlier},
      {"stdout appends to the input", "barinc", ">> in.dat",
       "in.dat: standard output is the input file" + stop, "", ""},
      {"stdout is RESOUT", "bararc", ">> RESOUT", "RESOUT: standard output is " + resout + stop,
       "RESOUT", earlier},
      {"stdout is the file of --resin", "bararc --resin old.res", ">> old.res",
       "old.res: standard output is old.res, the file given by --resin" + stop, "old.res", earlier},
      // The refusal goes where standard error goes: after the earlier report.
      {"stderr is the report", "baritr", "2>> r.txt",
       "r.txt: standard error is the report file" + errors, "r.txt", earlier},
      {"stdout on /dev/null", "barinc", "> /dev/null", "", "", ""},
      {"stdout on another file", "barinc", "> log.txt", "", "log.txt", "BARINC\n"},
  };
  for (const Alias& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<std::string> command = words(row.command);
    const std::string& program = command[0];
    const Example& ex = example_of(program);
    const TempDir tmp("console_alias");
    const std::string& dir = tmp.path();
    const std::string input = input_of(ex);
    write_file(dir + "/in.dat", input);
    for (const char* f : {"r.txt", "t.csv", "RESOUT", "old.res"})
      write_file(dir + "/" + f, earlier);
    fs::create_hard_link(dir + "/r.txt", dir + "/hard.txt");
    fs::create_symlink("t.csv", dir + "/link.csv");
    std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" " + row.redirect, exe(program)};
    args.insert(args.end(), command.begin() + 1, command.end());
    args.insert(args.end(), {"in.dat", "r.txt"});
    const RunResult r = nlbar::test::run("/bin/sh", args, dir);
    const std::string line = row.message.empty() ? "" : program + ": " + row.message + "\n";
    const bool on_stderr = row.redirect[0] != '2';
    EXPECT_EQ(r.code, row.message.empty() ? 0 : 2);
    EXPECT_EQ(r.err, on_stderr ? line : "");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
    if (!row.file.empty()) {
      EXPECT_EQ(read_file(dir + "/" + row.file), row.kept + (on_stderr ? "" : line));
    }
    if (row.message.empty()) {
      EXPECT_EQ(report_lines(dir + "/r.txt"), intact_report(ex));
    }
  }
}

}  // namespace
