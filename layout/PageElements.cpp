/*
 * Walks the tree that groups make of a page's elements, asking each element by interface query
 * whether it is a frame, a surround or a group. The collectors append to the caller's list and
 * keep what it already holds, while removal and pruning change the groups in place. Each walk goes
 * one call deeper per level of nesting.
 */
#include "layout/PageElements.h"

#include "engine/display/IDisplayTransformation.h"

namespace kv::layout {

namespace {

bool removeFromGroup(IMapGroupElement* group, IMapElement* element)
{
    for (int32_t i = 0; i < group->memberCount(); ++i) {
        auto m = group->member(i);
        if (m.get() == element) {
            group->deleteMember(i);
            return true;
        }
        if (auto inner = m.query<IMapGroupElement>(); inner && removeFromGroup(inner.get(), element)) return true;
    }
    return false;
}

}  // namespace

void CollectFrameElements(IMapElement* element, std::vector<kv::com::ComPtr<IMapElement>>& out)
{
    if (!element) return;
    if (kv::com::query<IMapFrameElement>(element)) {
        out.emplace_back(element);
        return;
    }
    if (auto group = kv::com::query<IMapGroupElement>(element))
        for (int32_t i = 0; i < group->memberCount(); ++i) CollectFrameElements(group->member(i).get(), out);
}

void CollectSurroundElements(IMapElement* element, std::vector<kv::com::ComPtr<IMapElement>>& out)
{
    if (!element) return;
    if (kv::com::query<IMapSurround>(element)) {
        out.emplace_back(element);
        return;
    }
    if (auto group = kv::com::query<IMapGroupElement>(element))
        for (int32_t i = 0; i < group->memberCount(); ++i) CollectSurroundElements(group->member(i).get(), out);
}

bool RemoveFromPage(IGraphicsLayer* layer, IMapElement* element)
{
    if (!layer || !element) return false;
    // The layer is asked first; its groups are searched, depth first, only when it does not remove
    // the element itself. A group emptied this way stays in place.
    if (layer->remove(element)) return true;
    for (int32_t i = 0; i < layer->count(); ++i)
        if (auto g = layer->element(i).query<IMapGroupElement>(); g && removeFromGroup(g.get(), element)) return true;
    return false;
}

int PruneEmptyGroups(IMapGroupElement* group)
{
    int kept = 0;
    // Counting down keeps the indexes still to be visited valid after a deletion.
    for (int32_t i = group->memberCount() - 1; i >= 0; --i) {
        auto m = group->member(i);
        if (auto inner = m.query<IMapGroupElement>()) {
            const int n = PruneEmptyGroups(inner.get());
            // A group whose inner groups were all deleted counts 0 too, so nested empty groups go
            // together: members A and {{}} leave only A and return 1. The outermost group is not
            // deleted, even at 0.
            if (n == 0)
                group->deleteMember(i);
            else
                kept += n;
        } else {
            ++kept;
        }
    }
    return kept;
}

void UsePageReferenceScale(IUnknown* layerOrTransformation)
{
    if (auto reference = kv::com::query<IReferenceScale>(layerOrTransformation))
        reference->setReferenceScale(kPageReferenceScale);
}

}  // namespace kv::layout
