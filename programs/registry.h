// The programs, one entry each: the command name (also the Python module's program name and
// the fuzz target's), the frame's data with the usage text, the entry function, the records a
// program reads after those of its bar model, the stops a run may end with, and the report
// line by which barpath tells the program's report from the others'. The executables (one
// main compiled per entry, see main.cpp), the Python module, the fuzz targets and barpath's
// detection all read this table; the CMake list in programs/programs.cmake names the same
// programs for the build.
//
// A new program is its folder (its routines as the library nlbar_<name>_lib), a line in
// programs.cmake, an entry here, and its examples (examples/<name>/) and fuzz seeds
// (tests/fuzz/corpus/<name>/), which the tests run.
//
// The table is constexpr: a user that reads it only in constant expressions (barpath, one
// program's main) references none of the entry functions it does not call, so links none of
// the other programs' code.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "bararc/bararc.h"
#include "barinc/barinc.h"
#include "baritr/baritr.h"
#include "barnew/barnew.h"
#include "bartruss/bartruss.h"
#include "common/frame/frame.h"
#include "common/input/record.h"
#include "path/input2.h"

namespace nlbar::programs {

// The structure model a program solves: its input records come first, and its echo (the
// shallow bar writes "EA = ", the large-strain bar "E = " and its element type, the truss its
// nodes and bars) opens the report.
enum class Model { shallow, large, truss };

// How a report line shows the program, once the report's echo has shown the bar model.
struct Signature {
  enum class Match { whole_line, line_start };
  // this_line: the line itself must match. so_far: a matching line anywhere before counts too
  // (a line of the program that may come before the bar model's echo is complete).
  enum class When { this_line, so_far };
  std::string_view text;
  Match match = Match::line_start;
  When when = When::this_line;
};

struct Program {
  std::string_view name;  // the command, the Python program and the fuzz target
  const ProgramInfo* info;
  void (*body)(Units&);
  // The body with the program's own files (ProgramInfo::fixed_files) held in memory; null for
  // a program that has none.
  void (*in_memory)(Units&, arc::RestartMemory&) = nullptr;
  // The same giving every state of the run to a sink of fields; null for a program that has
  // no fields.
  void (*fields_in_memory)(Units&, arc::RestartMemory&, truss::FieldsSink&) = nullptr;
  Model model = Model::shallow;
  // The records after the bar model's.
  const std::vector<Record>& (*controls)() = nullptr;
  // The stop labels a run may end with before its normal end (bad input, a singular
  // structure, a pass limit, ...); the fuzz targets refuse any other.
  std::array<std::string_view, 10> stops = {};
  // The line of its report barpath knows it by; none (empty text) for a program whose
  // reports barpath does not read.
  Signature signature = {};
};

inline constexpr Program kPrograms[] = {
    {.name = "barinc",
     .info = &kBARINC,
     .body = BARINC,
     .model = Model::shallow,
     .controls = barinc::control_records,
     .stops = {"INPUT 1000", "FACTOR 1"},
     .signature = {" INCREMENTAL LOAD FACTOR = "}},
    {.name = "barnew",
     .info = &kBARNEW,
     .body = BARNEW,
     .model = Model::shallow,
     .controls = barnew::control_records,
     .stops = {"INPUT 1000", "FACTOR 1", "ITER 100"},
     .signature = {" STARTING PREDICTOR DISPS ARE", Signature::Match::whole_line}},
    {.name = "baritr",
     .info = &kBARITR,
     .body = BARITR,
     .model = Model::large,
     .controls = baritr::control_records,
     .stops = {"INPUT 1000", "FACTOR 1", "ITER 100"},
     .signature = {" ITERATIVE SOLN. TYPE, ITERTY = "}},
    // Its IAUTO line comes before the ITERTY line it shares with baritr.
    {.name = "bararc",
     .info = &kBARARC,
     .body = BARARC,
     .in_memory = bararc_in_memory,
     .model = Model::large,
     .controls = arc::control_records,
     .stops = {"INPUT 1000", "INPUT2 1009", "INPUT2 1100", "ITER 100", "ITER 30", "QSOLV 1",
               "LSLOOP 1", "LSLOOP 1002", "BARITR 1002", "FACTOR 1"},
     .signature = {" IAUTO = ", Signature::Match::line_start, Signature::When::so_far}},
    // bararc's method on a truss of any size; its echo opens with the truss's sizes.
    {.name = "bartruss",
     .info = &kBARTRUSS,
     .body = BARTRUSS,
     .in_memory = bartruss_in_memory,
     .fields_in_memory = bartruss_in_memory,
     .model = Model::truss,
     .controls = arc::control_records,
     .stops = {"INPUT2 1009", "INPUT2 1100", "ITER 100", "ITER 30", "QSOLV 1", "LSLOOP 1",
               "LSLOOP 1002", "FACTOR 1"},
     .signature = {" NN = NO. OF NODES = "}},
};

inline constexpr std::size_t kProgramCount = std::size(kPrograms);

// The index of `name` in the table; kProgramCount when there is none.
constexpr std::size_t index_of(std::string_view name) {
  std::size_t k = 0;
  while (k < kProgramCount && kPrograms[k].name != name) ++k;
  return k;
}

// The entry of `name`; null when there is none.
constexpr const Program* find(std::string_view name) {
  const std::size_t k = index_of(name);
  return k < kProgramCount ? &kPrograms[k] : nullptr;
}

// What a reader of reports needs of each entry, copied at compile time: a user of these (barpath)
// references none of the programs' code and links none of it.
struct Detection {
  std::string_view name;
  Model model = Model::shallow;
  Signature signature = {};
};

inline constexpr std::array<Detection, kProgramCount> kDetection = [] {
  std::array<Detection, kProgramCount> d{};
  for (std::size_t k = 0; k < kProgramCount; ++k)
    d[k] = {kPrograms[k].name, kPrograms[k].model, kPrograms[k].signature};
  return d;
}();

// The names, in the table's order, joined by `sep` and, before the last, `last`, computed at
// compile time.
template <std::size_t N>
struct JoinedNames {
  std::array<char, N> text{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {text.data(), size}; }
};

constexpr std::size_t joined_size(std::string_view sep, std::string_view last) {
  std::size_t n = 0;
  for (const Program& p : kPrograms) n += p.name.size() + sep.size() + last.size();
  return n;
}

template <std::size_t N>
constexpr JoinedNames<N> join_names(std::string_view sep, std::string_view last) {
  JoinedNames<N> j;
  auto put = [&](std::string_view s) {
    for (char c : s) j.text[j.size++] = c;
  };
  for (std::size_t k = 0; k < kProgramCount; ++k) {
    if (k > 0) put(k + 1 == kProgramCount ? last : sep);
    put(kPrograms[k].name);
  }
  return j;
}

// "barinc, barnew, baritr, bararc", for messages.
inline constexpr auto kNamesList = join_names<joined_size(", ", ", ")>(", ", ", ");

}  // namespace nlbar::programs
