// main() of one program: the registry's entry NLBAR_PROGRAM (its command name), which the
// build defines for each executable it makes of this file.
#include "programs/registry.h"

int main(int argc, char** argv) {
  constexpr std::size_t k = nlbar::programs::index_of(NLBAR_PROGRAM);
  static_assert(k < nlbar::programs::kProgramCount, "NLBAR_PROGRAM names no program");
  constexpr const nlbar::programs::Program& p = nlbar::programs::kPrograms[k];
  return nlbar::program_main(*p.info, argc, argv, p.body);
}
