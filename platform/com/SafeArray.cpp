/*
 * Keeps a one-dimensional array in one of two vectors, bytes or Variants, with elementType_
 * telling which one is in use while the other stays empty. Callers' indexes start at the lower
 * bound, and offsetOf turns them into vector positions or throws. The span accessors check the
 * element type, and the single-element methods build on them or repeat that check. copyBytes
 * differs in taking a zero-based offset.
 */
#include "platform/com/SafeArray.h"

#include <string>

namespace kv::com {

namespace {
// The upper bound is computed in 64 bits because the lower bound plus the count may not fit in 32.
// An empty array with lower bound 0 is reported as "0..-1".
[[noreturn]] void badIndex(int32_t index, int32_t lower, size_t count)
{
    throw ComError(DISP_E_BADINDEX, IID_NULL,
                   "Array index " + std::to_string(index) + " outside " + std::to_string(lower) + ".." +
                       std::to_string(static_cast<int64_t>(lower) + static_cast<int64_t>(count) - 1));
}
}  // namespace

SafeArray::SafeArray(VARTYPE elementType, size_t count, int32_t lowerBound) : elementType_(elementType), lower_(lowerBound)
{
    if (elementType == VT_UI1) {
        bytes_.resize(count);
    } else if (elementType == VT_VARIANT) {
        values_.resize(count);
    } else {
        throw ComError(DISP_E_BADVARTYPE, IID_NULL, "Arrays hold VT_UI1 or VT_VARIANT, not " + varTypeName(elementType));
    }
}

SafeArray SafeArray::ofBytes(std::vector<uint8_t> bytes, int32_t lowerBound)
{
    // A default array already has the type VT_UI1, so only the bound and the content need setting.
    SafeArray a;
    a.lower_ = lowerBound;
    a.bytes_ = std::move(bytes);
    return a;
}

SafeArray SafeArray::ofBytes(std::span<const uint8_t> bytes, int32_t lowerBound)
{
    return ofBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), lowerBound);
}

SafeArray SafeArray::ofVariants(std::vector<Variant> values, int32_t lowerBound)
{
    SafeArray a;
    a.elementType_ = VT_VARIANT;
    a.lower_ = lowerBound;
    a.values_ = std::move(values);
    return a;
}

size_t SafeArray::offsetOf(int32_t index) const
{
    // Widened first, because the difference of two 32-bit values may not fit in 32 bits. With
    // lower bound 1 and three elements, index 1 gives 0 and index 3 gives 2, while 0 gives -1 and
    // 4 gives 3, both refused.
    const int64_t offset = static_cast<int64_t>(index) - lower_;
    if (offset < 0 || static_cast<uint64_t>(offset) >= count()) badIndex(index, lower_, count());
    return static_cast<size_t>(offset);
}

// bytes() raises DISP_E_TYPEMISMATCH for an array of values, so a wrong element type is reported
// before a wrong index.
uint8_t SafeArray::byteAt(int32_t index) const { return bytes()[offsetOf(index)]; }

void SafeArray::setByte(int32_t index, uint8_t value) { bytes()[offsetOf(index)] = value; }

const Variant& SafeArray::variantAt(int32_t index) const { return variants()[offsetOf(index)]; }

void SafeArray::setVariant(int32_t index, Variant value)
{
    // Needed here because this method uses values_ directly. In an array of bytes, offsetOf would
    // check the index against bytes_ while values_ is empty.
    if (elementType_ != VT_VARIANT) throw ComError(DISP_E_TYPEMISMATCH, IID_NULL, "Not an array of values");
    values_[offsetOf(index)] = std::move(value);
}

std::span<const uint8_t> SafeArray::bytes() const
{
    if (elementType_ != VT_UI1) throw ComError(DISP_E_TYPEMISMATCH, IID_NULL, "Not an array of bytes");
    return bytes_;
}

std::span<uint8_t> SafeArray::bytes()
{
    if (elementType_ != VT_UI1) throw ComError(DISP_E_TYPEMISMATCH, IID_NULL, "Not an array of bytes");
    return bytes_;
}

std::span<const Variant> SafeArray::variants() const
{
    if (elementType_ != VT_VARIANT) throw ComError(DISP_E_TYPEMISMATCH, IID_NULL, "Not an array of values");
    return values_;
}

std::vector<uint8_t> SafeArray::copyBytes(size_t offset, size_t n) const
{
    const auto all = bytes();
    // Written as a subtraction because offset + n could wrap around. With 10 bytes and offset 4, n
    // may be at most 6; offset 10 with n 0 passes and gives an empty vector.
    if (offset > all.size() || n > all.size() - offset)
        throw ComError(DISP_E_BADINDEX, IID_NULL,
                       std::to_string(n) + " bytes at " + std::to_string(offset) + " outside an array of " +
                           std::to_string(all.size()));
    return {all.begin() + static_cast<ptrdiff_t>(offset), all.begin() + static_cast<ptrdiff_t>(offset + n)};
}

}  // namespace kv::com
