// The program's start-up under a Turkish locale: the C library's case mapping
// of ASCII stays plain, so that the libraries below the program find names and
// keywords in any case, while numbers still follow the user.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/formats/gdal/GdalSupport.h"
#include "platform/framework/CharacterLocale.h"
#include "tests/support/TestLocales.h"
#include "tests/support/TestSupport.h"

TEST(CharacterLocale, UnderTurkishTheLibrariesFindNamesInAnyCaseAndNumbersStayTheUsers)
{
    kv::engine::ensureGdal();  // in the suite's locale, see TestLocales.h
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    // Every category from the locale, as Qt's start-up leaves them.
    EXPECT_TRUE(kv::framework::KeepPlainAsciiCaseMapping());
    EXPECT_FALSE(kv::framework::KeepPlainAsciiCaseMapping()) << "once is enough";

    kv::engine::GdalDatasetPtr ds =
        kv::engine::openGdalDataset(kv::test::samplePath("naturalearth_lowres.shp"), GDAL_OF_VECTOR);
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    EXPECT_GE(layer->GetLayerDefn()->GetFieldIndex("CONTINENT"), 0) << "the data spells it \"continent\"";
    EXPECT_EQ(layer->SetAttributeFilter("continent like 'Afr%' or continent in ('Europe')"), OGRERR_NONE);
    EXPECT_GT(layer->GetFeatureCount(), 50);
    EXPECT_STREQ(std::localeconv()->decimal_point, ",") << "numbers still follow the user";
}
