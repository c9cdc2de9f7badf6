// Two runs side by side and runs ended by a real signal. The interleaving is made
// deterministic by the programs' test hook: NLBAR_TEST_HOLD=<point>:<file> makes a run create
// <file> when it reaches <point> ("lock": it holds its locks; "temporary": the new RESOUT is
// written but not yet in place) and wait while the file exists.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace {

namespace fs = std::filesystem;
using nlbar::test::exe;
using nlbar::test::file_exists;
using nlbar::test::read_file;
using nlbar::test::source_path;
using nlbar::test::TempDir;
using nlbar::test::write_file;

// A program started in `dir` and left running; standard output and error go to files beside
// the directory.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
        const std::string& hold = "", const std::string& io_tag = "")
      : io_(dir + ".io" + io_tag) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      if (!hold.empty()) ::setenv("NLBAR_TEST_HOLD", hold.c_str(), 1);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open((io_ + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const int err = ::open((io_ + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    std::error_code ec;
    fs::remove(io_ + ".out", ec);
    fs::remove(io_ + ".err", ec);
  }
  void signal(int sig) const { ::kill(pid_, sig); }
  // The exit code (-1 when killed by a signal).
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string err() const { return read_file(io_ + ".err"); }
  std::string out() const { return read_file(io_ + ".out"); }

 private:
  std::string io_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

// Waits until `file` exists (a held run has reached its point), for at most 20 s.
bool appears(const std::string& file) {
  for (int i = 0; i < 4000; ++i) {
    if (file_exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".RESOUT.", 0) == 0)
      found.push_back(e.path().filename().string());
  return found;
}

const std::string kEarlierResout = "\x4B\x50" + std::string(80, '\x11') + "\x50\x82";

// A directory with the first restart run's input and an earlier RESOUT.
std::string prepare(const TempDir& tmp) {
  write_file(tmp.path() + "/in.dat", read_file(source_path("examples/bararc/restart_1.dat")));
  write_file(tmp.path() + "/RESOUT", kEarlierResout);
  return tmp.path();
}

TEST(SideBySide, SecondRunInTheDirectoryIsRefusedWithNothingTouched) {
  const TempDir tmp("side_dir");
  const std::string d = prepare(tmp);
  const TempDir flags("side_flags");
  const std::string held = flags.path() + "/held";
  Child first(exe("bararc"), {"in.dat", "first.txt"}, d, "lock:" + held);
  ASSERT_TRUE(appears(held));
  write_file(d + "/second.txt", "earlier report");
  Child second(exe("bararc"), {"in.dat", "second.txt"}, d);
  EXPECT_EQ(second.wait(), 2);
  EXPECT_TRUE(std::regex_match(second.err(),
                               std::regex("bararc: RESOUT: another bararc is running with this "
                                          "restart file \\(it holds its lock\\); refusing to "
                                          "start\n")))
      << second.err();
  EXPECT_EQ(read_file(d + "/second.txt"), "earlier report");
  EXPECT_EQ(read_file(d + "/RESOUT"), kEarlierResout);
  fs::remove(held);
  EXPECT_EQ(first.wait(), 0) << first.err();
  EXPECT_NE(read_file(d + "/RESOUT"), kEarlierResout);
  EXPECT_EQ(temporaries(d), std::vector<std::string>{});
}

// Runs that name restart files of their own share a directory: while the first holds the lock
// of its RESOUT, the second runs through and writes its own.
TEST(SideBySide, RunsWithTheirOwnRestartFilesShareADirectory) {
  const TempDir tmp("side_own");
  const std::string d = prepare(tmp);
  const TempDir flags("side_own_flags");
  const std::string held = flags.path() + "/held";
  Child first(exe("bararc"), {"--resin", "a.in", "--resout", "a.out", "in.dat", "a.txt"}, d,
              "lock:" + held);
  ASSERT_TRUE(appears(held));
  Child second(exe("bararc"), {"--resin", "b.in", "--resout", "b.out", "in.dat", "b.txt"}, d, "",
               "b");
  EXPECT_EQ(second.wait(), 0) << second.err();
  EXPECT_EQ(second.out(), "BARARC\n");
  EXPECT_EQ(read_file(d + "/b.out").size(), 84u);
  fs::remove(held);
  EXPECT_EQ(first.wait(), 0) << first.err();
  EXPECT_EQ(read_file(d + "/a.out"), read_file(d + "/b.out"));
  EXPECT_EQ(read_file(d + "/RESOUT"), kEarlierResout);
}

TEST(SideBySide, SecondRunOnTheSameReportIsRefused) {
  const TempDir a("side_report_a");
  const TempDir b("side_report_b");
  const TempDir shared("side_report");
  const std::string report = shared.path() + "/report.txt";
  const std::string held = shared.path() + "/held";
  Child first(exe("bararc"), {"in.dat", report}, prepare(a), "lock:" + held);
  ASSERT_TRUE(appears(held));
  Child second(exe("bararc"), {"in.dat", report}, prepare(b));
  EXPECT_EQ(second.wait(), 2);
  EXPECT_EQ(second.err(), "bararc: " + report +
                              ": the report file is being written by another run (it is "
                              "locked); refusing to write it too\n");
  EXPECT_EQ(read_file(b.path() + "/RESOUT"), kEarlierResout);
  fs::remove(held);
  EXPECT_EQ(first.wait(), 0) << first.err();
  // The report is the first run's alone: one heading, one end-of-run block.
  const std::string text = read_file(report);
  EXPECT_EQ(text.find("AT END OF RUN"), text.rfind("AT END OF RUN"));
  EXPECT_NE(text.find("AT END OF RUN"), std::string::npos);
}

// Killed with its new RESOUT written but not yet in place: the earlier RESOUT stays, no
// temporary is left, and the lock has gone with the process.
TEST(SideBySide, KilledRunLeavesNoTemporaryAndNoLock) {
  const TempDir tmp("side_kill");
  const std::string d = prepare(tmp);
  const TempDir flags("side_kill_flags");
  const std::string held = flags.path() + "/held";
  {
    Child run(exe("bararc"), {"in.dat", "out.txt"}, d, "temporary:" + held);
    ASSERT_TRUE(appears(held));
    run.signal(SIGKILL);
    EXPECT_EQ(run.wait(), -1);
  }
  EXPECT_EQ(read_file(d + "/RESOUT"), kEarlierResout);
  EXPECT_EQ(temporaries(d), std::vector<std::string>{});
  Child next(exe("bararc"), {"in.dat", "out.txt"}, d);
  EXPECT_EQ(next.wait(), 0) << next.err();
}

// SIGTERM at the same moment: the report is whole, RESOUT as it was, exit 128 + 15.
TEST(Signals, TerminatedBeforeRestartFileIsInPlace) {
  const TempDir tmp("signal_term");
  const std::string d = prepare(tmp);
  const TempDir flags("signal_term_flags");
  const std::string held = flags.path() + "/held";
  Child run(exe("bararc"), {"in.dat", "out.txt"}, d, "temporary:" + held);
  ASSERT_TRUE(appears(held));
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait(), 143);
  EXPECT_EQ(run.err(), "bararc: interrupted by SIGTERM\n");
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(read_file(d + "/RESOUT"), kEarlierResout);
  EXPECT_EQ(temporaries(d), std::vector<std::string>{});
  const std::string report = read_file(d + "/out.txt");
  EXPECT_NE(report.find("AT END OF RUN"), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

// SIGINT in the middle of a long report: the run stops at a statement, its report ends with a
// whole line, exit 128 + 2.
TEST(Signals, InterruptedInTheMiddleOfAReport) {
  const TempDir tmp("signal_int");
  const std::string& d = tmp.path();
  // The spring example with 2147483647 increments and full output: megabytes a second.
  std::string s = read_file(source_path("examples/barinc/spring.dat"));
  s.replace(s.find("1.0  12  0"), 10, "1.0E-9  2147483647  1");
  write_file(d + "/in.dat", s);
  Child run(exe("barinc"), {"in.dat", "out.txt"}, d);
  auto size = [&] {
    std::error_code ec;
    const auto n = fs::file_size(d + "/out.txt", ec);
    return ec ? 0 : n;
  };
  for (int i = 0; i < 4000 && size() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(size(), 0u);
  run.signal(SIGINT);
  EXPECT_EQ(run.wait(), 130);
  EXPECT_EQ(run.err(), "barinc: interrupted by SIGINT\n");
  EXPECT_EQ(run.out(), "");
  const std::string report = read_file(d + "/out.txt");
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
  EXPECT_EQ(report.find('\0'), std::string::npos);
}

// SIGINT while a long run's trace is being written by its own thread: the rows gathered are
// written out before the run ends, every one of them whole (33 cells), the increments in order,
// and the end row with the exit code last.
TEST(Signals, InterruptedWithATraceLeavesWholeRows) {
  const TempDir tmp("signal_trace");
  const std::string& d = tmp.path();
  std::string s = read_file(source_path("examples/barinc/spring.dat"));
  s.replace(s.find("1.0  12  0"), 10, "1.0E-9  2147483647  0");
  write_file(d + "/in.dat", s);
  Child run(exe("barinc"), {"in.dat", "out.txt", "--trace", "t.csv"}, d);
  auto size = [&] {
    std::error_code ec;
    const auto n = fs::file_size(d + "/t.csv", ec);
    return ec ? 0 : n;
  };
  // More than the first pieces the writer hands to the file.
  for (int i = 0; i < 4000 && size() < (1u << 20); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(size(), 1u << 20);
  run.signal(SIGINT);
  EXPECT_EQ(run.wait(), 130);
  EXPECT_EQ(run.err(), "barinc: interrupted by SIGINT\n");
  const std::string trace = read_file(d + "/t.csv");
  ASSERT_EQ(trace.back(), '\n');
  const std::string end_row = "end" + std::string(29, ',') + "130,,,interrupted by SIGINT\n";
  ASSERT_GT(trace.size(), end_row.size());
  EXPECT_EQ(trace.substr(trace.size() - end_row.size()), end_row);
  long expected_inc = 1;
  bool header = false;
  for (std::size_t at = 0; at < trace.size() - end_row.size();) {
    const std::size_t end = trace.find('\n', at);
    const std::string line = trace.substr(at, end - at);
    at = end + 1;
    if (line.rfind("#", 0) == 0) continue;
    if (!header) {
      header = true;
      continue;
    }
    ASSERT_EQ(std::count(line.begin(), line.end(), ','), 32) << line;
    ASSERT_EQ(line.rfind("increment," + std::to_string(expected_inc) + ",", 0), 0u) << line;
    ++expected_inc;
  }
  EXPECT_GT(expected_inc, 1000);
}

// SIGINT at any report statement of a run that iterates with full output (baritr, modified
// Newton-Raphson, several passes an increment): however many passes the report shows, the
// trace has a row for each, one that the interrupt cut short after its test included.
TEST(Signals, InterruptedRunHasARowForEveryPassOfItsReport) {
  const TempDir tmp("signal_passes");
  const std::string& d = tmp.path();
  std::string s = read_file(source_path("examples/baritr/green_full.dat"));
  s.replace(s.find("2.0  7  0"), 9, "1.0E-4  140000  1");
  s.replace(s.find("1.0E-6  1 "), 10, "1.0E-12  2 ");
  write_file(d + "/in.dat", s);
  Child run(exe("baritr"), {"in.dat", "out.txt", "--trace", "t.csv"}, d);
  auto size = [&] {
    std::error_code ec;
    const auto n = fs::file_size(d + "/out.txt", ec);
    return ec ? 0 : n;
  };
  for (int i = 0; i < 4000 && size() < (2u << 20); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  run.signal(SIGINT);
  ASSERT_EQ(run.wait(), 130);
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  const std::size_t passes = count(read_file(d + "/out.txt"), " ITERN. NO. = ");
  EXPECT_GT(passes, 1000u);
  EXPECT_EQ(count(read_file(d + "/t.csv"), "\npass,"), passes);
}

// SIGKILL while a long run writes its trace: no end row is written, and barpath reads the
// whole rows there are and says that the trace ends early.
TEST(Signals, KilledRunsTraceIsKnownToBeCut) {
  const TempDir tmp("signal_kill_trace");
  const std::string& d = tmp.path();
  std::string s = read_file(source_path("examples/barinc/spring.dat"));
  s.replace(s.find("1.0  12  0"), 10, "1.0E-9  2147483647  0");
  write_file(d + "/in.dat", s);
  Child run(exe("barinc"), {"in.dat", "out.txt", "--trace", "t.csv"}, d);
  auto size = [&] {
    std::error_code ec;
    const auto n = fs::file_size(d + "/t.csv", ec);
    return ec ? 0 : n;
  };
  for (int i = 0; i < 4000 && size() < (1u << 20); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(size(), 1u << 20);
  run.signal(SIGKILL);
  EXPECT_EQ(run.wait(), -1);
  const std::string trace = read_file(d + "/t.csv");
  EXPECT_EQ(trace.find("\nend,"), std::string::npos);
  const nlbar::test::RunResult r = nlbar::test::run(exe("barpath"), {"t.csv"}, d);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::regex note(
      "barpath: t\\.csv: the trace ends early \\(the run was interrupted\\?\\): the path goes up "
      "to increment [0-9]+\n");
  EXPECT_TRUE(std::regex_match(r.err, note)) << r.err;
}

// At the prompt for a file name nothing is open yet: the run ends at once.
TEST(Signals, InterruptedAtThePrompt) {
  const TempDir tmp("signal_prompt");
  int keyboard[2];
  ASSERT_EQ(::pipe(keyboard), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(keyboard[0], 0);
    ::close(keyboard[1]);
    const int out = ::open((tmp.path() + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open((tmp.path() + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(out, 1);
    ::dup2(err, 2);
    const std::string program = exe("barinc");
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(keyboard[0]);
  for (int i = 0; i < 4000 && read_file(tmp.path() + "/out").find("UNIT 5? ") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(keyboard[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(read_file(tmp.path() + "/err"), "barinc: interrupted by SIGINT\n");
}

}  // namespace
