/*
 * Checks how a raster result gets its file name and how that name is reserved on disk.
 * ReserveAnalysisOutput tries prefix_layer.tif, then prefix1_layer.tif, prefix2_layer.tif and so
 * on, passing over names held by a file in the folder or by a layer in the list. The name it
 * returns already exists as a file, which keeps the next call off it. On failure the path is empty
 * and the error says why.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/raster/RasterFixtures.h"
#include "engine/raster/AnalysisOutputName.h"
#include "tests/support/TestLocales.h"
#include "tests/support/TestSupport.h"

using namespace kv::raster;

namespace {

std::string nameOf(const std::string& path) { return std::filesystem::path(path).filename(); }

// Without a text this still creates the file, which is enough to occupy a name.
void touch(const std::string& path, const std::string& text = {}) { std::ofstream(path) << text; }

std::string contents(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a lost file fails the comparisons
    // below.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(AnalysisOutputName, NamesFollowThePrefixAndAvoidLayersAndFiles)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;   // already in the folder
        std::vector<std::string> layers;  // names in the pane's list
        std::string prefix;
        std::string layer;
        std::string expected;
    };
    // In the fourth case Clip_B is held by a file and Clip1_B by a layer, so both checks must run
    // on each candidate to arrive at Clip2_B.
    const std::vector<Case> cases = {
        {"first candidate", {}, {}, "Filter_Sharp5X5", "A", "Filter_Sharp5X5_A.tif"},
        {"number follows the prefix", {"Filter_Sharp5X5_A.tif"}, {}, "Filter_Sharp5X5", "A", "Filter_Sharp5X51_A.tif"},
        {"a layer name clashes ignoring case", {}, {"ndvi_a"}, "NDVI", "A", "NDVI1_A.tif"},
        {"file and layer together", {"Clip_B.tif"}, {"Clip1_B"}, "Clip", "B", "Clip2_B.tif"},
        {"a slash in the layer name stays in the folder", {}, {}, "Mask", "roads/main", "Mask_roads_main.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = kv::test::scratchDir();
        for (const std::string& f : c.files) touch(dir + "/" + f, "kept");
        const ReservedOutput r = ReserveAnalysisOutput(dir, c.prefix, c.layer, c.layers);
        ASSERT_FALSE(r.path.empty()) << r.error;
        EXPECT_EQ(nameOf(r.path), c.expected);
        // A slash left in the layer name would put the file into a subfolder; comparing the parent
        // catches that.
        EXPECT_EQ(std::filesystem::path(r.path).parent_path(), std::filesystem::path(dir));
        EXPECT_TRUE(std::filesystem::exists(r.path));  // reserved
        for (const std::string& f : c.files) EXPECT_EQ(contents(dir + "/" + f), "kept");
    }
}

// Layer names clash ignoring case also where the C library lowers 'I' to a
// dotless i.
TEST(AnalysisOutputName, LayerNamesClashIgnoringCaseInEveryLocale)
{
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    // Lowered by this locale, HILLSHADE gets a dotless i and no longer equals hillshade; the 1 in
    // the expected name shows that the clash was still seen.
    const ReservedOutput r = ReserveAnalysisOutput(kv::test::scratchDir(), "HILLSHADE", "A", {"hillshade_a"});
    ASSERT_FALSE(r.path.empty()) << r.error;
    EXPECT_EQ(nameOf(r.path), "HILLSHADE1_A.tif");
}

TEST(AnalysisOutputName, TheThousandthCandidateIsCheckedLikeTheOthers)
{
    const std::string dir = kv::test::scratchDir();
    touch(dir + "/Diff_A.tif", "first");
    // Together with Diff_A.tif this takes 1001 names, so the first free one carries the number
    // 1001.
    for (int i = 1; i <= 1000; ++i) touch(dir + "/Diff" + std::to_string(i) + "_A.tif", "older result");
    const ReservedOutput r = ReserveAnalysisOutput(dir, "Diff", "A", {});
    ASSERT_FALSE(r.path.empty()) << r.error;
    EXPECT_EQ(nameOf(r.path), "Diff1001_A.tif");
    EXPECT_EQ(contents(dir + "/Diff1000_A.tif"), "older result");
}

TEST(AnalysisOutputName, TwoReservationsNeverShareANameAndLinksAreNotFollowed)
{
    const std::string dir = kv::test::scratchDir();
    const std::string elsewhere = kv::test::scratchDir() + "/victim.txt";
    touch(elsewhere, "precious");
    // A link planted at the first candidate counts as taken.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (dir + "/RGB_A.tif").c_str()), 0);
    const ReservedOutput first = ReserveAnalysisOutput(dir, "RGB", "A", {});
    // Nothing is written between the two calls: the file made by the first is all that marks RGB1
    // as taken.
    const ReservedOutput second = ReserveAnalysisOutput(dir, "RGB", "A", {});
    EXPECT_EQ(nameOf(first.path), "RGB1_A.tif");
    EXPECT_EQ(nameOf(second.path), "RGB2_A.tif");
    // Opening the link for writing would have emptied its target.
    EXPECT_EQ(contents(elsewhere), "precious");
}

TEST(AnalysisOutputName, AFolderThatCannotBeWrittenGivesAMessageNamingIt)
{
    const std::string dir = kv::test::scratchDir() + "/missing";
    const ReservedOutput r = ReserveAnalysisOutput(dir, "STACK", "A", {});
    EXPECT_TRUE(r.path.empty());
    EXPECT_NE(r.error.find(dir), std::string::npos) << r.error;
}
