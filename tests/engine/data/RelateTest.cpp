// A relate gives the rows of its table that share a feature's key, keeps its
// table's name even when the table is in an edit session, and comes back
// from its stored form with its table reopened from the path.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/sources/DataClasses.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/IFeature.h"
#include "engine/sources/Relate.h"
#include "engine/data/WorkspaceEdit.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;

TEST(RelateTest, RelatesRowsByKeyUnderAnEditSessionAndAfterAStoredRoundTrip)
{
    kv::engine::registerDataClasses();
    const std::string dbf = kv::test::scratchDir() + "/towns.dbf";
    std::filesystem::copy_file(kv::test::samplePath("columbus.dbf"), dbf);
    auto layer = kv::engine::openFeatureClass(kv::test::samplePath("columbus.shp"));
    auto table = kv::engine::openFeatureClass(dbf).query<ITable>();
    ASSERT_TRUE(layer && table);
    auto session = kv::com::make<kv::engine::WorkspaceEdit>();
    ASSERT_TRUE(session->startEditing(table.get()));

    auto relate = kv::com::make<kv::engine::Relate>();
    relate->setName("Same polygon");
    relate->setSourceField("POLYID");
    relate->setTableField("POLYID");
    relate->setTable(session.query<IUnknown>().get());
    // The session answers no table name; the file's name stands for it.
    EXPECT_EQ(relate->tableName(), "towns");
    auto third = layer->search(nullptr);
    ComPtr<IFeature> f;
    for (int i = 0; i < 3; ++i) f = third->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(relate->relatedRows(f.get()), (std::vector<int32_t>{2}));
    // A key field the table does not have relates nothing.
    relate->setTableField("NOSUCH");
    EXPECT_TRUE(relate->relatedRows(f.get()).empty());
    relate->setTableField("POLYID");

    pugi::xml_document doc;
    relate->Save(doc.append_child("Relate"));
    session->endEditing();
    auto back = kv::com::make<kv::engine::Relate>();
    back->Load(doc.child("Relate"));
    EXPECT_EQ(back->name(), "Same polygon");
    EXPECT_EQ(back->tableName(), "towns");
    ASSERT_TRUE(back->table());
    EXPECT_EQ(back->relatedRows(f.get()), (std::vector<int32_t>{2}));
}
