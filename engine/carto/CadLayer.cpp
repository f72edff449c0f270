#include "engine/carto/CadLayer.h"

#include <filesystem>
#include <string_view>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILabels.h"
#include "engine/carto/Labels.h"
#include "engine/formats/ogr/CadDrawingFormat.h"
#include "engine/formats/DataFormats.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComPtr;

ComPtr<IMapLayer> makeCadLayer(const std::string& path)
{
    // Drawings of other kinds do not hold their entities in the layers a DXF
    // drawing is read from.
    const auto formats = dataFormats().identify(path);
    if (formats.empty() || std::string_view(formats.front()->id()) != "cad-drawing")
        throw kv::com::ComError(E_INVALIDARG, IMapLayer::iid,
                                path + " is no DXF drawing: only DXF drawings are shown (save the drawing as DXF)");
    auto group = kv::com::createInstance<IMapLayer>(CLSID_GroupLayer);
    group->setName(std::filesystem::path(path).filename().string());
    auto parts = group.query<ILayerGroup>();
    // add() puts a layer on top: the last sub-layer first.
    for (auto it = kCadDrawingClasses.rbegin(); it != kCadDrawingClasses.rend(); ++it) {
        auto layer = kv::com::createInstance<IFeatureLayer>(CLSID_FeatureLayer);
        layer->setFeatureClass(openFeatureClass(path, *it).get());
        if (it == kCadDrawingClasses.rend() - 1) {
            // The words of a text entity are what it shows.
            auto labels = kv::com::make<LayerLabels>();
            auto props = labels->properties();
            props->setEnabled(true);
            props->setFieldName("Text");
            layer->setLabels(labels.get());
        }
        auto m = layer.query<IMapLayer>();
        m->setName(*it);
        parts->add(m.get());
    }
    return group;
}

}  // namespace kv::engine
