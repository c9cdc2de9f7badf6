// Outputs (output.h).
#include "tools/barpath/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>

#include "common/output/outfile.h"
#include "common/stop/stop.h"

namespace barpath {

namespace {

namespace fs = std::filesystem;

constexpr const char* kConsoleName = "standard output";

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> file_id(const std::string& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// The file a name leads to through symbolic links (a link is replaced at its target, not by a
// file of its own); the name itself when it is no link. A loop is left to the open to refuse.
std::string resolve_links(const std::string& file) {
  fs::path p = file;
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p.string();
}

std::string directory_of(const std::string& file) {
  const fs::path dir = fs::path(file).parent_path();
  return dir.empty() ? "." : dir.string();
}

// Creates a new file ".<name>.<16 hexadecimal digits>.tmp" beside `target`, exclusively (it
// can be no other process's file), with the permission bits `mode` when given (those of the
// output it replaces); its name, or empty with errno set.
std::string create_temporary(const std::string& target, std::optional<mode_t> mode) {
  const std::string prefix =
      (fs::path(directory_of(target)) / ("." + fs::path(target).filename().string() + "."))
          .string();
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char digits[17];
    const unsigned long long v = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
    std::snprintf(digits, sizeof digits, "%016llx", v);
    const std::string name = prefix + digits + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return "";
    const bool ok = !mode || ::fchmod(fd, *mode) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
      ::unlink(name.c_str());
      errno = err;
      return "";
    }
    return name;
  }
  errno = EEXIST;
  return "";
}

// Keeps outputs from overwriting an input or one another, and writes the accepted ones.
// output_clash() turns each file name into an Id with identify() and compares them with same();
// write_output() writes one text and returns a message on failure. The clash check has to come
// before the first write, because opening with "wb" empties an existing file.
struct Id {
  std::string name;  // the absolute path with links and dot entries resolved where they exist
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

Id identify(const std::string& file) {
  Id id;
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(file, ec);
  if (ec) abs = file;
  std::filesystem::path p = std::filesystem::weakly_canonical(abs, ec);
  id.name = (ec ? abs.lexically_normal() : p.lexically_normal()).string();
  struct stat st {};
  // stat follows links, so two names of one file share device and inode. A file that does not
  // exist yet can be matched by name alone.
  if (::stat(file.c_str(), &st) == 0) id.exists = true, id.dev = st.st_dev, id.ino = st.st_ino;
  return id;
}

bool same(const Id& a, const Id& b) {
  return a.name == b.name || (a.exists && b.exists && a.dev == b.dev && a.ino == b.ino);
}

}  // namespace

std::optional<std::string> output_clash(
    const std::vector<std::string>& inputs,
    const std::vector<std::pair<std::string, std::string>>& outputs) {
  std::vector<Id> in;
  for (const std::string& f : inputs) in.push_back(identify(f));
  std::vector<Id> out;
  for (size_t k = 0; k < outputs.size(); ++k) {
    const auto& [option, file] = outputs[k];
    // Added even for "-", so that out[k] stays in step with outputs[k].
    out.push_back(identify(file));
    if (file == "-") continue;
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (same(out[k], in[i])) {
        return file + ": the output of " + option + " is the input " + inputs[i] +
               "; nothing written";
      }
    }
    for (size_t j = 0; j < k; ++j) {
      if (outputs[j].second != "-" && same(out[k], out[j])) {
        return file + ": the output of " + option + " is also the output of " + outputs[j].first +
               " " + outputs[j].second + "; nothing written";
      }
    }
  }
  return std::nullopt;
}

void Sink::flush() {
  const auto n = static_cast<std::streamsize>(buf_.size());
  errno = 0;
  bool ok = to_->sputn(buf_.data(), n) == n;
  ok = to_->pubsync() == 0 && ok;
  const int err = errno;
  buf_.clear();
  if (ok) return;
  std::string why = nlbar::write_error_reason(to_);
  why = !why.empty() ? why.substr(2) : err != 0 ? std::strerror(err) : "write error";
  const bool console = name_ == kConsoleName;
  throw OutputError{name_ + ": cannot write" + (console ? "" : " the file") + " (" + why + ")"};
}

