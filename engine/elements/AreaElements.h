/*
 * Two elements that supply shape, bounds, drawing, hit test and their own XML to ElementBase,
 * which calls them from its shared hitTest, Save and Load. Both keep map-unit points as their
 * lasting state; the device points are scratch that draw fills again. Code that changes the map
 * points outside loading has to set dirty_, or IsDirty will not report the change.
 */
#pragma once
// Elements drawn from outlines in map units: rectangles and ellipses, and line
// and polygon elements of any shape.
#include <vector>

#include <QPointF>

#include "engine/elements/ElementBase.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// ring_ decides what is drawn, hit and saved; shape_ only tells setBox which outline to build.
class RectangleElement : public ElementBase<CLSID_RectangleElement, IRectangleElement, IConvertToGraphics> {
public:
    RectangleElement();

    kv::com::ComPtr<IGeometry> geometry() override;
    void setGeometry(IGeometry* geometry) override;
    // Worked out from the ring at each call, so there is no stored box to keep in step.
    WKSEnvelope bounds() override { return elements::boundsOf(ring_.data(), ring_.size() / 2); }
    void draw(IDisplay* display, ICancelTracker* tracker) override;
    void applyTransform(const QTransform& t) override;

    int32_t shape() override { return shape_; }
    void setShape(int32_t shape) override;
    kv::com::ComPtr<IMapElement> convertToGraphics() override;

    // Sets the outline to a box of the current shape.
    void setBox(const WKSEnvelope& box);

protected:
    bool acceptsSymbol(ISymbol* symbol) override;
    bool hitShape(double x, double y, double tolerance) override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    int32_t shape_ = kShapeRectangle;
    std::vector<double> ring_;  // closed outline, xy pairs
    std::vector<QPointF> device_;
};

// The kind of shape decides the kind of symbol: fill for polygons, line for lines. Replace the
// shape through setBuffer, which keeps the two matched.
class GeometryElement : public ElementBase<CLSID_GeometryElement, IGeometryElement> {
public:
    GeometryElement();

    kv::com::ComPtr<IGeometry> geometry() override { return shape(); }
    void setGeometry(IGeometry* geometry) override { setShape(geometry); }
    WKSEnvelope bounds() override { return elements::boundsOf(buffer_.xy.data(), buffer_.vertexCount()); }
    void draw(IDisplay* display, ICancelTracker* tracker) override;
    void applyTransform(const QTransform& t) override;

    kv::com::ComPtr<IGeometry> shape() override;
    void setShape(IGeometry* geometry) override;
    void setBuffer(const GeometryBuffer& buffer);
    bool isArea() const;

protected:
    bool acceptsSymbol(ISymbol* symbol) override;
    bool acceptsStoredSymbol(ISymbol* symbol, pugi::xml_node e) override;
    bool hitShape(double x, double y, double tolerance) override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    // setBuffer and loadProps admit only line and polygon types.
    GeometryBuffer buffer_;
    std::vector<QPointF> device_;
    // Vertex counts of the paths in the part being drawn; a member so that its storage is reused.
    std::vector<int32_t> counts_;
};

}  // namespace kv::engine
