/*
 * Reading and writing share one byte array and one position, which both move on by the bytes they
 * handle. write, setSize and setData check the read-only flag before they touch anything, and the
 * first two also refuse a size above kMaxStreamSize before they resize. A call refused in this way
 * leaves content and position as they were.
 */
#include "platform/storage/CompoundStream.h"

#include <algorithm>
#include <cstring>

#include "platform/storage/StorageError.h"

namespace kv::storage {

namespace {
constexpr uint64_t kMaxStreamSize = 0x7FFFFFF0u;  // what one in-memory block holds
}

void CompoundStream::requireWritable() const
{
    if (readOnly_)
        throw StorageError(STG_E_ACCESSDENIED, "The stream \"" + name_ + "\" is read-only",
                           IID_IStream);
}

size_t CompoundStream::read(void* buffer, size_t count)
{
    const uint64_t size = static_cast<uint64_t>(data_.size());
    // Without this return, size - pos_ below would wrap around for a position past the end.
    if (pos_ >= size) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, size - pos_));
    std::memcpy(buffer, data_.constData() + pos_, n);
    pos_ += n;
    return n;
}

void CompoundStream::write(const void* data, size_t count)
{
    requireWritable();
    if (pos_ + count > kMaxStreamSize)
        throw StorageError(E_OUTOFMEMORY, "The stream \"" + name_ + "\" would be too large",
                           IID_IStream);
    // A gap left by seeking past the end becomes zeros: with 4 bytes held and the position at 10,
    // writing 3 bytes resizes to 13 and zeroes bytes 4 to 9.
    if (pos_ + count > static_cast<uint64_t>(data_.size()))
        data_.resize(static_cast<qsizetype>(pos_ + count), '\0');
    std::memcpy(data_.data() + pos_, data, count);
    pos_ += count;
}

void CompoundStream::setSize(uint64_t size)
{
    requireWritable();
    if (size > kMaxStreamSize)
        throw StorageError(E_OUTOFMEMORY, "The stream \"" + name_ + "\" would be too large",
                           IID_IStream);
    // The position stays put, so after shrinking it may lie past the end, where read returns 0.
    data_.resize(static_cast<qsizetype>(size), '\0');
}

void CompoundStream::setData(const QByteArray& bytes)
{
    requireWritable();
    data_ = bytes;
    pos_ = 0;
}

}  // namespace kv::storage
