#pragma once
// The engine's filter object: where clause, sub-fields, an id set and a
// geometry with a spatial relation, all optional and combined with AND. The
// classes `GeometryFilter` and `AttributeQuery` are the same object under other
// class identifiers.
#include <memory>
#include <string>
#include <vector>

#include "engine/data/IFeature.h"
#include "engine/data/IFeatureFilter.h"
#include "engine/data/WhereClause.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_SpatialFilter = kv::com::guid("{6A2BF07C-6514-41FD-8C46-7AD11838F1FA}");
inline constexpr CLSID CLSID_GeometryFilter = kv::com::guid("{F08ED859-4B2F-4F45-8738-B67F5B30BD96}");
inline constexpr CLSID CLSID_AttributeQuery = kv::com::guid("{AE7608B8-B679-4B43-9621-1D262EBA1999}");

class SpatialFilter : public kv::com::ComObject<IFeatureFilter, IQueryFilter, ISpatialFilter, IGeometryFilter,
                                                IAttributeQuery>,
                      public IIdFilter {
public:
    SpatialFilter();
    ~SpatialFilter() override;

    // IUnknown for every base (IIdFilter is answered only while ids are held).
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return ComObject::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return ComObject::AddRef(); }
    uint32_t Release() override { return ComObject::Release(); }

    // IFeatureFilter
    void bind(IFeatureClass* featureClass) override;
    bool test(IFeature* feature) override;
    // IQueryFilter
    void addId(int32_t id) override;
    void clearIds() override;
    std::string whereClause() override { return where_; }
    void setWhereClause(const std::string& where) override;
    std::string subFields() override { return subFields_; }
    void setSubFields(const std::string& fields) override { subFields_ = fields; }
    // ISpatialFilter
    void addKey(const FieldValue& key) override;
    // IIdFilter
    int32_t idCount() override;
    const std::vector<int64_t>& ids() override;
    const std::vector<std::string>& textKeys() override { return textKeys_; }
    // IGeometryFilter
    int32_t spatialRelation() override { return relation_; }
    void setSpatialRelation(int32_t code) override { relation_ = code; }
    kv::com::ComPtr<IGeometry> geometry() override { return shape_; }
    void setGeometry(IGeometry* shape) override { shape_ = shape; }

    bool hasIds() const { return !ids_.empty() || !textKeys_.empty(); }
    // The parsed clause (empty when none was set).
    const WhereClause& parsedWhere() const { return parsed_; }

protected:
    void* queryExtra(REFIID riid) override;

private:
    void normaliseIds();

    std::string where_;
    WhereClause parsed_;
    std::string subFields_;
    std::vector<int64_t> ids_;
    bool idsSorted_ = true;
    std::vector<std::string> textKeys_;
    int32_t relation_ = kRelationIntersects;
    kv::com::ComPtr<IGeometry> shape_;
    // Caller-side test state (bind/test): an exact geometry test and a clause bound to a class.
    struct Bound;
    std::unique_ptr<Bound> bound_;
};

class GeometryFilter : public SpatialFilter {};
class AttributeQuery : public SpatialFilter {};

}  // namespace kv::engine
