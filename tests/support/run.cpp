// Test support: running executables and reading their files.
#include "tests/support/run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace nlbar::test {

namespace fs = std::filesystem;

std::string exe(const std::string& name) {
  return std::string(NLBAR_BIN_DIR) + "/" + name;
}
std::string source_path(const std::string& relative) {
  return std::string(NLBAR_SOURCE_DIR) + "/" + relative;
}

// Makes one shell word of any text: a single quote inside closes the quoted part, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
static std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// If the cd fails, && skips the program: the code is then that of cd, and out and err come back
// empty because their files were never created.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& dir, const std::string& input) {
  // The three files are read back here, so nothing of them is worth keeping.
  const TempDir scratch("run", TempDir::never);
  const fs::path tmp = scratch.path();
  write_file((tmp / "stdin").string(), input);
  std::string cmd = "cd " + quote(dir) + " && " + quote(program);
  for (const auto& a : args) cmd += " " + quote(a);
  // The redirections are opened after the cd, so a relative scratch path would be looked up from
  // dir.
  cmd += " <" + quote((tmp / "stdin").string()) + " >" + quote((tmp / "stdout").string()) + " 2>" +
         quote((tmp / "stderr").string());
  const int status = std::system(cmd.c_str());
  RunResult r;
  // system() returns a wait status, not an exit code. The shell reports a program killed by a
  // signal as 128 plus its number, such as 139 for signal 11; -1 means that the shell did not run
  // or was itself killed.
  r.code = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  r.out = read_file((tmp / "stdout").string());
  r.err = read_file((tmp / "stderr").string());
  return r;
}

// A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
// file.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
}

bool file_exists(const std::string& path) {
  return fs::exists(path);
}

std::vector<std::string> split_lines(const std::string& text, const std::string& what) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      ADD_FAILURE() << what << ": last line has no line end";
      lines.push_back(text.substr(start));
      break;
    }
    // An empty line is tested first, since nl - 1 would then lie in the line before or ahead of
    // the text.
    if (nl == start || text[nl - 1] != '\r') {
      ADD_FAILURE() << what << ": line " << lines.size() + 1 << " does not end in CR LF";
      lines.push_back(text.substr(start, nl - start));
    } else {
      lines.push_back(text.substr(start, nl - 1 - start));
    }
    start = nl + 1;
  }
  return lines;
}

std::vector<std::string> report_lines(const std::string& path) {
  return split_lines(read_file(path), path);
}

}  // namespace nlbar::test
