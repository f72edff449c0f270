/*
 * Moves features between layers, selections and edits. Selections are read through a cursor and
 * extended through a filter of identifiers, shapes change kind by way of CEditVertex, and
 * attribute values are copied by field index within one layer or by field name between two.
 */
#include "editing/FeatureHelpers.h"

#include <algorithm>

#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "editing/CEditVertex.h"
#include "engine/data/IFeatureFilter.h"
#include "engine/data/IFields.h"
#include "engine/data/SpatialFilter.h"

using kv::com::ComPtr;

int GetSelectedFeatures(IUnknown* layer, std::vector<ComPtr<IFeature>>* features)
{
    auto selection = kv::com::query<IFeatureSelection>(layer);
    if (!selection) return 0;
    const int count = std::max(0, selection->count());
    // Without an array the selection's own count is the answer and no cursor is opened. With one,
    // the result counts what the cursor delivered, and is 0 if the class or the filter is missing.
    if (!features || count < 1) return count;
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    auto featureClass = featureLayer ? featureLayer->featureClass() : nullptr;
    auto filter = GetSelectionFilter(selection.get());
    if (!featureClass || !filter) return 0;
    features->reserve(features->size() + static_cast<size_t>(count));
    int taken = 0;
    if (auto cursor = OpenFeatureCursor(featureClass.get(), filter.get(), layer))
        while (auto feature = cursor->next()) {
            features->push_back(feature);
            ++taken;
        }
    return taken;
}

ComPtr<IGeometry> ConvertGeometryType(IGeometry* geometry, int kindCode)
{
    if (!geometry) return nullptr;
    const int t = kindCode & 0xFF;
    const int d = geometry->dimension();
    // Kind is dimension plus one: a line has dimension 1 and kind 2, a polygon 2 and 3. A point
    // asked for as kind 1 also comes back here, as the same object.
    if (t == d + 1) return ComPtr<IGeometry>(geometry);
    // Nothing turns into or out of points.
    if (t == 1 || d == 0 || (t != 2 && t != 3)) return nullptr;
    CEditVertex vertex;
    if (!vertex.SetFeature(geometry) || !vertex.ChangeType(t)) return nullptr;
    vertex.Modified = 1;
    return vertex.GetGeometry();
}

bool SelectFeatureSet(IUnknown* layer, const std::vector<int32_t>& ids)
{
    auto selection = kv::com::query<IFeatureSelection>(layer);
    if (!selection || ids.empty()) return false;
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    auto query = filter.query<IQueryFilter>();
    for (int32_t id : ids) query->addId(id);
    // Added to what is selected.
    selection->select(filter.query<IFeatureFilter>().get(), 2);
    return true;
}

bool CopyFeatureValues(IFeature* source, IFeature* target)
{
    if (!source || !target) return false;
    auto fields = source->fields();
    const int32_t n = fields ? fields->count() : 0;
    // Index i has to mean the same field in both features; between layers that need not hold, so
    // those copy by name.
    for (int32_t i = 0; i < n; ++i) target->setValue(i, source->value(i));
    return true;
}

bool CopyFeatureValuesByName(IUnknown* sourceLayer, IFeature* source, IUnknown* targetLayer, IFeature* target)
{
    if (!source || !target) return false;
    auto from = GetLayerFields(sourceLayer);
    auto to = GetLayerFields(targetLayer);
    auto targetFields = target->fields();
    // A missing field list copies nothing and still answers true; false is kept for a missing
    // feature.
    if (!from || !to || !targetFields) return true;
    for (int32_t i = 0; i < from->count(); ++i) {
        auto field = from->field(i);
        if (!field) continue;
        const std::string name = field->name();
        if (to->find(name) < 0) continue;
        // The index is looked up in the target feature's own fields, as the position there need
        // not match the layer's list.
        const int32_t into = targetFields->find(name);
        // The key field is the target's own.
        if (into < 0) continue;
        target->setValue(into, source->valueByName(name));
    }
    return true;
}
