// Fuzz targets: each takes one input as bytes, runs a piece of nlbar on it and aborts when the
// outcome breaks a rule every run must keep (a clean message, a known exit code, report lines
// ended by CR LF, a restart file read back as it was framed). The sanitizers catch the rest.
// The fuzz entry (entry.cpp) and the corpus replay test (tests/hostile_corpus_test.cpp) share
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "programs/registry.h"

namespace nlbar::fuzz {

// Increments a program run may take on one fuzz input, so that every input stays fast.
inline constexpr int kMaxIncrements = 20;

// The free-form reader on the bytes as an input file, reading groups of integers and reals.
int reader(const std::uint8_t* data, std::size_t size);
// The restart-file framing on the bytes as a whole restart file.
int restart(const std::uint8_t* data, std::size_t size);
// barpath's reader of a bartruss fields file on the bytes as the file.
int fields(const std::uint8_t* data, std::size_t size);
// Then one target per program of the registry, named as the program: a whole run in-process
// on the bytes as its input file. For a program with restart files (bararc) the bytes up to
// kResinMarker are its input file, those after it (when it is there) its RESIN, in a private
// working directory that also holds an earlier RESOUT.
inline constexpr std::string_view kResinMarker = "@RESIN@";

using Target = int (*)(const std::uint8_t*, std::size_t);
struct NamedTarget {
  const char* name;  // also the name of its corpus directory
  Target fn;
};
// Every target, in the order the fuzz stage runs them.
inline constexpr std::size_t kTargetCount = 3 + programs::kProgramCount;
extern const NamedTarget* const kTargets;

}  // namespace nlbar::fuzz
