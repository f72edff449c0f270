#pragma once
// The shown program with copies of sample data in a fresh folder added to
// the active map, the Editor menu's commands run through the main frame,
// message boxes answered by layer name, and the document's edit events and
// the layers' operations recorded.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/CKestrava3App.h"
#include "document/CKestrava3Doc.h"
#include "document/EventSink.h"
#include "editing/CEditSession.h"
#include "editing/CEditUndoRedo.h"
#include "editing/EditingFrames.h"
#include "engine/data/IEditEvents.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/SpatialFilter.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"

class EditSessionTest : public ::testing::Test {
protected:
    using Layer = kv::com::ComPtr<IMapLayer>;

    void SetUp() override
    {
        CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
        ASSERT_TRUE(program.start());
        map = program.view->GetActiveMap();
        kv::framework::UiSeam::setMessageResponder([this](const kv::framework::MessageRequest& r) {
            messages.push_back(r.text.toStdString());
            for (const auto& [name, answer] : answers)
                if (r.text.contains(QStringLiteral("'%1'").arg(QString::fromStdString(name)))) return answer;
            return int(kv::framework::IDOK);
        });
        eventSink = kv::com::make<EventSink<_IDocumentEditEvents>>([this](DISPID id, DISPPARAMS* p) {
            std::string e = id == kDispIdStartEdit    ? "StartEdit"
                            : id == kDispIdEndEdit    ? "EndEdit"
                            : id == kDispIdStartEdit2 ? "StartEdit2"
                            : id == kDispIdEndEdit2   ? "EndEdit2"
                                                      : "CurrentEditLayer";
            // Arguments come last first: the map is the last one.
            if (p && p->cArgs > 0) {
                e += kv::com::sameObject(p->rgvarg[p->cArgs - 1].unknownValue().get(), map.get()) ? "(map" : "(?";
                if (p->cArgs > 1) e += p->rgvarg[0].unknownValue() ? ",layer" : ",none";
                e += ")";
            }
            events.push_back(e);
        });
        ASSERT_TRUE(eventSink->advise(program.doc->editEvents()));
    }
    void TearDown() override
    {
        eventSink->unadvise();
        // Nothing is asked at the end.
        if (CMapFrameData* frame = kv::editing::ActiveFrame(program.view)) {
            answers.clear();
            for (const auto& l : added) answers[l->name()] = kv::framework::IDNO;
            if (frame->IsEditing) session()->StopEditing();
        }
        CKestrava3App::SetProgramFolder({});
    }

