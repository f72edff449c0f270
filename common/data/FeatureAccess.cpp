/*
 * Reads features with a layer's definition query merged into the caller's filter, and derives
 * counts and envelopes from the cursors. CountFeatures finds a layer's class and query and leaves
 * the counting to CountFeaturesWhere; GetLayerSelectionEnvelope gets the selection's filter and
 * passes it to GetFilteredEnvelope, which reads through OpenFeatureCursor. MakeIdFilterFromRows
 * and OpenTableFile stand apart: one turns a selection set into an id filter, the other tries the
 * table openers in turn.
 */
#include "common/data/FeatureAccess.h"

#include "engine/data/FilterRestriction.h"
#include "engine/data/SpatialFilter.h"
#include "engine/sources/TableOpeners.h"
#include "platform/com/ComError.h"

using kv::com::ComError;
using kv::com::ComPtr;

namespace {
std::string definitionQueryOf(IUnknown* layer)
{
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    return featureLayer ? featureLayer->definitionQuery() : std::string();
}
}  // namespace

ComPtr<IFeatureCursor> OpenFeatureCursor(IFeatureClass* featureClass, IFeatureFilter* filter, IUnknown* layer,
                                         const std::string& subFields)
{
    if (!featureClass) return {};
    return featureClass->search(kv::engine::restrictFilter(filter, definitionQueryOf(layer), subFields).get());
}

int32_t CountFeatures(IUnknown* layer, IFeatureClass* featureClass, IFeatureFilter* filter)
{
    // Owns the class taken from the layer until the count is done, since featureClass is only a
    // raw pointer to it.
    ComPtr<IFeatureClass> layerClass;
    if (!featureClass)
        if (auto featureLayer = kv::com::query<IFeatureLayer>(layer)) featureClass = (layerClass = featureLayer->featureClass()).get();
    return CountFeaturesWhere(featureClass, filter, definitionQueryOf(layer));
}

int32_t CountFeaturesWhere(IFeatureClass* featureClass, IFeatureFilter* filter, const std::string& where)
{
    // An id filter counts itself unless a definition query may drop some of its ids.
    if (where.empty())
        if (auto ids = kv::com::query<IIdFilter>(filter)) return ids->idCount();
    // Checked only now, because an id filter without a definition query is counted above without
    // any class.
    if (!featureClass) throw ComError(E_POINTER, IFeatureClass::iid, "No feature class to count");
    ComPtr<IFeatureCursor> cursor = featureClass->search(kv::engine::restrictFilter(filter, where).get());
    if (!cursor) return -1;
    if (auto counted = cursor.query<IFeatureCursor2>()) return counted->count();
    // Without a count of its own the cursor is read to its end, so the time grows with the number
    // of rows.
    int32_t n = 0;
    while (cursor->next()) ++n;
    return n;
}

ComPtr<IFeatureFilter> GetSelectionFilter(IFeatureSelection* selection)
{
    if (!selection) return {};
    return kv::com::query<IFeatureFilter>(selection->selectionFilter());
}

ComPtr<IFeatureFilter> MakeIdFilterFromRows(ISelectionSet* idSet)
{
    if (!idSet) return {};
    const int32_t n = idSet->count();
    // An empty set gives no filter instead of one without ids, so callers must test the result
    // before searching with it.
    if (n <= 0) return {};
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    auto query = filter.query<IQueryFilter>();
    if (!query) throw ComError(E_NOINTERFACE, IQueryFilter::iid, "The filter object offers no id set");
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = idSet->idAt(i);
        // One negative id gives up the whole filter, including the ids already added.
        if (id < 0) return {};
        query->addId(id);
    }
    return filter.query<IFeatureFilter>();
}

ComPtr<IEnvelope> GetFilteredEnvelope(IFeatureLayer* layer, IFeatureFilter* filter)
{
    ComPtr<IFeatureClass> features = layer ? layer->featureClass() : ComPtr<IFeatureClass>();
    if (!features || !filter) return {};
    ComPtr<IEnvelope> all;
    ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(features.get(), filter, layer);
    while (ComPtr<IFeature> f = cursor ? cursor->next() : ComPtr<IFeature>()) {
        ComPtr<IEnvelope> e = f->extent();
        if (!e || e->isEmpty()) continue;
        // The first envelope is cloned because unionWith changes its target, which would otherwise
        // be the feature's own extent.
        if (!all) all = e->clone().query<IEnvelope>();
        else
            all->unionWith(e.get());
    }
    if (!all) return {};
    // The dataset's reference replaces whatever the clone brought along from the first feature.
    if (auto data = kv::com::query<IVovDataset>(layer)) all->setSpatialReference(data->spatialReference().get());
    return all;
}

ComPtr<IEnvelope> GetLayerSelectionEnvelope(IFeatureLayer* layer)
{
    // No selection filter: nothing is selected (a missing filter would take every feature).
    ComPtr<IFeatureFilter> filter = GetSelectionFilter(kv::com::query<IFeatureSelection>(layer).get());
    return filter ? GetFilteredEnvelope(layer, filter.get()) : ComPtr<IEnvelope>();
}

ComPtr<ITableSource> OpenTableFile(const QString& path)
{
    const std::string p = path.toStdString();
    ComPtr<ITableOpener> openers[] = {kv::com::make<kv::engine::TableOpener>(),
                                      kv::com::make<kv::engine::SecondTableOpener>()};
    for (auto& opener : openers) {
        std::string text;
        int32_t number = 0;
        if (FAILED(opener->canOpen(p, text, number))) continue;
        ComPtr<IUnknown> opened;
        if (FAILED(opener->open(p, opened))) continue;
        // The first opener that accepts and opens the file decides. If what it opened is no
        // ITableSource the result is none, and the next opener is not tried.
        return opened.query<ITableSource>();
    }
    return {};
}
