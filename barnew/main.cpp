// barnew: see barnew.cpp for what it traces and which input it reads.
#include "barnew/barnew.h"

int main(int argc, char** argv) {
  return nlbar::program_main(nlbar::kBARNEW, argc, argv, nlbar::BARNEW);
}
