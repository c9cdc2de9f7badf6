// The command line of a program taken apart, and the checks that keep one file from serving a
// run twice. Files are compared by identity (any name or link of one file) and, for a file that
// does not exist yet, by the directory it would be made in and its name there.
#include "common/frame/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

namespace nlbar {

namespace {

namespace fs = std::filesystem;

// What opening `name` would reach, told by the system rather than by taking the path apart:
// an existing file (any name or link of it) by its device and inode; a file that does not
// exist yet by the directory it would be created in and its name there. A name that neither
// way can place (a last part "." or "..", a directory that cannot be reached) is kept as its
// full path, links resolved as far as they exist.
struct FileKey {
  enum Kind { kFile, kEntry, kPath } kind = kPath;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string text;  // kEntry: the name in the directory; kPath: the path

  bool operator==(const FileKey&) const = default;
};

FileKey path_key(const std::string& name) {
  std::error_code ec;
  const fs::path a = fs::absolute(name, ec);
  if (ec) return {FileKey::kPath, 0, 0, fs::path(name).lexically_normal().string()};
  const fs::path c = fs::weakly_canonical(a, ec);
  return {FileKey::kPath, 0, 0, (ec ? a.lexically_normal() : c).string()};
}

// `depth` counts the links to nothing followed so far: a loop of them ends as a path.
FileKey file_key(const std::string& name, int depth = 0) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) return {FileKey::kFile, st.st_dev, st.st_ino, {}};
  if (errno != ENOENT) return path_key(name);
  const fs::path p(name);
  if (::lstat(name.c_str(), &st) == 0) {
    // A link to nothing: opening it for writing creates the file it points to.
    std::error_code ec;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec || !S_ISLNK(st.st_mode) || depth >= 40) return path_key(name);
    return file_key((to.is_absolute() ? to : p.parent_path() / to).string(), depth + 1);
  }
  const fs::path leaf = p.filename();
  if (leaf.empty() || leaf == "." || leaf == "..") return path_key(name);
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return path_key(name);
  return {FileKey::kEntry, st.st_dev, st.st_ino, leaf.string()};
}

// Whether `a` and `b` name one file: the same file (by any name or link), or for a file that
// does not exist yet the same entry of the same directory.
bool same_target(const std::string& a, const std::string& b) {
  return file_key(a) == file_key(b);
}

// One argument as an option: its name and, in the form "--name=value", the value.
struct OptionArg {
  std::string name;
  std::optional<std::string> value;
};

OptionArg option_arg(const std::string& arg) {
  const auto eq = arg.find('=');
  if (arg.rfind("--", 0) != 0 || eq == std::string::npos) return {arg, std::nullopt};
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

// The name of option `a`: its value, or the argument after args[i] (i is then moved past it).
// Throws InputError when there is none, when the option was `given` already, or when it is
// blank.
std::string option_file(const std::vector<std::string>& args, std::size_t& i, const OptionArg& a,
                        bool given) {
  if (!a.value && i + 1 == args.size()) throw InputError(a.name, "no file name follows it");
  if (given) throw InputError(a.name, "given twice");
  std::string name = trim_blanks(a.value ? *a.value : args[++i]);
  if (name.empty()) throw InputError(a.name, "the file name is blank");
  return name;
}

// Edits (insertions, deletions, changes, swaps of two neighbours) that make `a` into `b`.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string trim_blanks(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

std::string closest_option(const std::string& arg, const std::vector<std::string>& options) {
  const std::string name = option_arg(arg).name;
  std::string best;
  std::size_t best_edits = 3;  // more edits than this is another word
  for (const std::string& o : options) {
    const std::size_t edits = edit_distance(name, o);
    if (edits < best_edits) best = o, best_edits = edits;
  }
  if (!best.empty()) return best;
  const std::size_t dashes = name.find_first_not_of('-');
  if (dashes == std::string::npos || name.size() - dashes < 3) return "";
  for (const std::string& o : options)
    if (o.find(name.substr(dashes)) == o.find_first_not_of('-')) return o;
  return "";
}

// "--trace FILE" and the program's file options ("--resin FILE") may stand anywhere before a
// "--", each also as "--trace=FILE", as may --strict, --help (-h) and --version; everything
// else is a file name. Throws InputError for an option without its file name, given twice,
// naming nothing but blanks, or a value given to an option that takes none; NotAnOption for any
// other argument that starts with "-" (a file of such a name goes after "--").
CommandLine split_command_line(const ProgramInfo& info, const std::vector<std::string>& args) {
  CommandLine cl{{}, {}, info.fixed_files, std::vector<bool>(info.fixed_files.size(), false)};
  const std::size_t own = std::min(info.file_options.size(), info.fixed_files.size());
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!options) {
      cl.names.push_back(args[i]);
      continue;
    }
    const OptionArg a = option_arg(args[i]);
    const bool flag =
        a.name == "--help" || a.name == "-h" || a.name == "--version" || a.name == "--strict";
    if (flag && a.value) throw InputError(args[i], "the option " + a.name + " takes no value");
    std::size_t k = 0;
    while (k < own && a.name != info.file_options[k]) ++k;
    if (args[i] == "--") {
      options = false;
    } else if (a.name == "--help" || a.name == "-h") {
      cl.help = true;
    } else if (a.name == "--version") {
      cl.version = true;
    } else if (a.name == "--strict") {
      cl.strict = true;
    } else if (a.name == "--trace") {
      cl.trace = option_file(args, i, a, cl.trace.has_value());
    } else if (k < own) {
      cl.files[k] = option_file(args, i, a, cl.given[k]);
      cl.given[k] = true;
    } else if (!args[i].empty() && args[i][0] == '-') {
      std::vector<std::string> known = {"--trace", "--strict", "--help", "--version"};
      known.insert(known.end(), info.file_options.begin(), info.file_options.begin() + own);
      throw NotAnOption{args[i], closest_option(args[i], known)};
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
  const FileKey key = file_key(name);
  for (std::size_t k = 0; k < cl.files.size(); ++k)
    if (!cl.files[k].empty() && file_key(cl.files[k]) == key) return k;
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
      if (!cl.files[i].empty() && !cl.files[j].empty() && same_target(cl.files[i], cl.files[j]))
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
