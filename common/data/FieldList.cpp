/*
 * Fills a FieldList from a layer or table and translates displayed positions into field indexes of
 * the source. When the source offers IFieldInfos and has its class or table, fillFromInfos takes
 * aliases, formatters and hidden fields from there; otherwise fillPlain takes the bare field
 * names. The names and formatters are stored by source index, while positionToField holds only
 * visible fields, so the getters go through MapFieldListIndex. Filling appends without clearing,
 * which is why the list must be fresh.
 */
#include "common/data/FieldList.h"

#include <algorithm>

#include "engine/carto/IFeatureLayer.h"
#include "platform/com/ComError.h"

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// Steps shared by layers and tables: infos may be none, fields come from the dataset.
void fillFromInfos(FieldList& list, IFieldInfos* infos, IFields* fields, bool skipNames)
{
    if (!fields) return;
    // Field -2 lies outside the counted range and is read on its own. If it has no entry it is
    // just left out, whereas a counted field without an entry raises an error below.
    if (fields->field(-2)) {
        auto entry = infos->entry(-2);
        if (entry && !entry->hidden()) {
            list.hasGeometryField = 1;
            list.geometryFieldName = QString::fromStdString(entry->alias());
            list.geometryFormatter = kv::com::query<IFormatter>(entry->formatter());
        }
    }
    std::vector<int32_t> hidden;
    for (int32_t i = 0; i < fields->count(); ++i) {
        auto entry = infos->entry(i);
        if (!entry) throw ComError(E_POINTER, IFieldInfos::iid, "No display settings for field " + std::to_string(i));
        if (entry->hidden()) hidden.push_back(i);
        // Hidden fields are stored as well, so that both vectors stay indexed by source field.
        if (!skipNames) {
            list.names.push_back(QString::fromStdString(entry->alias()));
            list.formatters.push_back(kv::com::query<IFormatter>(entry->formatter()));
        }
    }
    // With nothing hidden, ordered stays 0 and both maps stay empty: a position is then the field
    // index itself.
    if (hidden.empty()) return;
    std::sort(hidden.begin(), hidden.end());
    hidden.erase(std::unique(hidden.begin(), hidden.end()), hidden.end());
    // Builds the two maps side by side. With four fields of which field 1 is hidden,
    // fieldToPosition becomes 0, -1, 1, 2 and positionToField becomes 0, 2, 3.
    for (int32_t i = 0; i < fields->count(); ++i) {
        if (std::binary_search(hidden.begin(), hidden.end(), i)) {
            list.fieldToPosition.push_back(-1);
        } else {
            list.fieldToPosition.push_back(static_cast<int32_t>(list.positionToField.size()));
            list.positionToField.push_back(i);
            list.ordered = 1;
        }
    }
}

void fillPlain(FieldList& list, IFields* fields, const IID& iid, bool skipNames)
{
    list.ordered = 0;
    // Tested before the fields, so a caller that skips the names needs no field collection.
    if (skipNames) return;
    if (!fields) throw ComError(E_POINTER, iid, "The source has no field collection");
    if (auto key = fields->field(-2)) {
        list.hasGeometryField = 1;
        list.geometryFieldName = QString::fromStdString(key->name());
    }
    for (int32_t i = 0; i < fields->count(); ++i) {
        auto f = fields->field(i);
        // A missing field still gets an empty name, so the names after it keep their index.
        list.names.push_back(f ? QString::fromStdString(f->name()) : QString());
        // An empty formatter per name keeps the two vectors equally long, so an index valid for
        // one is valid for the other.
        list.formatters.emplace_back();
    }
}

}  // namespace

