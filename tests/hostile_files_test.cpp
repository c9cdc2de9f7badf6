// Report and restart files that cannot be used, run as a user would: reports on a full device,
// in a directory or over the input, a closed pipe as standard output, typed file names, damaged
// or huge RESIN files and a RESOUT that cannot be replaced. Every run must end with the
// expected message and exit code and leave the input and an earlier RESOUT as they were.

#include <algorithm>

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
      {"/dev/full", "/dev/full: error writing the report file: No space left on device"},
      {"in.dat/out.txt", "in.dat/out.txt: cannot create the report file: Not a directory"},
      {"sub", "sub: cannot create the report file: Is a directory"},
      {"in.dat", "in.dat: the report file is the input file in.dat; refusing to overwrite it"},
      {"./in.dat", "./in.dat: the report file is the input file in.dat; refusing to overwrite it"},
      {"link.txt", "link.txt: the report file is the input file in.dat; refusing to overwrite it"},
      {"hard.txt", "hard.txt: the report file is the input file in.dat; refusing to overwrite it"},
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

// A working directory removed before the run starts: no name can be made a full path, a
// relative name opens or creates nothing, and the restart files cannot be created. Each run
// ends with one line naming the file and exit code 2, never with an abort.
TEST(HostileFiles, RemovedWorkingDirectory) {
  const TempDir tmp("hostile_gone");
  const std::string& dir = tmp.path();
  const std::string gone_here = "No such file or directory";
  struct Row {
    std::string program;
    std::vector<std::string> args;  // "@" starts a name in the directory above the removed one
    std::string message;
  };
  const std::vector<Row> rows{
      {"barinc", {"in.dat", "out.txt"}, "in.dat: cannot open the input file: " + gone_here},
      {"barinc", {"@in.dat", "out.txt"}, "out.txt: cannot create the report file: " + gone_here},
      {"bararc", {"in.dat", "out.txt"}, "in.dat: cannot open the input file: " + gone_here},
      {"bararc",
       {"RESIN", "@out.txt"},
       "RESIN: the input file is RESIN, a file the program keeps in the working directory; "
       "refusing to use it as the input"},
      {"bararc", {"@in.dat", "@out.txt"}, "RESIN: cannot create the restart file: " + gone_here},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program + " " + row.args[0] + " " + row.args[1]);
    const Example& ex = *std::find_if(examples().begin(), examples().end(),
                                      [&](const Example& e) { return e.program == row.program; });
    write_file(dir + "/in.dat", input_of(ex));
    fs::create_directory(dir + "/gone");
    std::vector<std::string> args{"-c", "cd gone && rmdir ../gone && exec \"$0\" \"$@\"",
                                  exe(row.program)};
    for (const std::string& a : row.args) args.push_back(a[0] == '@' ? dir + "/" + a.substr(1) : a);
    const RunResult r = nlbar::test::run("/bin/sh", args, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, row.program + ": " + row.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir + "/gone"));
  }
  fs::remove_all(dir);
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
    EXPECT_EQ(r.err,
              ex.program + ": /dev/full: error writing the report file: No space left on device\n");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
    EXPECT_EQ(read_file(dir + "/RESOUT"), kEarlierResout);
  }
}

// Standard output a closed pipe (the reader of `program ... | head` gone): the stop message
// cannot be delivered, which ends the run with exit code 2 and a line on standard error, but
// the report is written whole and the run ends by itself.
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
    const std::string err = dir + "/err.txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(fds[1], 1);
      if (std::freopen(err.c_str(), "w", stderr) != nullptr && ::chdir(dir.c_str()) == 0)
        ::execl(program.c_str(), program.c_str(), "in.dat", "out.txt", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status))
        << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::string stop = ex.program;
    for (char& c : stop) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(read_file(err), ex.program + ": standard output: error writing the stop message \"" +
                                  stop + "\": Broken pipe\n");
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
  EXPECT_EQ(r.err,
            ex.program + ": /dev/full: error writing the report file: No space left on device\n");
}

