// Pieces of text that the report and trace writers copy whole: the decimal digit pairs 00 to 99,
// and a run of blanks as long as the widest piece they copy in one go.
#pragma once

#include <cstddef>

namespace nlbar {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::size_t kBlankPieceWidth = 32;
inline constexpr char kBlankPiece[kBlankPieceWidth + 1] = "                                ";

}  // namespace nlbar
