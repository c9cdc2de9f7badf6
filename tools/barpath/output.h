// Writing barpath's outputs: refusing an output that is one of the inputs or another output,
// and writing a file or standard output with every failure told.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace barpath {

// The message (without "barpath: ") when an output is the same file as an input or as another
// output, by name or by identity (device and inode, through links); empty when none is.
// `outputs` are (option, file) pairs; "-" is standard output and clashes with nothing.
std::optional<std::string> output_clash(
    const std::vector<std::string>& inputs,
    const std::vector<std::pair<std::string, std::string>>& outputs);

// Writes `text` to `file` ("-": standard output); the message when it fails.
std::optional<std::string> write_output(const std::string& file, const std::string& text);

}  // namespace barpath
