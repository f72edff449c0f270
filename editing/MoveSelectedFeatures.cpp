/*
 * Shifts or turns the shapes of the selected features. Both workers reject requests that change
 * nothing, then pass RunFeatureEditCommand a callback that goes through the selected layers and
 * their selected features. For each feature it transforms a new geometry and hands the old and the
 * new one to storeShape; features that lack IFeatureEdit or a shape are passed over. They differ
 * in the coordinates they work in: a shift is applied in the map's system, while a turn is applied
 * in the shape's own coordinates and only its centre may be projected.
 */
#include "editing/MoveSelectedFeatures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/CKestrava3View.h"
#include "editing/CommandShapes.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "engine/editing/ShapeMoves.h"
#include "engine/geometry/Geometries.h"

using kv::com::ComPtr;
using kv::engine::GeometryXform;

namespace {

// A missing system counts as the same, so nothing is projected when either side is unknown.
bool sameSystem(ISpatialReference* a, ISpatialReference* b) { return !a || !b || a == b || a->isSame(b); }

// The transform of a clockwise turn by angle degrees about (cx, cy).
GeometryXform rotationAbout(double angle, double cx, double cy)
{
    // A positive theta turns counter-clockwise, so the clockwise angle is taken from 360. For 90
    // degrees theta is 270, c is 0 and s is -1, which takes the point (1, 0) to (0, -1) about the
    // origin.
    const double theta = (360.0 - angle) * 0.017453292519943295;
    const double c = std::cos(theta), s = std::sin(theta);
    GeometryXform t;
    t.m11 = c;
    t.m12 = s;
    t.m21 = -s;
    t.m22 = c;
    // The shift keeps the centre in place. For 90 degrees about (2, 3), dx is 2 - 3 = -1 and dy is
    // 3 + 2 = 5, and the centre maps back to (2, 3).
    t.dx = cx - (c * cx - s * cy);
    t.dy = cy - (s * cx + c * cy);
    return t;
}

}  // namespace

void OffsetSelectedFeatures(CKestrava3View* view, double dx, double dy, const std::vector<ComPtr<IMapLayer>>* layers)
{
    // Nothing to move: no feature is written and no undo step is made.
    if (kv::engine::IsNoOffset(dx, dy) || !std::isfinite(dx) || !std::isfinite(dy)) return;
    // Without a view or a transformation the map's system stays null, and the distances are then
    // applied in each shape's own system.
    auto transformation = view ? view->displayTransformation() : nullptr;
    auto mapSystem = transformation ? transformation->spatialReference() : nullptr;
    RunFeatureEditCommand(view, [&](FeatureEditCommand& command) {
        GeometryXform t;
        t.dx = dx;
        t.dy = dy;
        for (const auto& layer : command.selectedLayers()) {
            // Hidden layers keep their features where they are.
            if (!layer->visible()) continue;
            // Layers are compared as COM objects, not by raw pointer, because one object may be
            // reached through different interface pointers. A null list lets each visible layer
            // through.
            if (layers && std::none_of(layers->begin(), layers->end(),
                                       [&](const ComPtr<IMapLayer>& l) { return kv::com::sameObject(l.get(), layer.get()); }))
                continue;
            std::vector<ComPtr<IFeature>> features;
            GetSelectedFeatures(layer.get(), &features);
            for (const auto& feature : features) {
                if (!feature.query<IFeatureEdit>()) continue;
                auto shape = feature->geometry();
                if (!shape) continue;
                // The distances are the map's: the shape moves in the map's
                // system and goes back into its own.
                auto own = shape->spatialReference();
                // If the map is in metres and the shape in degrees, a dx of 100 has to mean 100
                // metres, not 100 degrees.
                const bool project = !sameSystem(mapSystem.get(), own.get());
                // The clone leaves shape untouched, as storeShape below needs the old geometry
                // beside the new one.
                auto moved = project ? shape->project(mapSystem.get()) : shape->clone();
                moved->affineTransform(t);
                if (project) moved = moved->project(own.get());
                command.storeShape(layer.get(), feature.get(), shape.get(), moved.get());
            }
        }
    });
}

void RotateSelectedFeatures(CKestrava3View* view, int mode, double angle, double x, double y)
{
    // The angle is judged before any edit command starts, so a rejected one leaves no undo step.
    if (kv::engine::ClassifyRotateAngle(angle) != kv::engine::RotateRequest::Turn) return;
    auto transformation = view ? view->displayTransformation() : nullptr;
    auto mapSystem = transformation ? transformation->spatialReference() : nullptr;
    RunFeatureEditCommand(view, [&](FeatureEditCommand& command) {
        for (const auto& layer : command.selectedLayers()) {
            std::vector<ComPtr<IFeature>> features;
            GetSelectedFeatures(layer.get(), &features);
            // Reset for each layer, so a centre worked out for one layer does not carry over to
            // the next. With kRotateAboutPoint these values are used as they are.
            double cx = x, cy = y;
            if (mode == kRotateLayerAboutItsCentre) {
                // The box starts inside out, so the first extent sets all four sides. If no
                // feature has a shape the centre comes out as 0, 0, which does no harm because the
                // loop below skips those features.
                double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
                for (const auto& feature : features)
                    if (auto shape = feature->geometry(); shape && !shape->isEmpty()) {
                        const WKSEnvelope e = shape->extent2D();
                        x0 = std::min(x0, e.minx);
                        y0 = std::min(y0, e.miny);
                        x1 = std::max(x1, e.maxx);
                        y1 = std::max(y1, e.maxy);
                    }
                // The centre is that of the joint envelope, not the mean of the features' centres:
                // x ranges of 0 to 10 and 10 to 40 give 20, not 15.
                cx = (x0 + x1) / 2;
                cy = (y0 + y1) / 2;
            } else if (mode == kRotateAboutMapPoint) {
                // The point is projected only when both systems are known and differ; otherwise x
                // and y stand as given.
                auto own = LayerSystem(layer.get());
                if (own && mapSystem && !sameSystem(mapSystem.get(), own.get())) {
                    auto centre = kv::engine::makePoint(x, y, mapSystem.get())->project(own.get()).query<IPoint>();
                    if (centre) {
                        cx = centre->x();
                        cy = centre->y();
                    }
                }
            }
            // The layer's turned features are one operation of the layer
            // (storeShape opens it once), so that one Undo takes the whole turn back.
            for (const auto& feature : features) {
                if (!feature.query<IFeatureEdit>()) continue;
                auto shape = feature->geometry();
                if (!shape || shape->isEmpty()) continue;
                // Worked out anew for each feature, overwriting the last one's centre. An envelope
                // from (0, 0) to (10, 4) turns about (5, 2).
                if (mode == kRotateEachAboutItsCentre) {
                    const WKSEnvelope e = shape->extent2D();
                    cx = (e.minx + e.maxx) / 2;
                    cy = (e.miny + e.maxy) / 2;
                }
                auto turned = shape->clone();
                turned->affineTransform(rotationAbout(angle, cx, cy));
                command.storeShape(layer.get(), feature.get(), shape.get(), turned.get());
            }
        }
    });
}
