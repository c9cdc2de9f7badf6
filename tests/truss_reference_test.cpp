// The references the truss program will be compared with: the closed-form paths of the
// symmetric two-bar truss and pyramid (tests/support/truss_closed_forms.h) against values
// worked by hand and against the large-strain bar's own element, and the truss input made from
// each one-bar example (tests/support/bar_to_truss.h) read back record by record in the truss
// input's layout by a reader of its own (tests/support/truss_records.h), so that a slip of
// either side shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/input/reader.h"
#include "common/report/report.h"
#include "common/stop/stop.h"
#include "common/structure/driver.h"
#include "large/large.h"
#include "tests/support/bar_to_truss.h"
#include "tests/support/run.h"
#include "tests/support/truss_closed_forms.h"
#include "tests/support/truss_records.h"

namespace nlbar::test {
namespace {

namespace fs = std::filesystem;

// The worked geometry: half-span (or base radius) 12 and rise 9 give L0 = 15; at an apex drop
// of 4 the apex is 5 above the supports and L = sqrt(144 + 25) = 13. E ARA = 675, P0 = 1.
constexpr double kE = 675.0;

struct HandCase {
  const char* what;
  Pyramid p;
  double w;
  double lambda;
};

// Each row: the strain, the axial force, then lambda = -n (h - w) AN / (Lref P0).
const HandCase kHand[] = {
    // eG = (169 - 225) / 450; AN = 675 eG = -84; AN / L0 = -5.6; lambda = -2 * 5 * -5.6.
    {"two-bar Green", {2, 12, 9, 1, {kE, 1, 0, 0}, Strain::kGreen}, 4, 56.0},
    // AN = -84 - 15 = -99; AN / L0 = -6.6; lambda = 10 * 6.6.
    {"two-bar Green, ANIT -15", {2, 12, 9, 1, {kE, 1, 0, -15}, Strain::kGreen}, 4, 66.0},
    // e = (13 - 15) / 15; AN = -90; lambda = 10 * 90 / 13 (the force per current length).
    {"two-bar engineering", {2, 12, 9, 1, {kE, 1, 0, 0}, Strain::kEngineering}, 4, 900.0 / 13},
    // AN = -90 - 13 = -103; lambda = 10 * 103 / 13.
    {"two-bar engineering, ANIT -13",
     {2, 12, 9, 1, {kE, 1, 0, -13}, Strain::kEngineering},
     4,
     1030.0 / 13},
    // AN = 675 ln(13/15); lambda = 6750 ln(15/13) / 13.
    {"two-bar log",
     {2, 12, 9, 1, {kE, 1, 0, 0}, Strain::kLog},
     4,
     6750.0 / 13 * std::log(15.0 / 13)},
    // POISS 0.5 keeps the volume: ARN = ARA 15/13, AN = 675 (15/13) ln(13/15).
    {"two-bar log, volume",
     {2, 12, 9, 1, {kE, 1, 0.5, 0}, Strain::kLogVolume},
     4,
     6750.0 * 15 / 169 * std::log(15.0 / 13)},
    // A load of 2 halves the load factor.
    {"two-bar Green, P0 2", {2, 12, 9, 2, {kE, 1, 0, 0}, Strain::kGreen}, 4, 28.0},
    // Six bars of the Green case: lambda = -6 * 5 * -5.6.
    {"pyramid Green", {6, 12, 9, 1, {kE, 1, 0, 0}, Strain::kGreen}, 4, 168.0},
    // Drop 14: the apex 5 below the supports, L = 13, AN = -90 still compressive, so the
    // load must pull the apex up: lambda = -6 * (-5) * (-90) / 13.
    {"pyramid engineering below",
     {6, 12, 9, 1, {kE, 1, 0, 0}, Strain::kEngineering},
     14,
     -2700.0 / 13},
    // The bars horizontal (w = h) carry no vertical force; at the mirror image (w = 2 h) they
    // are unstrained again.
    {"pyramid log, flat", {6, 12, 9, 1, {kE, 1, 0, 0}, Strain::kLog}, 9, 0.0},
    {"pyramid Green, mirror", {6, 12, 9, 1, {kE, 1, 0, 0}, Strain::kGreen}, 18, 0.0},
};

TEST(TrussClosedForms, MatchHandValues) {
  for (const HandCase& c : kHand) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(load_factor(c.p, c.w), c.lambda, 1e-12 * (1.0 + std::fabs(c.lambda)));
  }
  // The two-bar truss is the pyramid with two bars.
  const TwoBar t{12, 9, 1, {kE, 1, 0, 0}, Strain::kEngineering};
  EXPECT_NEAR(load_factor(t, 4), 900.0 / 13, 1e-12);
}

// The limit of Green's strain from the derivative of the cubic against the path itself, and
// for one bar (n = 1) against the limit the bar examples quote: 47.93 for EA = 2.0E6, a
// half-span of 100 and a rise of 5.
TEST(TrussClosedForms, GreenLimitPoint) {
  const Pyramid one{1, 100, 5, 1, {2.0e5, 10, 0, 0}, Strain::kGreen};
  EXPECT_NEAR(green_limit_load(one), 47.93, 0.005);
  EXPECT_NEAR(green_limit_drop(one), 2.113, 0.0005);
  for (const Pyramid& p : {one, Pyramid{6, 50, 8, 1, {2.0e5, 1, 0, 0}, Strain::kGreen}}) {
    const double w = green_limit_drop(p);
    const double top = green_limit_load(p);
    EXPECT_NEAR(load_factor(p, w), top, 1e-12 * top);
    EXPECT_LT(load_factor(p, w - 1e-3 * p.h), top);
    EXPECT_LT(load_factor(p, w + 1e-3 * p.h), top);
  }
}

// One bar of the two-bar truss, from the support at (-a, 0) to the apex at (0, h), through the
// large-strain bar's update and internal force: twice its force on the apex's z freedom is the
// applied load. This holds the closed forms to the element's conjugate pairs (the force per
// initial length for Green's strain, per current length otherwise) for every strain measure.
TEST(TrussClosedForms, AgreeWithTheBarElement) {
  std::ostringstream sink;
  Report IW(sink);
  for (const Strain s : {Strain::kGreen, Strain::kEngineering, Strain::kLog, Strain::kLogVolume}) {
    const TwoBar t{12, 9, 1, {kE, 1.5, 0.3, -20}, s};
    BARDAT d;
    d.X = {-12, 0};
    d.Z = {0, 9};
    d.E = t.bar.E;
    d.ARA = t.bar.ARA;
    d.ANIT = t.bar.ANIT;
    d.ALEN = 15;
    BARSTA st;
    st.ITYPE = static_cast<int>(s);
    st.POISS = t.bar.POISS;
    for (const double w : {0.5, 4.0, 11.0, 19.0}) {
      SCOPED_TRACE(testing::Message() << "ITYPE " << st.ITYPE << ", w " << w);
      const Vec DT{0, 0, 0, -w, 0};
      const BarUpdate u = large::update({d, st}, DT, {0, IW});
      st.ALN = u.ALN;
      st.ARN = u.ARN;
      Vec FI{};
      Mat4 K;
      large::form_element({d, st}, {u.AN, DT, 1}, {FI, K}, {0, IW});
      const double lambda = load_factor(t, w);
      EXPECT_NEAR(-2.0 * FI[3], lambda, 1e-10 * (1.0 + std::fabs(lambda)));
      EXPECT_NEAR(u.AN, bar_state(as_pyramid(t), w).AN, 1e-10 * (1.0 + std::fabs(u.AN)));
    }
  }
}
void expect_same_controls(const Controls& a, const Controls& b) {
  const arc::SolutionControls &x = a.c, &y = b.c;
  for (const auto& [p, q] : {std::pair{x.FACI, y.FACI},
                             {x.BETOK, y.BETOK},
                             {x.FACMX, y.FACMX},
                             {x.FACMN, y.FACMN},
                             {x.CSTIFS, y.CSTIFS},
                             {x.DLDES, y.DLDES},
                             {x.DLMX, y.DLMX},
                             {x.DLMN, y.DLMN},
                             {a.sh.lsdata.PERMLS, b.sh.lsdata.PERMLS},
                             {a.sh.lsdata.AMPMX, b.sh.lsdata.AMPMX},
                             {a.sh.lsdata.ETMXA, b.sh.lsdata.ETMXA},
                             {a.sh.lsdata.ETMNA, b.sh.lsdata.ETMNA},
                             {a.sh.accdat.R1C, b.sh.accdat.R1C},
                             {a.sh.accdat.R2C, b.sh.accdat.R2C}})
    EXPECT_EQ(p, q);
  for (const auto& [p, q] : {std::pair{x.NINC, y.NINC},
                             {x.IWRIT, y.IWRIT},
                             {x.IARC, y.IARC},
                             {x.IRES, y.IRES},
                             {x.ITERTY, y.ITERTY},
                             {x.ITDES, y.ITDES},
                             {x.ISWCH, y.ISWCH},
                             {a.sh.itctl.IAUTO, b.sh.itctl.IAUTO},
                             {a.sh.itctl.ITEMX, b.sh.itctl.ITEMX},
                             {a.sh.lsdata.ILSMX, b.sh.lsdata.ILSMX},
                             {a.sh.accdat.IACC, b.sh.accdat.IACC}})
    EXPECT_EQ(p, q);
}

// The truss text of a one-bar input, read back, holds the same bar, codes, loads and springs
// at the truss's dof numbers, a monitor on each free variable, and controls that read as the
// bar input's do.
void expect_equivalent(const std::string& bar_text, const std::string& truss_text) {
  std::istringstream bin(bar_text), tin(truss_text);
  Reader BR(bin, "bar"), TR(tin, "truss");
  std::ostringstream sink;
  Report IW(sink);
  const StructureData d = read_structure<LargeBar>(BR, IW);
  const Controls bar_controls = read_controls(BR, d);

  const TrussRecords t = read_truss(TR);
  ASSERT_EQ(t.NN, 2);
  EXPECT_EQ(t.NB, 1);
  ASSERT_EQ(t.NDIM, 2);
  EXPECT_EQ(t.ITYPE, d.s.ITYPE);
  ASSERT_EQ(t.nodes.size(), 2u);
  for (std::size_t n = 0; n < 2; ++n)
    EXPECT_EQ(t.nodes[n], (std::vector<double>{d.b.X[n], d.b.Z[n]}));
  ASSERT_EQ(t.bars.size(), 1u);
  EXPECT_EQ(t.bars[0], (std::vector<double>{1, 2, d.b.E, d.b.ARA, d.s.POISS, d.b.ANIT}));
  EXPECT_EQ(t.IBC, std::vector<int>(d.IBC.begin(), d.IBC.begin() + 4));
  EXPECT_EQ(t.QFI, std::vector<double>(d.QFI.begin(), d.QFI.begin() + 4));
  for (std::size_t v = 0; v < t.QFI.size(); ++v)
    EXPECT_EQ(std::signbit(t.QFI[v]), std::signbit(d.QFI[v]));
  std::vector<std::pair<int, double>> springs;
  for (int k = 0; k < d.b.NSPR; ++k)
    springs.emplace_back(d.b.IVSPR[static_cast<std::size_t>(k)] - 1,
                         d.b.SPRK[static_cast<std::size_t>(k)]);
  EXPECT_EQ(t.springs, springs);
  std::vector<int> free;
  for (int v = 0; v < 4; ++v)
    if (d.IBC[v] == 0) free.push_back(v);
  EXPECT_EQ(t.monitors, free);

  StructureData td = d;
  std::copy(t.IBC.begin(), t.IBC.end(), td.IBC.begin());
  expect_same_controls(read_controls(TR, td), bar_controls);
}

TEST(BarToTruss, EveryOneBarExampleReadsAsTheSameTruss) {
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(source_path("examples/bararc")))
    if (e.path().extension() == ".dat") inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_GE(inputs.size(), 8u);
  for (const fs::path& in : inputs) {
    SCOPED_TRACE(in.filename().string());
    const std::string text = read_file(in.string());
    ASSERT_EQ(text.rfind("4 ", 0), 0u) << "an example of NV = 4 is expected";
    const std::string truss = bar_to_truss(text, in.filename().string());
    expect_equivalent(text, truss);
  }
}

