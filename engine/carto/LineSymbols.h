#pragma once
// Simple line symbols (pen styles).
#include <QPen>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/SymbolBase.h"

namespace kv::engine {

class SimpleLineSymbol : public SymbolBase<CLSID_SimpleLineSymbol, ISimpleLineSymbol> {
public:
    double width() override { return width_; }
    void setWidth(double points) override;
    int32_t style() override { return style_; }
    void setStyle(int32_t style) override;

    void draw(const QPointF* points, const int32_t* counts, int32_t parts) override;
    void drawPreview(QPainter* painter, const QRectF& rect) override;

    // The pen of the drawing in progress (NoPen for style none).
    const QPen& pen() const { return pen_; }
    // A solid pen draws with a polygon's fill in one call.
    bool isPlain() const { return style_ == kLineSolid; }

protected:
    void prepare() override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    double width_ = 0.4;
    int32_t style_ = kLineSolid;
    QPen pen_;
};

}  // namespace kv::engine
