/*
 * Turns mouse input on the map into measurements for a listener and shows what is measured in the
 * control's overlay. The path tool collects clicked points; each click, move or double click
 * passes through report for the numbers and showOverlay for the drawing. The feature tool searches
 * the shown layers around the click, outlines the shape it finds and hands that shape to the
 * listener. Both searches, for a snap vertex and for a feature, walk the layer tree in the same
 * order. A pixel tolerance becomes a map distance through the display's current transformation.
 */
#include "engine/control/MeasureTools.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/carto/FeatureShapesNear.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/data/IFeature.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ClassRegistry.h"

using kv::com::ComPtr;

namespace kv::engine {

namespace {

constexpr uint32_t kMeasureColor = 0x0000C0;  // COLORREF: dark red

// Calls visit with every shown feature layer that has a feature class, topmost
// first, inside shown groups; visit returns false to stop (false then).
bool forEachShownFeatureLayer(ILayerGroup* group, const std::function<bool(IFeatureLayer*)>& visit)
{
    // A null group is an empty walk and returns true. A hidden group is skipped before it is
    // entered, which hides its visible children too.
    for (int32_t i = 0; group && i < group->count(); ++i) {
        ComPtr<IMapLayer> layer = group->layer(i);
        if (!layer || !layer->visible()) continue;
        if (auto inner = layer.query<ILayerGroup>()) {
            // The inner false has to travel up through every level, or the walk would go on with
            // the layers after this group.
            if (!forEachShownFeatureLayer(inner.get(), visit)) return false;
            continue;
        }
        auto featureLayer = layer.query<IFeatureLayer>();
        if (featureLayer && featureLayer->featureClass() && !visit(featureLayer.get())) return false;
    }
    return true;
}

// Calls visit with the shape of every feature of the shown feature layers
// (topmost first) that meets the box around the point; visit returns false to stop.
void visitFeaturesNear(ILayerGroup* group, ISpatialReference* mapSr, const WKSPoint& p, double tolerance,
                       const std::function<bool(IGeometry*)>& visit, bool& stopped)
{
    // The walk returns false when a visitor stopped it, hence the negation.
    stopped = !forEachShownFeatureLayer(group, [&](IFeatureLayer* featureLayer) {
        ComPtr<IFeatureClass> featureClass = featureLayer->featureClass();
        ComPtr<IGeometry> box = makeEnvelope(p.x - tolerance, p.y - tolerance, p.x + tolerance, p.y + tolerance, mapSr);
        auto dataset = featureClass.query<IVovDataset>();
        // The search box must be in the layer's system to match its features. When either system
        // is unknown, the box keeps its map coordinates.
        if (auto layerSr = dataset ? dataset->spatialReference() : ComPtr<ISpatialReference>(); layerSr && mapSr)
            box = box->project(layerSr.get());
        auto filter = kv::com::make<GeometryFilter>();
        filter->setGeometry(box.get());
        filter->setSpatialRelation(kRelationIntersects);
        auto cursor = featureClass->search(static_cast<IFeatureFilter*>(filter.get()));
        while (ComPtr<IFeature> feature = cursor ? cursor->next() : ComPtr<IFeature>()) {
            ComPtr<IGeometry> shape = feature->geometry();
            if (!shape || shape->isEmpty()) continue;
            if (!visit(shape.get())) return false;
        }
        return true;
    });
}

}  // namespace

// The visitor stops at the first shape, so within a layer the first feature the cursor returns
// wins, not the nearest one. The shape is returned as the feature gave it, without projection to
// the map's system.
ComPtr<IGeometry> FeatureShapeNear(IMap* map, ISpatialReference* mapSr, const WKSPoint& point, double tolerance)
{
    ComPtr<IGeometry> found;
    bool stopped = false;
    visitFeaturesNear(kv::com::query<ILayerGroup>(map).get(), mapSr, point, tolerance,
                      [&found](IGeometry* shape) {
                          found = shape;
                          return false;
                      },
                      stopped);
    return found;
}

// Falls back step by step: without a control or transformation the device position itself is
// returned, and without snapping, a map or a positive tolerance the plain map point is.
WKSPoint MeasureTool::pointAt(int32_t x, int32_t y)
{
    auto t = ctrl_ ? ctrl_->display()->transformation() : ComPtr<IDisplayTransformation>();
    if (!t) return {double(x), double(y)};
    const WKSPoint p = t->deviceToMap(x, y);
    auto map = ctrl_->currentMap();
    if (!snap_ || !map || !(tolerance_ > 0)) return p;
    // A tolerance of 8 pixels at 2.5 map units per pixel reaches 20 map units.
    const double reach = tolerance_ * t->mapUnitsPerPixel();
    auto mapSr = t->spatialReference();
    WKSPoint best = p;
    double bestDistance = std::numeric_limits<double>::infinity();
    // Shapes are read into one buffer in the map's system: no object per feature.
    FeatureShapesNear shapes;
    forEachShownFeatureLayer(map.query<ILayerGroup>().get(), [&](IFeatureLayer* layer) {
        return shapes.visit(layer->featureClass().get(), mapSr.get(), p, reach, {},
                            [&](const GeometryBuffer& g) {
                                // The buffer holds x and y in turn, so one vertex takes two
                                // entries.
                                for (size_t i = 0; i + 1 < g.xy.size(); i += 2) {
                                    const double d = std::hypot(g.xy[i] - p.x, g.xy[i + 1] - p.y);
                                    // The strict comparison keeps the first of equally near
                                    // vertices, so on a tie the upper layer wins.
                                    if (d <= reach && d < bestDistance) {
                                        bestDistance = d;
                                        best = {g.xy[i], g.xy[i + 1]};
                                    }
                                }
                                // Returning true keeps the search going: a nearer vertex may still
                                // come from a later feature or a lower layer.
                                return true;
                            });
    });
    return best;
}

// Drops an unfinished measurement without a finished report to the listener.
bool MeasurePathTool::deactivate()
{
    measuring_ = false;
    points_.clear();
    if (ctrl_) ctrl_->clearOverlay();
    return true;
}

void MeasurePathTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !ctrl_) return;
    const WKSPoint p = pointAt(x, y);
    // The points of an ended measurement stay in points_ until this click, which is why they are
    // cleared here and not in doubleClick.
    if (!measuring_) {
        points_.clear();
        measuring_ = true;
    }
    points_.push_back(p);
    report(nullptr, false);
    showOverlay(nullptr);
}

