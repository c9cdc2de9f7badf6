// The path-following method on the truss examples, read as the program reads them: every
// converged increment of the two-bar truss (dense path) and of the six-bar pyramid (sparse
// path) lies on the closed-form equilibrium path of its symmetric structure, the apex moving
// straight down, through the limit point and the snap; and the pyramid followed on the dense
// path arrives where the sparse path does.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/input/reader.h"
#include "path/controls.h"
#include "path/follower.h"
#include "tests/support/truss_closed_forms.h"
#include "truss/input.h"
#include "truss/system.h"

namespace nlbar::truss {
namespace {

using Vector = std::vector<double>;

struct Example {
  const char* file;
  test::Pyramid closed;  // the symmetric structure the example is
  int apex;              // its loaded node
};

// One run of an example to its last increment: the state of every increment.
struct PathRun {
  std::vector<double> FACTOT;
  std::vector<Vector> DT;
  std::vector<int> NNEG;
  bool all_converged = true;
};

PathRun follow(const Example& ex, std::optional<Solver> solver) {
  std::ifstream file(std::string(NLBAR_SOURCE_DIR) + "/examples/bartruss/" + ex.file);
  std::ostringstream out;
  Report IW(out);
  Reader IR(file, ex.file);
  const TrussData d = read_truss(IR, IW);
  arc::Shared sh;
  const arc::SolutionControls c = arc::read_solution_controls(IR, IW, d.IBC, sh);
  TrussSystem sys = solver ? TrussSystem(d, {0, IW}, *solver) : TrussSystem(d, {0, IW});
  Trace off;
  arc::PathFollower<TrussSystem> path(sys, d.QFI, c, arc::records_of(sh), Vector(d.QFI.size()),
                                      false);
  for (const TrussBar& b : d.bars) path.state.AN.push_back(b.ANIT);
  PathRun r;
  for (int INC = 1; INC <= c.NINC; ++INC) {
    const auto start = path.state;
    const arc::IncrementTangent t = path.tangent(INC, IW);
    path.iterate(start, t, IW, off);
    r.all_converged = r.all_converged && path.converged();
    r.FACTOT.push_back(path.state.FACTOT);
    r.DT.push_back(path.state.DT);
    r.NNEG.push_back(t.NNEG);
    path.size_next(start);
  }
  return r;
}

const Example kTwoBar{"two_bar.dat", {2, 50.0, 10.0, 1.0, {2.0e5, 1.0, 0.0, 0.0}}, 2};
const Example kPyramid{
    "pyramid.dat", {6, 50.0, 8.0, 1.0, {2.0e5, 1.0, 0.0, 0.0}, test::Strain::kEngineering}, 1};

TEST(TrussPath, ExamplesFollowTheirClosedForms) {
  for (const Example& ex : {kTwoBar, kPyramid}) {
    SCOPED_TRACE(ex.file);
    const PathRun r = follow(ex, std::nullopt);
    ASSERT_TRUE(r.all_converged);
    const int NN = ex.closed.n + 1;
    const int NDIM = ex.apex == 1 ? 3 : 2;
    const int z = (NDIM - 1) * NN + ex.apex - 1;
    int negative = 0;
    for (std::size_t k = 0; k < r.DT.size(); ++k) {
      const double w = -r.DT[k][static_cast<std::size_t>(z)];
      const double want = test::load_factor(ex.closed, w);
      EXPECT_NEAR(r.FACTOT[k], want, 1e-6 * test::green_limit_load(ex.closed))
          << "increment " << k + 1 << " drop " << w;
      for (int s = 0; s < NDIM - 1; ++s)
        EXPECT_NEAR(r.DT[k][static_cast<std::size_t>(s * NN + ex.apex - 1)], 0.0, 1e-9);
      negative += r.NNEG[k] > 0 ? 1 : 0;
    }
    // Through the snap: past the limit point and beyond the mirror image of the start.
    EXPECT_GT(negative, 0);
    EXPECT_GT(-r.DT.back()[static_cast<std::size_t>(z)], 2.0 * ex.closed.h);
  }
}

TEST(TrussPath, DensePathArrivesWhereTheSparseDoes) {
  const PathRun sparse = follow(kPyramid, Solver::sparse), dense = follow(kPyramid, Solver::dense);
  ASSERT_EQ(sparse.DT.size(), dense.DT.size());
  for (std::size_t k = 0; k < sparse.DT.size(); ++k) {
    EXPECT_NEAR(sparse.FACTOT[k], dense.FACTOT[k], 1e-8 * std::abs(dense.FACTOT[k]) + 1e-8);
    EXPECT_EQ(sparse.NNEG[k], dense.NNEG[k]);
    for (std::size_t i = 0; i < sparse.DT[k].size(); ++i)
      EXPECT_NEAR(sparse.DT[k][i], dense.DT[k][i], 1e-9);
  }
}

}  // namespace
}  // namespace nlbar::truss