    // Copies the files of a sample (every file of that base name) into a
    // fresh folder (in `under`, else a scratch folder) under a new base name
    // and adds the copy to the map.
    Layer addCopy(const std::string& sample, const std::string& base, const std::string& under = {})
    {
        const QFileInfo from(QString::fromStdString(kv::test::samplePath(sample)));
        const QString folder = QString::fromStdString(under.empty() ? kv::test::scratchDir() : under) +
                               QStringLiteral("/") + QString::fromStdString(base) + QString::number(++copies);
        QDir().mkpath(folder);
        QString target;
        for (const QFileInfo& f : from.dir().entryInfoList({from.completeBaseName() + QStringLiteral(".*")}, QDir::Files)) {
            const QString to = folder + QStringLiteral("/") + QString::fromStdString(base) + QStringLiteral(".") + f.suffix();
            EXPECT_TRUE(QFile::copy(f.absoluteFilePath(), to));
            if (f.suffix() == from.suffix()) target = to;
        }
        auto group = map.query<ILayerGroup>();
        const int before = group->count();
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), target, false, &reason)) << reason.toStdString();
        EXPECT_EQ(group->count(), before + 1);
        Layer layer = group->layer(0);
        for (int i = 0; i < group->count(); ++i)
            if (std::none_of(added.begin(), added.end(), [&](const Layer& l) { return l.get() == group->layer(i).get(); }))
                layer = group->layer(i);
        layer->setName(base);
        added.push_back(layer);
        paths[layer.get()] = target.toStdString();
        return layer;
    }

    // Writes a new file of the GDAL format with one layer of the kind in
    // web mercator: the fields, then one feature per shape (well-known
    // text), its values set by fill (with the feature's number from 1).
    static bool writeLayerFile(const std::string& path, const char* format, const std::string& base,
                               OGRwkbGeometryType kind, const std::vector<std::pair<std::string, OGRFieldType>>& fields,
                               const std::vector<std::string>& wkts, const std::function<void(OGRFeature&, int)>& fill,
                               int epsg = 3857)
    {
        GDALAllRegister();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(format);
        GDALDatasetUniquePtr ds(driver ? driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
        if (!ds) {
            ADD_FAILURE() << path << " cannot be written as " << format;
            return false;
        }
        OGRSpatialReference sr;
        sr.importFromEPSG(epsg);
        sr.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        OGRLayer* layer = ds->CreateLayer(base.c_str(), &sr, kind, nullptr);
        for (const auto& [name, type] : fields) {
            OGRFieldDefn defn(name.c_str(), type);
            layer->CreateField(&defn);
        }
        int i = 0;
        for (const std::string& wkt : wkts) {
            OGRFeature f(layer->GetLayerDefn());
            fill(f, ++i);
            OGRGeometry* g = nullptr;
            OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g);
            f.SetGeometryDirectly(g);
            EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
        }
        return true;
    }
    // A file (a GeoPackage unless told) of one layer of the kind with a
    // NAME per feature, added to the map under the name.
    Layer addNew(const std::string& base, OGRwkbGeometryType kind, const std::vector<std::string>& wkts,
                 const char* format = "GPKG", int epsg = 3857)
    {
        const std::string path =
            kv::test::scratchDir() + "/" + base + (std::string(format) == "GPKG" ? ".gpkg" : ".shp");
        if (!writeLayerFile(path, format, base, kind, {{"NAME", OFTString}}, wkts,
                            [](OGRFeature& f, int i) { f.SetField("NAME", ("f" + std::to_string(i)).c_str()); }, epsg))
            return nullptr;
        return addFile(path, base);
    }
    // Adds a data file to the map under the base name, as a layer of the test.
    Layer addFile(const std::string& path, const std::string& base)
    {
        auto group = map.query<ILayerGroup>();
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false, &reason))
            << reason.toStdString();
        Layer layer;
        for (int i = 0; i < group->count(); ++i)
            if (std::none_of(added.begin(), added.end(), [&](const Layer& l) { return l.get() == group->layer(i).get(); }))
                layer = group->layer(i);
        if (!layer) return nullptr;
        layer->setName(base);
        added.push_back(layer);
        paths[layer.get()] = path;
        return layer;
    }
    // What the file holds, read back apart from the program: each feature's
    // shape as well-known binary and its values, in the file's order.
    std::vector<std::string> stored(const Layer& l)
    {
        std::vector<std::string> out;
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[l.get()].c_str(), GDAL_OF_VECTOR));
        if (!ds) return {"<unreadable>"};
        OGRLayer* layer = ds->GetLayer(0);
        layer->ResetReading();
        while (OGRFeature* raw = layer->GetNextFeature()) {
            std::unique_ptr<OGRFeature> f(raw);
            std::string row;
            if (OGRGeometry* g = f->GetGeometryRef()) {
                std::vector<unsigned char> wkb(g->WkbSize());
                g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
                row.assign(wkb.begin(), wkb.end());
            }
            for (int i = 0; i < f->GetFieldCount(); ++i) row += std::string("|") + f->GetFieldAsString(i);
            out.push_back(std::move(row));
        }
        return out;
    }
    // The layer's feature identifiers in cursor order.
    static std::vector<int32_t> oids(const Layer& l)
    {
        std::vector<int32_t> out;
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next()) out.push_back(f->oid());
        return out;
    }
    // The features of the identifiers become the layer's selection.
    static void select(const Layer& l, const std::vector<int32_t>& ids)
    {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        for (int32_t id : ids) filter.query<IQueryFilter>()->addId(id);
        l.query<IFeatureSelection>()->select(filter.query<IFeatureFilter>().get(), kSelectReplace);
    }
    static std::set<int32_t> selected(const Layer& l)
    {
        std::set<int32_t> out;
        auto selection = l.query<IFeatureSelection>();
        for (int32_t i = 0; i < selection->count(); ++i) out.insert(selection->idAt(i));
        return out;
    }
    static kv::com::ComPtr<IFeature> feature(const Layer& l, int32_t oid)
    {
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next())
            if (f->oid() == oid) return f;
        return nullptr;
    }

    CEditSession* session() { return CEditSession::of(program.view); }
    CMapFrameData* frame() { return kv::editing::ActiveFrame(program.view); }
    bool run(int id) { return program.frame->router()->execute(id); }
    bool enabled(int id)
    {
        QAction* a = program.frame->router()->action(id);
        program.frame->router()->updateAction(a);
        return a->isEnabled();
    }
    bool checked(int id)
    {
        QAction* a = program.frame->router()->action(id);
        program.frame->router()->updateAction(a);
        return a->isChecked();
    }

    static kv::com::ComPtr<IEditOperation> op(const Layer& l) { return l.query<IEditOperation>(); }
    // The first feature's NAME as the layer sees it.
    static std::string name(const Layer& l, int32_t oid)
    {
        auto fc = l.query<IFeatureLayer>()->featureClass();
        auto cursor = fc->search(nullptr);
        while (auto f = cursor->next())
            if (f->oid() == oid) return kv::engine::toText(f->value(f->fields()->find("NAME")));
        return "<gone>";
    }
    // A field's value of a feature as the layer sees it (empty when the feature is gone).
    static kv::engine::FieldValue valueOf(const Layer& l, int32_t oid, const char* field)
    {
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next())
            if (f->oid() == oid) return f->value(f->fields()->find(field));
        return {};
    }
    // The same, read from the file on disk.
    std::string storedName(const Layer& l, int32_t oid)
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[l.get()].c_str(), GDAL_OF_VECTOR));
        if (!ds) return "<unreadable>";
        OGRLayer* layer = ds->GetLayer(0);
        std::unique_ptr<OGRFeature> f(layer->GetFeature(oid));
        return f ? f->GetFieldAsString("NAME") : "<gone>";
    }
    // Renames features outside an operation (each change one operation) or
    // inside one operation.
    static void rename(const Layer& l, std::vector<int32_t> oids, const std::string& to, bool oneOperation)
    {
        auto fc = l.query<IFeatureLayer>()->featureClass();
        if (oneOperation) op(l)->startOperation();
        std::vector<kv::com::ComPtr<IFeature>> features;
        auto cursor = fc->search(nullptr);
        while (auto f = cursor->next())
            if (std::find(oids.begin(), oids.end(), f->oid()) != oids.end()) features.push_back(f);
        for (auto& f : features) {
            f->setValue(f->fields()->find("NAME"), to);
            f->store();
        }
        if (oneOperation) op(l)->stopOperation();
    }
    // The copy's file refuses (or again accepts) every change of a row.
    void refuseUpdates(const Layer& l, bool on)
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[l.get()].c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_TRUE(ds);
        ds->ExecuteSQL(on ? "CREATE TRIGGER refuse BEFORE UPDATE ON \"nc.gpkg\" BEGIN SELECT RAISE(ABORT, 'refused'); END"
                          : "DROP TRIGGER refuse",
                       nullptr, nullptr);
    }
    static int32_t firstOid(const Layer& l)
    {
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        auto f = cursor->next();
        return f ? f->oid() : -1;
    }

    kv::framework::ScopedResponders responders;
    kv::test::ShownProgram program;
    kv::com::ComPtr<IMap> map;
    std::vector<Layer> added;
    std::map<IMapLayer*, std::string> paths;
    static inline int copies = 0;
    // Answers of the save question by layer name; other boxes get OK.
    std::map<std::string, int> answers;
    std::vector<std::string> messages;
    std::vector<std::string> events;
    kv::com::ComPtr<EventSink<_IDocumentEditEvents>> eventSink;
};
