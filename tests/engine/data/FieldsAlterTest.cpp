// Fields added to and deleted from data: checked against the format, written
// at once, seen by a new reader.
#include <gtest/gtest.h>

#include "engine/formats/DataFormats.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IFieldsAlter.h"
#include "platform/com/ErrorInfo.h"
#include "tests/engine/data/FormatFixtures.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// Returns the HRESULT as it is, so a refusal arrives as a failed code whose text the caller can
// fetch with reason().
HRESULT addField(IFeatureClass* fc, const std::string& name, int32_t type, int32_t length, int32_t precision)
{
    auto f = kv::com::make<FieldDefinition>(name, type, length, precision);
    return kv::com::query<IFieldsAlter>(fc)->addField(static_cast<IField*>(f.get()));
}

std::string reason()
{
    // Call this right after the step being checked; it gives an empty string when no error text is
    // waiting.
    auto why = kv::com::takeErrorInfo();
    return why ? why->text() : std::string();
}

}  // namespace

TEST(FieldsAlter, AddAndDeleteInEachFormat)
{
    for (const char* format : {"shapefile", "gpkg", "geojson", "dbase"}) {
        SCOPED_TRACE(format);
        const auto fixture = kv::test::writeFormatFixture(format, kv::test::scratchDir());
        auto fc = openFeatureClass(fixture.path, fixture.name);
        const int32_t before = fc->fields()->count();
        ASSERT_EQ(addField(fc.get(), "RATIO", kFieldTypeDouble, 12, 3), S_OK) << reason();
        ASSERT_EQ(addField(fc.get(), "LABEL", kFieldTypeText, 20, 0), S_OK) << reason();
        EXPECT_EQ(fc->fields()->count(), before + 2);
        {
            // A second reader opened while the first is still open sees the field only if addField
            // has already written it to the file; no save or flush is called in between.
            auto reread = openFeatureClass(fixture.path, fixture.name);
            const int32_t ratio = reread->fields()->find("RATIO");
            ASSERT_GE(ratio, 0);
            // GeoJSON has no types of its own for a field without values.
            if (std::string(format) != "geojson")
                EXPECT_TRUE(isRealFieldType(reread->fields()->field(ratio)->type()));
            // Changing the fields must not lose rows, so the count is compared with the one taken
            // when the fixture was written.
            EXPECT_EQ(reread->featureCount(nullptr), fixture.count);
            // Existing rows have the new field, empty.
            auto row = fc->search(nullptr)->next();
            ASSERT_TRUE(row);
            EXPECT_TRUE(isNull(row->value(fc->fields()->find("LABEL"))));
        }

        auto alter = fc.query<IFieldsAlter>();
        // A field can be deleted by name, in any case ("label" removes LABEL), or by position,
        // passed as an int64_t. The position of RATIO is looked up after the first deletion
        // because removing a field can shift the others.
        EXPECT_EQ(alter->deleteField(std::string("label")), S_OK) << reason();
        EXPECT_EQ(alter->deleteField(int64_t(fc->fields()->find("RATIO"))), S_OK) << reason();
        EXPECT_EQ(fc->fields()->count(), before);
        EXPECT_EQ(openFeatureClass(fixture.path, fixture.name)->fields()->find("RATIO"), -1);
    }
}

TEST(FieldsAlter, RefusedNamesSayWhy)
{
    // The same sample data in two formats shows which rules belong to the format and which hold
    // for both.
    const auto shp = kv::test::writeFormatFixture("shapefile", kv::test::scratchDir());
    const auto gpkg = kv::test::writeFormatFixture("gpkg", kv::test::scratchDir());
    auto shpClass = openFeatureClass(shp.path, shp.name);
    auto gpkgClass = openFeatureClass(gpkg.path, gpkg.name);
    struct Case {
        IFeatureClass* fc;
        const char* name;
        const char* says;  // nullptr: accepted
    };
    // POPULATION has exactly 10 characters and fits a shapefile; POPULATION2 has 11 and is refused
    // there but accepted by the GeoPackage. An existing name is refused as "name" and as "Name",
    // so case does not make a name new. Accepted fields stay in the class for the cases that
    // follow.
    const Case cases[] = {
        {shpClass.get(), "POPULATION", nullptr},
        {shpClass.get(), "POPULATION2", "at most 10 characters"},
        {shpClass.get(), "name", "exists"},
        {shpClass.get(), "", "needs a name"},
        {gpkgClass.get(), "POPULATION2", nullptr},
        {gpkgClass.get(), "Name", "exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HRESULT hr = addField(c.fc, c.name, kFieldTypeInt32, 9, 0);
        // Fetched before the checks, for accepted cases too, so that an unexpected failure can
        // print its reason.
        const std::string why = reason();
        if (!c.says) {
            EXPECT_EQ(hr, S_OK) << why;
        } else {
            EXPECT_TRUE(FAILED(hr));
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
        }
    }
    EXPECT_TRUE(FAILED(shpClass.query<IFieldsAlter>()->deleteField(std::string("NO_SUCH"))));
    // The error text must repeat the name that was asked for.
    EXPECT_NE(reason().find("NO_SUCH"), std::string::npos);

    // Not while edits wait to be saved.
    auto op = gpkgClass.query<IEditOperation>();
    bool started = false;
    op->startEditing(started);
    auto f = gpkgClass->search(nullptr)->next();
    // This deletion is the pending edit: it is made after startEditing and never saved, so the
    // addField below has to be refused although its name and type are fine.
    f->deleteFeature();
    EXPECT_TRUE(FAILED(addField(gpkgClass.get(), "LATER", kFieldTypeInt32, 9, 0)));
    EXPECT_NE(reason().find("not saved"), std::string::npos);
}
