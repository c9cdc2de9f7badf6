# The programs, one line each, in the order of the registry (programs/registry.h): each is
# its folder's library nlbar_<name>_lib, an executable made of programs/main.cpp, its install,
# and an entry of the Python module, the tests, the benchmarks and the fuzz build
# (tests/fuzz/build.sh reads the names from this file).
nlbar_program(barinc)
nlbar_program(barnew)
nlbar_program(baritr)
nlbar_program(bararc)
nlbar_program(bartruss)
