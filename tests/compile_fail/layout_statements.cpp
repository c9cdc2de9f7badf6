// Report statements for the compile-fail tests: each LAYOUT_CASE_<name> holds one statement
// with one fault, which must stop the compilation. LAYOUT_CASE_fits holds correct statements
// of every shape, compiled by the same command, so that the faulty ones cannot fail for any
// other reason.
#include "common/report/report.h"
#include "common/types/types.h"

namespace nlbar {

void statements(Report& IW, const Vec& DT, const IVec& IBC) {
#if defined(LAYOUT_CASE_fits)
  IW.write(R"(/ / 1X "INC = " I5 " LD. FACTOR = " G13.5)"_layout, 3, 0.5);
  IW.write(R"(/ 1X "TOTAL DISPS ARE" / 1X 6G13.5)"_layout, first(DT, 5));
  IW.write(R"(1X 5I5)"_layout, first(IBC, 4));
  IW.write(R"(/ 1X "ETAS  " (6G11.3))"_layout, first(DT, 3), first(DT, 5));
  IW.write(R"(1X 3(I3 2X G11.3))"_layout, 1, -0.001, 22, 3.5, 333, 1e5, 4, 0.5);
  IW.write(R"(1X "TEXT ONLY")"_layout);
#elif defined(LAYOUT_CASE_unterminated_text)
  IW.write(R"(/ 1X "INC = " I5 " LD. FACTOR = G13.5)"_layout, 3, 0.5);
#elif defined(LAYOUT_CASE_missing_parenthesis)
  IW.write(R"(/ 1X "ETAS  " (6G11.3)"_layout, first(DT, 3));
#elif defined(LAYOUT_CASE_too_many_digits)
  IW.write(R"(1X G50.41)"_layout, 0.5);
#elif defined(LAYOUT_CASE_real_for_I)
  IW.write(R"(/ 1X "ITERN. NO. = " I5 " CONV. FAC. = " G13.5)"_layout, 0.5, 0.5);
#elif defined(LAYOUT_CASE_integer_for_G)
  IW.write(R"(/ 1X "ITERN. NO. = " I5 " CONV. FAC. = " G13.5)"_layout, 1, 2);
#elif defined(LAYOUT_CASE_run_wraps_to_I)
  // Two reals fit; a third would go round to the I field.
  IW.write(R"(1X I5 2G13.5)"_layout, 1, first(DT, 2));
#elif defined(LAYOUT_CASE_no_field_left)
  IW.write(R"(/ 1X "NO FIELDS")"_layout, 1);
#elif defined(LAYOUT_CASE_group_without_fields)
  IW.write(R"(I5 (1X "A"))"_layout, 1, 2);
#elif defined(LAYOUT_CASE_unsupported_type)
  IW.write(R"(1X I5)"_layout, 1L);
#else
#error "no LAYOUT_CASE_<name> defined"
#endif
}

}  // namespace nlbar
