// A geodatabase class drops an edit operation that failed half-way: what it
// changed, made and ran as a batch of inserts is taken back, no step is
// left to undo, nobody is told, and the session goes on as before it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/data/IEditOperationAbort.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/Geometries.h"
#include "filegdb/component/GdbFeatureClass.h"

using kv::com::ComPtr;

namespace {

struct Noted : IFeatureEditObserver {
    int operations = 0;
    int changes = 0;
    void featuresEdited(const std::vector<int32_t>&) override {}
    void featuresChanged(const FeatureChanges&) override { ++changes; }
    void featuresRenumbered(const kv::engine::RenumberedIds&, bool) override {}
    void editOperationMade() override { ++operations; }
};

// A class "lots" of two squares named a and b, written through OGR.
std::string makeLots(const QTemporaryDir& dir)
{
    const std::string folder = dir.filePath("lots.gdb").toStdString();
    GDALAllRegister();
    GDALDatasetUniquePtr ds(
        GetGDALDriverManager()->GetDriverByName("OpenFileGDB")->Create(folder.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) return {};
    OGRLayer* lots = ds->CreateLayer("lots", nullptr, wkbPolygon, nullptr);
    OGRFieldDefn name("NAME", OFTString);
    lots->CreateField(&name);
    for (const char* wkt : {"POLYGON ((0 0,10 0,10 10,0 10,0 0))", "POLYGON ((20 0,30 0,30 10,20 10,20 0))"}) {
        OGRFeature f(lots->GetLayerDefn());
        f.SetField("NAME", lots->GetFeatureCount() == 0 ? "a" : "b");
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt(wkt, nullptr, &g);
        f.SetGeometryDirectly(g);
        if (lots->CreateFeature(&f) != OGRERR_NONE) return {};
    }
    return folder;
}

std::string nameOf(kv::filegdb::GdbFeatureClass* fc, int32_t position)
{
    auto row = fc->row(position);
    return row ? kv::engine::toText(row->value(fc->fields()->find("NAME"))) : "<none>";
}

}  // namespace

TEST(GdbOperationAbort, ADroppedOperationLeavesTheSessionAsItWasAndTellsNobody)
{
    QTemporaryDir dir;
    const std::string folder = makeLots(dir);
    ASSERT_FALSE(folder.empty());
    auto fc = kv::com::make<kv::filegdb::GdbFeatureClass>();
    fc->open(folder, "lots");
    auto abort = kv::com::query<IEditOperationAbort>(static_cast<IFeatureClass*>(fc.get()));
    ASSERT_TRUE(abort) << "the class answers for dropping an operation";
    Noted noted;
    fc->addEditObserver(&noted);
    bool started = false;
    fc->startEditing(started);
    ASSERT_TRUE(started);
    const int32_t name = fc->fields()->find("NAME");

    // One operation that stays: a renamed.
    auto a = fc->row(0).query<IFeature>();
    a->setValue(name, std::string("a2"));
    a->store();
    ASSERT_EQ(fc->pendingEdits(), 1);
    const int told = noted.operations, changed = noted.changes;

    // One that is dropped: b moved and renamed, a feature made, a batch of
    // inserts run, a deleted.
    fc->startOperation();
    auto b = fc->row(1).query<IFeature>();
    const std::vector<uint8_t> bShape = b->shapeWkb();
    b->setValue(name, std::string("b2"));
    b->setGeometry(kv::engine::makePath({{50, 50}, {60, 50}, {60, 60}}, true).get());
    b->store();
    auto made = fc->newFeature();
    made->setValue(name, std::string("c"));
    made->setGeometry(kv::engine::makePath({{70, 0}, {80, 0}, {80, 10}}, true).get());
    made->store();
    auto edit = kv::com::query<IFeatureClassEdit>(static_cast<IFeatureClass*>(fc.get()));
    auto batch = fc->newFeature();
    batch->setValue(name, std::string("d"));
    batch->setGeometry(kv::engine::makePath({{90, 0}, {95, 0}, {95, 5}}, true).get());
    edit->insert(batch.get());
    fc->row(0).query<IFeature>()->deleteFeature();
    EXPECT_EQ(fc->featureCount(nullptr), 3);
    abort->abortOperation();

    EXPECT_EQ(fc->featureCount(nullptr), 2);
    EXPECT_EQ(nameOf(fc.get(), 0), "a2");
    EXPECT_EQ(nameOf(fc.get(), 1), "b");
    EXPECT_EQ(fc->row(1).query<IFeature>()->shapeWkb(), bShape);
    EXPECT_EQ(fc->pendingEdits(), 1) << "no step was left";
    EXPECT_EQ(noted.operations, told);
    EXPECT_EQ(noted.changes, changed);

    // The session goes on: the next change is an operation of its own, the
    // kept one is undone as before, and a save writes only what stayed.
    auto again = fc->row(0).query<IFeature>();
    again->setValue(name, std::string("a3"));
    again->store();
    EXPECT_EQ(fc->pendingEdits(), 2);
    fc->undo(1);
    EXPECT_EQ(nameOf(fc.get(), 0), "a2");
    fc->redo(1);
    ASSERT_EQ(fc->saveEdits(), S_OK);
    fc->stopEditing();
    fc->removeEditObserver(&noted);
    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    std::vector<std::string> names;
    for (auto& f : *ds->GetLayerByName("lots")) names.push_back(f->GetFieldAsString("NAME"));
    EXPECT_EQ(names, (std::vector<std::string>{"a3", "b"}));
}
