#pragma once
// A tagged value as automation passes it: the VARTYPE is kept, so a value read
// back has the type it was stored with. Conversions use the C locale (a point as
// decimal sign, no grouping), which is the form stored numbers take; a value that
// cannot be converted raises ComError (DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW).
// Text is UTF-8. Arrays are owned and copied with the value.
#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"

struct IDispatch;

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;  // days since 1899-12-30, time as the fraction

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VarEnum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

namespace kv::com {

class SafeArray;

// Currency: a 64-bit integer scaled by 10000.
struct Currency {
    int64_t scaled = 0;
    constexpr bool operator==(const Currency&) const = default;
};

class Variant {
public:
    Variant() noexcept;
    ~Variant();
    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;

    Variant(signed char v);         // VT_I1
    Variant(unsigned char v);       // VT_UI1
    Variant(short v);               // VT_I2
    Variant(unsigned short v);      // VT_UI2
    Variant(int v);                 // VT_I4
    Variant(unsigned int v);        // VT_UI4
    Variant(long v);                // VT_I8
    Variant(long long v);           // VT_I8
    Variant(unsigned long v);       // VT_UI8
    Variant(unsigned long long v);  // VT_UI8
    Variant(float v);               // VT_R4
    Variant(double v);              // VT_R8
    // Only a real bool becomes VT_BOOL; a pointer never converts to one.
    template <class B>
    requires std::same_as<B, bool>
    Variant(B v) : Variant()
    {
        setBool(v);
    }
    Variant(const char* text);       // VT_BSTR (null gives an empty text)
    Variant(std::string text);       // VT_BSTR
    Variant(std::string_view text);  // VT_BSTR
    Variant(Currency cy);            // VT_CY
    Variant(IUnknown* object);       // VT_UNKNOWN (null allowed)
    Variant(IDispatch* object);      // VT_DISPATCH (null allowed)
    // VT_DISPATCH when T is a dispatch interface, else VT_UNKNOWN.
    template <class T>
    Variant(const ComPtr<T>& object) : Variant()
    {
        if constexpr (std::is_base_of_v<IDispatch, T>) {
            *this = Variant(static_cast<IDispatch*>(object.get()));
        } else {
            *this = Variant(static_cast<IUnknown*>(object.get()));
        }
    }
    Variant(SafeArray array);  // VT_ARRAY | element type

    static Variant null();
    static Variant error(HRESULT code);  // VT_ERROR
    // The value of an optional argument that was left out.
    static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
    static Variant fromDate(DATE d);
    static Variant fromInt(int32_t v) { return Variant(static_cast<int>(v)); }
    // VT_INT / VT_UINT carry 32 bits like I4 / UI4.
    static Variant intValue(int32_t v);
    static Variant uintValue(uint32_t v);

    // By-reference values point at storage the caller keeps alive.
    static Variant byRef(VARIANT_BOOL* p);  // VT_BYREF | VT_BOOL
    static Variant byRefShort(int16_t* p);  // VT_BYREF | VT_I2 (VARIANT_BOOL is int16_t too)
    static Variant byRef(int32_t* p);       // VT_BYREF | VT_I4
    static Variant byRef(double* p);        // VT_BYREF | VT_R8
    static Variant byRef(std::string* p);   // VT_BYREF | VT_BSTR
    static Variant byRef(Variant* p);       // VT_BYREF | VT_VARIANT
    // VT_BYREF | VT_UI1: the address of bytes. The length travels with the value
    // so readers never run past the caller's buffer.
    static Variant byRefBytes(const uint8_t* p, size_t length);

    VARTYPE vt() const noexcept { return vt_; }
    bool isEmpty() const noexcept { return vt_ == VT_EMPTY; }
    bool isNull() const noexcept { return vt_ == VT_NULL; }
    bool isByRef() const noexcept { return (vt_ & VT_BYREF) != 0; }
    bool isArray() const noexcept { return (vt_ & VT_ARRAY) != 0; }
    // The value itself: a by-reference value read through its pointer (a
    // VT_BYREF|VT_VARIANT gives the referenced Variant); other values as they are.
    Variant dereferenced() const;

    // Converted copies (VariantChangeType with locale 1033). Raises ComError.
    Variant changeType(VARTYPE vt) const;
    bool toBool() const;
    int32_t toInt32() const;
    uint32_t toUInt32() const;
    int64_t toInt64() const;
    uint64_t toUInt64() const;
    double toDouble() const;
    DATE toDate() const;
    Currency toCurrency() const;
    // "True"/"False" for booleans, C-locale numbers, ISO dates; EMPTY gives "".
    std::string toString() const;

    // Exact accessors: raise DISP_E_TYPEMISMATCH unless the type fits.
    HRESULT errorCode() const;
    const std::string& stringValue() const;  // VT_BSTR
    // VT_UNKNOWN or VT_DISPATCH (empty for EMPTY and NULL).
    ComPtr<IUnknown> unknownValue() const;
    // VT_DISPATCH, or the IDispatch of a VT_UNKNOWN (empty if it has none).
    ComPtr<IDispatch> dispatchValue() const;
    const SafeArray& array() const;
    SafeArray& array();
    void* refPointer() const;                   // any VT_BYREF
    std::span<const uint8_t> refBytes() const;  // VT_BYREF | VT_UI1

    // Writes v, converted to the referenced type, through a by-reference value.
    void setRefValue(const Variant& v) const;

    friend bool operator==(const Variant& a, const Variant& b);

private:
    static Variant reference(VARTYPE vt, void* p, size_t length = 0);
    void setBool(bool v);
    void clear() noexcept;
    void copyFrom(const Variant& o);
    [[noreturn]] void mismatch(VARTYPE to) const;

    VARTYPE vt_ = VT_EMPTY;
    union {
        int64_t i;
        uint64_t u;
        double d;
        void* p;
    } v_{};
    size_t refLength_ = 0;
    std::string text_;
    ComPtr<IUnknown> object_;
    std::unique_ptr<SafeArray> array_;
};

// Text of a VARTYPE for messages ("VT_I4", "VT_ARRAY|VT_UI1").
std::string varTypeName(VARTYPE vt);

}  // namespace kv::com
