#pragma once
// Attribute joins: another table's fields appended to the rows of a layer's
// feature class through a key. A join names its table and the two key
// fields; the joins of a layer keep the layer's own class as their source and
// give the source with every join applied as their result.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/com/ComPtr.h"

struct IJoinDefinition : IUnknown {
    static constexpr IID iid = kv::com::guid("{7C1D5E2A-3B94-4F61-8E07-A2D4C6B8F913}");
    using Base = IUnknown;
    // The key field of the layer's rows and the key field of the joined table.
    virtual std::string sourceField() = 0;
    virtual void setSourceField(const std::string& name) = 0;
    virtual std::string tableField() = 0;
    virtual void setTableField(const std::string& name) = 0;
    // The joined table (an ITable that answers its data path), none while its data is missing.
    virtual kv::com::ComPtr<IUnknown> table() = 0;
    virtual void setTable(IUnknown* table) = 0;
    // The table's name as the join lists it.
    virtual std::string tableName() = 0;
};

struct IJoin : IUnknown {
    static constexpr IID iid = kv::com::guid("{1A67362B-02F6-46DE-A267-C6F4E0756E70}");
    using Base = IUnknown;
    // A new join for the layer or table source, built with the user; none when the user gave up.
    virtual kv::com::ComPtr<IJoin> build(IUnknown* item, IUnknown* application) = 0;
};

struct ILayerJoins : IUnknown {
    static constexpr IID iid = kv::com::guid("{E381E33D-02D3-40B4-95EF-CA3296618F14}");
    using Base = IUnknown;
    virtual kv::com::ComPtr<IUnknown> joinSource() = 0;
    virtual void setJoinSource(IUnknown* source) = 0;
    virtual void addJoin(IJoin* join) = 0;
    virtual void removeJoin(IJoin* join) = 0;
    virtual int32_t joinCount() = 0;
    virtual kv::com::ComPtr<IJoin> joinAt(int32_t index) = 0;
    // The source with every join applied (the source itself without joins).
    virtual kv::com::ComPtr<IUnknown> joinedResult() = 0;
};

namespace kv::engine {
// The user's side of building a join (a dialog of the program); without one
// no join is built.
using JoinBuilderUi = std::function<kv::com::ComPtr<IJoin>(IUnknown* item, IUnknown* application)>;
JoinBuilderUi& joinBuilderUi();
}  // namespace kv::engine
