#pragma once
// A geodatabase made with GDAL's own driver, as another program would make
// it: a class at the root, two feature datasets with a class each, a coded
// value domain on a field and a range domain.
#include <QTemporaryDir>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <string>

#include "engine/carto/IMapLayer.h"
#include "engine/formats/IGdbWorkspace.h"
#include "engine/persist/ClassText.h"
#include "platform/com/InprocServer.h"

namespace kv::test {

inline void addGdbClass(GDALDataset* ds, const char* name, const char* dataset, const char* domain = nullptr)
{
    OGRSpatialReference srs;
    srs.importFromEPSG(4326);
    char** options = nullptr;
    if (dataset) options = CSLSetNameValue(options, "FEATURE_DATASET", dataset);
    OGRLayer* layer = ds->CreateLayer(name, &srs, wkbPoint, options);
    CSLDestroy(options);
    OGRFieldDefn kind("KIND", OFTString);
    if (domain) kind.SetDomainName(domain);
    (void)layer->CreateField(&kind);
    OGRFeature f(layer->GetLayerDefn());
    f.SetField("KIND", "A");
    f.SetGeometryDirectly(new OGRPoint(7, 46));
    (void)layer->CreateFeature(&f);
}

// Makes <dir>/survey.gdb; returns its path ("" when GDAL cannot).
inline std::string makeSurveyGeodatabase(const QTemporaryDir& dir, bool withDomains = true)
{
    const std::string folder = dir.filePath("survey.gdb").toStdString();
    GDALAllRegister();
    GDALDataset* ds =
        GetGDALDriverManager()->GetDriverByName("OpenFileGDB")->Create(folder.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds) return {};
    std::string why;
    if (withDomains) {
        // The domain takes the texts over and frees them.
        std::vector<OGRCodedValue> values(3);
        values[0] = {CPLStrdup("A"), CPLStrdup("Alpine")};
        values[1] = {CPLStrdup("B"), CPLStrdup("Boreal")};
        values[2] = {nullptr, nullptr};
        ds->AddFieldDomain(std::make_unique<OGRCodedFieldDomain>("Zones", "Climate zones", OFTString, OFSTNone,
                                                                 std::move(values)),
                           why);
        OGRField mn, mx;
        mn.Real = 0;
        mx.Real = 8848;
        ds->AddFieldDomain(std::make_unique<OGRRangeFieldDomain>("Heights", "Metres above sea", OFTReal, OFSTNone, mn,
                                                                 true, mx, true),
                           why);
    }
    addGdbClass(ds, "wells", nullptr, withDomains ? "Zones" : nullptr);
    addGdbClass(ds, "rivers", "hydro");
    addGdbClass(ds, "roads", "transport");
    GDALClose(ds);
    return folder;
}

// A new group layer of the geodatabase from the loaded library, made as the
// program makes it: through a workspace that was handed the program's
// creation of stored objects.
inline kv::com::ComPtr<IMapLayer> newGdbGroupLayer(kv::com::InprocServer& server, const std::string& folder)
{
    void* pv = nullptr;
    if (FAILED(server.createInstance(kv::engine::CLSID_GDBWorkspace, IGDBWorkspace::iid, &pv))) return {};
    auto ws = kv::com::ComPtr<IGDBWorkspace>::attach(static_cast<IGDBWorkspace*>(pv));
    ws->useStoredObjectCreator(&kv::persist::createStoredObject);
    if (!ws->open(folder)) return {};
    return kv::com::query<IMapLayer>(ws->createGroupLayer().get());
}

}  // namespace kv::test
