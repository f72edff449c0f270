// Layer files (".kly") and symbology files (".ksy") as the contents pane
// reads them; the first byte chooses, the rest is the file:
//  - even: a layer file, its layers added to a map, the map drawn, the
//    layers written to another layer file and that file read again;
//  - odd: a symbology file, applied to a point, a line and a polygon layer
//    of the sample data where it fits, the map of the three drawn, and each
//    layer's symbology written to another file and that file read again.
// What the program writes it must read back: a written file that is refused
// is a finding. A file that cannot be used is refused with a COM error naming
// it, as the pane shows it.
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/SampleDocument.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/carto/LayerFile.h"
#include "engine/carto/SymbologyFile.h"
#include "engine/formats/DataFormats.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/display/IDisplay.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "tests/fuzz/FuzzApplication.h"

using kv::com::ComPtr;

namespace {

// The sample layers' data: points, lines and polygons.
ComPtr<IFeatureClass> sampleData[3];
std::string writtenFile;

kv::com::ComPtr<IMap> newMap() { return kv::com::createInstance<IMap>(kv::engine::CLSID_Map); }

// The map drawn onto a small picture showing all its layers.
void drawMap(IMap* map)
{
    auto extent = map->fullExtent();
    if (!extent || extent->isEmpty()) return;
    auto t = kv::com::createInstance<IDisplayTransformation>(kv::engine::CLSID_DisplayTransformation);
    t->setDeviceFrame(QRect(0, 0, 64, 48));
    t->setSpatialReference(map->spatialReference().get());
    t->setVisibleBounds(extent->extent2D());
    auto display = kv::com::createInstance<IDisplay>(kv::engine::CLSID_Display);
    display->setTransformation(t.get());
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    display->startDrawing(&painter, image.rect());
    kv::com::query<IMapDraw>(map)->drawLayers(display.get(), nullptr);
    display->finishDrawing();
}

void readLayerFile(const std::string& path)
{
    auto map = newMap();
    auto layers = map.query<ILayerGroup>();
    try {
        kv::engine::loadLayerFile(path, layers.get());
    } catch (const kv::com::ComError&) {
        return;
    }
    drawMap(map.get());
    kv::engine::saveLayerFile(writtenFile, layers.get());
    auto again = newMap();
    kv::engine::loadLayerFile(writtenFile, again.query<ILayerGroup>().get());
    if (again.query<ILayerGroup>()->count() != layers->count()) std::abort();
}

void readSymbologyFile(const std::string& path)
{
    kv::engine::Symbology symbology;
    try {
        symbology = kv::engine::loadSymbologyFile(path);
    } catch (const kv::com::ComError&) {
        return;
    }
    auto map = newMap();
    auto group = map.query<ILayerGroup>();
    for (const auto& data : sampleData) {
        auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
        layer->setFeatureClass(data.get());
        if (!kv::engine::applySymbology(symbology, layer.get())) continue;
        group->add(layer.query<IMapLayer>().get());
        kv::engine::saveSymbologyFile(writtenFile, layer.get());
        kv::engine::loadSymbologyFile(writtenFile);
    }
    drawMap(map.get());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kv::fuzz::startOffscreenApplication(argc, argv);
    RegisterDocumentClasses();
    // Layers of the seeds name these small files beside the layer file.
    kv::fuzz::copyIntoScratch(KV_FUZZ_DATA);
    const char* names[3] = {"cities.shp", "rivers.shp", "counties.shp"};
    for (int i = 0; i < 3; ++i) {
        sampleData[i] = kv::engine::openFeatureClass((kv::fuzz::scratchFolder() / names[i]).string());
        if (!sampleData[i]) std::abort();
    }
    writtenFile = (kv::fuzz::scratchFolder() / "written").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    if (data[0] % 2 == 0)
        readLayerFile(kv::fuzz::writeScratch("input.kly", data + 1, size - 1));
    else
        readSymbologyFile(kv::fuzz::writeScratch("input.ksy", data + 1, size - 1));
    return 0;
}
