#include "filegdb/component/GdbInsertRun.h"

#include <algorithm>
#include <cstring>

namespace kv::filegdb {

namespace {
constexpr size_t kRowsPerBlock = 4096;
constexpr size_t kBytesPerBlock = 256 * 1024;
}  // namespace

kv::engine::FieldValue* GdbInsertRun::takeValues()
{
    if (fields_ == 0) return nullptr;
    if (valuesLeft_ == 0) {
        valueBlocks_.push_back(std::make_unique<kv::engine::FieldValue[]>(kRowsPerBlock * fields_));
        valuesLeft_ = kRowsPerBlock;
    }
    return valueBlocks_.back().get() + (kRowsPerBlock - valuesLeft_--) * fields_;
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
    kv::engine::FieldValue* slots = takeValues();
    const size_t n = std::min(values.size(), fields_);
    std::copy_n(values.begin(), n, slots);
    uint8_t* bytes = takeBytes(wkb.size());
    if (!wkb.empty()) std::memcpy(bytes, wkb.data(), wkb.size());
    SessionRow& row = rows_.emplace_back();
    row.inserted = true;
    row.runValues = slots;
    row.runValueCount = fields_;
    row.runWkb = bytes;
    row.runWkbSize = wkb.size();
    return row;
}

}  // namespace kv::filegdb
