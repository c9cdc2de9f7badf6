// bararc: see bararc.cpp for what it traces and which input it reads.
#include "bararc/bararc.h"

int main(int argc, char** argv) {
  return nlbar::program_main(nlbar::kBARARC, argc, argv, nlbar::BARARC);
}
