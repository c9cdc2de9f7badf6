// barinc: see barinc.cpp for what it traces and which input it reads.
#include "barinc/barinc.h"

int main(int argc, char** argv) {
  return nlbar::program_main(nlbar::kBARINC, argc, argv, nlbar::BARINC);
}
