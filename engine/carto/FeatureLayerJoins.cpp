// The joins and relates of a feature layer: kept with the layer and stored
// with it; the layer shows the joins' result in place of its own class.
#include "engine/carto/FeatureLayer.h"
#include "engine/sources/JoinedFeatureClass.h"

using kv::com::ComPtr;

namespace kv::engine {

// Keeps the lists of joins and relates and builds the joined class on request from the source and
// the current joins. Changes to either list set changed_, but none of them rebuilds class_ here.
void FeatureLayer::setJoinSource(IUnknown* source)
{
    joinSource_ = kv::com::query<IFeatureClass>(source);
    // The source takes precedence as the edited class, so the observer must move with it.
    watchEdits();
}

void FeatureLayer::addJoin(IJoin* join)
{
    if (!join) throw kv::com::ComError(E_POINTER, ILayerJoins::iid, "No join to add");
    joins_.emplace_back(join);
    changed_ = true;
}

void FeatureLayer::removeJoin(IJoin* join)
{
    for (auto it = joins_.begin(); it != joins_.end(); ++it)
        if (it->get() == join || kv::com::sameObject(it->get(), join)) {
            joins_.erase(it);
            changed_ = true;
            // Leaving at once avoids using the iterator that erase invalidated, and a join added
            // twice loses just its first entry.
            return;
        }
}

ComPtr<IJoin> FeatureLayer::joinAt(int32_t index)
{
    if (index < 0 || index >= joinCount()) throw kv::com::ComError(E_INVALIDARG, ILayerJoins::iid, "No join at that index");
    return joins_[size_t(index)];
}

ComPtr<IUnknown> FeatureLayer::joinedResult()
{
    // The source is preferred because class_ may already be a joined result, and the joins would
    // then be applied twice.
    ComPtr<IFeatureClass> source = joinSource_ ? joinSource_ : class_;
    if (!source) return {};
    if (joins_.empty()) return source.query<IUnknown>();
    return JoinedFeatureClass::make(source.get(), joins_).query<IUnknown>();
}

void FeatureLayer::addRelate(IRelate* relate)
{
    relates_.add(relate);
    changed_ = true;
}

ComPtr<IRelate> FeatureLayer::relateAt(int32_t index) { return relates_.at(index); }

void FeatureLayer::removeRelate(int32_t index)
{
    relates_.remove(index);
    changed_ = true;
}

void FeatureLayer::removeAllRelates()
{
    // The count is read before clearing; an empty list leaves changed_ as it was.
    changed_ = changed_ || relates_.count() > 0;
    relates_.clear();
}

}  // namespace kv::engine