// The cursor point is only lent to report and showOverlay. It never enters points_, so each move
// replaces the one before.
void MeasurePathTool::mouseMove(int32_t, int32_t, int32_t x, int32_t y)
{
    if (!measuring_ || !ctrl_) return;
    auto t = ctrl_->display()->transformation();
    if (!t) return;
    const WKSPoint p = t->deviceToMap(x, y);
    report(&p, false);
    showOverlay(&p);
}

void MeasurePathTool::doubleClick()
{
    // The click before the double click added its point already.
    if (!measuring_) return;
    measuring_ = false;
    // Without a cursor point the final numbers cover the clicked points alone.
    report(nullptr, true);
    showOverlay(nullptr);
}

// For an area without a coordinate system, the points (0,0), (3,0) and (3,4) give a segment of 4,
// a path of 7 and a closing side of 5, so the perimeter reported is 12.
void MeasurePathTool::report(const WKSPoint* cursor, bool finished)
{
    if (!results_ || !ctrl_ || points_.empty()) return;
    auto t = ctrl_->display()->transformation();
    const MapMeasure measure(t ? t->spatialReference().get() : nullptr);
    // Measuring needs the points in one array with the cursor last. The copy keeps the cursor out
    // of points_, and the member buffer is reused from one mouse move to the next.
    scratch_.assign(points_.begin(), points_.end());
    if (cursor) scratch_.push_back(*cursor);
    const size_t n = scratch_.size();
    // After the first click there is one point and no segment yet, so 0 is reported.
    const double segment = n >= 2 ? measure.distance(scratch_[n - 2], scratch_[n - 1]) : 0.0;
    const double path = measure.pathLength(scratch_.data(), n);
    if (!area_) {
        results_->lineMeasured(segment, path, finished);
        return;
    }
    // Two points form no ring: the way back is left out and the perimeter equals the path.
    const double closing = n >= 3 ? measure.distance(scratch_[n - 1], scratch_[0]) : 0.0;
    results_->areaMeasured(segment, path + closing, measure.ringArea(scratch_.data(), n), finished);
}

