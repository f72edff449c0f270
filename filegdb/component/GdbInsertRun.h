#pragma once
// The rows of one run of inserts in an edit session (many features inserted
// up to a flush): their values and shapes are copied into a few large
// blocks, so a row costs no allocation of its own, and the run is let go as
// a whole once neither the session nor its undo history refers to it.
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "filegdb/component/SessionRow.h"

namespace kv::filegdb {

class GdbInsertRun {
public:
    explicit GdbInsertRun(size_t fieldCount) : fields_(fieldCount) {}
    ~GdbInsertRun();
    GdbInsertRun(const GdbInsertRun&) = delete;
    GdbInsertRun& operator=(const GdbInsertRun&) = delete;

    // A new inserted row holding copies of values (at most the field count;
    // missing ones are null) and wkb. Its address stays while the run lives.
    const SessionRow& add(std::span<const kv::engine::FieldValue> values, std::span<const uint8_t> wkb);
    size_t size() const { return rows_.size(); }
    const SessionRow& row(size_t i) const { return rows_[i]; }

private:
    kv::engine::FieldValue* takeValues();
    uint8_t* takeBytes(size_t n);

    size_t fields_;
    std::deque<SessionRow> rows_;
    // Raw storage: a row's slots are constructed as copies when it is added
    // (not made empty first and assigned), and only those are destroyed.
    std::vector<kv::engine::FieldValue*> valueBlocks_;
    size_t valuesLeft_ = 0;
    std::vector<std::unique_ptr<uint8_t[]>> byteBlocks_;
    size_t bytesUsed_ = 0;
    size_t bytesLeft_ = 0;
};

}  // namespace kv::filegdb