void BuildFieldList(FieldList& list, IUnknown* layer, bool skipNames)
{
    if (!layer) throw ComError(E_POINTER, IFeatureLayer::iid, "No layer");
    auto infos = kv::com::query<IFieldInfos>(layer);
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    ComPtr<IFeatureClass> fc = featureLayer ? featureLayer->featureClass() : ComPtr<IFeatureClass>();
    if (infos && fc) {
        auto fields = fc->fields();
        fillFromInfos(list, infos.get(), fields.get(), skipNames);
        return;
    }
    // Without display settings names are all there is to collect, so skipping them ends here,
    // before a missing class would raise an error.
    if (skipNames) {
        list.ordered = 0;
        return;
    }
    if (!fc) throw ComError(E_POINTER, IFeatureLayer::iid, "The layer has no feature class");
    auto fields = fc->fields();
    fillPlain(list, fields.get(), IFeatureClass::iid, skipNames);
}

void BuildTableFieldList(FieldList& list, ITableSource* source, bool skipNames)
{
    if (!source) throw ComError(E_POINTER, ITableSource::iid, "No table source");
    auto infos = kv::com::query<IFieldInfos>(source);
    auto table = kv::com::query<ITable>(source->dataset());
    if (infos && table) {
        auto fields = table->tableFields();
        fillFromInfos(list, infos.get(), fields.get(), skipNames);
        return;
    }
    if (skipNames) {
        list.ordered = 0;
        return;
    }
    if (!table) throw ComError(E_POINTER, ITableSource::iid, "The source has no table");
    auto fields = table->tableFields();
    fillPlain(list, fields.get(), ITable::iid, skipNames);
}

int32_t MapFieldListIndex(const FieldList& list, int32_t position)
{
    // With positionToField 0, 2, 3, position 1 gives field 2. Here at() throws std::out_of_range
    // for a position outside the list; an unordered position passes unchecked and meets the at()
    // of the getters.
    return list.ordered ? list.positionToField.at(static_cast<size_t>(position)) : position;
}

QString GetFieldListName(const FieldList& list, int32_t position)
{
    // Answered before the mapping, because -2 is no index into the vectors.
    if (position == -2) return list.hasGeometryField ? list.geometryFieldName : QString();
    return list.names.at(static_cast<size_t>(MapFieldListIndex(list, position)));
}

ComPtr<IFormatter> GetFieldListFormatter(const FieldList& list, int32_t position)
{
    if (position == -2) return list.hasGeometryField ? list.geometryFormatter : ComPtr<IFormatter>();
    return list.formatters.at(static_cast<size_t>(MapFieldListIndex(list, position)));
}

int32_t GetFieldListCount(const FieldList& list)
{
    return static_cast<int32_t>(list.ordered ? list.positionToField.size() : list.names.size());
}

ComPtr<IFields> GetLayerFields(IUnknown* layer)
{
    if (!layer) return {};
    // Display settings take precedence: a layer that offers them answers from their collection,
    // and its feature class is not asked even when that gives no fields.
    if (auto infos = kv::com::query<IFieldInfos>(layer)) return kv::com::query<IFields>(infos->fieldCollection());
    auto fl = kv::com::query<IFeatureLayer>(layer);
    auto fc = fl ? fl->featureClass() : ComPtr<IFeatureClass>();
    return fc ? fc->fields() : ComPtr<IFields>();
}

ComPtr<IFields> GetTableFields(IUnknown* tableSource)
{
    if (!tableSource) return {};
    if (auto infos = kv::com::query<IFieldInfos>(tableSource)) return kv::com::query<IFields>(infos->fieldCollection());
    auto source = kv::com::query<ITableSource>(tableSource);
    auto table = source ? kv::com::query<ITable>(source->dataset()) : ComPtr<ITable>();
    return table ? table->tableFields() : ComPtr<IFields>();
}

int32_t GetShapeFieldName(IFields* fields, QString* name)
{
    ComPtr<IField> key = fields ? fields->field(-2) : ComPtr<IField>();
    if (key) {
        if (name) *name = QString::fromStdString(key->name());
        return 1;
    }
    if (name) name->clear();
    return 0;
}
