// The truss's factorisations on lattice domes (bench/dome.h): the sparse L D L-transpose of the
// free dofs' tangent by the library the truss uses against the other candidate when it is
// installed (numeric factorisation and one solve per iteration, the ordering and the symbolic
// analysis made once), and the truss's whole cycle (assembly, constraints, factorisation,
// solve) on the dense and on the sparse path for small domes, which places the threshold.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "bench/dome.h"
#include "bench/free_block.h"
#include "common/report/report.h"
#include "common/structure/structure.h"
#include "truss/system.h"

#ifdef NLBAR_BENCH_CHOLMOD
#include <cholmod.h>
#endif

namespace nlbar::bench {
namespace {

using truss::Solver;
using truss::TrussData;
using truss::TrussSystem;

// The free block of a dome's tangent at the unloaded state, upper triangle by columns.
// The domes of the factorisation cases: 57 to 107,913 free dofs.
void dome_sizes(benchmark::internal::Benchmark* b) {
  for (int R : {3, 6, 12, 25, 50, 110}) b->Arg(R);
  b->Unit(benchmark::kMillisecond);
}

FreeBlock unloaded_block(const TrussData& d) {
  std::ostringstream out;
  Report IW(out);
  TrussSystem sys(d, {0, IW}, Solver::sparse);
  std::vector<double> AN, FI, DT(static_cast<std::size_t>(d.NV()), 0.0);
  sys.evaluate(AN, DT, kForcesAndStiffness, FI);
  return free_block(d, sys);
}

void eigen_ldlt(benchmark::State& st) {
  const TrussData d = lattice_dome(static_cast<int>(st.range(0)));
  const FreeBlock b = unloaded_block(d);
  truss::SparseLdlt ldlt(b.pattern);
  std::vector<double> rhs(static_cast<std::size_t>(b.pattern.n), 1.0);
  for (auto _ : st) {
    ldlt.factor(b.values);
    std::vector<double> x = rhs;
    ldlt.solve(x.data());
    benchmark::DoNotOptimize(x.data());
  }
  st.counters["dofs"] = b.pattern.n;
}

#ifdef NLBAR_BENCH_CHOLMOD
// ordering: CHOLMOD_AMD, or CHOLMOD_METIS (nested dissection); the analysis keeps the best of
// what it tried when `best` (its default: minimum degree, and dissection when that fills much).
void cholmod_ldlt(benchmark::State& st, int ordering, bool best) {
  const TrussData d = lattice_dome(static_cast<int>(st.range(0)));
  const FreeBlock b = unloaded_block(d);
  cholmod_common c;
  cholmod_start(&c);
  c.supernodal = CHOLMOD_SIMPLICIAL;  // L D L-transpose: the supernodal factor is L L-transpose
  c.final_ll = 0;
  if (!best) {
    c.nmethods = 1;
    c.method[0].ordering = ordering;
    c.postorder = 1;
  }
  const auto n = static_cast<std::size_t>(b.pattern.n);
  cholmod_sparse* A = cholmod_allocate_sparse(n, n, b.values.size(), 1, 1, 1, CHOLMOD_REAL, &c);
  std::copy(b.pattern.start.begin(), b.pattern.start.end(), static_cast<int*>(A->p));
  std::copy(b.pattern.row.begin(), b.pattern.row.end(), static_cast<int*>(A->i));
  std::copy(b.values.begin(), b.values.end(), static_cast<double*>(A->x));
  cholmod_factor* L = cholmod_analyze(A, &c);
  cholmod_dense* rhs = cholmod_ones(n, 1, CHOLMOD_REAL, &c);
  for (auto _ : st) {
    cholmod_factorize(A, L, &c);
    cholmod_dense* x = cholmod_solve(CHOLMOD_A, L, rhs, &c);
    benchmark::DoNotOptimize(x->x);
    cholmod_free_dense(&x, &c);
  }
  st.counters["dofs"] = static_cast<double>(n);
  cholmod_free_dense(&rhs, &c);
  cholmod_free_factor(&L, &c);
  cholmod_free_sparse(&A, &c);
  cholmod_finish(&c);
}
void cholmod_default(benchmark::State& st) {
  cholmod_ldlt(st, CHOLMOD_AMD, true);
}
void cholmod_dissection(benchmark::State& st) {
  cholmod_ldlt(st, CHOLMOD_METIS, false);
}
BENCHMARK(cholmod_default)->Apply(dome_sizes);
BENCHMARK(cholmod_dissection)->Apply(dome_sizes);
#endif
BENCHMARK(eigen_ldlt)->Apply(dome_sizes);

// The whole cycle of one Newton pass's linear algebra on the path chosen.
void cycle(benchmark::State& st, const TrussData& d, Solver solver) {
  std::ostringstream out;
  Report IW(out);
  TrussSystem sys(d, {0, IW}, solver);
  std::vector<double> AN, FI, DT(static_cast<std::size_t>(d.NV()), 0.0);
  sys.evaluate(AN, DT, kForcesAndStiffness, FI);
  for (auto _ : st) {
    std::vector<double> R = d.QFI;
    sys.assemble_tangent(AN, DT);
    sys.constrain(R);
    benchmark::DoNotOptimize(sys.factor());
    sys.solve(R);
    benchmark::DoNotOptimize(R.data());
  }
  st.counters["NV"] = d.NV();
}
void dome_dense(benchmark::State& st) {
  cycle(st, lattice_dome(static_cast<int>(st.range(0))), Solver::dense);
}
void dome_sparse(benchmark::State& st) {
  cycle(st, lattice_dome(static_cast<int>(st.range(0))), Solver::sparse);
}
void girder_dense(benchmark::State& st) {
  cycle(st, girder(static_cast<int>(st.range(0))), Solver::dense);
}
void girder_sparse(benchmark::State& st) {
  cycle(st, girder(static_cast<int>(st.range(0))), Solver::sparse);
}
BENCHMARK(dome_dense)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(dome_sparse)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(girder_dense)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->Arg(12)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(girder_sparse)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->Arg(12)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nlbar::bench

BENCHMARK_MAIN();
