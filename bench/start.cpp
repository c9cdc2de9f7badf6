// nlbar_bench_start [RUNS [BIN-DIR]]: the cost of a tiny run against the cost of starting a
// process.
//
// A parameter study runs a program many times on small inputs, so the time from exec to exit
// matters more there than the speed of the analysis. Each program runs on a small input with
// limited output (a few increments, a report of a few KB) and /bin/true runs beside it,
// interleaved one for one, RUNS times each (default 1000), so that a change in the machine's
// load touches both alike. Each run is timed in this process from posix_spawn to the end of
// waitpid, console output to /dev/null. The medians and their ratio are printed. BIN-DIR runs
// the programs of another build (to compare two builds in the same conditions).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Program {
  const char* label;  // names the input and report files too
  const char* name;   // the program
  const char* exe;
  const char* input;
};

// Small inputs of each program: a shallow bar on a weak spring, a few steps, limited output.
const char* const kBarinc = R"(4  5.0E7  2500.0  0.0
0.0  25.0
0.0  0.0  0.0  -1.0
1  1  1  0
1
4
0.5
4.0  3  0
)";
const char* const kBarnew = R"(4  5.0E7  2500.0  0.0
0.0  25.0
0.0  0.0  0.0  -10.0
1  1  1  0
1
4
0.5
0.0  0.0  0.0  0.0
1.0E-6  0
)";
const char* const kBaritr = R"(4  1  5.0E7  1.0  0.3  0.0
0.0  2500.0
0.0  25.0
0.0  0.0  0.0  -1.0
1  1  1  0
1
4
0.5
4.0  3  0
1.0E-6  1
)";
const char* const kBararc = R"(4  1  2.0E5  10.0  0.0  0.0
0.0  100.0
0.0  5.0
0.0  0.0  0.0  -1.0
1  1  1  0
0
1.0  3  0  1  1  0  0
1.0E-6  1  10  0
4  50.0  0.01  0
1.0  1.0  0.1
)";
// bararc with fixed load increments: a run that writes no restart file (RESOUT is written, and
// flushed to the disk, only by a run with automatic increments).
const char* const kBararcFixed = R"(4  1  2.0E5  10.0  0.0  0.0
0.0  100.0
0.0  5.0
0.0  0.0  0.0  -1.0
1  1  1  0
0
0.5  3  0  0  0  0  0
1.0E-6  1  10  0
)";

double run_once(char* const* argv, const posix_spawn_file_actions_t* fa) {
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], fa, nullptr, argv, environ) != 0) return -1.0;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (runs < 1) {
    std::fprintf(stderr, "usage: nlbar_bench_start [RUNS [BIN-DIR]]\n");
    return 2;
  }
  Program programs[] = {{"barinc", "barinc", NLBAR_BARINC_EXE, kBarinc},
                        {"barnew", "barnew", NLBAR_BARNEW_EXE, kBarnew},
                        {"baritr", "baritr", NLBAR_BARITR_EXE, kBaritr},
                        {"bararc", "bararc", NLBAR_BARARC_EXE, kBararc},
                        {"bararc-fixed", "bararc", NLBAR_BARARC_EXE, kBararcFixed}};
  std::vector<std::string> other;
  if (argc > 2) {
    for (Program& p : programs) other.push_back(std::string(argv[2]) + "/" + p.name);
    for (std::size_t i = 0; i < other.size(); ++i) programs[i].exe = other[i].c_str();
  }
  char dir[] = "/tmp/nlbar-start-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
    std::perror("nlbar_bench_start: work directory");
    return 2;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::printf("%-12s %14s %14s %8s   (median of %d interleaved runs each)\n", "program", "run",
              "/bin/true", "ratio", runs);
  int failed = 0;
  for (const Program& p : programs) {
    const std::string input = std::string(p.label) + ".dat";
    const std::string report = std::string(p.label) + ".txt";
    std::ofstream(input, std::ios::binary) << p.input;
    std::string e = p.exe, i = input, r = report, t = "/bin/true";
    char* prog_argv[] = {e.data(), i.data(), r.data(), nullptr};
    char* true_argv[] = {t.data(), nullptr};
    std::vector<double> prog_t, true_t;
    for (int k = 0; k < runs; ++k) {
      true_t.push_back(run_once(true_argv, &fa));
      prog_t.push_back(run_once(prog_argv, &fa));
    }
    if (std::count(prog_t.begin(), prog_t.end(), -1.0) +
            std::count(true_t.begin(), true_t.end(), -1.0) >
        0) {
      std::printf("%-12s a run failed\n", p.label);
      ++failed;
    } else {
      const double a = median(prog_t), b = median(true_t);
      std::printf("%-12s %11.3f ms %11.3f ms %8.2f\n", p.label, a * 1e3, b * 1e3, a / b);
    }
    std::remove(input.c_str());
    std::remove(report.c_str());
  }
  // bararc leaves its restart files in the working directory.
  std::remove("RESOUT");
  std::remove("RESIN");
  if (chdir("/") != 0 || rmdir(dir) != 0) std::fprintf(stderr, "nlbar_bench_start: %s left\n", dir);
  return failed ? 1 : 0;
}
