/*
 * Builds a document with two map frames from the files of a sample folder, saves it, then reopens
 * the saved file as XML to shorten its data paths. The engine classes are registered first because
 * layers and maps are created by class identifier. A view and a document exist only while the
 * frames are filled and saved; the path rewriting works on the file alone. A failure in building
 * or saving stops the work before the rewriting.
 */
#include "document/SampleDocument.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <mutex>

#include "common/xml/XmlDocument.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/carto/ISurfaceLayer.h"
#include "engine/control/NavigationTools.h"
#include "engine/sources/DataClasses.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/ITableSource.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/EditToolRegistry.h"
#include "engine/editing/GeometryEditTool.h"
#include "engine/editing/SnapEnvironment.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/geometry/GeometryClasses.h"
#include "platform/com/Activation.h"

using kv::com::ComPtr;

void RegisterDocumentClasses()
{
    // The registrations run once in the process; a second thread that calls meanwhile waits until
    // they are done, so on return the classes can be created.
    static std::once_flag once;
    std::call_once(once, [] {
        kv::engine::registerGeometryClasses();
        kv::engine::registerDisplayClasses();
        kv::engine::registerCartoClasses();
        // Documents list their stand-alone tables through these.
        kv::engine::registerDataClasses();
        kv::engine::registerControlClasses();
        // Maps hold their graphics and tracking layers through these classes.
        kv::engine::registerElementClasses();
        // The map view's geometry editor.
        kv::engine::registerGeometryEditTool();
        // The map frames' snapping while they are edited.
        kv::engine::registerSnapEnvironment();
        // The edit environment and the edit tasks of the map view.
        kv::engine::registerEditTasks();
        // The sketch and construction tools the map view makes by class identifier.
        kv::engine::registerEditTools();
    });
}

namespace {

// The display field names each feature where a feature is named (labels first).
ComPtr<IMapLayer> featureLayer(const QString& path, const char* name, const char* displayField)
{
    auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    layer->setFeatureClass(kv::engine::openFeatureClass(path.toStdString()).get());
    // An empty name leaves the layer's display field as it is, as for Rivers.
    if (auto infos = layer.query<IFieldInfos>(); infos && *displayField) infos->setDisplayField(displayField);
    auto m = layer.query<IMapLayer>();
    m->setName(name);
    return m;
}

// Stored paths inside the sample folder become relative to the document.
void relativise(pugi::xml_node node, const QDir& base, const QString& under)
{
    // Visits every element below the node at any depth; the node's own attributes are not looked
    // at.
    for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling()) {
        if (pugi::xml_attribute a = e.attribute("path")) {
            const QString p = QString::fromUtf8(a.value());
            // The slash after the folder keeps a neighbour out: with /data/samples, the path
            // /data/samples2/a.shp stays absolute. The result is relative to the document's
            // folder, not to the sample folder: for a document in /data, /data/samples/world.gpkg
            // becomes samples/world.gpkg.
            if (QDir::isAbsolutePath(p) && p.startsWith(under + QLatin1Char('/'))) a.set_value(base.relativeFilePath(p).toUtf8().constData());
        }
        relativise(e, base, under);
    }
}

}  // namespace

bool BuildSampleDocument(const QString& samplesDir, const QString& outputPath, QString* error)
{
    RegisterDocumentClasses();
    const QDir samples(samplesDir);
    try {
        // The document goes before its view.
        const auto view = std::make_unique<CKestrava3View>();
        CKestrava3Doc doc;
        doc.setMapView(view.get());
        doc.OnNewDocument();
        // The first frame's map comes from the view after OnNewDocument and is only renamed; the
        // second map is created and added below.
        ComPtr<IMap> world = view->GetActiveMap();
        world.query<IMapProperties>()->setName("World");
        auto group = world.query<ILayerGroup>();
        group->add(featureLayer(samples.filePath("world.gpkg"), "Countries", "name_long").get());
        group->add(featureLayer(samples.filePath("rivers.geojson"), "Rivers", "").get());
        group->add(featureLayer(samples.filePath("naturalearth_cities.shp"), "Cities", "name").get());
        // The extent is set on the view's display rather than on the map, so it is done while
        // World is the active frame. A map without a full extent leaves the display as it was.
        if (auto d = view->controlDisplay())
            if (auto t = d->transformation())
                if (auto full = world->fullExtent()) t->setVisibleExtent(full.get());

        auto landsat = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
        landsat.query<IMapProperties>()->setName("Landsat");
        view->AddMapFrame(landsat.get(), true);
        // Activated before its layers are added, so that the extent set further down goes to this
        // frame and not to World.
        view->ActivateMapFrame(landsat.get(), true);
        // The elevation of the same place below the scene, read as a surface.
        auto dem = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
        dem->open(samples.filePath("olinda_dem_utm25s.tif").toStdString());
        dem.query<IMapLayer>()->setName("Olinda DEM");
        dem.query<ISurfaceLayer>()->setSurface(true);
        landsat.query<ILayerGroup>()->add(dem.query<IMapLayer>().get());
        auto raster = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
        raster->open(samples.filePath("L7_ETMs.tif").toStdString());
        raster.query<IMapLayer>()->setName("L7_ETMs");
        landsat.query<ILayerGroup>()->add(raster.query<IMapLayer>().get());
        if (auto full = landsat->fullExtent())
            if (auto t = view->controlDisplay()->transformation()) t->setVisibleExtent(full.get());
        // World is made active again before the save, so the document is written with World in
        // front rather than the frame added last.
        view->ActivateMapFrame(world.get(), true);

        // This first save writes the paths as the layers hold them; they are made relative in the
        // file afterwards.
        if (!doc.OnSaveDocument(outputPath)) {
            if (error) *error = QStringLiteral("The document could not be written to %1.").arg(outputPath);
            return false;
        }
    } catch (const std::exception& e) {
        // Exceptions thrown while opening the data, filling the frames or saving end here as a
        // text for the caller, who may pass no error string.
        if (error) *error = QString::fromStdString(kv::com::errorText(e));
        return false;
    }
    // The document and its view ended with the try block, so neither is alive while the file is
    // read and written again.
    auto xml = CreateXmlDocument();
    if (!LoadXmlFile(xml, outputPath.toStdString())) return false;
    // The folder is passed as an absolute path because only absolute stored paths are compared
    // with it.
    relativise(*xml, QFileInfo(outputPath).absoluteDir(), samples.absolutePath());
    std::string reason;
    // Writes over the file just saved; only this step supplies a reason of its own for the
    // message.
    if (SUCCEEDED(SaveXmlDocument(xml, outputPath.toStdString(), false, &reason))) return true;
    if (error) *error = QStringLiteral("The document could not be written to %1: %2").arg(outputPath, QString::fromStdString(reason));
    return false;
}
