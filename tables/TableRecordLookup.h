#pragma once
// The record behind a row of a feature layer's table window, and identifier
// filters of rows' keys.
#include <cstdint>
#include <vector>

#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"

namespace kv::tables {
class LayerTableWindow;
}

// The feature of a grid row (from 1); none for a row without a record (a
// negative key, or a feature gone since the rows were read).
kv::com::ComPtr<IFeature> GetFeatureAtRow(kv::tables::LayerTableWindow& window, int row);

// A filter passing the features of those identifiers; none for no id.
kv::com::ComPtr<IFeatureFilter> IdFilter(const std::vector<int32_t>& ids);
