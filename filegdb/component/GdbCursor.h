#pragma once
// Walks the features of a file geodatabase class in table order, the edit
// session's form of each row in place of the file's, its inserts last,
// testing each against the caller's filter. A filter holding identifiers is
// answered by fetching those rows alone. One feature object is handed out
// again while the caller does not keep it, and the row read is swapped into
// it, so walking a table makes no object per feature.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/data/IFeature.h"
#include "filegdb/api/GdbEnumRows.h"
#include "filegdb/api/GdbRow.h"
#include "filegdb/component/GdbFeature.h"
#include "filegdb/component/GdbFeatureClass.h"
#include "platform/com/ComObject.h"

namespace kv::filegdb {

class GdbCursor : public kv::com::ComObject<IFeatureCursor, ITableCursor, IFeatureStream> {
public:
    // Throws ComError when the table cannot be read.
    GdbCursor(GdbFeatureClass* owner, IFeatureFilter* filter);

    kv::com::ComPtr<IFeature> next() override;
    kv::com::ComPtr<ITableRow> nextRow() override;
    IFeature* nextShape(kv::engine::GeometryBuffer& shape) override;

private:
    // The next feature that passes, loaded into current_; false at the end.
    bool loadNextPassing();
    GdbFeature& reusable();

    kv::com::ComPtr<GdbFeatureClass> owner_;
    kv::com::ComPtr<IFeatureFilter> filter_;
    GdbEnumRows rows_;
    GdbRow read_;
    kv::com::ComPtr<GdbFeature> current_;
    bool fileDone_ = false;
    // With a filter of identifiers: those, fetched one by one.
    bool byIds_ = false;
    bool partial_ = false;  // rows read with some fields only
    std::vector<int64_t> ids_;
    size_t nextId_ = 0;
    std::vector<int64_t> inserts_;
    size_t nextInsert_ = 0;
};

}  // namespace kv::filegdb
