// barpath's outputs beside running programs: an output that a program holds locked is refused
// with every file as it was, an output that barpath writes is refused to a program, and a call
// that fails or is interrupted leaves no output and no temporary behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "common/output/outfile.h"
#include "tests/support/barpath.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

namespace fs = std::filesystem;

// A program left running in `dir`, its standard output and error in files beside it.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
        const std::string& hold = "")
      : io_(dir + ".io") {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      if (!hold.empty()) ::setenv("NLBAR_TEST_HOLD", hold.c_str(), 1);
      ::dup2(::open((io_ + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
      ::dup2(::open((io_ + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (!waited_) ::kill(pid_, SIGKILL), wait();
    std::error_code ec;
    fs::remove(io_ + ".out", ec);
    fs::remove(io_ + ".err", ec);
  }
  void signal(int sig) const { ::kill(pid_, sig); }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string err() const { return read_file(io_ + ".err"); }

 private:
  std::string io_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

// Waits (at most 20 s) until `found` holds.
template <class F>
bool eventually(F found) {
  for (int i = 0; i < 4000; ++i) {
    if (found()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The names in `dir` that are not in `before`.
std::vector<std::string> added(const std::string& dir, const std::vector<std::string>& before) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (std::find(before.begin(), before.end(), n) == before.end()) out.push_back(n);
  }
  return out;
}

std::vector<std::string> names_in(const std::string& dir) {
  return added(dir, {});
}

// ---- Outputs that a running program holds ----

enum class Holder { bararc_run, lock_taken };

struct HeldCase {
  const char* name;
  Holder holder;
  std::vector<std::string> held;  // lock_taken: the files locked, as a program locks them
  std::vector<std::string> args;
  const char* message;
};

class HeldOutput : public ::testing::TestWithParam<HeldCase> {};

// The call is refused with one line and exit 2, before it writes anything: every file keeps its
// bytes, and neither an output nor a temporary appears.
TEST_P(HeldOutput, RefusedWithEveryFileAsItWas) {
  const HeldCase& c = GetParam();
  const TempDir tmp(std::string("barpath_held_") + c.name);
  const std::string d = tmp.path();
  copy_fixture("arc.trace.csv", d, "t0.csv");
  write_file(d + "/in.dat", read_file(source_path("examples/bararc/restart_1.dat")));
  write_file(d + "/run.txt", "earlier report\n");
  write_file(d + "/tl.csv", "earlier trace\n");
  fs::create_symlink("run.txt", d + "/link.txt");
  const TempDir flags("barpath_held_flags");
  std::optional<Child> program;
  std::vector<std::unique_ptr<OutputFile>> locks;
  if (c.holder == Holder::bararc_run) {
    // Held once it has opened (and locked) its report and trace, before it writes them.
    program.emplace(exe("bararc"),
                    std::vector<std::string>{"--trace", "tl.csv", "in.dat", "run.txt"}, d,
                    "lock:" + flags.path() + "/held");
    ASSERT_TRUE(eventually([&] { return file_exists(flags.path() + "/held"); }));
  }
  for (const std::string& f : c.held) {
    locks.push_back(std::make_unique<OutputFile>());
    locks.back()->open(d + "/" + f, "report file");
  }
  const std::vector<std::string> before = names_in(d);
  const std::string report = read_file(d + "/run.txt"), trace = read_file(d + "/tl.csv");
  RunResult r = barpath(c.args, d);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(c.message) + "\n");
  EXPECT_EQ(read_file(d + "/run.txt"), report);
  EXPECT_EQ(read_file(d + "/tl.csv"), trace);
  EXPECT_TRUE(fs::is_symlink(d + "/link.txt"));
  EXPECT_EQ(added(d, before), std::vector<std::string>{});
  if (program) {
    fs::remove(flags.path() + "/held");
    EXPECT_EQ(program->wait(), 0) << program->err();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldOutput,
    ::testing::Values(
        HeldCase{"bararc_writes_the_report_and_the_trace",
                 Holder::bararc_run,
                 {},
                 {"t0.csv", "--csv", "run.txt", "--html", "tl.csv"},
                 "barpath: run.txt: the output of --csv is being written by another run (it is "
                 "locked); refusing to write it too"},
        HeldCase{"only_the_last_output",
                 Holder::lock_taken,
                 {"tl.csv"},
                 {"t0.csv", "--csv", "o.csv", "--svg", "o.svg", "--html", "tl.csv"},
                 "barpath: tl.csv: the output of --html is being written by another run (it is "
                 "locked); refusing to write it too"},
        HeldCase{"through_a_symbolic_link",
                 Holder::lock_taken,
                 {"run.txt"},
                 {"t0.csv", "--svg", "link.txt"},
                 "barpath: link.txt: the output of --svg is being written by another run (it is "
                 "locked); refusing to write it too"},
        HeldCase{"bararc_trace_as_a_plot",
                 Holder::bararc_run,
                 {},
                 {"t0.csv", "--svg", "p.svg", "--svg", "tl.csv"},
                 "barpath: tl.csv: the output of --svg is being written by another run (it is "
                 "locked); refusing to write it too"}),
    [](const auto& info) { return std::string(info.param.name); });

// While barpath writes an output (here: waiting for its input from a FIFO), a program asked
// for the same report is refused and changes nothing; then barpath puts its table in place,
// keeping the earlier file's permission bits.
TEST(BarpathOutputs, ProgramIsRefusedAnOutputThatBarpathWrites) {
  const TempDir tmp("barpath_holds");
  const std::string d = tmp.path();
  write_file(d + "/in.dat", read_file(source_path("examples/bararc/restart_1.dat")));
  write_file(d + "/r.txt", "earlier\n");
  ::chmod((d + "/r.txt").c_str(), 0640);
  ASSERT_EQ(::mkfifo((d + "/t.csv").c_str(), 0600), 0);
  Child writer(exe("barpath"), {"t.csv", "--csv", "r.txt"}, d);
  auto temporary = [&] {
    for (const std::string& n : names_in(d))
      if (n.rfind(".r.txt.", 0) == 0) return true;
    return false;
  };
  ASSERT_TRUE(eventually(temporary));
  RunResult program = run(exe("bararc"), {"in.dat", "r.txt"}, d);
  EXPECT_EQ(program.code, 2);
  EXPECT_EQ(program.err,
            "bararc: r.txt: the report file is being written by another run (it is locked); "
            "refusing to write it too\n");
  EXPECT_EQ(read_file(d + "/r.txt"), "earlier\n");
  write_file(d + "/t.csv", read_file(source_path("tests/data/barpath/restrained.trace.csv")));
  EXPECT_EQ(writer.wait(), 0) << writer.err();
  EXPECT_EQ(read_file(d + "/r.txt").substr(0, 11), "report,inc,");
  struct stat st {};
  ASSERT_EQ(::stat((d + "/r.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(temporary());
}

// ---- Calls that fail or are interrupted leave nothing ----

struct FailCase {
  const char* name;
  std::string shell;    // run by /bin/sh in the directory; $B is barpath
  const char* message;  // the last line on standard error
  int code;
};

class FailedCall : public ::testing::TestWithParam<FailCase> {};

// Every earlier output keeps its bytes, no new one appears, and no temporary is left.
TEST_P(FailedCall, LeavesEveryOutputAsItWas) {
  const FailCase& c = GetParam();
  const TempDir tmp(std::string("barpath_fail_") + c.name);
  const std::string d = tmp.path();
  copy_fixture("barinc_short.txt", d, "r.txt");
  std::string bad = read_file(d + "/r.txt");
  bad.replace(bad.find("-160.51"), 7, "-16O.51");
  write_file(d + "/bad.txt", bad);
  write_file(d + "/o.csv", "earlier table\n");
  const std::vector<std::string> before = names_in(d);
  RunResult r = run("/bin/sh", {"-c", "B=" + exe("barpath") + "; " + c.shell}, d);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(split(r.err, "\n").back(), c.message);
  EXPECT_EQ(read_file(d + "/o.csv"), "earlier table\n");
  EXPECT_EQ(added(d, before), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCall,
    ::testing::Values(
        // The table of the first report is complete before the second is found bad.
        FailCase{"later_input_bad", "exec $B r.txt bad.txt --csv o.csv --svg o.svg",
                 "barpath: bad.txt, line 116: cannot read \"-16O.51\" after \"AXIAL FORCE AN =\" "
                 "as a number",
                 2},
        // The table fits under the file-size limit, the plot does not: the table is not put
        // in place either.
        FailCase{"later_output_cannot_be_written",
                 "trap '' XFSZ; ulimit -f 4; exec $B r.txt --csv o.csv --svg o.svg",
                 "barpath: o.svg: cannot write the file (File too large)", 2},
        FailCase{"plot_refused_after_reading",
                 "exec $B r.txt --csv o.csv --svg c.svg --plot convergence",
                 "barpath: --plot convergence: r.txt is of barinc, which does not iterate", 2},
        FailCase{"output_in_a_missing_folder", "exec $B r.txt --csv o.csv --svg no/p.svg",
                 "barpath: no/p.svg: cannot create the output of --svg: No such file or directory",
                 2}),
    [](const auto& info) { return std::string(info.param.name); });

// An interrupt while barpath reads ends the call with the programs' message and code, its
// temporaries removed and the earlier output as it was.
TEST(BarpathOutputs, InterruptLeavesNothing) {
  const TempDir tmp("barpath_interrupt");
  const std::string d = tmp.path();
  write_file(d + "/o.csv", "earlier table\n");
  ASSERT_EQ(::mkfifo((d + "/t.csv").c_str(), 0600), 0);
  const std::vector<std::string> before = names_in(d);
  Child call(exe("barpath"), {"t.csv", "--csv", "o.csv"}, d);
  ASSERT_TRUE(eventually([&] { return added(d, before).size() == 1; }));  // its temporary
  const int fifo = ::open((d + "/t.csv").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  call.signal(SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string trace = read_file(source_path("tests/data/barpath/restrained.trace.csv"));
  ASSERT_EQ(::write(fifo, trace.data(), trace.size()), static_cast<ssize_t>(trace.size()));
  ::close(fifo);
  EXPECT_EQ(call.wait(), 143);
  EXPECT_EQ(call.err(), "barpath: interrupted by SIGTERM\n");
  EXPECT_EQ(read_file(d + "/o.csv"), "earlier table\n");
  EXPECT_EQ(added(d, before), std::vector<std::string>{});
}

// An output that cannot be put in place when the others are (here: its name became a
// directory while barpath read its input from a FIFO) takes the outputs put in place before
// it away again: the call leaves none of its outputs and no temporary.
TEST(BarpathOutputs, LaterOutputThatCannotBePutInPlaceTakesTheEarlierAway) {
  const TempDir tmp("barpath_rename");
  const std::string d = tmp.path();
  ASSERT_EQ(::mkfifo((d + "/t.csv").c_str(), 0600), 0);
  Child call(exe("barpath"), {"t.csv", "--csv", "a.csv", "--svg", "b.svg"}, d);
  auto temporaries = [&] {
    int n = 0;
    for (const std::string& name : names_in(d)) n += name.rfind(".", 0) == 0;
    return n;
  };
  ASSERT_TRUE(eventually([&] { return temporaries() == 2; }));
  fs::remove(d + "/b.svg");
  fs::create_directories(d + "/b.svg/in");
  write_file(d + "/t.csv", read_file(source_path("tests/data/barpath/restrained.trace.csv")));
  EXPECT_EQ(call.wait(), 2);
  EXPECT_TRUE(std::regex_match(
      call.err(), std::regex("barpath: b\\.svg: cannot put the output of --svg in place "
                             "\\(renaming \\./\\.b\\.svg\\.[0-9a-f]{16}\\.tmp\\): Is a "
                             "directory; no output written\n")))
      << call.err();
  EXPECT_FALSE(file_exists(d + "/a.csv"));
  EXPECT_EQ(temporaries(), 0);
}

}  // namespace
}  // namespace nlbar::test
