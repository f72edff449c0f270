#include "tools/FeaturesToGraphics.h"

#include "common/data/FeatureAccess.h"
#include "common/persist/ObjectXml.h"
#include "engine/carto/IFeatureRenderer.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IElements.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace kv::tools {

namespace {

// The element of one shape with its own copy of the symbol, so that a later
// change of the layer's symbology leaves the graphics as they were made.
ComPtr<IMapElement> graphicOfShape(IGeometry* shape, bool marker, ISymbol* symbol)
{
    auto element = kv::com::createInstance<IMapElement>(marker ? kv::engine::CLSID_MarkerElement
                                                               : kv::engine::CLSID_GeometryElement);
    element->setGeometry(shape);
    if (auto copy = CloneObject(symbol).query<ISymbol>()) element->setSymbol(copy.get());
    return element;
}

}  // namespace

GraphicsConversion ConvertFeaturesToGraphics(IFeatureLayer* layer, bool selectedOnly, IGraphicsLayer* graphics,
                                             ISpatialReference* mapSystem)
{
    GraphicsConversion done;
    if (!layer || !graphics) return done;
    auto renderer = layer->renderer();
    auto featureClass = layer->featureClass();
    if (!renderer || !featureClass) return done;
    ComPtr<IFeatureFilter> filter;
    if (selectedOnly) {
        auto selection = kv::com::query<IFeatureSelection>(layer);
        if (!selection || selection->count() == 0) return done;
        filter = GetSelectionFilter(selection.get());
    }
    renderer->prepare(featureClass.get());
    auto cursor = OpenFeatureCursor(featureClass.get(), filter.get(), layer);
    if (!cursor) return done;
    auto selection = kv::com::query<IElementSelection>(graphics);
    while (auto feature = cursor->next()) {
        ++done.features;
        ISymbol* symbol = renderer->symbolFor(feature.get());
        ComPtr<IGeometry> shape = feature->geometry();
        if (!symbol || !shape || shape->isEmpty()) continue;
        if (mapSystem && shape->spatialReference()) {
            // A shape outside what the map's system can show (a latitude
            // beyond the pole, say) is left out; the others still come.
            try {
                shape = shape->project(mapSystem);
            } catch (const kv::com::ComError&) {
                ++done.unplaced;
                continue;
            }
        }
        ComPtr<IMapElement> last;
        if (auto parts = shape.query<IGeometryCollection>()) {
            // The first part decides the kind for all of them.
            const bool marker = parts->numGeometries() > 0 && parts->geometry(0).query<IPoint>();
            for (int32_t i = 0; i < parts->numGeometries(); ++i) {
                auto part = parts->geometry(i);
                if (!part || part->isEmpty()) continue;
                last = graphicOfShape(part.get(), marker, symbol);
                graphics->add(last.get());
                ++done.elements;
            }
        } else {
            last = graphicOfShape(shape.get(), shape.query<IPoint>() != nullptr, symbol);
            graphics->add(last.get());
            ++done.elements;
        }
        if (last && selection) selection->select(last.get());
    }
    return done;
}

}  // namespace kv::tools
