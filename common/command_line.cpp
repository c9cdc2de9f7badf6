// The command line of a program taken apart, and the checks that keep one file from serving a
// run twice. Files are compared by identity (any name or link of one file) and, for a file that
// does not exist yet, by full path.
#include "common/command_line.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace nlbar {

namespace {

namespace fs = std::filesystem;

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (!fs::exists(b, ec)) return false;
  const bool same = fs::equivalent(a, b, ec);
  return !ec && same;
}

// The full path of `name` with its links resolved as far as they exist, or nothing when it
// cannot be made (a relative name in a working directory that has been removed).
std::optional<fs::path> full_path(const std::string& name) {
  std::error_code ec;
  const fs::path a = fs::absolute(name, ec);
  if (ec) return std::nullopt;
  fs::path c = fs::weakly_canonical(a, ec);
  if (ec) return std::nullopt;
  return c;
}

// Whether `a` and `b` name one file: the same file (by any name or link), or for a file that
// does not exist yet the same path.
bool same_target(const std::string& a, const std::string& b) {
  if (same_file(a, b)) return true;
  const auto pa = full_path(a);
  const auto pb = full_path(b);
  return pa && pb ? *pa == *pb : fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

// The name that follows option `option` at args[i], which is moved past it. Throws InputError
// when there is none, when the option was `given` already, or when it is blank.
std::string option_file(const std::vector<std::string>& args, std::size_t& i,
                        const std::string& option, bool given) {
  if (i + 1 == args.size()) throw InputError(option, "no file name follows it");
  if (given) throw InputError(option, "given twice");
  std::string name = trim_blanks(args[++i]);
  if (name.empty()) throw InputError(option, "the file name is blank");
  return name;
}

}  // namespace

std::string trim_blanks(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// "--trace FILE" and the program's file options ("--resin FILE") may stand anywhere before a
// "--", as may --strict, --help (-h) and --version; everything else is a file name. Throws
// InputError for an option without its file name, given twice or naming nothing but blanks,
// NotAnOption for any other argument that starts with "-" (a file of such a name goes after
// "--").
CommandLine split_command_line(const ProgramInfo& info, const std::vector<std::string>& args) {
  CommandLine cl{{}, {}, info.fixed_files, std::vector<bool>(info.fixed_files.size(), false)};
  const std::size_t own = std::min(info.file_options.size(), info.fixed_files.size());
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::size_t k = 0;
    while (k < own && args[i] != info.file_options[k]) ++k;
    if (options && args[i] == "--") {
      options = false;
    } else if (options && (args[i] == "--help" || args[i] == "-h")) {
      cl.help = true;
    } else if (options && args[i] == "--version") {
      cl.version = true;
    } else if (options && args[i] == "--strict") {
      cl.strict = true;
    } else if (options && args[i] == "--trace") {
      cl.trace = option_file(args, i, "--trace", cl.trace.has_value());
    } else if (options && k < own) {
      cl.files[k] = option_file(args, i, info.file_options[k], cl.given[k]);
      cl.given[k] = true;
    } else if (options && !args[i].empty() && args[i][0] == '-') {
      throw NotAnOption{args[i]};
    } else {
      cl.names.push_back(args[i]);
    }
  }
  return cl;
}

// The program's own file that `name` would open, if any: the same file, or for a file that
// does not exist yet the same path. Paths that cannot be made compare as written, so a working
// directory that has gone still keeps "RESIN" from being the input.
std::optional<std::size_t> own_file(const CommandLine& cl, const std::string& name) {
  for (std::size_t k = 0; k < cl.files.size(); ++k) {
    const std::string& f = cl.files[k];
    if (same_file(name, f)) return k;
    // Only a path whose last part is the own file's last part can lead to its path.
    if (fs::path(name).filename() != fs::path(f).filename()) continue;
    if (same_target(name, f)) return k;
  }
  return std::nullopt;
}

// What a message calls the program's own file k.
std::string own_file_text(const ProgramInfo& info, const CommandLine& cl, std::size_t k) {
  return cl.given[k] ? "the file given by " + info.file_options[k]
                     : "a file the program keeps in the working directory";
}

// Two of the program's own files that are one: the run would read and write one file as two.
std::optional<InputError> own_files_apart(const ProgramInfo& info, const CommandLine& cl) {
  auto called = [&](std::size_t k) {
    return k < info.file_options.size() ? info.file_options[k] : cl.files[k];
  };
  for (std::size_t j = 1; j < cl.files.size(); ++j)
    for (std::size_t i = 0; i < j; ++i)
      if (same_target(cl.files[i], cl.files[j]))
        return InputError(cl.files[j], "the file of " + called(j) + " is also the file of " +
                                           called(i) + "; they must be two files");
  return std::nullopt;
}

// Why the output file `name` (`what` = "report file" or "trace file") may not be created:
// creating it replaces its content, so it may be none of the files the run already uses and
// none the program keeps. Empty when it may.
std::optional<InputError> refusal(const ProgramInfo& info, const CommandLine& cl,
                                  const std::string& what, const std::string& name,
                                  std::initializer_list<InUse> in_use) {
  for (const InUse& u : in_use)
    if (same_target(u.name, name))
      return InputError(
          name, "the " + what + " is the " + u.what + " " + u.name + "; refusing to overwrite it");
  if (const auto k = own_file(cl, name))
    return InputError(name, "the " + what + " is " + cl.files[*k] + ", " +
                                own_file_text(info, cl, *k) + "; refusing to overwrite it");
  return std::nullopt;
}

}  // namespace nlbar
