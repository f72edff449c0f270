// Code pages named the ways .cpg files and GDAL name them, in any case and
// under a locale whose C library uppers 'i' to a dotted capital I too; and
// the code page a table that names none is read in.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <vector>

#include "engine/data/CodePages.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "tests/support/RawTextShapefile.h"
#include "tests/support/TestLocales.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;

TEST(CodePages, EncodingNamesAreReadInAnyCaseInEveryLocale)
{
    // The Turkish locale is held by this object, so it must outlive the loop below. Where the
    // locale is missing the test is skipped rather than passed, since the default locale would not
    // exercise the folding of "i" and "I".
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    struct Case {
        const char* name;
        int32_t codePage;
    } cases[] = {
        {"latin1", 28591},
        {"ISO-8859-1", 28591},
        {"windows-1254", 1254},
        {"Windows 1252", 1252},
        {"cp1254", 1254},
        {"utf-8", 65001},
        {"ansi 1251", 1251},
        {"windowsX", 0},
    };
    // "latin1", "windows-1254" and "ISO-8859-1" carry the letter that Turkish folding changes, in
    // both cases. "windowsX" has a known prefix but no digits after it, and must give 0, the value
    // for no code page.
    for (const Case& c : cases) EXPECT_EQ(codePageForEncoding(c.name), c.codePage) << c.name;
}

namespace {

// Gives the first field of the first feature. Each failure has its own text in brackets, so a
// failed comparison shows how far the read got; a dataset without a layer also ends as "(no
// feature)".
std::string nameRead(const std::string& path)
{
    GdalDatasetPtr ds = openGdalDataset(path, GDAL_OF_VECTOR);
    if (!ds) return "(not opened)";
    OGRLayer* layer = ds->GetLayer(0);
    OGRFeatureUniquePtr f(layer ? layer->GetNextFeature() : nullptr);
    return f ? f->GetFieldAsString(0) : "(no feature)";
}

// Sets the default code page for a scope, since the setting outlives the call that makes it and
// would leak into later tests. The destructor puts back 0, not the value found before, so two of
// these must not be nested.
struct DefaultCodePage {
    explicit DefaultCodePage(int32_t codePage) { setDefaultTableCodePage(codePage); }
    ~DefaultCodePage() { setDefaultTableCodePage(0); }
};

}  // namespace

TEST(CodePages, TablesThatNameNoCodePageAreReadInTheOneTheirTextsTellUnlessOneIsChosen)
{
    const char* western = "Reykjav\xedk";          // Windows 1252
    const char* utf8 = "Reykjav\xc3\xadk";         // the same in UTF-8
    const char* cyrillic = "\xcc\xee\xf1\xea\xe2\xe0";  // "Москва" in Windows 1251
    const std::string westernPath = kv::test::shapefileWithName(kv::test::scratchDir(), "western", western);
    const std::string utf8Path = kv::test::shapefileWithName(kv::test::scratchDir(), "utf8", utf8);
    const std::string statedPath = kv::test::shapefileWithName(kv::test::scratchDir(), "stated", cyrillic, "CP1251");
    const std::string statedUtf8Path = kv::test::shapefileWithName(kv::test::scratchDir(), "stated_utf8", utf8, "UTF-8");
    {
        DefaultCodePage none(0);
        // The byte ED followed by "k" is not valid UTF-8, so these bytes can't be taken for it. In
        // Windows 1252 ED is U+00ED, which is C3 AD in UTF-8, hence the comparison with utf8.
        EXPECT_EQ(nameRead(westernPath), utf8) << "Western bytes, no code page named";
        EXPECT_EQ(nameRead(utf8Path), utf8) << "UTF-8 bytes, no code page named";
        // In Windows 1251 the first byte, CC, is U+041C, which is D0 9C in UTF-8; the other five
        // letters convert the same way.
        EXPECT_EQ(nameRead(statedPath), "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0") << "a .cpg is read as stated";
        EXPECT_EQ(nameRead(statedUtf8Path), utf8);
        EXPECT_EQ(defaultEncodingOf(statedPath), "");
    }
    {
        // A chosen code page rules over what the texts tell; a stated one over both.
        DefaultCodePage cyrillicChosen(1251);
        // The same bytes as in the "stated" file but without a code page named, so the Cyrillic
        // result can come from the chosen 1251 alone.
        EXPECT_EQ(nameRead(kv::test::shapefileWithName(kv::test::scratchDir(), "chosen", cyrillic)), "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0");
        // Read as 1251, C3 AD would turn into two other characters, so equality shows that the
        // stated UTF-8 won.
        EXPECT_EQ(nameRead(statedUtf8Path), utf8);
    }
}

TEST(CodePages, TheSampleCitiesReadWithTheirAccents)
{
    const std::string cities = kv::test::samplePath("naturalearth_cities.shp");
    GdalDatasetPtr ds = openGdalDataset(cities, GDAL_OF_VECTOR);
    ASSERT_TRUE(ds) << cities;
    std::vector<std::string> names;
    for (auto& f : *ds->GetLayer(0)) names.push_back(f->GetFieldAsString("name"));
    for (const char* accented : {"Reykjav\xc3\xadk", "Bras\xc3\xadlia"})
        EXPECT_NE(std::find(names.begin(), names.end(), accented), names.end()) << accented;
}
