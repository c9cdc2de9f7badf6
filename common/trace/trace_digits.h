// The shortest text of a double that reads back to the same double, as the run trace writes its
// reals: the fewest significant digits that round back to the value, the closest such digits
// to it (a tie to the even last digit), in the fixed form or the exponent form, whichever is
// shorter (the fixed one when both are as long); the exponent form is "1.5e-07", "2e+05",
// "1e+300" (sign always, two digits at least). Negative zero is "-0".
#pragma once

namespace nlbar {

// Room put_shortest needs at `out` ("-2.2250738585072014e-308" is 24 bytes; the digits are
// moved in fixed-size copies that may write up to 34 bytes).
inline constexpr int kShortestMax = 48;

// Writes the text of a finite `v` at `out` and returns its end.
char* put_shortest(char* out, double v);

}  // namespace nlbar
