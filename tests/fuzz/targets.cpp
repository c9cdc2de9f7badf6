// The fuzz targets and the rules they check on every input.
#include "tests/fuzz/targets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bararc/restart.h"
#include "barinc/barinc.h"
#include "baritr/baritr.h"
#include "barnew/barnew.h"
#include "common/frame.h"
#include "common/reader.h"
#include "common/stop.h"

namespace nlbar::fuzz {

namespace {

const char* const kInputName = "fuzz.dat";

// A broken rule is a finding: say which and abort, so that the fuzzer keeps the input.
void require(bool ok, const char* rule, std::string_view detail = {}) {
  if (ok) return;
  std::fprintf(stderr, "fuzz rule broken: %s\n  %.*s\n", rule, static_cast<int>(detail.size()),
               detail.data());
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
    if (report[i] == '\r') require(i + 1 < report.size() && report[i + 1] == '\n', "CR without LF in the report");
    if (report[i] == '\n') require(i > 0 && report[i - 1] == '\r', "LF without CR in the report");
  }
  require(report.empty() || report.back() == '\n', "report ends inside a line");
}

// One in-process run of a program on `input`, with the rules of its outcome.
int run_program_on(const ProgramInfo& info, void (*body)(Units&), std::string_view input,
                   std::initializer_list<const char*> early_stops) {
  std::istringstream in{std::string(input)};
  std::ostringstream report, out, err;
  std::istringstream keyboard;
  Console console{keyboard, out, err};
  const int code = run_streams(info, in, kInputName, report, "fuzz.txt", console, body,
                               RunLimits{kMaxIncrements});
  require_report_lines(report.str());
  const std::string o = out.str(), e = err.str();
  require(code == kExitNormal || code == kExitAnalysis || code == kExitInput, "unknown exit code");
  if (!e.empty()) {
    // An error line: the exit code for bad input, the program's name, the file and a line of
    // the file that exists.
    require(code == kExitInput, "error line with an exit code other than 2", e);
    require(e.back() == '\n' && one_clean_line(std::string_view(e).substr(0, e.size() - 1)),
            "error is not one line", e);
    std::string prefix;
    for (char c : info.name) prefix += static_cast<char>(c - 'A' + 'a');
    prefix += std::string(": ") + kInputName + ", ";
    require(e.rfind(prefix, 0) == 0, "error does not name the program and the input file", e);
    require(message_line(e) >= 1 && message_line(e) <= count_lines(input),
            "error names a line the input does not have", e);
    require(o.empty(), "both a stop message and an error line", o);
    return 0;
  }
  require(!o.empty() && o.back() == '\n' &&
              one_clean_line(std::string_view(o).substr(0, o.size() - 1)),
          "stop message is not one line", o);
  const std::string stop = o.substr(0, o.size() - 1);
  if (code == kExitNormal) {
    require(stop == info.name, "exit code 0 without the program's own stop", o);
    return 0;
  }
  bool known = false;
  for (const char* s : early_stops) known = known || stop == s;
  require(known, "unknown stop message", o);
  require((code == kExitInput) == (stop.rfind("INPUT", 0) == 0 || stop == "LSLOOP 1"),
          "stop message with the wrong exit code", o);
  return 0;
}

}  // namespace

int reader(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::istringstream in{std::string(input)};
  Reader IR(in, kInputName, 5);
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
    }
  } catch (const InputError& e) {
    const std::string m = e.what();
    require(one_clean_line(m), "reader message is not one clean line", m);
    require(m.rfind(std::string(kInputName) + ", unit 5, line ", 0) == 0,
            "reader message does not name the file and unit", m);
    require(message_line(m) >= 1 && message_line(m) <= count_lines(input),
            "reader message names a line the input does not have", m);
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

int barinc(const std::uint8_t* data, std::size_t size) {
  return run_program_on(kBARINC, BARINC, {reinterpret_cast<const char*>(data), size},
                        {"INPUT 1000", "FACTOR 1"});
}

int barnew(const std::uint8_t* data, std::size_t size) {
  return run_program_on(kBARNEW, BARNEW, {reinterpret_cast<const char*>(data), size},
                        {"INPUT 1000", "FACTOR 1", "ITER 100"});
}

int baritr(const std::uint8_t* data, std::size_t size) {
  return run_program_on(kBARITR, BARITR, {reinterpret_cast<const char*>(data), size},
                        {"INPUT 1000", "FACTOR 1", "ITER 100"});
}

const NamedTarget kTargets[] = {
    {"reader", reader}, {"restart", restart}, {"barinc", barinc},
    {"barnew", barnew}, {"baritr", baritr},
};
const std::size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];

}  // namespace nlbar::fuzz
