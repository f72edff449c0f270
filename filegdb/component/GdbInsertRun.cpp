#include "filegdb/component/GdbInsertRun.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace kv::filegdb {

namespace {
constexpr size_t kRowsPerBlock = 4096;
constexpr size_t kBytesPerBlock = 256 * 1024;
}  // namespace

GdbInsertRun::~GdbInsertRun()
{
    // Every block is full but the last, which holds the rows up to size().
    std::allocator<kv::engine::FieldValue> alloc;
    size_t rows = rows_.size();
    for (kv::engine::FieldValue* block : valueBlocks_) {
        const size_t used = std::min(rows, kRowsPerBlock);
        std::destroy_n(block, used * fields_);
        alloc.deallocate(block, kRowsPerBlock * fields_);
        rows -= used;
    }
}

kv::engine::FieldValue* GdbInsertRun::takeValues()
{
    if (fields_ == 0) return nullptr;
    if (valuesLeft_ == 0) {
        valueBlocks_.reserve(valueBlocks_.size() + 1);
        valueBlocks_.push_back(std::allocator<kv::engine::FieldValue>().allocate(kRowsPerBlock * fields_));
        valuesLeft_ = kRowsPerBlock;
    }
    return valueBlocks_.back() + (kRowsPerBlock - valuesLeft_--) * fields_;
}

uint8_t* GdbInsertRun::takeBytes(size_t n)
{
    if (n == 0) return nullptr;
    if (n > bytesLeft_) {
        // A shape larger than a block gets a block of its own.
        const size_t size = std::max(n, kBytesPerBlock);
        byteBlocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(size));
        bytesUsed_ = 0;
        bytesLeft_ = size;
    }
    uint8_t* at = byteBlocks_.back().get() + bytesUsed_;
    bytesUsed_ += n;
    bytesLeft_ -= n;
    return at;
}

const SessionRow& GdbInsertRun::add(std::span<const kv::engine::FieldValue> values, std::span<const uint8_t> wkb)
{
    uint8_t* bytes = takeBytes(wkb.size());
    if (!wkb.empty()) std::memcpy(bytes, wkb.data(), wkb.size());
    // The slots are constructed as copies; a failure gives them back, so the
    // rows counted always match the slots constructed.
    kv::engine::FieldValue* slots = takeValues();
    const size_t n = std::min(values.size(), fields_);
    size_t made = 0;
    try {
        for (; made < n; ++made) std::construct_at(slots + made, values[made]);
        std::uninitialized_value_construct_n(slots + n, fields_ - n);
        made = fields_;
        SessionRow& row = rows_.emplace_back();
        row.inserted = true;
        row.runValues = slots;
        row.runValueCount = fields_;
        row.runWkb = bytes;
        row.runWkbSize = wkb.size();
        return row;
    } catch (...) {
        std::destroy_n(slots, made);
        ++valuesLeft_;
        throw;
    }
}

}  // namespace kv::filegdb