TEST(HostileFiles, InputThatCannotBeRead) {
  const TempDir tmp("hostile_input");
  const std::string& dir = tmp.path();
  fs::create_directory(dir + "/sub");
  for (const auto& ex : examples()) {
    RunResult r = nlbar::test::run(exe(ex.program), {"none.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              ex.program + ": none.dat: cannot open the input file: No such file or directory\n");
    r = nlbar::test::run(exe(ex.program), {"sub", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, ex.program + ": sub: cannot open the input file: it is a directory\n");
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
  const std::string unit5 = ex.program + ": unit 5: the file name typed ";
  const std::vector<Row> rows{
      {"endless reply", std::string(100000, 'a'), 2, unit5 + "is longer than 4096 characters\n"},
      {"NUL in a reply", std::string("in.dat\0x\n", 9), 2, unit5 + "holds a NUL byte\n"},
      {"CR LF replies", "in.dat\r\nout.txt\r\n", 0, ""},
      {"blank replies, then the end", "\n  \t \r\nin.dat\n", 2,
       ex.program + ": unit 6: end of standard input while asking for the report file name\n"},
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
TEST(HostileRestart, DamagedResinEndsBeforeAnyIncrement) {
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
  const std::string not_restart = "RESIN: not a restart file: ";
  const std::vector<Row> rows{
      {"missing", nullptr,
       "RESIN: the restart file is missing (it has been created empty); a restart (IRES = 1) needs "
       "the RESOUT of an earlier run copied to RESIN"},
      {"empty", &empty, "RESIN: the file is empty"},
      {"40 bytes", &forty, not_restart + "the file ends inside a block of 80 bytes at byte 1"},
      {"wrong start byte", &bad_start, not_restart + "the start byte is 0x00, not 0x4B"},
      {"wrong closing byte", &bad_close,
       not_restart + "the block closing byte is 0x51 at byte 82, not its opening byte 0x50"},
      {"bytes after the end", &trailing, not_restart + "2 bytes follow the end byte at byte 83"},
      {"record of 40 bytes", &short_record,
       "RESIN: its record holds 40 bytes, fewer than the 80 of a restart record"},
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
  EXPECT_EQ(r.err, "bararc: RESIN: cannot open the restart file: it is a directory\n");
  EXPECT_TRUE(fs::is_empty(dir + "/RESIN"));
}

// RESIN is read through a buffer of 1 MiB: a file of exactly that size is read and found not
// to be a restart file, one byte more is refused for its size. Both leave RESIN and the
// earlier RESOUT as they were. The files are 0x4B and then 0x81 bytes: blocks of 128 bytes
// framed by 0x81 (130 bytes each) follow one another, 8065 of them fill bytes 1 to 1048450,
// and the 125 bytes left from byte 1048451 are too few for the next block.
TEST(HostileRestart, ResinAtAndOverTheSizeCap) {
  const std::size_t cap = 1u << 20;
  struct Row {
    std::size_t size;
    std::string message;
  };
  const std::vector<Row> rows{
      {cap, "RESIN: not a restart file: the file ends inside a block of 128 bytes at byte 1048451"},
      {cap + 1, "RESIN: the file is larger than 1048576 bytes: not a restart file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    const std::string resin = '\x4B' + std::string(row.size - 1, '\x81');
    const Outcome o = run_on("bararc", second_input(), &resin);
    expect_input_error("bararc", o, row.message, second_report());
    EXPECT_EQ(read_file(o.dir.path() + "/RESIN"), resin);
  }
}

// Memory that runs out for real: a restart run needs 1 MiB more than a fresh run of the same
// bar (the buffer RESIN is read through), so under the smallest address-space limit (in steps
// of 64 KiB) that lets the fresh run end normally, the restart runs out of memory. It ends with
// one line and exit code 2 and keeps the earlier RESOUT; 2 MiB more lets it end normally. (An
// address-sanitized build reserves far more address space than such a limit, so it skips.)
TEST(HostileRestart, OutOfMemoryEndsTheRunWithAMessage) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "address space limits do not apply under AddressSanitizer";
#endif
  const TempDir tmp("hostile_oom");
  const std::string& dir = tmp.path();
  write_file(dir + "/a.dat", input_of(first_run()));
  write_file(dir + "/in.dat", second_input());
  write_file(dir + "/RESIN", good_resin());
  auto run_limited = [&](std::size_t kib, const char* input) {
    write_file(dir + "/RESOUT", kEarlierResout);
    return nlbar::test::run(
        "/bin/sh",
        {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$1\" out.txt", exe("bararc"),
         input},
        dir);
  };
  std::size_t kib = 1024;
  while (kib < 262144 && run_limited(kib, "a.dat").code != 0) kib += 64;
  ASSERT_LT(kib, 262144u) << "no limit up to 256 MiB lets a fresh run end";
  SCOPED_TRACE(kib);
  const RunResult r = run_limited(kib, "in.dat");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "bararc: in.dat: out of memory\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir + "/RESOUT"), kEarlierResout);
  EXPECT_EQ(read_file(dir + "/RESIN"), good_resin());
  EXPECT_EQ(run_limited(kib + 2048, "in.dat").code, 0);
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
    EXPECT_EQ(r.err, "bararc: RESOUT: cannot open the restart file: it is a directory\n");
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
    EXPECT_EQ(r.err, "bararc: RESOUT: cannot create the restart file: Not a directory\n");
    EXPECT_EQ(read_file(dir + "/in.dat"), input);
  }
  {
    const TempDir tmp("hostile_resout_device");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", input);
    fs::create_symlink("/dev/full", dir + "/RESOUT");
    // A restart file must be a regular file: the link and the device stay as they were.
    const RunResult r = nlbar::test::run(exe("bararc"), {"in.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "bararc: RESOUT: cannot open the restart file: it is a device, not a regular file\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir + "/RESOUT")));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

}  // namespace
