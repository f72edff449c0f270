#include "editing/SelectToolDrag.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "editing/CEditSession.h"
#include "editing/FeatureHelpers.h"
#include "editing/MoveSelectedFeatures.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "engine/geometry/PartAssembly.h"

using kv::com::ComPtr;

namespace {

// Pixels the mouse may move while pressed before the press counts as a drag.
constexpr int kFeatureDragStart = 3;

// The shape's outline in device pixels: its lines and rings as drawn, a
// point as a small circle.
QPainterPath outlineOf(IGeometry* shape, IDisplayTransformation* t)
{
    QPainterPath path;
    kv::engine::GeometryBuffer b;
    if (!shape || !kv::engine::geometryToBuffer(shape, b)) return path;
    for (const kv::engine::LoosePath& p : kv::engine::loosePaths(b)) {
        for (uint32_t i = p.begin; i < p.end; ++i) {
            const QPointF at = t->mapToDevice(b.xy[2 * i], b.xy[2 * i + 1]);
            if (p.type == kv::engine::GeometryType::Point) {
                path.addEllipse(at, 4, 4);
            } else if (i == p.begin) {
                path.moveTo(at);
            } else {
                path.lineTo(at);
            }
        }
        if (p.type == kv::engine::GeometryType::Polygon) path.closeSubpath();
    }
    return path;
}

}  // namespace

bool SelectToolDrag::press(CKestrava3View& view, QPoint at)
{
    drop();
    auto t = view.displayTransformation();
    auto map = view.GetActiveMap();
    if (!t || !map) return false;
    auto mapSystem = t->spatialReference();
    // The press reaches as far as a selecting click does, and never less than a few pixels.
    const double reach = std::max(std::clamp(mapViewSettings().selectiontolerance, 0, 100), kFeatureDragStart);
    const WKSPoint a = t->deviceToMap(at.x() - reach, at.y() - reach);
    const WKSPoint b = t->deviceToMap(at.x() + reach, at.y() + reach);
    auto square = kv::engine::makePath({{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}}, true, mapSystem.get());
    bool onSelection = false;
    std::vector<QPainterPath> outlines;
    std::vector<ComPtr<IMapLayer>> layers;
    // Only what the user sees can be taken: a selection left in a layer
    // since switched off (or in a group switched off, or out of its scale
    // range) stays where it is.
    for (const auto& layer : view.DrawnLayers()) {
        if (!layer.query<IFeatureLayer>() || !IsLayerBeingEdited(layer.get())) continue;
        std::vector<ComPtr<IFeature>> features;
        if (GetSelectedFeatures(layer.get(), &features) < 1) continue;
        layers.push_back(layer);
        for (const auto& feature : features) {
            auto shape = feature->geometry();
            if (!shape || shape->isEmpty()) continue;
            auto own = shape->spatialReference();
            if (mapSystem && own && own.get() != mapSystem.get() && !own->isSame(mapSystem.get()))
                shape = shape->project(mapSystem.get());
            if (!onSelection)
                if (auto relation = shape.query<ISpatialRelation>()) onSelection = relation->intersects(square.get());
            outlines.push_back(outlineOf(shape.get(), t.get()));
        }
    }
    if (!onSelection) return false;
    holding_ = true;
    from_ = to_ = at;
    outlines_ = std::move(outlines);
    layers_ = std::move(layers);
    return true;
}

bool SelectToolDrag::dragged() const
{
    return holding_ && (std::abs(to_.x() - from_.x()) > kFeatureDragStart || std::abs(to_.y() - from_.y()) > kFeatureDragStart);
}

bool SelectToolDrag::release(CKestrava3View& view, QPoint at)
{
    if (!holding_) return false;
    to_ = at;
    const bool moved = dragged();
    const QPoint from = from_;
    const std::vector<ComPtr<IMapLayer>> layers = std::move(layers_);
    drop();
    if (!moved) return false;
    auto t = view.displayTransformation();
    if (!t) return false;
    // The map distance between the press and the release, as the map shows it.
    const WKSPoint a = t->deviceToMap(from.x(), from.y());
    const WKSPoint b = t->deviceToMap(at.x(), at.y());
    OffsetSelectedFeatures(&view, b.x - a.x, b.y - a.y, &layers);
    return true;
}

void SelectToolDrag::drop()
{
    holding_ = false;
    outlines_.clear();
    layers_.clear();
}

void SelectToolDrag::paint(QPainter& painter) const
{
    if (!dragged()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 128), 1.5, Qt::DashLine));
    painter.setBrush(QColor(0, 255, 255, 60));
    painter.translate(to_ - from_);
    for (const QPainterPath& path : outlines_) painter.drawPath(path);
    painter.restore();
}
