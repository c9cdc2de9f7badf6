// The fuzz targets and the rules they check on every input.
#include "tests/fuzz/targets.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/frame/frame.h"
#include "common/input/reader.h"
#include "common/stop/stop.h"
#include "restart/restart.h"
#include "restart/truss_record.h"
#include "tests/support/text.h"
#include "tests/support/tmpdir.h"
#include "tools/barpath/fields_rows.h"
#include "tools/barpath/lines.h"

namespace nlbar::fuzz {

namespace {

const char* const kInputName = "fuzz.dat";
const char* const kReportName = "fuzz.txt";

// A broken rule is a finding: say which and abort, so that the fuzzer keeps the input.
void require(bool ok, const char* rule, const std::string& detail = "") {
  if (ok) return;
  std::fputs("fuzz rule broken: ", stderr);
  std::fputs(rule, stderr);
  std::fputs("\n  ", stderr);
  std::fputs(detail.c_str(), stderr);
  std::fputs("\n", stderr);
  std::abort();
}

int count_lines(std::string_view text) {
  int n = 1;
  for (char c : text) n += c == '\n';
  return n;
}

// A message is one line of printable text (bytes 32 and up; a value quoted from the input may
// carry bytes beyond 127).
bool one_clean_line(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (static_cast<unsigned char>(c) < 32) return false;
  return true;
}

// The line number a message of the input file gives after "<file>, ...line ", if any.
long message_line(std::string_view message) {
  const auto at = message.find("line ");
  if (at == std::string_view::npos) return -1;
  return std::strtol(std::string(message.substr(at + 5, 12)).c_str(), nullptr, 10);
}

// Every report line ends in CR LF and nothing else of the report is a line end.
void require_report_lines(std::string_view report) {
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '\r')
      require(i + 1 < report.size() && report[i + 1] == '\n', "CR without LF in the report");
    if (report[i] == '\n') require(i > 0 && report[i - 1] == '\r', "LF without CR in the report");
  }
  require(report.empty() || report.back() == '\n', "report ends inside a line");
}

// The report device of a fuzz run: it takes up to kReportBudget bytes and then fails as a full
// disk does. The budget bounds the work of any one input (every pass of an iteration writes
// a line, whatever the pass limit an input asks for) and sends the write-failure path through
// the fuzzer as well.
constexpr std::size_t kReportBudget = 1u << 20;

class BudgetDevice : public std::streambuf {
 public:
  std::string taken;
  bool full = false;

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::size_t room = kReportBudget - taken.size();
    const std::size_t k = static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    taken.append(s, k);
    full = full || k < static_cast<std::size_t>(n);
    return static_cast<std::streamsize>(k);
  }
};

// Whether message `m` (after "<program>: ") begins with `file` followed by "," or ":".
bool begins_with_file(std::string_view m, std::string_view file) {
  return m.substr(0, file.size()) == file && m.size() > file.size() &&
         (m[file.size()] == ',' || m[file.size()] == ':');
}

// The error line of a run that ended on bad input or a file fault: one line that begins with
// "<program>: " and one of the run's files (the input, the report, the files the program
// keeps by fixed name: RESIN, RESOUT) followed by "," or ":"; a line of the input it names
// is one the input has.
void require_error_line(const ProgramInfo& info, const std::string& e, std::string_view input) {
  require(e.back() == '\n' && one_clean_line(std::string_view(e).substr(0, e.size() - 1)),
          "error is not one line", e);
  const std::string prog = test::lower(info.name) + ": ";
  require(e.rfind(prog, 0) == 0, "error does not start with the program's name", e);
  const std::string_view m = std::string_view(e).substr(prog.size(), e.size() - prog.size() - 1);
  bool named = begins_with_file(m, kInputName) || begins_with_file(m, kReportName);
  for (const std::string& f : info.fixed_files) named = named || begins_with_file(m, f);
  require(named, "error does not name one of the run's files", e);
  if (m.rfind(std::string(kInputName) + ",", 0) == 0)
    require(message_line(m) >= 1 && message_line(m) <= count_lines(input),
            "error names a line the input does not have", e);
}

