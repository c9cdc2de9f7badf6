// main() of one program: the registry's entry NLBAR_PROGRAM (its command name), which the
// build defines for each executable it makes of this file.
#include "programs/registry.h"

int main(int argc, char** argv) {
  constexpr std::size_t k = nlbar::programs::index_of(NLBAR_PROGRAM);
  static_assert(k < nlbar::programs::kProgramCount, "NLBAR_PROGRAM names no program");
  // The entry's values, not the entry: the table itself is not part of the executable.
  constexpr const nlbar::ProgramInfo* info = nlbar::programs::kPrograms[k].info;
  constexpr void (*body)(nlbar::Units&) = nlbar::programs::kPrograms[k].body;
  return nlbar::program_main(*info, argc, argv, body);
}
