// baritr: see baritr.cpp for what it traces and which input it reads.
#include "baritr/baritr.h"

int main(int argc, char** argv) {
  return nlbar::program_main(nlbar::kBARITR, argc, argv, nlbar::BARITR);
}
