#pragma once
// The legend rows that layers show under themselves in the contents (the
// order of the rows is told in ILegend.h), and the part of ILegendGroup that
// layers with a renderer share.
#include <vector>

#include <QPolygonF>

#include "engine/carto/IFeatureRenderer.h"
#include "engine/carto/ILegend.h"
#include "engine/carto/IRasterLayer.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using LegendRows = std::vector<kv::com::ComPtr<ILegendItem>>;

// The rows of a feature renderer (none for none or an unknown kind).
LegendRows featureLegendRows(IUnknown* renderer);
// The rows of a raster renderer; bands[i] describes band i + 1 (may be empty).
LegendRows rasterLegendRows(IUnknown* renderer, const std::vector<RasterBandInfo>& bands);

// Draws a symbol as a legend swatch inside rect, clipped to it; false when
// there is no symbol or no room.
bool drawSymbolSwatch(ISymbol* symbol, QPainter* painter, const QRectF& rect);
// Draws a symbol along a legend patch's shape given in pixels, as it draws on
// the map: a fill symbol fills the closed outline with its own fill, hatching
// and outline; a line symbol follows the polyline with its width and dashes.
// False when there is no symbol, no painter or fewer than two points.
bool drawSymbolAlongPath(ISymbol* symbol, QPainter* painter, const QPolygonF& path);

// ILegendGroup of a layer whose children are its legend rows: the rows are
// built again when counted (the renderer may have changed since), nothing can
// be inserted into or taken out of them.
template <class Base>
class RendererLegendGroup : public Base {
public:
    int32_t itemCount() override
    {
        rows_ = legendRows();
        return static_cast<int32_t>(rows_.size());
    }
    kv::com::ComPtr<ILegendItem> item(int32_t index) override
    {
        if (rows_.empty()) rows_ = legendRows();
        if (index < 0 || static_cast<size_t>(index) >= rows_.size())
            throw kv::com::ComError(E_INVALIDARG, ILegendGroup::iid, "No legend row " + std::to_string(index) + ".");
        return rows_[static_cast<size_t>(index)];
    }
    bool accepts(IUnknown*, ILegendItem*) override { return false; }
    void insert(ILegendItem*, ILegendItem*) override
    {
        throw kv::com::ComError(E_INVALIDARG, ILegendGroup::iid, "A layer's legend takes no other items.");
    }
    bool mayLeave(ILegendItem*) override { return false; }
    void remove(ILegendItem*) override
    {
        throw kv::com::ComError(E_INVALIDARG, ILegendGroup::iid, "A layer's legend rows cannot be removed.");
    }

protected:
    virtual LegendRows legendRows() = 0;

private:
    LegendRows rows_;
};

}  // namespace kv::engine