struct Outputs::Entry {
  std::string option, file;  // as given
  std::string target;        // the file the name leads to, through symbolic links
  bool console = false;      // standard output
  bool direct = false;       // a FIFO or a device: written as it is, not replaced
  nlbar::OutputFile held;    // the output itself, locked (written only when direct)
  nlbar::OutputFile temp;    // the temporary beside it
  std::string temp_name;
  std::optional<FileId> created;  // the output as this call created it, when it was absent
  std::optional<FileId> temp_id;
  bool placed = false;
  std::optional<Sink> sink;
};

Outputs::Outputs(std::vector<std::pair<std::string, std::string>> outputs) {
  for (auto& [option, file] : outputs) {
    auto e = std::make_unique<Entry>();
    e->option = std::move(option);
    e->file = std::move(file);
    e->console = e->file == "-";
    entries_.push_back(std::move(e));
  }
}

Outputs::~Outputs() {
  if (committed_) return;
  for (const auto& e : entries_) {
    e->temp.close();
    if (!e->temp_name.empty() && !e->placed) ::unlink(e->temp_name.c_str());
    if (e->created && file_id(e->target) == e->created) ::unlink(e->target.c_str());
  }
}

void Outputs::open() {
  for (const auto& e : entries_) {
    if (e->console) {
      e->sink.emplace(std::cout.rdbuf(), kConsoleName);
      continue;
    }
    const std::string what = "output of " + e->option;
    struct stat st {};
    const bool existed = ::stat(e->file.c_str(), &st) == 0;
    e->target = resolve_links(e->file);
    // A name the system makes for a descriptor (/dev/stdout leads to /proc/self/fd/1) is
    // written as it is, as is a FIFO or a device: there is no file there to replace.
    e->direct = (existed && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) ||
                e->target.rfind("/proc/", 0) == 0;
    if (e->direct) e->target = e->file;
    // The programs' own open and lock: a file that a running program writes is refused here,
    // and one that this call holds is refused to a program started before the call ends.
    try {
      e->held.open(e->target, what);
    } catch (const nlbar::InputError& err) {
      throw OutputError{e->file + ": " + err.reason()};
    }
    if (e->direct) {
      e->sink.emplace(&e->held, e->file);
      continue;
    }
    if (!existed) e->created = file_id(e->target);
    e->temp_name = create_temporary(
        e->target, existed ? std::optional<mode_t>(st.st_mode & 07777) : std::nullopt);
    if (e->temp_name.empty()) {
      throw OutputError{e->file + ": cannot write the " + what + " (creating a temporary file in " +
                        directory_of(e->target) + "): " + std::strerror(errno)};
    }
    e->temp_id = file_id(e->temp_name);
    try {
      e->temp.open(e->temp_name, what);
    } catch (const nlbar::InputError& err) {
      throw OutputError{e->file + ": " + err.reason()};
    }
    e->sink.emplace(&e->temp, e->file);
  }
}

Sink& Outputs::sink(std::size_t k) {
  return *entries_.at(k)->sink;
}

void Outputs::commit() {
  // Every output complete and closed before the first is put in place.
  for (const auto& e : entries_) {
    e->sink->flush();
    nlbar::OutputFile& f = e->direct ? e->held : e->temp;
    if (!e->console && !f.close()) {
      throw OutputError{e->file + ": cannot write the file (" + std::strerror(f.error()) + ")"};
    }
  }
  for (const auto& e : entries_) {
    if (e->temp_name.empty()) continue;
    if (std::rename(e->temp_name.c_str(), e->target.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      for (const auto& d : entries_) {
        if (d->placed && file_id(d->target) == d->temp_id) ::unlink(d->target.c_str());
      }
      throw OutputError{e->file + ": cannot put the output of " + e->option +
                        " in place (renaming " + e->temp_name + "): " + why +
                        "; no output written"};
    }
    e->placed = true;
  }
  committed_ = true;
}

}  // namespace barpath
