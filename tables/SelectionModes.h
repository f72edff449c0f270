#pragma once
// The four selection modes of Select By Attributes and Select By Features:
// how the features found combine with a layer's current selection.
#include <cstdint>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IFeatureFilter.h"
#include "platform/com/ComPtr.h"

class QComboBox;

namespace kv::tables {

struct SelectionMode {
    // The combination code the layer's selection applies the filter with.
    int32_t combination = 0;
    // The filter stands for the features not found (Remove from current selection).
    bool complement = false;
};

// 0 New selection, 1 Append selection, 2 Remove from current selection,
// 3 Select from current selection; any other index is a new selection.
SelectionMode SelectionModeAt(int index);

// The filter to apply for the mode: the found features' filter itself, or
// for Remove a selection query standing for the features it does not pass.
kv::com::ComPtr<IFeatureFilter> FilterForMode(IFeatureFilter* found, const SelectionMode& mode);

// Applies the features found (by identifier) to a layer's selection in the
// mode, in one call. Nothing found clears a new selection and a selection
// from the current one, and leaves an appended or reduced one as it is (an
// identifier filter without identifiers would stand for every feature).
void SelectFoundIds(IFeatureSelection* selection, const std::vector<int32_t>& ids, const SelectionMode& mode);

// Fills a combo box with the modes' names, showing the first.
void FillSelectionModes(QComboBox* combo);

}  // namespace kv::tables
