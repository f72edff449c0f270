/*
 * Gives the feature commands their common steps: gather the selected features, read a shape into a
 * flat buffer, turn a computed buffer back into a geometry, bring it into another coordinate
 * system, and store it. The functions keep no state between calls. Where a coordinate system is
 * unknown, they pass the geometry or distance through unchanged.
 */
#include "editing/CommandShapes.h"

#include <cmath>

#include "app/AppStrings.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/FeatureHelpers.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;

void VisitSelectedFeatures(CMapFrameData& frame,
                           const std::function<void(const ComPtr<IMapLayer>&, const ComPtr<IFeature>&)>& visit)
{
    std::vector<ComPtr<IMapLayer>> layers;
    frame.CountSelectedFeatures(&layers);
    std::vector<ComPtr<IFeature>> features;
    for (const auto& layer : layers) {
        features.clear();
        GetSelectedFeatures(layer.get(), &features);
        // The layer's features are gathered before the first visit, so the callback does not run
        // inside the reading of the selection.
        for (const auto& f : features) visit(layer, f);
    }
}

std::vector<ComPtr<IFeature>> FirstLayerSelection(CMapFrameData& frame, ComPtr<IMapLayer>* layer)
{
    std::vector<ComPtr<IMapLayer>> layers;
    frame.CountSelectedFeatures(&layers);
    std::vector<ComPtr<IFeature>> features;
    // Returns before *layer is written, so the caller's pointer keeps its former content when
    // nothing is selected.
    if (layers.empty()) return features;
    GetSelectedFeatures(layers.front().get(), &features);
    if (layer) *layer = layers.front();
    return features;
}

bool ReadFeatureShape(IFeature* feature, kv::engine::GeometryBuffer& out)
{
    // Cleared first, so that a feature without a shape does not leave the coordinates of an
    // earlier one in a reused buffer.
    out.clear();
    auto geometry = feature ? feature->geometry() : nullptr;
    if (!geometry || geometry->isEmpty()) return false;
    return kv::engine::geometryToBuffer(geometry.get(), out) && !out.isEmpty();
}

ComPtr<IGeometry> ShapeGeometry(const kv::engine::GeometryBuffer& shape, IGeometry* like)
{
    return kv::engine::makeGeometry(shape, like ? like->spatialReference().get() : nullptr);
}

ComPtr<IGeometry> GeometryInSystem(IGeometry* geometry, ISpatialReference* system)
{
    if (!geometry) return nullptr;
    auto own = geometry->spatialReference();
    if (!system || !own || own.get() == system || own->isSame(system)) return ComPtr<IGeometry>(geometry);
    return geometry->project(system);
}

ComPtr<ISpatialReference> LayerSystem(IUnknown* layer)
{
    auto dataset = kv::com::query<IVovDataset>(layer);
    return dataset ? dataset->spatialReference() : nullptr;
}

double DistanceInGeometryUnits(double distance, ISpatialReference* from, IGeometry* geometry)
{
    auto own = geometry ? geometry->spatialReference() : nullptr;
    if (!from || !own || own.get() == from || own->isSame(from) || geometry->isEmpty()) return distance;
    const WKSEnvelope e = geometry->extent2D();
    // The scale is taken at the middle of the extent: for x from 10 to 30 and y from 20 to 60 that
    // is the point (20, 40), carried into the system of the distance.
    ComPtr<IGeometry> centre = kv::engine::makePoint((e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2, own.get())->project(from);
    auto c = centre ? centre.query<IPoint>() : nullptr;
    if (!c) return distance;
    auto a = kv::engine::makePoint(c->x(), c->y(), from)->project(own.get()).query<IPoint>();
    // The second end lies the distance east of the first. Both are projected back and their gap is
    // the answer: if the geometry's unit is half as long, 10 comes back as about 20.
    auto b = kv::engine::makePoint(c->x() + distance, c->y(), from)->project(own.get()).query<IPoint>();
    if (!a || !b) return distance;
    const double d = std::hypot(b->x() - a->x(), b->y() - a->y());
    // A projection that yields infinity, NaN or no length falls back to the unconverted distance.
    return std::isfinite(d) && d > 0 ? d : distance;
}

void StoreFeatureShape(CKestrava3View* view, IFeature* feature, IGeometry* before, IGeometry* after)
{
    // The old area is reported before the shape is replaced, the new one after, so both places are
    // covered.
    if (view) view->FireDirtyArea(before);
    feature->setGeometry(after);
    if (view) view->FireDirtyArea(after);
    if (auto edit = kv::com::query<IFeatureEdit>(feature)) edit->store();
    else
        feature->store();
}

void ShowCommandMessage(uint32_t stringId, CKestrava3View* view)
{
    kv::framework::UiSeam::messageBox(kv::app::LoadAppString(stringId), QString(), kv::framework::MB_OK, view);
}