// A bar input written with a repeat count, a prescribed displacement at node 1, springs on
// variables 4 and 1 (in that order), and its controls followed by a comment: the whole truss
// text, written out from the layout of the truss records (each real in its shortest form:
// 2.0E5 is 2e+05).
TEST(BarToTruss, WritesTheRecordsOfTheTruss) {
  const std::string controls =
      "1.0  20  0  1  1  0  0\n"
      "1.0E-6  1  10  0\n"
      "4  50.0  0.01  0\n"
      "0.5  1.0  0.05      DLDES DLMX DLMN\n"
      "\n"
      "A comment after the last record.\n";
  const std::string bar =
      "4 3 2.0E5 10.0 0.3 -5.0   NV ITYPE E ARA POISS ANIT\n"
      "0.0 100.0\n"
      "0.0\n"
      "5.0                       Z on two lines\n"
      "2*0.0 0.5 -1.0            QFI\n"
      "1 0 -1 0                  IBC\n"
      "2                         NSPR\n"
      "4 1\n"
      "30.0 2000.0\n" +
      controls;
  const std::string truss = bar_to_truss(bar);
  EXPECT_EQ(truss,
            "2  1  2  3    NN NB NDIM ITYPE - the bar as a truss in the x-z plane\n"
            "0  0    X Z of node 1\n"
            "100  5    X Z of node 2\n"
            "1  2  2e+05  10  0.3  -5    I J E ARA POISS ANIT\n"
            "1    NBC\n"
            "1  1  -1    NODE codes in x and z\n"
            "2    NLD\n"
            "1  0  0.5    NODE loads or prescribed displacements in x and z\n"
            "2  0  -1    NODE loads or prescribed displacements in x and z\n"
            "2    NSPR\n"
            "2  3  30    NODE DIR K\n"
            "1  1  2000    NODE DIR K\n"
            "2    NMON\n"
            "2  1    NODE DIR\n"
            "2  3    NODE DIR\n" +
                controls);
  expect_equivalent(bar, truss);
}

// What a two-node truss cannot say is refused on the line of the value.
TEST(BarToTruss, RefusesWhatATwoNodeTrussCannotCarry) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"5 1 1.0 1.0 0 0\n0.0 1.0\n0.0 0.0\n0 0 0 1.0 0\n1 0 1 0 1\n0\n2.0    K15\n",
       "in.dat, line 1: NV = 5: a truss of two nodes has 4 variables; the spring K15 between "
       "variables 1 and 5 has no counterpart"},
      {"4 1 1.0 1.0 0 0\n0.0 1.0\n0.0 0.0\n0 0 0 1.0\n1 1 1\n2    IBC(4) on a line of its own\n0\n",
       "in.dat, line 6: IBC(4) = 2: the truss input has codes -1, 0 and 1 only"},
  };
  for (const auto& c : cases) {
    try {
      bar_to_truss(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace nlbar::test
