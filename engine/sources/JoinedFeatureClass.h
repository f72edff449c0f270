#pragma once
// A feature class with the fields of joined tables appended: each feature of
// the source class gets, after its own values, the values of the first row of
// each joined table whose key equals the feature's key (none when no row
// matches). The tables are read once into a key index shared by the reading
// copies. Filters and edits apply to the source's own fields.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "engine/sources/IJoins.h"
#include "engine/data/IReadingCopy.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

struct JoinIndex {
    int32_t sourceField = -1;  // the key field among the source's fields
    int32_t width = 0;         // the joined fields this join appends
    std::unordered_map<std::string, std::vector<FieldValue>> rows;
};
using JoinIndexes = std::vector<JoinIndex>;

class JoinedFeatureClass
    : public kv::com::ComObject<IFeatureClass, ITable, IVovDataset2, ILayerDataSource, IStandaloneTable, IReadingCopy> {
public:
    // The source with the joins applied; joins whose table or key fields are
    // missing are passed over. Throws ComError when a table cannot be read.
    static kv::com::ComPtr<IFeatureClass> make(IFeatureClass* source, const std::vector<kv::com::ComPtr<IJoin>>& joins);
    JoinedFeatureClass(kv::com::ComPtr<IFeatureClass> source, std::shared_ptr<const JoinIndexes> index,
                       kv::com::ComPtr<IFields> fields)
        : source_(std::move(source)), index_(std::move(index)), fields_(std::move(fields))
    {
        auto own = source_->fields();
        sourceFieldCount_ = own ? own->count() : 0;
    }
    // The text a key value is matched by (whole numbers alike whether stored as integer or real).
    static std::string keyText(const FieldValue& value);

    kv::com::ComPtr<IFeatureClass> source() const { return source_; }
    const JoinIndexes& index() const { return *index_; }
    int32_t sourceFieldCount() const { return sourceFieldCount_; }

    // IFeatureClass
    kv::com::ComPtr<IFeatureCursor> search(IFeatureFilter* filter) override;
    int32_t featureCount(IFeatureFilter* filter) override { return source_->featureCount(filter); }
    int32_t geometryKind() override { return source_->geometryKind(); }
    kv::com::ComPtr<IFields> fields() override { return fields_; }
    kv::com::ComPtr<IFeature> newFeature() override { return source_->newFeature(); }
    bool isMultiPoint() override { return source_->isMultiPoint(); }
    bool hasZ() override { return source_->hasZ(); }
    // ITable
    kv::com::ComPtr<IFields> tableFields() override { return fields_; }
    int32_t rowCount() override { return source_->featureCount(nullptr); }
    kv::com::ComPtr<ITableRow> row(int32_t position) override;
    kv::com::ComPtr<ITableCursor> rows(IFeatureFilter* filter) override;
    // IVovDataset2
    kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) override;
    kv::com::ComPtr<ISpatialReference> workingSpatialReference() override;
    kv::com::ComPtr<ISpatialReference> spatialReference() override;
    void setSpatialReference(ISpatialReference* sr) override;
    void setAlternateSpatialReference(ISpatialReference* sr) override;
    // ILayerDataSource
    std::string typeText() override;
    std::string path() override;
    // IStandaloneTable
    std::string name() override;
    kv::com::ComPtr<ITable> table() override { return kv::com::ComPtr<ITable>(static_cast<ITable*>(this)); }
    // IReadingCopy: the joins over a reading copy of the source.
    kv::com::ComPtr<IUnknown> readingCopy() override;

    kv::com::ComPtr<IFeature> wrap(kv::com::ComPtr<IFeature> feature);

private:
    kv::com::ComPtr<IFeatureClass> source_;
    std::shared_ptr<const JoinIndexes> index_;
    kv::com::ComPtr<IFields> fields_;
    int32_t sourceFieldCount_ = 0;
};

}  // namespace kv::engine
