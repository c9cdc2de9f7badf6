// Outputs (output.h).
#include "tools/barpath/output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace barpath {

namespace {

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

std::optional<std::string> write_output(const std::string& file, const std::string& text) {
  const bool console = file == "-";
  std::FILE* f = console ? stdout : std::fopen(file.c_str(), "wb");
  const std::string name = console ? "standard output" : file;
  if (!f) return name + ": cannot write the file (" + std::strerror(errno) + ")";
  errno = 0;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fwrite may only fill the buffer, so a full disk can first show here or at fclose. The call
  // stands before "&& ok" so that it runs even after a failed write.
  ok = std::fflush(f) == 0 && ok;
  // Saved before fclose, which may change errno; the first cause is the one reported.
  int err = errno;
  if (!console) ok = std::fclose(f) == 0 && ok, err = err ? err : errno;
  if (!ok) {
    return name + ": cannot write" + (console ? "" : " the file") + " (" +
           (err ? std::strerror(err) : "write error") + ")";
  }
  return std::nullopt;
}

}  // namespace barpath
