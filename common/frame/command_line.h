// The command line of a program taken apart (file names, options, the program's own files),
// and the identity checks that keep one file from serving a run twice: an output that is an
// input, or one of the files the program keeps.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "common/frame/frame.h"
#include "common/stop/stop.h"

namespace nlbar {

// `s` without its leading and trailing blanks, tabs and carriage returns.
std::string trim_blanks(const std::string& s);

// The command line taken apart: the file names (input, report), the trace option, and the
// program's own files, each the fixed name or the one its option gave.
struct CommandLine {
  std::vector<std::string> names;
  std::optional<std::string> trace;
  std::vector<std::string> files;
  std::vector<bool> given;
  bool strict = false;
  bool help = false;
  bool version = false;
};

// An argument that is no option of the program: the usage line follows its message, and the
// option it is closest to, when one is close enough to be the one meant ("--trace").
struct NotAnOption {
  std::string arg;
  std::string suggestion;
};

// "--trace FILE" and the program's file options ("--resin FILE") may stand anywhere before a
// "--", each also as "--trace=FILE", as may --strict, --help (-h) and --version; everything
// else is a file name. Throws InputError for an option without its file name, given twice,
// naming nothing but blanks, or a value given to an option that takes none; NotAnOption for any
// other argument that starts with "-" (a file of such a name goes after "--").
CommandLine split_command_line(const ProgramInfo& info, const std::vector<std::string>& args);

// The option of `options` that `arg` most likely misspells (within two edits of the part
// before any "=", or a start of at least three characters of it); empty when none is.
std::string closest_option(const std::string& arg, const std::vector<std::string>& options);

// The program's own file that `name` would open, if any.
std::optional<std::size_t> own_file(const CommandLine& cl, const std::string& name);

// What a message calls the program's own file k.
std::string own_file_text(const ProgramInfo& info, const CommandLine& cl, std::size_t k);

// Two of the program's own files that are one: the run would read and write one file as two.
std::optional<InputError> own_files_apart(const ProgramInfo& info, const CommandLine& cl);

// A file the run already uses, which an output file created after it must not replace.
struct InUse {
  const char* what;  // "input file"
  const std::string& name;
};

// Why the output file `name` (`what` = "report file" or "trace file") may not be created; empty
// when it may.
std::optional<InputError> refusal(const ProgramInfo& info, const CommandLine& cl,
                                  const std::string& what, const std::string& name,
                                  std::initializer_list<InUse> in_use);

}  // namespace nlbar
