#pragma once
// Row keys in table order: 4 bytes per row for whole-number keys (plus 4 for
// the index that finds a key's position, made only when asked and only when
// the keys are not already ascending), a text per row for text keys.
#include <string>
#include <vector>

#include "engine/data/IRowSet.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_RowSet = kv::com::guid("{96138F09-3EE9-404B-A72C-E676D8DEB425}");

class RowSet : public kv::com::ComObject<IRowSet, IRowBuffer> {
public:
    // Whole-number keys, taken over.
    void assignKeys(std::vector<int32_t> keys);

    // IRowSet
    void restart() override { cursor_ = 0; }
    bool next(FieldValue& key, int32_t& id) override;
    FieldValue keyAt(int32_t position) override;
    int32_t positionOf(const FieldValue& key) override;
    int32_t keyKind() override { return kind_; }
    int32_t count() override;
    // IRowBuffer
    int32_t capacity() override { return capacity_; }
    void setCapacity(int32_t rows) override;
    void add(int32_t position, const FieldValue& key) override;
    void setKeyKind(int32_t kind) override;

    const std::vector<int32_t>& wholeKeys() const { return keys_; }

private:
    void noteChange() { byKey_.clear(), sortedKnown_ = false; }
    int32_t kind_ = kRowKeyWhole;
    int32_t capacity_ = 0;
    size_t cursor_ = 0;
    std::vector<int32_t> keys_;
    std::vector<std::string> texts_;
    // Positions ordered by their keys, when the keys are not ascending.
    std::vector<int32_t> byKey_;
    bool sortedKnown_ = false;
    bool ascending_ = false;
};

}  // namespace kv::engine
