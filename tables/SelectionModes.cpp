/*
 * Turns a mode's index into a combination code and a complement flag, and applies found features
 * to a layer's selection with the two. Removing is expressed as keeping what is common with the
 * features not found: with 1, 2, 3 selected and 2 found, 1 and 3 stay.
 */
#include "tables/SelectionModes.h"

#include <QComboBox>

#include "common/strings/LocalizedStrings.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/data/SpatialFilter.h"
#include "resources/ids/Ids.h"

namespace kv::tables {

SelectionMode SelectionModeAt(int index)
{
    switch (index) {
    case 1: return {kSelectAdd, false};
    case 2: return {kSelectKeepCommon, true};
    case 3: return {kSelectKeepCommon, false};
    default: return {kSelectReplace, false};
    }
}

kv::com::ComPtr<IFeatureFilter> FilterForMode(IFeatureFilter* found, const SelectionMode& mode)
{
    if (!mode.complement) return kv::com::ComPtr<IFeatureFilter>(found);
    auto query = kv::com::make<kv::engine::SelectionQuery>();
    query->setMethod(3);
    query->setFilter(found);
    return query.query<IFeatureFilter>();
}

void SelectFoundIds(IFeatureSelection* selection, const std::vector<int32_t>& ids, const SelectionMode& mode)
{
    if (ids.empty()) {
        // With complement set, nothing found means nothing to remove, so keep-common clears only
        // without it.
        const bool keepsNone = mode.combination == kSelectReplace || (mode.combination == kSelectKeepCommon && !mode.complement);
        if (keepsNone) selection->clear();
        return;
    }
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    for (int32_t id : ids) filter->addId(id);
    selection->select(FilterForMode(filter.query<IFeatureFilter>().get(), mode).get(), mode.combination);
}

void FillSelectionModes(QComboBox* combo)
{
    combo->clear();
    // The ids must be consecutive and in SelectionModeAt's order, so that a row's index is its
    // mode.
    for (uint32_t id = kv::ids::IDS_NEW_SELECTION; id <= kv::ids::IDS_SELECT_FROM_CURRENT_SELECTION; ++id)
        combo->addItem(LoadLocalizedString(id));
    combo->setCurrentIndex(0);
}

}  // namespace kv::tables
