#pragma once
// Sequential reader over bytes from outside (blobs, WKB, archives): every read
// is checked against what remains, and a short buffer raises ComError
// (STG_E_READFAULT) instead of reading past the end.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/com/ComError.h"

namespace kv::com {

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes, bool littleEndian = true) noexcept
        : bytes_(bytes), little_(littleEndian)
    {
    }

    size_t position() const noexcept { return pos_; }
    size_t remaining() const noexcept { return bytes_.size() - pos_; }
    size_t size() const noexcept { return bytes_.size(); }
    bool atEnd() const noexcept { return pos_ == bytes_.size(); }
    void setLittleEndian(bool little) noexcept { little_ = little; }
    bool littleEndian() const noexcept { return little_; }

    // Moves to an absolute offset (at most size()).
    void seek(size_t offset)
    {
        if (offset > bytes_.size()) fail(offset - pos_);
        pos_ = offset;
    }
    void skip(size_t n) { take(n); }

    uint8_t u8() { return *take(1); }
    uint16_t u16() { return static_cast<uint16_t>(integer(2)); }
    uint32_t u32() { return static_cast<uint32_t>(integer(4)); }
    uint64_t u64() { return integer(8); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int64_t i64() { return static_cast<int64_t>(u64()); }
    double f64()
    {
        const uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    float f32()
    {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // n bytes, in place.
    std::span<const uint8_t> bytes(size_t n) { return {take(n), n}; }
    // A count read from the data, checked against what remains when each
    // element takes `elementSize` bytes (guards allocations sized by input).
    size_t count32(size_t elementSize)
    {
        const uint32_t n = u32();
        if (elementSize && n > remaining() / elementSize) fail(size_t(n) * elementSize);
        return n;
    }

private:
    const uint8_t* take(size_t n)
    {
        if (n > remaining()) fail(n);
        const uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    uint64_t integer(int width)
    {
        const uint8_t* p = take(static_cast<size_t>(width));
        uint64_t v = 0;
        for (int i = 0; i < width; ++i) {
            const uint64_t b = p[little_ ? i : width - 1 - i];
            v |= b << (8 * i);
        }
        return v;
    }
    [[noreturn]] void fail(size_t wanted) const
    {
        throw ComError(STG_E_READFAULT, IID_NULL,
                       "Data ends early: " + std::to_string(wanted) + " bytes wanted at offset " +
                           std::to_string(pos_) + ", " + std::to_string(remaining()) + " left");
    }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool little_ = true;
};

}  // namespace kv::com
