// The library as the program meets it: a module loaded by path, registered
// for the user, its classes created by class identifier and ProgID, unloaded
// only when none of its objects lives; and its objects written into and read
// back from the program's XML documents.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <pugixml.hpp>

#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/data/IFeature.h"
#include "engine/formats/IGdbWorkspace.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/data/IWorkspace.h"
#include "engine/persist/PersistXML.h"
#include "filegdb/component/GdbFeatureClass.h"
#include "filegdb/component/XmlPersistence.h"
#include "platform/com/Activation.h"
#include "platform/com/InprocServer.h"
#include "platform/com/RegistryClassLookup.h"
#include "platform/registry/Registry.h"

using namespace kv::filegdb;
using kv::com::ComPtr;

namespace {

std::string makeGeodatabase(const QTemporaryDir& dir)
{
    const std::string folder = dir.filePath("places.gdb").toStdString();
    GDALAllRegister();
    GDALDataset* ds =
        GetGDALDriverManager()->GetDriverByName("OpenFileGDB")->Create(folder.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRSpatialReference srs;
    srs.importFromEPSG(4326);
    OGRLayer* layer = ds->CreateLayer("places", &srs, wkbPoint, nullptr);
    OGRFieldDefn name("NAME", OFTString);
    layer->CreateField(&name);
    OGRFeature f(layer->GetLayerDefn());
    f.SetField("NAME", "here");
    f.SetGeometryDirectly(new OGRPoint(1, 2));
    EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    GDALClose(ds);
    return folder;
}

}  // namespace

TEST(GdbPersistence, FormatVersionTextsReadAsTheirPartsAndWriteBack)
{
    struct Case {
        const char* text;
        uint32_t version;
    } const cases[] = {
        {"2.0.0.0", 0x02000000}, {"3", 0x03000000},       {"2.1", 0x02010000}, {"1.2x.3", 0x01020000},
        {"300.1", 0x2C010000},   {" 4.5.6.7", 0x04050607}, {"", 0},            {"x", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFormatVersion(c.text), c.version) << c.text;
    EXPECT_EQ(formatVersionText(0x02000000), "2.0.0.0");
    EXPECT_EQ(formatVersionText(0x04050607), "4.5.6.7");
}

TEST(GdbPersistence, FeatureClassSavedAndLoadedOpensTheSameTableWithItsAlternateReference)
{
    QTemporaryDir dir;
    const std::string folder = makeGeodatabase(dir);
    auto fc = kv::com::make<GdbFeatureClass>();
    fc->open(folder, "places");
    fc->setAlternateSpatialReference(nullptr);
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("Class");
    fc->Save(element);
    EXPECT_STREQ(element.attribute("version").as_string(), "2.0.0.0");
    EXPECT_STREQ(element.first_attribute().name(), "version");
    EXPECT_EQ(element.child("Workspace").child("Connection").text().as_string(), folder);
    EXPECT_STREQ(element.child("Workspace").child("GDB").text().as_string(), "FileGDB");
    EXPECT_STREQ(element.child("TableName").text().as_string(), "places");
    EXPECT_STREQ(element.child("GeometryField").text().as_string(), "SHAPE");
    EXPECT_STREQ(element.child("GeometryType").text().as_string(), "1");
    EXPECT_TRUE(element.child("AlternateSpatialReference"));

    auto loaded = kv::com::make<GdbFeatureClass>();
    EXPECT_NE(loaded->GetIdentifier(), fc->GetIdentifier());
    loaded->Load(element);
    EXPECT_EQ(loaded->name(), "places");
    EXPECT_EQ(loaded->path(), folder);
    EXPECT_EQ(loaded->featureCount(nullptr), 1);
    EXPECT_FALSE(loaded->workingSpatialReference());  // the alternate, set empty, stands
    CLSID clsid{};
    ASSERT_EQ(loaded->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, kv::engine::CLSID_GDBFeatureClass);

    // A document whose geodatabase has gone says so, naming the folder.
    element.child("Workspace").child("Connection").text().set((folder + "-gone.gdb").c_str());
    auto orphan = kv::com::make<GdbFeatureClass>();
    try {
        orphan->Load(element);
        ADD_FAILURE() << "a missing geodatabase loaded";
    } catch (const kv::com::ComError& e) {
        EXPECT_NE(std::string(e.what()).find("-gone.gdb"), std::string::npos);
    }
}

TEST(GdbModule, RegisteredModuleGivesItsClassesByIdentifierAndProgIdAndUnloadsWhenIdle)
{
    QTemporaryDir dir;
    const std::string folder = makeGeodatabase(dir);
    // Classes are looked up in the registry, as the program does from its start.
    kv::com::useRegistryClassLookup();
    auto server = kv::com::InprocServer::load(KV_FILEGDB_MODULE_PATH);
    ASSERT_EQ(server->registerServer(), S_OK);
    ASSERT_EQ(server->registerServer(), S_OK);  // twice is harmless
    // Written by the library's own registry layer: read anew, as after an install.
    kv::registry::reloadAll();
    CLSID byProgId{};
    ASSERT_EQ(kv::com::CLSIDFromProgID("KvFileGDB.GDBWorksapce", &byProgId), S_OK);
    EXPECT_EQ(byProgId, kv::engine::CLSID_GDBWorkspace);
    EXPECT_NE(kv::com::CLSIDFromProgID("KvFileGDB.GDBWorkspace", &byProgId), S_OK);
    {
        auto ws = kv::com::createInstance<IGDBWorkspace>(kv::engine::CLSID_GDBWorkspace);
        EXPECT_FALSE(ws->open(folder + "x"));
        ASSERT_TRUE(ws->open(folder));
        auto db = ws.query<IDBWorkspace4>();
        ASSERT_TRUE(db);
        EXPECT_EQ(db->names(), std::vector<std::string>{"places"});
        auto fc = kv::com::query<IFeatureClass>(db->openClass("places").get());
        ASSERT_TRUE(fc);
        EXPECT_EQ(fc->search(nullptr)->next()->value(0), kv::engine::FieldValue(std::string("here")));
        EXPECT_EQ(server->canUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(server->canUnloadNow(), S_OK);
    ASSERT_EQ(server->unregisterServer(), S_OK);
    kv::registry::reloadAll();
    EXPECT_NE(kv::com::CLSIDFromProgID("KvFileGDB.GDBWorksapce", &byProgId), S_OK);
}

TEST(GdbModule, TheWorkspaceMakesReadsAndDeletesFeatureDatasetsThroughItsInterface)
{
    QTemporaryDir dir;
    const std::string folder = makeGeodatabase(dir);
    // The library as the program loads it: its workspace reached only through the interface.
    auto server = kv::com::InprocServer::load(KV_FILEGDB_MODULE_PATH);
    void* pv = nullptr;
    ASSERT_EQ(server->createInstance(kv::engine::CLSID_GDBWorkspace, IGDBWorkspace::iid, &pv), S_OK);
    auto ws = ComPtr<IGDBWorkspace>::attach(static_cast<IGDBWorkspace*>(pv));
    EXPECT_EQ(ws->datasetSpatialReference("transport"), nullptr);  // nothing open
    ASSERT_TRUE(ws->open(folder));
    OGRSpatialReference mercator;
    mercator.importFromEPSG(3857);
    EXPECT_EQ(ws->createDataset("\\transport", kv::engine::makeSpatialReference(mercator).get()), 0);
    // A second one of that name: the library's code, in its words.
    const int32_t again = ws->createDataset("transport", nullptr);
    EXPECT_EQ(ws->errorCodeMessage(again), "DATASET_ALREADY_EXISTS");
    auto kept = ws->datasetSpatialReference("transport");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->code(), 3857) << kept->wkt();
    EXPECT_EQ(ws->datasetSpatialReference("nowhere"), nullptr);

    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    fields->add(kv::com::make<kv::engine::FieldDefinition>("LABEL", kv::engine::kFieldTypeText, 10));
    ASSERT_TRUE(ws.query<IDBWorkspace4>()->createClass("transport\\roads", "SHAPE", kGeometryLine, fields.get()));
    EXPECT_EQ(ws->geometryType("places"), 1);
    EXPECT_EQ(ws->geometryType("\\transport\\roads"), 2);
    EXPECT_EQ(ws->geometryType("nothing"), -1);
    // A dataset holding a class stays unless its classes may go with it.
    EXPECT_EQ(ws->deleteDataset("transport", false), -2);
    // The files' library cannot delete a feature dataset: it says so and the
    // dataset and its class stay whole.
    EXPECT_EQ(ws->errorCodeMessage(ws->deleteDataset("transport", true)), "Not implement");
    EXPECT_EQ(ws->geometryType("transport\\roads"), 2);
}