// One in-process run of a program on `input`, with the rules of its outcome (a stop it ends
// with is one of the program's stops). Returns the exit code; `reached_end` tells whether the
// run ended with the program's own stop message.
int run_program_on(const programs::Program& program, std::string_view input,
                   bool* reached_end = nullptr) {
  const ProgramInfo& info = *program.info;
  std::istringstream in{std::string(input)};
  BudgetDevice device;
  std::ostream report(&device);
  std::ostringstream out, err;
  std::istringstream keyboard;
  Console console{keyboard, out, err};
  const int code = run_streams(info, in, kInputName, report, kReportName, console, program.body,
                               RunLimits{kMaxIncrements});
  const std::string o = out.str(), e = err.str();
  if (device.full) {
    // The write error is the last line, whatever ended the run: warnings on the input may come
    // first, then the error that ended the run when another did (a write that failed is found
    // at the next block or at the end, after the run may have ended for a reason of its own).
    // A stop message is shown only once the report before it is out, so none is.
    const std::string written =
        test::lower(info.name) + ": " + kReportName + ": error writing the report file\n";
    require(code == kExitInput && e.size() >= written.size() &&
                e.compare(e.size() - written.size(), written.size(), written) == 0,
            "a failed report write did not end the run with its message and exit code 2", e);
    require(o.empty(), "a stop message shown although its report was cut", o);
    const std::string before = e.substr(0, e.size() - written.size());
    for (std::size_t at = 0; at < before.size();) {
      const std::size_t lf = before.find('\n', at);
      require_error_line(info, before.substr(at, lf + 1 - at), input);
      require(lf + 1 == before.size() ||
                  before.compare(at, test::lower(info.name).size() + 2 + std::strlen(kInputName),
                                 test::lower(info.name) + ": " + std::string(kInputName)) == 0,
              "a line before the run's own error is not a warning on the input", e);
      at = lf + 1;
    }
    return code;
  }
  require_report_lines(device.taken);
  require(code == kExitNormal || code == kExitAnalysis || code == kExitInput, "unknown exit code");
  // Standard error holds lines in the form of input errors: warnings on values that are
  // accepted, then the error of a refused run or the explanation of a stop; a run that reaches
  // its end may close with its count of failed increments instead.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < e.size();) {
    const std::size_t lf = e.find('\n', at);
    require(lf != std::string::npos, "standard error does not end with a line end", e);
    lines.push_back(e.substr(at, lf + 1 - at));
    at = lf + 1;
  }
  const bool normal_stop = o == info.name + "\n";
  if (reached_end != nullptr) *reached_end = normal_stop;
  std::string failed_count;
  if (normal_stop && !lines.empty() &&
      lines.back().find(" increments failed") != std::string::npos) {
    failed_count = lines.back();
    lines.pop_back();
  }
  for (const std::string& line : lines) require_error_line(info, line, input);
  if (o.empty()) {
    require(code == kExitInput && !lines.empty(), "a run ended with neither stop nor error", e);
    return code;
  }
  require(
      !o.empty() && o.back() == '\n' && one_clean_line(std::string_view(o).substr(0, o.size() - 1)),
      "stop message is not one line", o);
  const std::string stop = o.substr(0, o.size() - 1);
  if (normal_stop) {
    require(code == kExitNormal || (code == kExitAnalysis && !failed_count.empty()),
            "the program's own stop with an exit code other than 0, and no failed increments", e);
    return code;
  }
  require(code != kExitNormal, "exit code 0 without the program's own stop", o);
  bool known = false;
  for (std::string_view s : program.stops) known = known || (!s.empty() && stop == s);
  require(known, "unknown stop message", o);
  require((code == kExitInput) == (stop.rfind("INPUT", 0) == 0 || stop == "LSLOOP 1"),
          "stop message with the wrong exit code", o);
  return code;
}

}  // namespace

