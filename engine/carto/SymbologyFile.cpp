/*
 * Saves the renderer of a feature or raster layer to an XML file, reads it back and gives it to
 * other layers. The file holds the renderer under "Symbology" and, for features, the geometry type
 * beside it. applySymbology takes what loadSymbologyFile returned, checks that it fits the layer
 * and sets a copy, leaving the loaded renderer free for further layers.
 */
#include "engine/carto/SymbologyFile.h"

#include <pugixml.hpp>

#include "engine/carto/CartoXml.h"
#include "engine/carto/CartoXmlFile.h"
#include "engine/data/IRaster.h"
#include "engine/formats/raster/RasterCellTypes.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {
const std::string kSymbologyFileWhat = "symbology file";
}  // namespace

std::string featureTypeName(int32_t kind)
{
    switch (kind) {
    case 1:
        return "Point";
    case 2:
        return "LineString";
    case 3:
        return "Polygon";
    default:
        // The empty name has a meaning for both callers: saving leaves FeatureType without text,
        // and featureSymbologyFits sets no condition.
        return {};
    }
}

void saveSymbologyFile(const std::string& path, IUnknown* layer)
{
    pugi::xml_document doc;
    pugi::xml_node content = doc.append_child("root").append_child("Doc");
    if (auto feature = kv::com::query<IFeatureLayer>(layer)) {
        pugi::xml_node type = content.append_child("FeatureType");
        if (const std::string name = featureTypeName(feature->geometryKind()); !name.empty())
            type.text().set(name.c_str());
        cartoxml::saveChild(content, "Symbology", feature->renderer().get());
    } else if (auto raster = kv::com::query<IRasterLayer>(layer)) {
        cartoxml::saveChild(content, "Symbology", raster->renderer().get());
    }
    cartoxml::declareXml(doc);
    cartoxml::writeXmlFile(doc, kSymbologyFileWhat, path);
}

Symbology loadSymbologyFile(const std::string& path)
{
    pugi::xml_document doc;
    cartoxml::readXmlFile(doc, kSymbologyFileWhat, path, "root");
    pugi::xml_node content = doc.document_element().child("Doc");
    if (!content) cartoxml::failFile(E_INVALIDARG, kSymbologyFileWhat, path, "holds no symbology.");
    Symbology out;
    out.featureType = content.child("FeatureType").text().get();
    try {
        // Asked for as plain IUnknown because either kind of renderer may be stored;
        // applySymbology queries for the kind its layer needs.
        out.renderer = cartoxml::loadChild(content, "Symbology", IUnknown::iid);
    } catch (const kv::com::ComError& e) {
        cartoxml::failFile(E_INVALIDARG, kSymbologyFileWhat, path, "could not be read: " + kv::com::errorText(e));
    }
    return out;
}

bool featureSymbologyFits(int32_t kind, const std::string& featureType)
{
    const std::string name = featureTypeName(kind);
    // A layer of kind 3 takes only "Polygon", while a kind without a name takes any type.
    return name.empty() || name == featureType;
}

bool rasterSymbologyFits(IRasterLayer* layer, IRasterRenderer* renderer)
{
    if (!layer || !renderer) return false;
    // Three channels need three bands to read from, so a raster of one or two bands is refused.
    if (kv::com::query<IRasterRGBRenderer>(renderer)) return layer->raster() && layer->bandCount() >= 3;
    if (kv::com::query<IRasterValueRenderer>(renderer)) {
        auto dataset = kv::com::query<IRasterDataset>(layer->raster().get());
        if (!dataset) return false;
        // Value classes need integer cells: float and unknown cell types are refused.
        return kv::engine::isIntegerCellType(kv::engine::cellTypeCode(dataset->pixelType()));
    }
    // A renderer that is neither RGB nor by value, such as a stretch or classes, passes here; the
    // layer can still refuse it in setRenderer.
    return true;
}

bool applySymbology(const Symbology& symbology, IUnknown* layer, std::string* reason)
{
    if (!symbology.renderer) return false;
    // The layer may still refuse the renderer (a field or band its data
    // lacks): it then keeps its own, and the renderer does not fit.
    auto give = [&](auto&& set) {
        try {
            set();
            return true;
        } catch (const kv::com::ComError& e) {
            // Filled only when the layer itself refuses; the other ways to return false leave
            // reason untouched.
            if (reason) *reason = e.text();
            return false;
        }
    };
    if (auto raster = kv::com::query<IRasterLayer>(layer)) {
        auto renderer = symbology.renderer.query<IRasterRenderer>();
        if (!rasterSymbologyFits(raster.get(), renderer.get())) return false;
        // Each layer gets its own renderer, so that changing one changes no other.
        return give([&] { raster->setRenderer(cartoxml::copyThroughXml(renderer.get()).query<IRasterRenderer>().get()); });
    }
    if (auto feature = kv::com::query<IFeatureLayer>(layer)) {
        auto renderer = symbology.renderer.query<IFeatureRenderer>();
        if (!renderer || !featureSymbologyFits(feature->geometryKind(), symbology.featureType)) return false;
        return give([&] { feature->setRenderer(cartoxml::copyThroughXml(renderer.get()).query<IFeatureRenderer>().get()); });
    }
    return false;
}

}  // namespace kv::engine