// Sets two items: the line, which runs on to the cursor, and markers, which sit on the clicked
// points only.
void MeasurePathTool::showOverlay(const WKSPoint* cursor)
{
    MapOverlayItem item;
    item.points = points_;
    if (cursor) item.points.push_back(*cursor);
    // Closed from three points on, the same limit report uses for the closing side.
    item.closed = area_ && item.points.size() >= 3;
    item.color = kMeasureColor;
    item.width = 2;
    MapOverlayItem vertices;
    vertices.points = points_;
    vertices.markers = true;
    vertices.color = kMeasureColor;
    ctrl_->setOverlay({std::move(item), std::move(vertices)});
}

bool MeasureFeatureTool::deactivate()
{
    if (ctrl_) ctrl_->clearOverlay();
    return true;
}

void MeasureFeatureTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !ctrl_) return;
    auto t = ctrl_->display()->transformation();
    auto map = ctrl_->currentMap();
    if (!t || !map) return;
    auto mapSr = t->spatialReference();
    // At least one pixel is used, so a snap tolerance of 0 still leaves a box to hit features
    // with: at 2 map units per pixel it reaches 2 units each way. The snap option itself plays no
    // part here.
    const double reach = std::max(1.0, tolerance_) * t->mapUnitsPerPixel();
    ComPtr<IGeometry> shape = FeatureShapeNear(map.get(), mapSr.get(), t->deviceToMap(x, y), reach);
    // A miss removes the previous outline and tells the listener nothing.
    if (!shape) {
        ctrl_->clearOverlay();
        return;
    }
    // The measured outline stays on the map until the next click.
    ComPtr<IGeometry> shown = mapSr ? shape->project(mapSr.get()) : shape;
    GeometryBuffer buffer;
    std::vector<MapOverlayItem> items;
    if (shown && geometryToBuffer(shown.get(), buffer)) {
        // Each path becomes an item of its own, so that separate rings or lines are not joined by
        // a stroke.
        for (size_t part = 0; part < buffer.partCount(); ++part)
            for (uint32_t path = buffer.partBegin(part); path < buffer.partEnd(part); ++path) {
                MapOverlayItem item;
                // Vertex numbers run through the whole buffer, not from the start of the path:
                // vertex 5 is at xy[10] and xy[11].
                for (uint32_t v = buffer.pathBegin(path); v < buffer.pathEnd(path); ++v)
                    item.points.push_back({buffer.xy[2 * v], buffer.xy[2 * v + 1]});
                item.closed = buffer.partType[part] == GeometryType::Polygon;
                item.markers = buffer.partType[part] == GeometryType::Point;
                item.color = kMeasureColor;
                item.width = 2;
                items.push_back(std::move(item));
            }
    }
    ctrl_->setOverlay(std::move(items));
    // The listener gets the shape as found; the projected one serves the drawing only.
    if (results_) results_->featureMeasured(shape.get());
}

void registerMeasureTools()
{
    auto& r = kv::com::ClassRegistry::instance();
    r.registerClass<MeasureLineTool>(CLSID_MeasureLineTool, "");
    r.registerClass<MeasureAreaTool>(CLSID_MeasureAreaTool, "");
    r.registerClass<MeasureFeatureTool>(CLSID_MeasureFeatureTool, "");
}

}  // namespace kv::engine
