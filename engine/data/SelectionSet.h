#pragma once
// A set of feature identifiers kept sorted, with the combinations selections
// need (new, add, subtract, keep the common part).
#include <cstdint>
#include <vector>

#include "engine/data/IFeature.h"
#include "engine/data/ISelectionSet.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

enum class SelectionCombine { New,
                              Add,
                              Subtract,
                              And };

class SelectionSet : public kv::com::ComObject<ISelectionSet> {
public:
    void add(int32_t id) override;
    void clear() override { ids_.clear(); }
    // E_INVALIDARG out of range.
    int32_t idAt(int32_t index) override;
    int32_t count() override { return static_cast<int32_t>(ids_.size()); }
    bool highlightActive() override { return !ids_.empty(); }

    bool contains(int32_t id) const;
    const std::vector<int32_t>& ids() const { return ids_; }
    // Combines with ids (any order, duplicates allowed).
    void combine(std::vector<int32_t> ids, SelectionCombine how);
    // Runs the filter on the class and combines what it yields.
    void select(IFeatureClass* featureClass, IFeatureFilter* filter, SelectionCombine how);
    // A filter object holding the ids (none when empty).
    kv::com::ComPtr<IFeatureFilter> toFilter() const;

private:
    std::vector<int32_t> ids_;
};

}  // namespace kv::engine
