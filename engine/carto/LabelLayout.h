#pragma once
// Where a feature's label goes on the device: tries the spots its placement
// object allows (around a point, along or beside a line, inside an area) and
// takes the first one the label placer finds free; labels placed as stored
// take their first spot whatever it overlaps.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <vector>

#include "engine/display/IDisplay.h"
#include "engine/geometry/GeometryBuffer.h"
#include "platform/com/ComPtr.h"

struct IPointLabelPlacement;
struct ILineLabelPlacement;
struct IPolygonLabelPlacement;

namespace kv::engine {

struct LabelSpot {
    QPointF centre;
    double angle = 0;  // degrees, counter-clockwise
};

class LabelLayout {
public:
    // placement: a point, line or polygon placement object, or none (the label
    // is centred on the point, horizontally on the line or inside the area).
    // asStored: every label is placed at its first spot and takes that space
    // from the labels placed after it, never refused for overlap.
    LabelLayout(IUnknown* placement, double pointsToPixels, bool asStored = false);

    // g in map units, toDevice to the display; size = the text's device size;
    // turn = the label's own angle (degrees, counter-clockwise), added to the
    // spot's. True with the spot filled when a spot was free (and is now taken).
    bool place(const GeometryBuffer& g, const QTransform& toDevice, const QSizeF& size, ILabelPlacer* placer,
               LabelSpot& spot, double turn = 0);

    // The device rectangle a label of that size covers at the spot.
    static QRectF coveredRect(const LabelSpot& spot, const QSizeF& size);

private:
    bool placePoint(const QSizeF& size, ILabelPlacer* placer, LabelSpot& spot);
    bool placeLine(const GeometryBuffer& g, const QSizeF& size, ILabelPlacer* placer, LabelSpot& spot);
    bool placeArea(const GeometryBuffer& g, const QSizeF& size, ILabelPlacer* placer, LabelSpot& spot);
    bool tryAt(const LabelSpot& candidate, const QSizeF& size, ILabelPlacer* placer, LabelSpot& spot);
    // Even-odd over the rings of paths [first, last).
    bool inside(const GeometryBuffer& g, size_t first, size_t last, const QPointF& p) const;
    bool boxInside(const GeometryBuffer& g, size_t first, size_t last, const QRectF& box) const;
    // The middle of the widest stretch across the rings at height y; false when none.
    bool stretchMiddle(const GeometryBuffer& g, size_t first, size_t last, double y, QPointF& out);

    kv::com::ComPtr<IPointLabelPlacement> point_;
    kv::com::ComPtr<ILineLabelPlacement> line_;
    kv::com::ComPtr<IPolygonLabelPlacement> area_;
    double ptpx_;
    bool asStored_;
    double turn_ = 0;  // of the label being placed
    std::vector<QPointF> pts_;       // the geometry on the device, reused
    std::vector<double> crossings_;  // reused by stretchMiddle
};

}  // namespace kv::engine
