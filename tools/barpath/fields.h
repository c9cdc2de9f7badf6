// Reading the numeric fields of a report back into numbers: the G field (fixed or exponent
// form, the exponent of three digits written without the letter E), the I field, and a field
// that overflowed its width (all asterisks, no value).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace barpath {

// What reading one field found.
struct Field {
  bool ok = false;              // the text is a field of that kind (or an overflowed field)
  std::optional<double> value;  // empty for an overflowed field
};

// A G field with its blanks trimmed: ".50000E+08", "-2.5000", ".10000+121", "NaN",
// "Infinity", "-Infinity", or asterisks.
Field read_real(std::string_view text);
// An I field with its blanks trimmed: "-12", or asterisks.
Field read_int(std::string_view text);

// Blanks trimmed from both ends.
std::string_view trim(std::string_view s);

// The n fields of width w of a value line that opens with one blank (layout 1X nGw.d), each
// trimmed; the line may have lost its trailing blanks.
std::vector<std::string_view> fixed_fields(std::string_view line, int n, int w);

}  // namespace barpath
