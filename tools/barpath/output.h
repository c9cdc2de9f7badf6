// Writing barpath's outputs: refusing an output that is one of the inputs or another output,
// and writing each output file as the programs guard theirs. An output file is locked as the
// programs lock their report and trace (a running program's output is refused, and a program
// started while barpath writes one is refused in turn), written to a temporary beside it and
// renamed into place only when every output of the call is complete: a call that fails leaves
// every output as it was.
#pragma once

#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace barpath {

// The message (without "barpath: ") when an output is the same file as an input or as another
// output, by name or by identity (device and inode, through links); empty when none is.
// `outputs` are (option, file) pairs; "-" is standard output and clashes with nothing.
std::optional<std::string> output_clash(
    const std::vector<std::string>& inputs,
    const std::vector<std::pair<std::string, std::string>>& outputs);

// An output that cannot be opened, written or put in place, with its one-line message
// (without "barpath: ").
struct OutputError {
  std::string message;
};

// The text of one output, gathered in a buffer of bounded size and handed on as it fills.
class Sink {
 public:
  Sink(std::streambuf* to, std::string name) : to_(to), name_(std::move(name)) {}
  void put(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kChunk) flush();
  }
  void put(char c) {
    buf_ += c;
    if (buf_.size() >= kChunk) flush();
  }
  // Hands the buffer on; throws OutputError when the write fails.
  void flush();

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  std::streambuf* to_;
  std::string name_;  // as messages name it ("standard output" for -)
  std::string buf_;
};

// The outputs of one call, as (option, file) pairs; "-" is standard output, written as it
// comes. Destroyed before commit() (a failed call, an interrupt), it removes its temporaries
// and the names it created, so that nothing of the call is left.
class Outputs {
 public:
  explicit Outputs(std::vector<std::pair<std::string, std::string>> outputs);
  ~Outputs();
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

  // Locks every output file and opens its temporary; throws OutputError naming the first that
  // a running program holds or that cannot be opened.
  void open();
  // The sink of output k, in the order given.
  Sink& sink(std::size_t k);
  // Puts every output in place, in order; throws OutputError when one fails, after removing
  // those of the call already put in place.
  void commit();

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> entries_;
  bool committed_ = false;
};

}  // namespace barpath
