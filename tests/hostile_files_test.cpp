// Report and restart files that cannot be used, run as a user would: reports on a full device,
// in a directory or over the input, a closed pipe as standard output, typed file names, damaged
// or huge RESIN files and a RESOUT that cannot be replaced. Every run must end with the
// expected message and exit code and leave the input and an earlier RESOUT as they were.

#include "tests/support/hostile.h"

namespace {

using namespace nlbar::test::hostile;
namespace fs = std::filesystem;

// Report files that cannot be written, and reports that would overwrite the input. In each
// case the message names the file, the exit code is 2 and the input is untouched.
TEST(HostileFiles, ReportThatCannotBeWritten) {
  const Example& ex = examples()[0];
  const std::string input = input_of(ex);
  struct Row {
    std::string report;
    std::string message;
  };
  const std::vector<Row> rows{
      {"/dev/full", "error writing report file /dev/full"},
      {"in.dat/out.txt", "cannot create report file in.dat/out.txt: Not a directory"},
      {"sub", "cannot create report file sub: Is a directory"},
      {"in.dat", "report file in.dat is the input file in.dat; refusing to overwrite the input"},
      {"./in.dat",
       "report file ./in.dat is the input file in.dat; refusing to overwrite the input"},
      {"link.txt",
       "report file link.txt is the input file in.dat; refusing to overwrite the input"},
      {"hard.txt",
       "report file hard.txt is the input file in.dat; refusing to overwrite the input"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.report);
    const TempDir tmp("hostile_report");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", input);
    fs::create_directory(dir + "/sub");
    fs::create_symlink("in.dat", dir + "/link.txt");
    fs::create_hard_link(dir + "/in.dat", dir + "/hard.txt");
    const RunResult r = nlbar::test::run(exe(ex.program), {"in.dat", row.report}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, ex.program + ": " + row.message + "\n");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
    EXPECT_TRUE(fs::is_directory(dir + "/sub"));
    EXPECT_TRUE(fs::is_empty(dir + "/sub"));
  }
}

// Every program on a full device: exit code 2 and the message, and bararc keeps the earlier
// RESOUT (its example's report outgrows the write buffer, so the failure shows before the end
// of the run).
TEST(HostileFiles, FullDeviceForEveryProgram) {
  for (const Example& ex : examples()) {
    SCOPED_TRACE(ex.program);
    const TempDir tmp("hostile_full_all");
    const std::string& dir = tmp.path();
    const std::string input = input_of(ex);
    write_file(dir + "/in.dat", input);
    write_file(dir + "/RESOUT", kEarlierResout);
    const RunResult r = nlbar::test::run(exe(ex.program), {"in.dat", "/dev/full"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, ex.program + ": error writing report file /dev/full\n");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
    EXPECT_EQ(read_file(dir + "/RESOUT"), kEarlierResout);
  }
}

// Standard output a closed pipe (the reader of `program ... | head` gone): the stop message
// cannot be delivered, but the report is written whole and the run ends by itself.
TEST(HostileFiles, ClosedPipeAsStandardOutput) {
  for (const Example& ex : examples()) {
    SCOPED_TRACE(ex.program);
    const TempDir tmp("hostile_pipe");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", input_of(ex));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const std::string program = exe(ex.program);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(fds[1], 1);
      if (::chdir(dir.c_str()) == 0)
        ::execl(program.c_str(), program.c_str(), "in.dat", "out.txt", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status))
        << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(report_lines(dir + "/out.txt"), intact_report(ex));
  }
}

// A run that would write for ever onto a full device ends as soon as a write fails, rather
// than only when the report is closed.
TEST(HostileFiles, FullDeviceEndsARunOfCountlessIncrements) {
  const Example& ex = examples()[0];
  const auto lines = record_lines(ex);
  const std::string input = replace_value(lines, lines.size() - 1, 1, "2147483647");
  const TempDir tmp("hostile_full");
  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat", input);
  const RunResult r = nlbar::test::run(exe(ex.program), {"in.dat", "/dev/full"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, ex.program + ": error writing report file /dev/full\n");
}

TEST(HostileFiles, InputThatCannotBeRead) {
  const TempDir tmp("hostile_input");
  const std::string& dir = tmp.path();
  fs::create_directory(dir + "/sub");
  for (const auto& ex : examples()) {
    RunResult r = nlbar::test::run(exe(ex.program), {"none.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, ex.program + ": cannot open input file none.dat: No such file or directory\n");
    r = nlbar::test::run(exe(ex.program), {"sub", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, ex.program + ": cannot open input file sub: it is a directory\n");
    EXPECT_FALSE(fs::exists(dir + "/out.txt"));
  }
}

// File names typed on the keyboard: a reply of any length or content is taken or refused
// with one line, and CR LF ends a reply as LF does.
TEST(HostileFiles, TypedFileNames) {
  const Example& ex = examples()[0];
  const std::string input = input_of(ex);
  struct Row {
    const char* what;
    std::string keyboard;
    int code;
    std::string err;
  };
  const std::string unit5 = ex.program + ": the file name typed for unit 5 ";
  const std::vector<Row> rows{
      {"endless reply", std::string(100000, 'a'), 2, unit5 + "is longer than 4096 characters\n"},
      {"NUL in a reply", std::string("in.dat\0x\n", 9), 2, unit5 + "holds a NUL byte\n"},
      {"CR LF replies", "in.dat\r\nout.txt\r\n", 0, ""},
      {"blank replies, then the end", "\n  \t \r\nin.dat\n", 2,
       ex.program + ": end of standard input while asking for the report file name\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const TempDir tmp("hostile_typed");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", input);
    const RunResult r = nlbar::test::run(exe(ex.program), {}, dir, row.keyboard);
    EXPECT_EQ(r.code, row.code);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
    if (row.code == 0) {
      EXPECT_EQ(report_lines(dir + "/out.txt"), intact_report(ex));
    }
  }
}

// The restart files of bararc: the RESOUT of restart_1.dat is the good RESIN of restart_2.dat.
const Example& first_run() {
  return examples()[3];
}

std::string second_input() {
  const auto lines = split_keeping_ends(read_file(source_path("examples/bararc/restart_2.dat")));
  return join(lines, first_run().values.size());
}

const std::string& good_resin() {
  static const std::string resin = [] {
    const Outcome o = run_on("bararc", input_of(first_run()));
    EXPECT_EQ(o.result.code, 0) << o.result.err;
    return read_file(o.dir.path() + "/RESOUT");
  }();
  return resin;
}

const std::vector<std::string>& second_report() {
  static const std::vector<std::string> lines = [] {
    const Outcome o = run_on("bararc", second_input(), &good_resin());
    EXPECT_EQ(o.result.code, 0) << o.result.err;
    return report_lines(o.dir.path() + "/out.txt");
  }();
  return lines;
}

// A damaged RESIN ends a restart before its first increment, says what is wrong, and is left
// as it was, as is the earlier RESOUT.
TEST(HostileRestart, DamagedResinEndsTheRunBeforeAnyIncrement) {
  const std::string good = good_resin();
  ASSERT_EQ(good.size(), 84u);
  std::string bad_close = good;
  bad_close[82] = static_cast<char>(bad_close[82] ^ 1);
  const std::string short_record = "\x4B\x28" + good.substr(2, 40) + "\x28\x82";
  struct Row {
    const char* what;
    const std::string* resin;  // nothing: no RESIN at all
    std::string message;
  };
  const std::string empty, forty = good.substr(0, 40), bad_start = '\0' + good.substr(1),
                           trailing = good + "xy";
  const std::string not_restart = "restart file RESIN is not a restart file: ";
  const std::vector<Row> rows{
      {"missing", nullptr,
       "restart file RESIN is missing (it has been created empty); a restart (IRES = 1) needs "
       "the RESOUT of an earlier run copied to RESIN"},
      {"empty", &empty, "restart file RESIN is empty"},
      {"40 bytes", &forty, not_restart + "the file ends inside a block of 80 bytes at byte 1"},
      {"wrong start byte", &bad_start, not_restart + "the start byte is 0x00, not 0x4B"},
      {"wrong closing byte", &bad_close,
       not_restart + "the block closing byte is 0x51 at byte 82, not its opening byte 0x50"},
      {"bytes after the end", &trailing, not_restart + "2 bytes follow the end byte at byte 83"},
      {"record of 40 bytes", &short_record,
       "restart file RESIN: its record holds 40 bytes, fewer than the 80 of a restart record"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Outcome o = run_on("bararc", second_input(), row.resin);
    expect_input_error("bararc", o, row.message, second_report());
    EXPECT_EQ(read_file(o.dir.path() + "/RESIN"), row.resin ? *row.resin : "");
    for (const auto& line : report_lines(o.dir.path() + "/out.txt"))
      EXPECT_EQ(line.find("INCREMENT NO."), std::string::npos);
  }

  const TempDir tmp("hostile_resin_dir");

  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat", second_input());
  fs::create_directory(dir + "/RESIN");
  const RunResult r = nlbar::test::run(exe("bararc"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "bararc: cannot open restart file RESIN: it is a directory\n");
  EXPECT_TRUE(fs::is_empty(dir + "/RESIN"));
}

// A RESIN far larger than a restart file, read with too little memory for it: a message line
// and exit code 2, not a crash, and both restart files as they were. (An address-sanitized
// build reserves more address space than the limit allows, so it skips this.)
TEST(HostileRestart, HugeResinWithLittleMemory) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "address space limits do not apply under AddressSanitizer";
#endif
  const TempDir tmp("hostile_resin_huge");
  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat", second_input());
  write_file(dir + "/RESOUT", kEarlierResout);
  auto run_limited = [&] {
    return nlbar::test::run(
        "/bin/sh", {"-c", "ulimit -v 200000 && exec \"$0\" in.dat out.txt", exe("bararc")}, dir);
  };
  // The limit leaves room for a run with a good RESIN.
  write_file(dir + "/RESIN", good_resin());
  ASSERT_EQ(run_limited().code, 0);
  write_file(dir + "/RESOUT", kEarlierResout);

  const std::string resin(160u << 20, '\x81');
  write_file(dir + "/RESIN", resin);
  const RunResult r = run_limited();
  EXPECT_EQ(r.code, 2);
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.rfind("bararc: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(read_file(dir + "/RESOUT"), kEarlierResout);
  EXPECT_EQ(fs::file_size(dir + "/RESIN"), resin.size());
  fs::remove_all(dir);
}

// RESOUT in the way: a directory, or a link that leads nowhere usable, stops the run at the
// start and nothing is written through it; a link to a device is replaced by the new file
// rather than written through.
TEST(HostileRestart, ResoutThatCannotBeReplaced) {
  const std::string input = input_of(first_run());
  {
    const TempDir tmp("hostile_resout_dir");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", input);
    fs::create_directory(dir + "/RESOUT");
    write_file(dir + "/RESOUT/kept", "kept");
    const RunResult r = nlbar::test::run(exe("bararc"), {"in.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "bararc: cannot open restart file RESOUT: it is a directory\n");
    EXPECT_EQ(read_file(dir + "/RESOUT/kept"), "kept");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
  }
  {
    const TempDir tmp("hostile_resout_link");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", input);
    fs::create_symlink("in.dat/RESOUT", dir + "/RESOUT");
    const RunResult r = nlbar::test::run(exe("bararc"), {"in.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "bararc: cannot create restart file RESOUT: Not a directory\n");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
  }
  {
    const TempDir tmp("hostile_resout_device");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", input);
    fs::create_symlink("/dev/full", dir + "/RESOUT");
    const RunResult r = nlbar::test::run(exe("bararc"), {"in.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/RESOUT")));
    EXPECT_EQ(read_file(dir + "/RESOUT"), good_resin());
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

}  // namespace
