// barpath's plots rendered by a real browser: headless Chromium draws each plot kind to a PNG
// without error, and the PNG is not blank (it compresses far worse than the same page with
// nothing drawn on it). Skipped, naming chromium, where the browser is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/barpath.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

std::string find_chromium() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (const std::string& d : split(dirs, ":")) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      std::string p = d + "/" + name;
      if (::access(p.c_str(), X_OK) == 0) return p;
    }
  }
  return "";
}

// Renders `svg` in `dir` to `png`; the run's result.
RunResult render(const std::string& chromium, const std::string& dir, const std::string& svg,
                 const std::string& png) {
  std::string profile = dir + "/profile_" + png;
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile,
                                   "--window-size=900,540",
                                   "--screenshot=" + dir + "/" + png};
  if (::geteuid() == 0) args.push_back("--no-sandbox");  // the sandbox refuses to run as root
  args.push_back("file://" + dir + "/" + svg);
  RunResult r = run(chromium, args, dir);
  std::filesystem::remove_all(profile);
  return r;
}

// Draws the four plot kinds of `inputs` in `dir` and renders each in Chromium: a PNG that is
// not blank.
void expect_plots_render(const std::string& chromium, const std::string& dir,
                         const std::vector<std::string>& inputs) {
  std::vector<std::string> args = inputs;
  for (const char* a : {"--svg", "path.svg", "--svg", "conv.svg", "--plot", "convergence", "--svg",
                        "passes.svg", "--plot", "passes", "--svg", "steps.svg", "--plot", "steps"})
    args.push_back(a);
  RunResult b = barpath(args, dir);
  ASSERT_EQ(b.code, 0) << b.err;
  write_file(dir + "/blank.svg",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"540\">"
             "<rect width=\"900\" height=\"540\" fill=\"white\"/></svg>\n");
  ASSERT_EQ(render(chromium, dir, "blank.svg", "blank.png").code, 0);
  const size_t blank = read_file(dir + "/blank.png").size();
  for (const char* kind : {"path", "conv", "passes", "steps"}) {
    SCOPED_TRACE(kind);
    RunResult r = render(chromium, dir, std::string(kind) + ".svg", std::string(kind) + ".png");
    EXPECT_EQ(r.code, 0) << r.err;
    std::string png = read_file(dir + "/" + kind + ".png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(png.size(), 3 * blank) << "a PNG of " << png.size() << " bytes, blank " << blank;
  }
}

TEST(BarpathBrowser, EveryPlotKindRendersAndIsNotBlank) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
  const TempDir tmp_dir("barpath_browser");
  std::string dir = tmp_dir.path();
  copy_fixture("arc.trace.csv", dir, "arc.csv");
  copy_fixture("bararc_short.txt", dir, "snap.txt");
  expect_plots_render(chromium, dir, {"arc.csv", "snap.txt"});
  std::filesystem::remove_all(dir);
}

// The same of a truss: bartruss's space truss example, its trace and its report.
TEST(BarpathBrowser, EveryPlotKindOfATrussRendersAndIsNotBlank) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
  const TempDir tmp_dir("barpath_browser_truss");
  std::string dir = tmp_dir.path();
  write_file(dir + "/star.dat", read_file(source_path("examples/bartruss/star_dome.dat")));
  RunResult t = run(exe("bartruss"), {"--trace", "star.csv", "star.dat", "star.txt"}, dir);
  ASSERT_EQ(t.code, 0) << t.err;
  expect_plots_render(chromium, dir, {"star.csv", "star.txt"});
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nlbar::test
