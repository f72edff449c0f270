/*
 * Presents a source feature class with the fields of joined tables appended after its own. The
 * make function reads the joined tables into memory as maps from key text to row values. Searches
 * then run on the source alone, and the cursors wrap each feature they fetch so that it finds its
 * joined values in those maps by its own key. A feature with no match still appears, with default
 * values in the joined fields. Edits, shapes, spatial references and naming go through to the
 * source.
 */
#include "engine/sources/JoinedFeatureClass.h"

#include <charconv>
#include <cmath>

#include "engine/data/Fields.h"
#include "engine/data/IFeatureFilter.h"
#include "platform/com/ComError.h"

using kv::com::ComError;
using kv::com::ComPtr;

namespace kv::engine {

namespace {

// A feature of the source with the joined values after its own. The rows of
// the joins are looked up once, at the first joined value asked for.
class JoinedFeature : public kv::com::ComObject<IFeature, ITableRow, IFeatureShapeAccess> {
public:
    JoinedFeature(JoinedFeatureClass* owner, ComPtr<IFeature> base) : owner_(owner), base_(std::move(base)) {}

    FieldValue value(int32_t index) override
    {
        // Positions run through the source's fields first, then each join's fields in join order.
        const int32_t own = owner_->sourceFieldCount();
        if (index < own) return base_->value(index);
        const JoinIndexes& joins = owner_->index();
        // An empty found_ means the lookup has not been done; afterwards it has one entry per
        // join, null where the key has no row.
        if (found_.empty()) {
            found_.reserve(joins.size());
            for (const JoinIndex& j : joins) {
                auto it = j.rows.find(JoinedFeatureClass::keyText(base_->value(j.sourceField)));
                found_.push_back(it == j.rows.end() ? nullptr : &it->second);
            }
        }
        // With 5 source fields and joins of width 3 and 4, index 9 gives at = 4; that is past the
        // first join, so at becomes 1 and the second join's field 1 is returned.
        int32_t at = index - own;
        for (size_t i = 0; i < joins.size(); ++i) {
            if (at < joins[i].width) return found_[i] ? (*found_[i])[at] : FieldValue{};
            at -= joins[i].width;
        }
        throw ComError(E_INVALIDARG, IFeature::iid, "No field " + std::to_string(index));
    }
    FieldValue valueByName(const std::string& name) override
    {
        const int32_t i = owner_->fields()->find(name);
        if (i == -1) throw ComError(E_INVALIDARG, IFeature::iid, "No field named " + name);
        return value(i);
    }
    void setValue(int32_t index, const FieldValue& value) override
    {
        if (index >= owner_->sourceFieldCount())
            throw ComError(E_ACCESSDENIED, IFeature::iid, "Joined fields belong to their table and are not edited here");
        base_->setValue(index, value);
    }
    ComPtr<IFields> fields() override { return owner_->fields(); }
    ComPtr<IGeometry> geometry() override { return base_->geometry(); }
    void setGeometry(IGeometry* shape) override { base_->setGeometry(shape); }
    ComPtr<IEnvelope> extent() override { return base_->extent(); }
    std::vector<uint8_t> shapeWkb() override { return base_->shapeWkb(); }
    int32_t oid() override { return base_->oid(); }
    int32_t id() override { return base_->oid(); }
    // Both delete calls remove the source's feature only; the joined tables' rows stay.
    void deleteFeature() override { base_->deleteFeature(); }
    void deleteRow() override { base_->deleteFeature(); }
    void store() override { base_->store(); }
    void discard() override { base_->discard(); }
    bool shapeBuffer(GeometryBuffer& out) override
    {
        if (auto s = shapes()) return s->shapeBuffer(out);
        return false;
    }
    WKSEnvelope shapeExtent() override
    {
        // Without direct shape access the box is built from the extent object, or is a default one
        // when there is no extent.
        if (auto s = shapes()) return s->shapeExtent();
        const auto e = base_->extent();
        return e ? WKSEnvelope{e->xMin(), e->yMin(), e->xMax(), e->yMax()} : WKSEnvelope{};
    }

private:
    IFeatureShapeAccess* shapes()
    {
        // The flag remembers a failed query as well, so a source feature without this interface is
        // asked only once.
        if (!shapesAsked_) {
            shapes_ = base_.query<IFeatureShapeAccess>();
            shapesAsked_ = true;
        }
        return shapes_.get();
    }
    // Holding the owner keeps its index alive, which the pointers in found_ point into.
    ComPtr<JoinedFeatureClass> owner_;
    ComPtr<IFeature> base_;
    std::vector<const std::vector<FieldValue>*> found_;
    ComPtr<IFeatureShapeAccess> shapes_;
    bool shapesAsked_ = false;
};

class JoinedCursor : public kv::com::ComObject<IFeatureCursor, ITableCursor> {
public:
    JoinedCursor(JoinedFeatureClass* owner, ComPtr<IFeatureCursor> base) : owner_(owner), base_(std::move(base)) {}
    // Wrap hands back an empty pointer unchanged, so the end of the source's cursor is also the
    // end of this one.
    ComPtr<IFeature> next() override { return base_ ? owner_->wrap(base_->next()) : ComPtr<IFeature>(); }
    ComPtr<ITableRow> nextRow() override { return next().query<ITableRow>(); }

private:
    ComPtr<JoinedFeatureClass> owner_;
    ComPtr<IFeatureCursor> base_;
};

}  // namespace

// Both sides of a join turn their keys into text here, so they must keep using the same function.
// A whole double such as 12.0 becomes "12", while 12.5 is left to toText. The 9.0e15 limit stays
// below 2^53, up to which a double holds every whole number exactly, and well inside the int64_t
// range.
std::string JoinedFeatureClass::keyText(const FieldValue& value)
{
    if (const auto* d = std::get_if<double>(&value); d && std::isfinite(*d) && std::trunc(*d) == *d &&
                                                     std::fabs(*d) < 9.0e15)
        return std::to_string(static_cast<int64_t>(*d));
    return toText(value);
}

// Fields and index entries must be added in the same join order, because JoinedFeature::value
// finds a joined field by counting off the widths.
ComPtr<IFeatureClass> JoinedFeatureClass::make(IFeatureClass* source, const std::vector<ComPtr<IJoin>>& joins)
{
    if (!source) throw ComError(E_POINTER, ILayerJoins::iid, "The joins have no source");
    auto own = source->fields();
    auto fields = kv::com::make<FieldsEdit>();
    for (int32_t i = 0; own && i < own->count(); ++i) fields->add(own->field(i));
    if (own && own->field(-2)) fields->setKeyField(own->field(-2));
    auto index = std::make_shared<JoinIndexes>();
    for (const auto& join : joins) {
        auto def = join.query<IJoinDefinition>();
        auto table = def ? kv::com::query<ITable>(def->table().get()) : ComPtr<ITable>();
        // A join that cannot be resolved is skipped before any of its fields is added, so field
        // positions and index widths stay in step; the other joins still apply.
        if (!table || !own) continue;
        auto tableFields = table->tableFields();
        JoinIndex j;
        j.sourceField = own->find(def->sourceField());
        const int32_t key = tableFields ? tableFields->find(def->tableField()) : -1;
        if (j.sourceField < 0 || key == -1) continue;
        j.width = tableFields->count();
        const std::string prefix = def->tableName().empty() ? std::string("join") : def->tableName();
        for (int32_t f = 0; f < j.width; ++f) {
            auto field = tableFields->field(f);
            std::string name = field->name();
            // A name the layer has already is told apart by its table's name.
            if (fields->find(name) != -1) name = prefix + "_" + name;
            auto copy = kv::com::make<FieldDefinition>(name, field->type(), field->length());
            if (auto p = field.query<IFieldPrecision>()) copy->setPrecision(p->precision());
            fields->add(copy.query<IField>());
        }
        // One row per key: the first the table holds.
        auto cursor = table->rows(nullptr);
        // The whole table is read here and later lookups use only this copy, so changes to the
        // table show only after the joins are made again.
        while (auto row = cursor ? cursor->nextRow() : ComPtr<ITableRow>()) {
            std::string k = keyText(row->value(key));
            if (j.rows.count(k)) continue;
            std::vector<FieldValue> values;
            values.reserve(size_t(j.width));
            // Values are stored by the table's own field position, the order in which its fields
            // were added above.
            for (int32_t f = 0; f < j.width; ++f) values.push_back(row->value(f));
            j.rows.emplace(std::move(k), std::move(values));
        }
        index->push_back(std::move(j));
    }
    auto joined = kv::com::make<JoinedFeatureClass>(ComPtr<IFeatureClass>(source), std::move(index),
                                                    fields.query<IFields>());
    return joined.query<IFeatureClass>();
}

ComPtr<IFeature> JoinedFeatureClass::wrap(ComPtr<IFeature> feature)
{
    if (!feature) return {};
    return kv::com::make<JoinedFeature>(this, std::move(feature)).query<IFeature>();
}

namespace {
// A filter that names the fields to fetch names joined ones the source does
// not have, and leaves out the keys the joined values are found by: the
// source reads every field for it.
void fetchEveryField(IFeatureFilter* filter)
{
    auto query = kv::com::query<IQueryFilter>(filter);
    if (!query) return;
    const std::string fields = query->subFields();
    // An empty list and "*" both count as every field. Otherwise the caller's own filter object is
    // changed, and it stays so after the search.
    if (!fields.empty() && fields != "*") query->setSubFields({});
}
}  // namespace

// The source applies the filter, so joined values play no part in choosing features.
ComPtr<IFeatureCursor> JoinedFeatureClass::search(IFeatureFilter* filter)
{
    fetchEveryField(filter);
    return kv::com::make<JoinedCursor>(this, source_->search(filter)).query<IFeatureCursor>();
}

// The position is the source's own; the result is empty if the source is not a table or its row is
// not a feature.
ComPtr<ITableRow> JoinedFeatureClass::row(int32_t position)
{
    auto table = source_.query<ITable>();
    auto base = table ? kv::com::query<IFeature>(table->row(position).get()) : ComPtr<IFeature>();
    return wrap(base).query<ITableRow>();
}

ComPtr<ITableCursor> JoinedFeatureClass::rows(IFeatureFilter* filter)
{
    fetchEveryField(filter);
    return kv::com::make<JoinedCursor>(this, source_->search(filter)).query<ITableCursor>();
}

ComPtr<IEnvelope> JoinedFeatureClass::extent(ISpatialReference* target)
{
    auto ds = source_.query<IVovDataset>();
    return ds ? ds->extent(target) : ComPtr<IEnvelope>();
}

ComPtr<ISpatialReference> JoinedFeatureClass::workingSpatialReference()
{
    auto ds = source_.query<IVovDataset>();
    return ds ? ds->workingSpatialReference() : ComPtr<ISpatialReference>();
}

ComPtr<ISpatialReference> JoinedFeatureClass::spatialReference()
{
    auto ds = source_.query<IVovDataset>();
    return ds ? ds->spatialReference() : ComPtr<ISpatialReference>();
}

// The reference is set on the source itself, so whoever else uses that source object sees the
// change.
void JoinedFeatureClass::setSpatialReference(ISpatialReference* sr)
{
    if (auto ds = source_.query<IVovDataset>()) ds->setSpatialReference(sr);
}

void JoinedFeatureClass::setAlternateSpatialReference(ISpatialReference* sr)
{
    if (auto ds = source_.query<IVovDataset2>()) ds->setAlternateSpatialReference(sr);
}

std::string JoinedFeatureClass::typeText()
{
    auto src = source_.query<ILayerDataSource>();
    return src ? src->typeText() : std::string();
}

std::string JoinedFeatureClass::path()
{
    auto src = source_.query<ILayerDataSource>();
    return src ? src->path() : std::string();
}

std::string JoinedFeatureClass::name()
{
    auto t = source_.query<IStandaloneTable>();
    return t ? t->name() : std::string();
}

// The copy shares the index and field list, so no joined table is read again; this relies on the
// index staying unchanged once made. A source that cannot be copied gives none.
ComPtr<IUnknown> JoinedFeatureClass::readingCopy()
{
    auto copyable = source_.query<IReadingCopy>();
    auto copy = copyable ? kv::com::query<IFeatureClass>(copyable->readingCopy().get()) : ComPtr<IFeatureClass>();
    if (!copy) return {};
    return kv::com::make<JoinedFeatureClass>(copy, index_, fields_).query<IUnknown>();
}

}  // namespace kv::engine
