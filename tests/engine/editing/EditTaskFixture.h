#pragma once
// Edit tasks at work on real data: small shapefiles and GeoPackages written
// with OGR into a scratch folder (or copies of the sample data), opened as
// feature layers of a map shown by a map control, edited through the edit
// environment and the geometry editor as the map view drives them, and read
// back with OGR after the edits were saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/Map.h"
#include "engine/control/MapCtrl.h"
#include "engine/data/IEditEvents.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/TaskFeatures.h"
#include "engine/editing/GeometryEditTool.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryClasses.h"
#include "engine/geometry/IGeometryOperator.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/Activation.h"
#include "platform/com/ConnectionPoint.h"
#include "tests/support/TestSupport.h"

namespace kv::test {

using kv::com::ComPtr;

// One feature of a fixture: its shape as text and a name.
struct FixtureFeature {
    std::string wkt;
    std::string name;
};

// One feature as OGR reads it back from the file.
struct StoredFeature {
    int64_t fid = -1;
    std::string wkt;  // ISO text
    std::vector<uint8_t> wkb;
    std::string name;
    bool nameNull = true;
    std::string code;  // text of the "code" field, "null" when null
};

// Counts the edited-layer events of a layer (the map frame records one
// undo entry for each).
class EditEventCounter : public kv::com::ComObject<_IFeatureEditTaskEvents> {
public:
    int count = 0;
    HRESULT GetTypeInfoCount(uint32_t* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*) override
    {
        if (id == kDispIdLayerEdited) ++count;
        return S_OK;
    }
};

class EditTaskFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool once = [] {
            kv::engine::registerGeometryClasses();
            kv::engine::registerCartoClasses();
            kv::engine::registerGeometryEditTool();
            kv::engine::registerEditTasks();
            GDALAllRegister();
            return true;
        }();
        (void)once;
    }
    void SetUp() override
    {
        folder = std::filesystem::path(scratchDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder);
        ctrl = kv::engine::MapCtrl::create();
        map = kv::com::make<kv::engine::Map>();
        ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
        editor = kv::com::createInstance<IGeometryEditTool>(kv::engine::clsid::GeometryEditTool);
        environment = kv::com::createInstance<IEditEnvironment>(kv::engine::clsid::EditEnvironment);
        ASSERT_TRUE(editor && environment);
        environment->setGeometryEditor(editor.get());
    }
    void TearDown() override
    {
        dropLayers();
        ctrl->setCurrentMap(nullptr);
    }
    // Every layer out of the map, its session dropped.
    void dropLayers()
    {
        for (auto& l : layers) {
            l->stopEditing();
            map->remove(static_cast<IMapLayer*>(l.get()));
        }
        layers.clear();
    }

    // Writes a fixture: fields "name" (text) and "code" (integer, default 7
    // where the format keeps defaults), then the features.
    std::string makeData(const std::string& file, OGRwkbGeometryType type, const std::vector<FixtureFeature>& features,
                         const char* driverName = nullptr)
    {
        const std::string path = (folder / file).string();
        const bool gpkg = path.size() > 5 && path.substr(path.size() - 5) == ".gpkg";
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName ? driverName
                                                                     : gpkg     ? "GPKG"
                                                                                : "ESRI Shapefile");
        GDALDataset* ds = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayer* layer = ds->CreateLayer("data", nullptr, type, nullptr);
        OGRFieldDefn name("name", OFTString);
        name.SetWidth(20);
        layer->CreateField(&name);
        OGRFieldDefn code("code", OFTInteger);
        code.SetDefault("7");
        layer->CreateField(&code);
        for (const FixtureFeature& f : features) {
            OGRFeature feature(layer->GetLayerDefn());
            OGRGeometry* g = nullptr;
            OGRGeometryFactory::createFromWkt(f.wkt.c_str(), nullptr, &g);
            feature.SetGeometryDirectly(g);
            feature.SetField("name", f.name.c_str());
            feature.SetField("code", 1);
            EXPECT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
        }
        GDALClose(ds);
        return path;
    }
    // A copy of a sample file (a shapefile with its side files).
    std::string copySample(const std::string& name)
    {
        const std::filesystem::path from(samplePath(name));
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            std::filesystem::path side = from;
            side.replace_extension(ext);
            if (from.extension() == ".shp" && std::filesystem::exists(side))
                std::filesystem::copy_file(side, folder / side.filename(),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        if (from.extension() != ".shp")
            std::filesystem::copy_file(from, folder / from.filename(), std::filesystem::copy_options::overwrite_existing);
        return (folder / from.filename()).string();
    }

    // The file as a layer of the map, being edited.
    ComPtr<kv::engine::FeatureLayer> addLayer(const std::string& path)
    {
        auto layer = kv::com::make<kv::engine::FeatureLayer>();
        layer->openData(path);
        map->add(static_cast<IMapLayer*>(layer.get()));
        bool started = false;
        EXPECT_EQ(layer->startEditing(started), S_OK);
        EXPECT_TRUE(started) << path;
        layers.push_back(layer);
        return layer;
    }
    static IFeatureLayer* asLayer(const ComPtr<kv::engine::FeatureLayer>& l) { return static_cast<IFeatureLayer*>(l.get()); }

    // The task of a class, current in the environment and bound as the view binds it.
    ComPtr<IEditTask> useTask(const CLSID& clsid, IFeatureLayer* target)
    {
        auto task = kv::com::createInstance<IEditTask>(clsid);
        EXPECT_TRUE(task);
        if (!task) return task;
        task->setTargetLayer(target);
        task->bind(editor.get(), ctrl.get());
        environment->setCurrentTask(task.get());
        return task;
    }
    static ComPtr<IGeometry> shape(const std::string& wkt)
    {
        kv::engine::GeometryBuffer b;
        EXPECT_TRUE(kv::engine::readWkt(wkt, b)) << wkt;
        return kv::engine::makeGeometry(b);
    }
    // Draws the sketch and finishes it.
    bool finish(const std::string& wkt)
    {
        auto g = shape(wkt);
        editor->setGeometry(g.get());
        return environment->finishSketch();
    }
    static std::string sketchText(IGeometryEditTool* e)
    {
        auto g = e->geometry();
        return g ? kv::com::query<IWks>(g.get())->exportToWkt() : std::string("none");
    }

    static std::vector<StoredFeature> stored(const std::string& path)
    {
        std::vector<StoredFeature> out;
        GDALDataset* ds = static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
        EXPECT_TRUE(ds) << path;
        if (!ds) return out;
        OGRLayer* layer = ds->GetLayer(0);
        layer->ResetReading();
        while (OGRFeature* f = layer->GetNextFeature()) {
            StoredFeature s;
            s.fid = f->GetFID();
            if (const OGRGeometry* g = f->GetGeometryRef()) {
                char* text = nullptr;
                g->exportToWkt(&text, wkbVariantIso);
                s.wkt = text;
                CPLFree(text);
                s.wkb.resize(static_cast<size_t>(g->WkbSize()));
                g->exportToWkb(wkbNDR, s.wkb.data(), wkbVariantIso);
            }
            const int n = f->GetFieldIndex("name");
            if (n >= 0 && f->IsFieldSetAndNotNull(n)) {
                s.name = f->GetFieldAsString(n);
                s.nameNull = false;
            }
            const int c = f->GetFieldIndex("code");
            s.code = c >= 0 && f->IsFieldSetAndNotNull(c) ? f->GetFieldAsString(c) : "null";
            out.push_back(std::move(s));
            OGRFeature::DestroyFeature(f);
        }
        GDALClose(ds);
        return out;
    }
    // The ISO well-known binary of a shape given as text, as OGR writes it.
    static std::vector<uint8_t> isoWkb(const std::string& wkt)
    {
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g);
        std::vector<uint8_t> out;
        if (!g) return out;
        out.resize(static_cast<size_t>(g->WkbSize()));
        g->exportToWkb(wkbNDR, out.data(), wkbVariantIso);
        OGRGeometryFactory::destroyGeometry(g);
        return out;
    }
    // Whether two shapes cover the same points (vertex order and start aside).
    static bool sameShape(const std::string& a, const std::string& b)
    {
        auto ga = shape(a), gb = shape(b);
        return ga && gb && kv::com::query<ISpatialRelation>(ga.get())->equals(gb.get());
    }
    // Features of the layer's class by identifier, as the session holds them.
    static std::string sessionText(const ComPtr<kv::engine::FeatureLayer>& layer, int64_t id)
    {
        auto f = kv::engine::featureById(layer->featureClass().get(), static_cast<int32_t>(id));
        auto g = f ? f->geometry() : nullptr;
        return g ? kv::com::query<IWks>(g.get())->exportToWkt() : std::string("none");
    }
    static void select(const ComPtr<kv::engine::FeatureLayer>& layer, const std::vector<int32_t>& ids)
    {
        kv::engine::selectFeatureIds(asLayer(layer), ids, kSelectReplace);
    }
    static OGRwkbGeometryType storedType(const std::string& path)
    {
        GDALDataset* ds = static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
        const OGRwkbGeometryType t = ds ? ds->GetLayer(0)->GetGeomType() : wkbUnknown;
        if (ds) GDALClose(ds);
        return t;
    }

    std::filesystem::path folder;
    ComPtr<IMapCtrl> ctrl;
    ComPtr<kv::engine::Map> map;
    ComPtr<IGeometryEditTool> editor;
    ComPtr<IEditEnvironment> environment;
    std::vector<ComPtr<kv::engine::FeatureLayer>> layers;
};

}  // namespace kv::test
