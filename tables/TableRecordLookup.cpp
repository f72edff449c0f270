/*
 * Finds the feature behind a grid row from the key stored with that row: an identifier goes
 * through a filter, a position is counted off along a cursor.
 */
#include "tables/TableRecordLookup.h"

#include "common/data/FeatureAccess.h"
#include "engine/data/SpatialFilter.h"
#include "tables/LayerTableWindow.h"

using kv::tables::LayerTableWindow;
using kv::com::ComPtr;

ComPtr<IFeatureFilter> IdFilter(const std::vector<int32_t>& ids)
{
    // Callers must test for this null: given to a cursor as its filter it sets no restriction,
    // which the position count below relies on.
    if (ids.empty()) return {};
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    for (int32_t id : ids) filter->addId(id);
    return filter.query<IFeatureFilter>();
}

ComPtr<IFeature> GetFeatureAtRow(LayerTableWindow& window, int row)
{
    ComPtr<IFeatureLayer> layer = window.layer();
    ComPtr<IFeatureClass> features = layer ? layer->featureClass() : ComPtr<IFeatureClass>();
    if (!features || row < 1 || row > window.recordsShown()) return {};
    const int32_t key = window.grid()->GetRowData(row);
    if (key < 0) return {};
    if (!window.noWholeNumberIds()) {
        ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(features.get(), IdFilter({key}).get(), layer.get());
        return cursor ? cursor->next() : ComPtr<IFeature>();
    }
    // Without identifiers a key counts the features in the layer's order from 1.
    ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(features.get(), nullptr, layer.get());
    // Key 3 returns the third feature read, so the cost grows with the key; key 0 matches nothing
    // after a full read.
    int32_t position = 0;
    while (ComPtr<IFeature> f = cursor ? cursor->next() : ComPtr<IFeature>())
        if (++position == key) return f;
    return {};
}
