/*
 * Maintains a vector of unique feature ids and applies set operations to it. select() gathers oids
 * from a class search and hands them to combine(), which brings them into the same order before
 * merging; toFilter() turns the result into a filter again. Lookup, insertion and merging rely on
 * ids_ staying ascending and free of duplicates.
 */
#include "engine/data/SelectionSet.h"

#include <algorithm>
#include <iterator>

#include "engine/data/SpatialFilter.h"
#include "platform/com/ComError.h"

namespace kv::engine {

void SelectionSet::add(int32_t id)
{
    auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    // Inserting at the lower bound keeps the order: adding 5 to {3, 7} gives {3, 5, 7}, adding 7
    // changes nothing.
    if (it == ids_.end() || *it != id) ids_.insert(it, id);
}

int32_t SelectionSet::idAt(int32_t index)
{
    if (index < 0 || index >= count())
        throw kv::com::ComError(E_INVALIDARG, ISelectionSet::iid, "Index " + std::to_string(index) + " is out of range");
    return ids_[static_cast<size_t>(index)];
}

bool SelectionSet::contains(int32_t id) const { return std::binary_search(ids_.begin(), ids_.end(), id); }

void SelectionSet::combine(std::vector<int32_t> ids, SelectionCombine how)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<int32_t> out;
    // With {1, 2, 3} held and {2, 4} given, New leaves {2, 4}, Add {1, 2, 3, 4}, Subtract {1, 3}
    // and And {2}.
    switch (how) {
    case SelectionCombine::New: out = std::move(ids); break;
    case SelectionCombine::Add:
        std::set_union(ids_.begin(), ids_.end(), ids.begin(), ids.end(), std::back_inserter(out));
        break;
    case SelectionCombine::Subtract:
        std::set_difference(ids_.begin(), ids_.end(), ids.begin(), ids.end(), std::back_inserter(out));
        break;
    case SelectionCombine::And:
        std::set_intersection(ids_.begin(), ids_.end(), ids.begin(), ids.end(), std::back_inserter(out));
        break;
    }
    ids_ = std::move(out);
}

void SelectionSet::select(IFeatureClass* featureClass, IFeatureFilter* filter, SelectionCombine how)
{
    if (!featureClass) throw kv::com::ComError(E_POINTER, ISelectionSet::iid, "No feature class");
    std::vector<int32_t> found;
    // The search runs to its end before ids_ is touched, so one that throws leaves the selection
    // as it was.
    auto cursor = featureClass->search(filter);
    while (auto f = cursor->next()) found.push_back(f->oid());
    combine(std::move(found), how);
}

kv::com::ComPtr<IFeatureFilter> SelectionSet::toFilter() const
{
    // A filter without ids does not restrict by id and would pass every feature, so callers get a
    // null pointer to tell the empty selection apart.
    if (ids_.empty()) return {};
    auto f = kv::com::make<SpatialFilter>();
    for (int32_t id : ids_) f->addId(id);
    return kv::com::ComPtr<IFeatureFilter>(static_cast<IFeatureFilter*>(f.get()));
}

}  // namespace kv::engine