int reader(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::istringstream in{std::string(input)};
  Reader IR(in, kInputName);
  // Groups of one to four values, integers and reals mixed, until the file runs out: every
  // read starts on a new line, so the loop ends after at most one read per line.
  try {
    for (int group = 0;; ++group) {
      auto r = IR.read();
      for (int i = 0; i <= group % 4; ++i) {
        if ((group + i) % 3 == 0) {
          int v = 0;
          r(v, "I", i + 1);
        } else {
          double v = 0.0;
          r(v, "R", i + 1);
          require(std::isfinite(v), "the reader gave a value that is not finite", IR.last_text());
        }
        require(IR.last_line() >= 1 && IR.last_line() <= count_lines(input),
                "value taken from a line the input does not have");
        require(IR.last_text().size() <= 100, "value text longer than a value can be");
      }
      r.finish();
    }
  } catch (const InputError& e) {
    const std::string m = e.what();
    require(one_clean_line(m), "reader message is not one clean line", m);
    // A fault of the file as a whole (its line ends, say) names the file alone; any other
    // names the file and the line.
    if (e.line() == 0) {
      require(m.rfind(std::string(kInputName) + ": ", 0) == 0,
              "reader message about the whole file does not name it", m);
    } else {
      require(m.rfind(std::string(kInputName) + ", line ", 0) == 0,
              "reader message does not name the file and line", m);
      require(message_line(m) >= 1 && message_line(m) <= count_lines(input),
              "reader message names a line the input does not have", m);
    }
  }
  return 0;
}

int restart(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> records;
  try {
    records = arc::unframe_records(file);
  } catch (const std::runtime_error& e) {
    require(one_clean_line(e.what()), "restart message is not one clean line", e.what());
    return 0;
  }
  // The framing of a list of non-empty records is unique, so a file read without complaint
  // is exactly the file its records frame to.
  for (const std::string& r : records) require(!r.empty(), "empty record read");
  require(arc::frame_records(records) == file, "records do not frame back to the file read");
  if (!records.empty() && records[0].size() >= arc::kRestartBytes) {
    const arc::RestartRecord rec = arc::unpack_restart(records[0]);
    require(arc::pack_restart(rec) == records[0].substr(0, arc::kRestartBytes),
            "restart record does not pack back to its bytes");
  }
  return 0;
}

