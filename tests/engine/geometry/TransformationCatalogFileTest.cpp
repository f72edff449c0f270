// The user's transformation catalogue: systems found by name without regard
// to case (later entries win), the first forward entry of the pair, rotations
// in arc seconds when they end in "sec", and no defaults from text that is no
// catalogue, from equal names or from a pair listed only the other way.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "engine/geometry/TransformationCatalogFile.h"
#include "tests/support/TestSupport.h"

using kv::engine::LookupCatalogTransformation;

namespace {

// The oddities serve the cases below: GCS_WGS_1984 is listed with code 1 and then with 4326, one
// system has no code, one entry names no pair, 4214 to 4326 appears twice with different numbers,
// and 4214 and 4610 are listed in both directions with different values.
const char* kCatalogue = R"(<?xml version="1.0"?>
<KvSFCOMs>
  <SRGCSInfos>
    <SRGCS Name="GCS_Beijing_1954" Code="4214"/>
    <SRGCS Name="GCS_WGS_1984" Code="1"/>
    <SRGCS Name="GCS_WGS_1984" Code="4326"/>
    <SRGCS Name="GCS_Xian_1980" Code="4610"/>
    <SRGCS Name="GCS_Nameless"/>
  </SRGCSInfos>
  <SRGTInfos>
    <SRGT DX="999"/>
    <SRGT SRGCSS="4214" SRGCSD="4326" DX="-12.5" DY="-129" DZ="37" RX="1.5sec" RY="1.5" RZ="-0.25SEC" SF="2.1"/>
    <SRGT SRGCSS="4214" SRGCSD="4326" DX="1" DY="1" DZ="1" RX="0" RY="0" RZ="0" SF="0"/>
    <SRGT SRGCSS="4610" SRGCSD="4214" DX="5"/>
    <SRGT SRGCSS="4214" SRGCSD="4610" DX="abc" DZ="7"/>
  </SRGTInfos>
</KvSFCOMs>)";

}  // namespace

TEST(TransformationCatalogFile, GivesTheFirstForwardEntryOfThePairInTheDialogsUnits)
{
    struct Case {
        const char* what;
        const char* source;
        const char* target;
        bool found;
        // The codes are reported even when no entry is found: the reversed pair still gives 4326
        // and 4214. A name without a code gives -1, and equal names give -1 on both sides although
        // the name is listed.
        int32_t sourceCode, targetCode;
        // In the order DX, DY, DZ, RX, RY, RZ, SF. Only a rotation with the suffix is scaled:
        // "1.5sec" becomes 1.5 x 4.8481368111e-06, about 7.2722e-06, while a plain "1.5" stays
        // 1.5.
        std::array<double, 7> values;
    } cases[] = {
        {"rotations in seconds and radians; later names win", "gcs_beijing_1954", "GCS_WGS_1984", true, 4214, 4326,
         {-12.5, -129, 37, 1.5 * 4.8481368111e-06, 1.5, -0.25 * 4.8481368111e-06, 2.1}},
        {"only the other way round", "GCS_WGS_1984", "GCS_Beijing_1954", false, 4326, 4214, {}},
        {"absent and unreadable numbers are 0", "GCS_Beijing_1954", "GCS_Xian_1980", true, 4214, 4610, {0, 0, 7, 0, 0, 0, 0}},
        {"a listed system without code", "GCS_Nameless", "GCS_WGS_1984", false, -1, 4326, {}},
        {"an unlisted system", "GCS_Mars", "GCS_WGS_1984", false, -1, 4326, {}},
        {"equal names", "GCS_WGS_1984", "gcs_wgs_1984", false, -1, -1, {}},
    };
    for (const Case& c : cases) {
        const auto r = LookupCatalogTransformation(kCatalogue, c.source, c.target);
        EXPECT_EQ(r.found, c.found) << c.what;
        EXPECT_EQ(r.sourceCode, c.sourceCode) << c.what;
        EXPECT_EQ(r.targetCode, c.targetCode) << c.what;
        // Values are compared only for pairs that should be found; the other cases leave theirs
        // empty.
        for (size_t i = 0; i < 7 && c.found; ++i) EXPECT_DOUBLE_EQ(r.values[i], c.values[i]) << c.what << " " << i;
    }
    // 1.5 seconds shows in the parameter list as 0.0000072722.
    const auto r = LookupCatalogTransformation(kCatalogue, "GCS_Beijing_1954", "GCS_WGS_1984");
    EXPECT_EQ(QString::asprintf("%.10f", r.values[3]).toStdString(), "0.0000072722");
}

TEST(TransformationCatalogFile, TextThatIsNoCatalogueGivesNothing)
{
    // The last three texts do list A and B with codes, so it is their structure that rules them
    // out: another root, systems placed directly under the root, and no list of transformations.
    const char* texts[] = {
        "",
        "<not xml",
        R"(<Other><SRGCSInfos><SRGCS Name="A" Code="1"/><SRGCS Name="B" Code="2"/></SRGCSInfos>
           <SRGTInfos><SRGT SRGCSS="1" SRGCSD="2" DX="3"/></SRGTInfos></Other>)",
        R"(<KvSFCOMs><SRGCS Name="A" Code="1"/><SRGCS Name="B" Code="2"/></KvSFCOMs>)",
        R"(<KvSFCOMs><SRGCSInfos><SRGCS Name="A" Code="1"/><SRGCS Name="B" Code="2"/></SRGCSInfos></KvSFCOMs>)",
    };
    for (const char* text : texts) EXPECT_FALSE(LookupCatalogTransformation(text, "A", "B").found) << text;

    const QString path = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("KvSFCOMs.xml");
    // Has to run before the file is written below, since the same path then gives a match.
    EXPECT_FALSE(kv::engine::LookupCatalogTransformationFile(path.toStdString(), "GCS_Beijing_1954", "GCS_WGS_1984").found)
        << "no file";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kCatalogue);
    // QFile buffers what is written; closing puts the text on disk before the lookup opens the
    // file by its path.
    f.close();
    EXPECT_TRUE(kv::engine::LookupCatalogTransformationFile(path.toStdString(), "GCS_Beijing_1954", "GCS_WGS_1984").found);
}

// A namespace prefix is ignored and the rest of the name must match whole: cat:KvSFCOMs is used,
// while KvSFCOMsX, which merely begins with the name, and KvSFCOMs:x, where the name is the
// prefix, are not.
TEST(TransformationCatalogFile, TheRootIsKnownByItsBaseName)
{
    // The same body goes under each root, so nothing but the root's name can decide the outcome.
    const std::string body = R"(<SRGCSInfos><SRGCS Name="A" Code="1"/><SRGCS Name="B" Code="2"/></SRGCSInfos>)"
                             R"(<SRGTInfos><SRGT SRGCSS="1" SRGCSD="2" DX="3"/></SRGTInfos>)";
    struct Case {
        const char* open;
        const char* close;
        bool used;
    } cases[] = {
        {"<KvSFCOMs>", "</KvSFCOMs>", true},
        {R"(<cat:KvSFCOMs xmlns:cat="urn:c">)", "</cat:KvSFCOMs>", true},
        {"<KvSFCOMsX>", "</KvSFCOMsX>", false},
        {R"(<KvSFCOMs:x xmlns:KvSFCOMs="urn:c">)", "</KvSFCOMs:x>", false},
    };
    for (const Case& c : cases) {
        const auto r = LookupCatalogTransformation(c.open + body + c.close, "A", "B");
        EXPECT_EQ(r.found, c.used) << c.open;
        if (c.used) EXPECT_EQ(r.values[0], 3.0) << c.open;
    }
}
