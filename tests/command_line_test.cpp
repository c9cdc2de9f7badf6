// The command line every program shares, run in-process through the frame on a body that
// notes what it was given: the options in both forms ("--trace FILE", "--trace=FILE"), the
// refusals of a malformed one, and the option a mistyped one is taken to mean.
#include "common/frame/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/frame/frame.h"
#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace {

namespace fs = std::filesystem;

// A program with two files of its own, named by options as bararc's are.
const nlbar::ProgramInfo kFake{
    "FAKE",
    [] {
      return std::string(
          "usage: fake [--trace FILE] [--resin FILE] [--resout FILE] [INPUT [REPORT]]\n\nmore\n");
    },
    {"RESIN", "RESOUT"},
    {"--resin", "--resout"}};

struct Dir {
  nlbar::test::TempDir tmp{"command_line"};
  fs::path back = fs::current_path();
  Dir() {
    fs::current_path(tmp.path());
    nlbar::test::write_file("in.dat", "1\n");
  }
  ~Dir() { fs::current_path(back); }
};

struct Outcome {
  int code;
  std::string out, err;
  std::vector<std::string> files;  // the program's own files as the body was given them
};

Outcome run(const std::vector<std::string>& args) {
  Outcome o{};
  auto body = [&o](nlbar::Units& u) { o.files = u.files; };
  std::istringstream keyboard;
  std::ostringstream out, err;
  nlbar::Console console{keyboard, out, err};
  o.code = nlbar::run_program(kFake, args, console, body);
  o.out = out.str();
  o.err = err.str();
  return o;
}

TEST(CommandLine, EveryOptionWithItsValueAfterABlankOrAnEqualsSign) {
  struct Case {
    std::vector<std::string> args;
    std::string input, trace;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"--trace", "t.csv", "in.dat", "out.txt"}, "in.dat", "t.csv", {"RESIN", "RESOUT"}},
      {{"--trace=t.csv", "in.dat", "out.txt"}, "in.dat", "t.csv", {"RESIN", "RESOUT"}},
      {{"in.dat", "--strict", "out.txt", "--trace=t.csv"}, "in.dat", "t.csv", {"RESIN", "RESOUT"}},
      {{"--resin=r1", "--resout", "r2", "in.dat", "out.txt"}, "in.dat", "", {"r1", "r2"}},
      {{"--resout=r2", "--trace=t.csv", "--resin", "r1", "in.dat", "out.txt"},
       "in.dat",
       "t.csv",
       {"r1", "r2"}},
      // The value runs to the end of the argument, a second "=" and a leading "-" included.
      {{"--trace=-a=b", "in.dat", "out.txt"}, "in.dat", "-a=b", {"RESIN", "RESOUT"}},
      // After "--" an argument of the form is a file name.
      {{"--", "--trace=t.csv", "out.txt"}, "--trace=t.csv", "", {"RESIN", "RESOUT"}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    Dir d;
    nlbar::test::write_file(c.input, "1\n");
    const Outcome o = run(c.args);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "FAKE\n");
    EXPECT_EQ(o.files, c.files);
    EXPECT_TRUE(fs::exists("out.txt"));
    if (!c.trace.empty()) {
      EXPECT_EQ(nlbar::test::read_file(c.trace).substr(0, 17), "# nlbar trace = 1");
    }
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(".")) made.push_back(e.path().filename());
    // in.dat, the report and the trace; nothing else is created.
    EXPECT_EQ(made.size(), (c.trace.empty() ? 2u : 3u) + (c.input == "in.dat" ? 0u : 1u));
  }
}

TEST(CommandLine, MalformedOptionRefusedBeforeAnyFileIsTouched) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--trace=", "in.dat", "out.txt"}, "fake: --trace: the file name is blank\n"},
      {{"--trace= ", "in.dat", "out.txt"}, "fake: --trace: the file name is blank\n"},
      {{"--trace=a", "in.dat", "--trace", "b", "out.txt"}, "fake: --trace: given twice\n"},
      {{"--resin", "a", "--resin=b", "in.dat", "out.txt"}, "fake: --resin: given twice\n"},
      {{"--resout=", "in.dat", "out.txt"}, "fake: --resout: the file name is blank\n"},
      {{"--strict=yes", "in.dat", "out.txt"},
       "fake: --strict=yes: the option --strict takes no value\n"},
      {{"--help=1"}, "fake: --help=1: the option --help takes no value\n"},
      {{"in.dat", "out.txt", "--version="},
       "fake: --version=: the option --version takes no value\n"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[0]);
    Dir d;
    const Outcome o = run(args);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, message);
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(fs::exists("out.txt"));
  }
}

// A mistyped option is refused with the usage lines, naming the option it is within two edits
// of (or the start of); one far from every option is refused without a guess.
TEST(CommandLine, MistypedOptionGetsTheOneItIsClosestTo) {
  const std::pair<std::string, std::string> cases[] = {
      {"--trac", "--trace"},
      {"--tarce", "--trace"},
      {"-trace", "--trace"},
      {"--traces", "--trace"},
      {"--trace-file", ""},
      {"--tra", "--trace"},
      {"--trac=t.csv", "--trace"},
      {"--stric", "--strict"},
      {"--resni", "--resin"},
      {"--resout2", "--resout"},
      {"--verison", "--version"},
      {"-x", ""},
      {"--tr", ""},
      {"-", ""},
  };
  for (const auto& [arg, meant] : cases) {
    SCOPED_TRACE(arg);
    Dir d;
    const Outcome o = run({arg, "in.dat", "out.txt"});
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, "fake: " + arg + ": not an option" +
                         (meant.empty() ? "" : "; did you mean " + meant + "?") +
                         " (a file of this name goes after \"--\")\n" +
                         "usage: fake [--trace FILE] [--resin FILE] [--resout FILE] [INPUT "
                         "[REPORT]]\n");
    EXPECT_FALSE(fs::exists("out.txt"));
  }
}

}  // namespace