namespace {

// A program without files of its own: one run on the bytes as its input.
int plain_run(const programs::Program& program, const std::uint8_t* data, std::size_t size) {
  run_program_on(program, {reinterpret_cast<const char*>(data), size});
  return 0;
}

// A program with restart files (ProgramInfo::fixed_files: the one it reads, RESIN, and the one
// it writes, RESOUT): the bytes up to kResinMarker are its input, those after it its RESIN.
int run_with_files(const programs::Program& program, const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const std::string& resin_name = program.info->fixed_files.at(0);
  const std::string& resout_name = program.info->fixed_files.at(1);
  // The restart files are in the working directory: each run gets a private one of its own,
  // removed after it, and the caller's is restored. A broken rule aborts before the removal,
  // so the files of a finding stay.
  const test::TempDir work("fuzz_" + std::string(program.name), test::TempDir::never);
  const fs::path dir = work.path();
  struct Back {
    fs::path to = fs::current_path();
    ~Back() { fs::current_path(to); }
  } back;
  fs::current_path(dir);

  auto put = [](const std::string& name, std::string_view bytes) {
    std::ofstream f(name, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  auto get = [](const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  };
  // Bytes after the marker are RESIN; without the marker there is no RESIN.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string resin;
  const auto marker = input.find(kResinMarker);
  if (marker != std::string_view::npos) {
    resin = std::string(input.substr(marker + kResinMarker.size()));
    input = input.substr(0, marker);
    put(resin_name, resin);
  }
  const std::string earlier = "RESOUT of an earlier run";
  put(resout_name, earlier);

  bool reached_end = false;
  const int code = run_program_on(program, input, &reached_end);

  // RESIN is only read (created empty when absent); RESOUT is replaced only by a whole
  // restart file at the normal end of a run; nothing else is left behind.
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    require(name == resin_name || name == resout_name, "a file left behind", name);
  }
  require(get(resin_name) == resin, "RESIN changed");
  const std::string resout = get(resout_name);
  if (resout != earlier) {
    // A run that reaches its end with failed increments exits with 1 and still leaves the
    // state it ends at.
    require(reached_end && code != kExitInput,
            "RESOUT replaced by a run that did not end normally");
    std::vector<std::string> records;
    try {
      records = arc::unframe_records(resout);
    } catch (const std::runtime_error& e) {
      require(false, "RESOUT is not a restart file", e.what());
    }
    // The one bar's record has a fixed size; a truss's is headed by its counts and followed,
    // once an increment has been made, by the record of its last tangent's negative pivots.
    const bool truss = program.model == programs::Model::truss;
    const bool whole =
        truss ? !records.empty() && records.size() <= 2 && arc::is_truss_record(records[0]) &&
                    (records.size() == 1 || (records[1].size() == arc::kTrussPivotsBytes &&
                                             records[1].substr(0, 8) == arc::kTrussPivotsId))
              : records.size() == 1 && records[0].size() == arc::kRestartBytes;
    require(whole, "RESOUT does not hold a whole restart file");
  }
  return 0;
}

namespace {

// What the fields reader promises of the rows it hands on: a head of sizes it checked, every
// state's nodes 1..NN and bars 1..NB in order, its reactions by rising node, each state whole
// before the next, y only in space, and at least one state in a file read without complaint.
class FieldsRules final : public barpath::FieldsVisitor {
 public:
  void head(const barpath::FieldsHead& h) override {
    require(!headed_, "fields head handed on twice");
    require(h.NN >= 1 && h.NB >= 1 && (h.NDIM == 2 || h.NDIM == 3), "fields head not checked");
    headed_ = true, h_ = h;
  }
  void load(int, double) override {
    require(headed_, "fields row before the head");
    require(states_ == 0 || whole(), "fields state handed on before the last was whole");
    ++states_, nodes_ = bars_ = last_reac_ = 0;
  }
  void node(int id, const barpath::FieldsVector& u) override {
    require(states_ > 0 && bars_ == 0 && id == nodes_ + 1 && id <= h_.NN,
            "fields node out of order");
    require(u[0] && u[2] && u[1].has_value() == (h_.NDIM == 3), "fields node values missing");
    nodes_ = id;
  }
  void bar(int id, double) override {
    require(states_ > 0 && nodes_ == h_.NN && id == bars_ + 1 && id <= h_.NB,
            "fields bar out of order");
    bars_ = id;
  }
  void reac(int id, const barpath::FieldsVector&) override {
    require(states_ > 0 && whole() && id > last_reac_ && id <= h_.NN,
            "fields reactions out of order");
    last_reac_ = id;
  }
  void finish() const { require(states_ > 0 && whole(), "fields file read without a whole state"); }

 private:
  bool whole() const { return nodes_ == h_.NN && bars_ == h_.NB; }
  bool headed_ = false;
  barpath::FieldsHead h_;
  int states_ = 0, nodes_ = 0, bars_ = 0, last_reac_ = 0;
};

}  // namespace

int fields(const std::uint8_t* data, std::size_t size) {
  const test::TempDir work("fuzz_fields", test::TempDir::never);
  const std::string file = work.path() + "/fields.csv";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    require(static_cast<bool>(out), "the fuzz input could not be written");
  }
  FieldsRules rules;
  try {
    barpath::read_fields_rows(file, rules);
    rules.finish();
  } catch (const barpath::ReportError& e) {
    const std::string m = e.what();
    require(one_clean_line(m), "fields message is not one clean line", m);
    require(m.rfind(file + ": ", 0) == 0, "fields message does not name the file", m);
  }
  return 0;
}

// The target of the registry's program K.
template <std::size_t K>
int program_target(const std::uint8_t* data, std::size_t size) {
  const programs::Program& program = programs::kPrograms[K];
  return program.in_memory == nullptr ? plain_run(program, data, size)
                                      : run_with_files(program, data, size);
}

template <std::size_t... K>
constexpr std::array<NamedTarget, kTargetCount> all_targets(std::index_sequence<K...>) {
  return {{{"reader", reader},
           {"restart", restart},
           {"fields", fields},
           {programs::kPrograms[K].name.data(), program_target<K>}...}};
}

constexpr std::array<NamedTarget, kTargetCount> kAllTargets =
    all_targets(std::make_index_sequence<programs::kProgramCount>{});

}  // namespace

const NamedTarget* const kTargets = kAllTargets.data();

}  // namespace nlbar::fuzz
