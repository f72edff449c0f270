#pragma once
// Relates: a named link from a layer's rows to the rows of another table that
// share a key. Unlike a join, a relate adds no fields: it answers, for a
// feature, which rows of its table belong to it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"

struct IRelateDefinition : IUnknown {
    static constexpr IID iid = kv::com::guid("{1C81DBDB-DCD2-49F8-B6A4-88BD5D1CDB8D}");
    using Base = IUnknown;
    virtual std::string name() = 0;
    virtual void setName(const std::string& name) = 0;
    // The key field of the layer's rows and the key field of the related table.
    virtual std::string sourceField() = 0;
    virtual void setSourceField(const std::string& name) = 0;
    virtual std::string tableField() = 0;
    virtual void setTableField(const std::string& name) = 0;
    // The related table (an ITable that answers its data path), none while its data is missing.
    virtual kv::com::ComPtr<IUnknown> table() = 0;
    virtual void setTable(IUnknown* table) = 0;
    virtual std::string tableName() = 0;
    // Positions of the table's rows whose key equals the feature's key, in table order.
    virtual std::vector<int32_t> relatedRows(IFeature* feature) = 0;
};

struct IRelate : IUnknown {
    static constexpr IID iid = kv::com::guid("{3D4BD2D0-2EB8-4825-B063-213EF58278BC}");
    using Base = IUnknown;
    // A new relate of that name for the layer or table source, built with the
    // user; none when the user gave up.
    virtual kv::com::ComPtr<IRelate> build(const std::string& name, IUnknown* item, IUnknown* application) = 0;
};

struct ILayerRelates : IUnknown {
    static constexpr IID iid = kv::com::guid("{96CF6D6B-171D-43E3-BA64-9C76DA650937}");
    using Base = IUnknown;
    virtual void addRelate(IRelate* relate) = 0;
    virtual int32_t relateCount() = 0;
    virtual kv::com::ComPtr<IRelate> relateAt(int32_t index) = 0;
    virtual void removeRelate(int32_t index) = 0;
    virtual void removeAllRelates() = 0;
};

namespace kv::engine {
// The user's side of building a relate (a dialog of the program); without one
// no relate is built.
using RelateBuilderUi =
    std::function<kv::com::ComPtr<IRelate>(const std::string& name, IUnknown* item, IUnknown* application)>;
RelateBuilderUi& relateBuilderUi();
}  // namespace kv::engine
