// A console descriptor that is one of the files of the run: standard output or standard error
// redirected to the report, the trace, the input or a file the program keeps. The report and
// the trace are written from their start through descriptors of their own, so the console's
// lines would land over their first bytes (or inside the input); such a run is refused before
// any file is opened.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/stop/stop.h"

namespace nlbar {

// A file of the run and what a message calls it ("the report file").
struct RunFile {
  std::string what;
  std::string name;
};

// The console's descriptors when they are the process's own (-1: a stream of a caller).
struct ConsoleFds {
  int out = -1;
  int err = -1;
};

// The refusal when standard output or standard error is a regular file that is one of
// `files` (by any name or link); empty when neither is. A terminal, a pipe or a device such as
// /dev/null is never refused: writes to it do not land over the run's files.
std::optional<InputError> console_alias(ConsoleFds fds, const std::vector<RunFile>& files);

}  // namespace nlbar
