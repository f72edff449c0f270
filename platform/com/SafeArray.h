#pragma once
// One-dimensional arrays as automation passes them: bytes (VT_UI1: WKB, blobs,
// raster rows, masks) or values (VT_VARIANT: lists of objects). Every read is
// checked against the bounds; an index outside them raises DISP_E_BADINDEX.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/ByteReader.h"
#include "platform/com/Variant.h"

namespace kv::com {

class SafeArray {
public:
    // An empty array of bytes.
    SafeArray() = default;
    // An array of `count` zero bytes or empty values; raises DISP_E_BADVARTYPE
    // for element types other than VT_UI1 and VT_VARIANT.
    SafeArray(VARTYPE elementType, size_t count, int32_t lowerBound = 0);

    static SafeArray ofBytes(std::vector<uint8_t> bytes, int32_t lowerBound = 0);
    static SafeArray ofBytes(std::span<const uint8_t> bytes, int32_t lowerBound = 0);
    static SafeArray ofVariants(std::vector<Variant> values, int32_t lowerBound = 0);

    VARTYPE elementType() const noexcept { return elementType_; }
    int32_t lowerBound() const noexcept { return lower_; }
    // lowerBound() - 1 for an empty array.
    int32_t upperBound() const noexcept { return lower_ + static_cast<int32_t>(count()) - 1; }
    size_t count() const noexcept { return elementType_ == VT_UI1 ? bytes_.size() : values_.size(); }
    bool empty() const noexcept { return count() == 0; }

    uint8_t byteAt(int32_t index) const;
    void setByte(int32_t index, uint8_t value);
    const Variant& variantAt(int32_t index) const;
    void setVariant(int32_t index, Variant value);

    // The whole content; DISP_E_TYPEMISMATCH for the other element type.
    std::span<const uint8_t> bytes() const;
    std::span<uint8_t> bytes();
    std::span<const Variant> variants() const;
    // `count` bytes from zero-based `offset`; DISP_E_BADINDEX past the end.
    std::vector<uint8_t> copyBytes(size_t offset, size_t count) const;
    // A checked reader over the bytes.
    ByteReader reader() const { return ByteReader(bytes()); }

    friend bool operator==(const SafeArray&, const SafeArray&) = default;

private:
    size_t offsetOf(int32_t index) const;

    VARTYPE elementType_ = VT_UI1;
    int32_t lower_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<Variant> values_;
};

}  // namespace kv::com
