#include "platform/com/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/com/AsciiChars.h"
#include "platform/com/CivilDate.h"
#include "platform/com/ComError.h"
#include "platform/com/Dispatch.h"
#include "platform/com/NumberChars.h"
#include "platform/com/SafeArray.h"

namespace kv::com {

namespace {

// OLE dates: day 0 is 1899-12-30; the valid range is the years 100 to 9999.
constexpr double kMinDate = -657434.0;
// Exclusive bound: day 2958465 is 9999-12-31, so a time on that last day still lies below it.
constexpr double kMaxDate = 2958466.0;

// OLE day 0 in the day count of daysFromCivil. Subtract it to get an OLE date from a calendar
// date, add it to go back.
const int64_t kEpochDays = daysFromCivil(1899, 12, 30);

// Splits the date into a whole day and a time, then prints the time only when it is not midnight.
std::string formatDate(double date)
{
    // Truncation, not floor, because the fraction of a negative date counts forwards: -1.25 gives
    // day -1 and fraction 0.25, which is 1899-12-29 06:00:00. Floor would land on day -2.
    int64_t day = static_cast<int64_t>(std::trunc(date));
    double frac = std::fabs(date - static_cast<double>(day));
    // Rounding to the nearest second absorbs the small errors of a binary fraction; 0.25 gives
    // 21600.
    int64_t seconds = std::llround(frac * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        day += date < 0 ? -1 : 1;
    }
    int64_t y;
    unsigned m, d;
    civilFromDays(day + kEpochDays, y, m, d);
    char buf[96];
    if (seconds == 0) {
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    } else {
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                      static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60));
    }
    return buf;
}

// The result is a view into the caller's characters, so it must not outlive them. Text of nothing
// but blanks gives an empty view.
std::string_view trimmed(std::string_view s)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Reads unsigned decimal digits at s[pos...]; false when there are none.
bool readNumber(std::string_view s, size_t& pos, unsigned& value, size_t maxDigits)
{
    const size_t start = pos;
    value = 0;
    // Stops after maxDigits and leaves further digits unread, so an overlong number fails at the
    // caller's check for the next separator: "12345-01-01" stops before the 5, which is not a
    // dash. The callers ask for at most 4 digits, so value cannot overflow.
    while (pos < s.size() && pos - start < maxDigits && s[pos] >= '0' && s[pos] <= '9')
        value = value * 10 + static_cast<unsigned>(s[pos++] - '0');
    return pos > start;
}

// "YYYY-MM-DD[( |T)HH:MM[:SS]]" or "M/D/YYYY[ H:MM[:SS][ AM|PM]]".
std::optional<double> parseDate(std::string_view s)
{
    // The character after the first number picks the form: a dash means year first, a slash means
    // month first.
    size_t pos = 0;
    unsigned a, b, c;
    unsigned year, month, day;
    if (!readNumber(s, pos, a, 4)) return std::nullopt;
    if (pos < s.size() && s[pos] == '-') {
        ++pos;
        if (!readNumber(s, pos, b, 2) || pos >= s.size() || s[pos] != '-') return std::nullopt;
        ++pos;
        if (!readNumber(s, pos, c, 2)) return std::nullopt;
        year = a, month = b, day = c;
    } else if (pos < s.size() && s[pos] == '/') {
        ++pos;
        if (!readNumber(s, pos, b, 2) || pos >= s.size() || s[pos] != '/') return std::nullopt;
        ++pos;
        if (!readNumber(s, pos, c, 4)) return std::nullopt;
        month = a, day = b, year = c;
    } else {
        return std::nullopt;
    }
    // Must come before daysFromCivil below, so that only real calendar days are counted;
    // 2023-02-29 is rejected here.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    unsigned hour = 0, minute = 0, second = 0;
    if (pos < s.size()) {
        // Also catches a third digit in the day, as in "2024-01-055", since the day reads two
        // digits at most.
        if (s[pos] != ' ' && s[pos] != 'T') return std::nullopt;
        ++pos;
        if (!readNumber(s, pos, hour, 2) || pos >= s.size() || s[pos] != ':') return std::nullopt;
        ++pos;
        if (!readNumber(s, pos, minute, 2)) return std::nullopt;
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            if (!readNumber(s, pos, second, 2)) return std::nullopt;
        }
        // Whatever follows the time must be AM or PM, in either case and with or without a blank
        // before it; other text rejects the whole date.
        std::string_view rest = trimmed(s.substr(pos));
        if (!rest.empty()) {
            const bool am = asciiEqualsNoCase(rest, "AM"), pm = asciiEqualsNoCase(rest, "PM");
            if ((!am && !pm) || hour < 1 || hour > 12) return std::nullopt;
            // On the 12-hour clock 12 stands for 0: 12 AM gives 0, 12 PM gives 12 and 5 PM gives
            // 17.
            hour = (hour % 12) + (pm ? 12 : 0);
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    const double days = static_cast<double>(daysFromCivil(year, month, day) - kEpochDays);
    const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before day 0 the time still counts forwards from midnight (-1.25 is 06:00 of 1899-12-29).
    return days < 0 ? days - time : days + time;
}

// A number read from text in the C locale; the whole text must be the number.
struct ParsedNumber {
    // i is meaningful only when this is set. For "1.5" the integer attempt may leave 1 in i, and
    // the value is in d alone. d is filled in both cases.
    bool integral = false;
    int64_t i = 0;
    double d = 0;
};
// Tries a 64-bit integer first and falls back to a double for fractions, exponents and integers
// too large for int64_t. Blanks around the number are allowed, blank text is not a number.
std::optional<ParsedNumber> parseNumber(std::string_view text)
{
    std::string_view s = trimmed(text);
    // from_chars takes no leading plus, so one is removed here; a second one is refused on the
    // next line.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    ParsedNumber n;
    const char* end = s.data() + s.size();
    // Keeping the integer apart saves digits a double would lose: 9007199254740993 stays exact in
    // i, while d becomes 9007199254740992. The test p == end makes sure that no text is left over.
    if (auto [p, ec] = std::from_chars(s.data(), end, n.i); ec == std::errc() && p == end) {
        n.integral = true;
        n.d = static_cast<double>(n.i);
        return n;
    }
    const std::optional<double> d = doubleFromChars(s);
    if (!d) return std::nullopt;
    n.d = *d;
    return n;
}

bool isSignedInt(VARTYPE t)
{
    return t == VT_I1 || t == VT_I2 || t == VT_I4 || t == VT_I8 || t == VT_INT || t == VT_ERROR;
}
bool isUnsignedInt(VARTYPE t) { return t == VT_UI1 || t == VT_UI2 || t == VT_UI4 || t == VT_UI8 || t == VT_UINT; }
// These three keep their value in v_.d, VT_R4 widened to double.
bool isReal(VARTYPE t) { return t == VT_R4 || t == VT_R8 || t == VT_DATE; }

struct IntRange {
    long double lo, hi;
};
// Inclusive limits of an integer type. changeType calls this only after checking that the target
// is an integer, so the default is not a usable range.
IntRange rangeOf(VARTYPE t)
{
    switch (t) {
    case VT_I1: return {-128.0L, 127.0L};
    case VT_UI1: return {0.0L, 255.0L};
    case VT_I2: return {-32768.0L, 32767.0L};
    case VT_UI2: return {0.0L, 65535.0L};
    case VT_I4:
    case VT_INT: return {-2147483648.0L, 2147483647.0L};
    case VT_UI4:
    case VT_UINT: return {0.0L, 4294967295.0L};
    case VT_I8: return {-9223372036854775808.0L, 9223372036854775807.0L};
    case VT_UI8: return {0.0L, 18446744073709551615.0L};
    default: return {0, 0};
    }
}

// Rounds a/10000 half to even.
int64_t roundCurrency(int64_t scaled)
{
    // Division truncates towards zero and the remainder takes the sign of scaled, hence a test for
    // each sign. 25000 gives 2 remainder 5000 and stays 2; 35000 gives 3 and goes to 4; -35000
    // gives -3 and goes to -4.
    int64_t q = scaled / 10000, r = scaled % 10000;
    if (r > 5000 || (r == 5000 && (q & 1))) ++q;
    if (r < -5000 || (r == -5000 && (q & 1))) --q;
    return q;
}

}  // namespace

// ---------------------------------------------------------------- lifetime

Variant::Variant() noexcept = default;
// Defined here because the header only declares SafeArray, and destroying array_ needs the
// complete type.
Variant::~Variant() = default;

Variant::Variant(const Variant& o) { copyFrom(o); }

// The source is left VT_EMPTY. Its v_ and refLength_ keep their old bits, which no longer matter
// since the tag rules them out.
Variant::Variant(Variant&& o) noexcept
    : vt_(std::exchange(o.vt_, VT_EMPTY)), v_(o.v_), refLength_(o.refLength_), text_(std::move(o.text_)),
      object_(std::move(o.object_)), array_(std::move(o.array_))
{
}

Variant& Variant::operator=(const Variant& o)
{
    if (this != &o) {
        // The copy is made before anything here changes, so if it throws this value is still
        // intact.
        Variant copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept
{
    if (this != &o) {
        vt_ = std::exchange(o.vt_, VT_EMPTY);
        v_ = o.v_;
        refLength_ = o.refLength_;
        text_ = std::move(o.text_);
        object_ = std::move(o.object_);
        array_ = std::move(o.array_);
    }
    return *this;
}

// Text and array are duplicated, while the object is shared. A by-reference value copies its
// pointer, so both copies then refer to the same caller storage.
void Variant::copyFrom(const Variant& o)
{
    vt_ = o.vt_;
    v_ = o.v_;
    refLength_ = o.refLength_;
    text_ = o.text_;
    object_ = o.object_;
    array_ = o.array_ ? std::make_unique<SafeArray>(*o.array_) : nullptr;
}

void Variant::clear() noexcept
{
    vt_ = VT_EMPTY;
    v_.u = 0;
    refLength_ = 0;
    text_.clear();
    object_ = nullptr;
    array_.reset();
}

// ---------------------------------------------------------------- construction

Variant::Variant(signed char v) : vt_(VT_I1) { v_.i = v; }
Variant::Variant(unsigned char v) : vt_(VT_UI1) { v_.u = v; }
Variant::Variant(short v) : vt_(VT_I2) { v_.i = v; }
Variant::Variant(unsigned short v) : vt_(VT_UI2) { v_.u = v; }
Variant::Variant(int v) : vt_(VT_I4) { v_.i = v; }
Variant::Variant(unsigned int v) : vt_(VT_UI4) { v_.u = v; }
Variant::Variant(long v) : vt_(VT_I8) { v_.i = v; }
Variant::Variant(long long v) : vt_(VT_I8) { v_.i = v; }
Variant::Variant(unsigned long v) : vt_(VT_UI8) { v_.u = v; }
Variant::Variant(unsigned long long v) : vt_(VT_UI8) { v_.u = v; }
Variant::Variant(float v) : vt_(VT_R4) { v_.d = v; }
Variant::Variant(double v) : vt_(VT_R8) { v_.d = v; }
Variant::Variant(const char* text) : vt_(VT_BSTR), text_(text ? text : "") {}
Variant::Variant(std::string text) : vt_(VT_BSTR), text_(std::move(text)) {}
Variant::Variant(std::string_view text) : vt_(VT_BSTR), text_(text) {}
Variant::Variant(Currency cy) : vt_(VT_CY) { v_.i = cy.scaled; }
Variant::Variant(IUnknown* object) : vt_(VT_UNKNOWN), object_(object) {}
// Stored as the IUnknown base of an IDispatch. dispatchValue casts it straight back, so the
// VT_DISPATCH tag may only go with a pointer that came from an IDispatch.
Variant::Variant(IDispatch* object) : vt_(VT_DISPATCH), object_(static_cast<IUnknown*>(object)) {}
// Relies on vt_ being declared before array_: the element type is read before the array is moved
// away.
Variant::Variant(SafeArray array)
    : vt_(static_cast<VARTYPE>(VT_ARRAY | array.elementType())), array_(std::make_unique<SafeArray>(std::move(array)))
{
}

// True is stored as -1 with the sign extended, so numeric conversions of true give -1, not 1.
void Variant::setBool(bool v)
{
    vt_ = VT_BOOL;
    v_.i = v ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant Variant::null()
{
    Variant v;
    v.vt_ = VT_NULL;
    return v;
}

Variant Variant::error(HRESULT code)
{
    Variant v;
    v.vt_ = VT_ERROR;
    v.v_.i = code;
    return v;
}

Variant Variant::fromDate(DATE d)
{
    Variant v;
    v.vt_ = VT_DATE;
    v.v_.d = d;
    return v;
}

Variant Variant::intValue(int32_t value)
{
    Variant v;
    v.vt_ = VT_INT;
    v.v_.i = value;
    return v;
}

Variant Variant::uintValue(uint32_t value)
{
    Variant v;
    v.vt_ = VT_UINT;
    v.v_.u = value;
    return v;
}

// Refuses null up front, which is why the code that later reads or writes through v_.p does not
// test it. The length matters only for byte references.
Variant Variant::reference(VARTYPE vt, void* p, size_t length)
{
    if (!p) throw ComError(E_POINTER, IID_NULL, "By-reference value without storage");
    Variant v;
    v.vt_ = static_cast<VARTYPE>(VT_BYREF | vt);
    v.v_.p = p;
    v.refLength_ = length;
    return v;
}

Variant Variant::byRef(VARIANT_BOOL* p) { return reference(VT_BOOL, p); }
Variant Variant::byRefShort(int16_t* p) { return reference(VT_I2, p); }
Variant Variant::byRef(int32_t* p) { return reference(VT_I4, p); }
Variant Variant::byRef(double* p) { return reference(VT_R8, p); }
Variant Variant::byRef(std::string* p) { return reference(VT_BSTR, p); }
Variant Variant::byRef(Variant* p) { return reference(VT_VARIANT, p); }
Variant Variant::byRefBytes(const uint8_t* p, size_t length)
{
    // The const is dropped only to fit the shared void pointer. refBytes hands the bytes out as
    // const again, and setRefValue has no VT_UI1 case, so it does not write through them.
    return reference(VT_UI1, const_cast<uint8_t*>(p), length);
}

// ---------------------------------------------------------------- access

void Variant::mismatch(VARTYPE to) const
{
    throw ComError(DISP_E_TYPEMISMATCH, IID_NULL,
                   "Cannot convert " + varTypeName(vt_) + " to " + varTypeName(to));
}

// Follows one level only: a reference to a Variant that is itself by-reference gives a
// by-reference value. The conversions call themselves on the result and so follow the rest of the
// chain.
Variant Variant::dereferenced() const
{
    if (!isByRef()) return *this;
    switch (vt_ & ~VT_BYREF) {
    case VT_BOOL: return Variant(*static_cast<const VARIANT_BOOL*>(v_.p) != 0);
    case VT_I2: return Variant(*static_cast<const short*>(v_.p));
    case VT_I4: return Variant(static_cast<int>(*static_cast<const int32_t*>(v_.p)));
    case VT_R8: return Variant(*static_cast<const double*>(v_.p));
    case VT_BSTR: return Variant(*static_cast<const std::string*>(v_.p));
    case VT_VARIANT: return *static_cast<const Variant*>(v_.p);
    // Bytes become an array value, so asking for a number or text from a byte reference ends in a
    // type mismatch.
    case VT_UI1: return Variant(SafeArray::ofBytes(std::span<const uint8_t>(static_cast<const uint8_t*>(v_.p), refLength_)));
    default: mismatch(static_cast<VARTYPE>(vt_ & ~VT_BYREF));
    }
}

// Const because it changes the referenced storage and not this value. Each conversion finishes
// before the assignment, so a failing one leaves the target as it was.
void Variant::setRefValue(const Variant& value) const
{
    if (!isByRef()) mismatch(static_cast<VARTYPE>(vt_ | VT_BYREF));
    switch (vt_ & ~VT_BYREF) {
    case VT_BOOL: *static_cast<VARIANT_BOOL*>(v_.p) = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE; return;
    // Goes through changeType for its range check: 40000 raises an overflow instead of wrapping to
    // a negative number.
    case VT_I2: *static_cast<int16_t*>(v_.p) = static_cast<int16_t>(value.changeType(VT_I2).v_.i); return;
    case VT_I4: *static_cast<int32_t*>(v_.p) = value.toInt32(); return;
    case VT_R8: *static_cast<double*>(v_.p) = value.toDouble(); return;
    case VT_BSTR: *static_cast<std::string*>(v_.p) = value.toString(); return;
    // A referenced Variant takes the value with its own type; nothing is converted.
    case VT_VARIANT: *static_cast<Variant*>(v_.p) = value; return;
    // Called on value so that the message names its type as the source.
    default: value.mismatch(vt_);
    }
}

HRESULT Variant::errorCode() const
{
    if (vt_ != VT_ERROR) mismatch(VT_ERROR);
    return static_cast<HRESULT>(v_.i);
}

const std::string& Variant::stringValue() const
{
    if (vt_ != VT_BSTR) mismatch(VT_BSTR);
    return text_;
}

ComPtr<IUnknown> Variant::unknownValue() const
{
    if (vt_ == VT_UNKNOWN || vt_ == VT_DISPATCH) return object_;
    if (vt_ == VT_EMPTY || vt_ == VT_NULL) return {};
    mismatch(VT_UNKNOWN);
}

// Unlike changeType, this gives an empty pointer and no mismatch for an object without IDispatch.
ComPtr<IDispatch> Variant::dispatchValue() const
{
    if (vt_ == VT_DISPATCH) return ComPtr<IDispatch>(static_cast<IDispatch*>(object_.get()));
    if (vt_ == VT_UNKNOWN) return object_.query<IDispatch>();
    if (vt_ == VT_EMPTY || vt_ == VT_NULL) return {};
    mismatch(VT_DISPATCH);
}

const SafeArray& Variant::array() const
{
    // Tests the pointer, so arrays of every element type pass; VT_UI1 here only serves the
    // message.
    if (!array_) mismatch(VT_ARRAY | VT_UI1);
    return *array_;
}

SafeArray& Variant::array()
{
    if (!array_) mismatch(VT_ARRAY | VT_UI1);
    return *array_;
}

void* Variant::refPointer() const
{
    if (!isByRef()) mismatch(static_cast<VARTYPE>(vt_ | VT_BYREF));
    return v_.p;
}

std::span<const uint8_t> Variant::refBytes() const
{
    // Only this exact type carries a meaningful refLength_; other references are made with length
    // 0.
    if (vt_ != (VT_BYREF | VT_UI1)) mismatch(VT_BYREF | VT_UI1);
    return {static_cast<const uint8_t*>(v_.p), refLength_};
}

// ---------------------------------------------------------------- conversion

Variant Variant::changeType(VARTYPE to) const
{
    if (to == vt_ || to == VT_VARIANT) return *this;
    if (isByRef()) return dereferenced().changeType(to);
    if ((to & (VT_BYREF | VT_ARRAY)) || isArray()) mismatch(to);

    Variant r;
    r.vt_ = to;
    switch (to) {
    case VT_EMPTY:
    case VT_NULL: mismatch(to);
    case VT_BSTR: r.text_ = toString(); return r;
    case VT_BOOL: r.v_.i = toBool() ? VARIANT_TRUE : VARIANT_FALSE; return r;
    // Only the 32-bit signed integers can become an error code; other types are refused even when
    // the number would fit.
    case VT_ERROR:
        if (vt_ == VT_I4 || vt_ == VT_INT) {
            r.v_.i = v_.i;
            return r;
        }
        mismatch(to);
    case VT_UNKNOWN:
        // An empty value has a null object_, so it converts to a null VT_UNKNOWN.
        if (vt_ == VT_DISPATCH || vt_ == VT_EMPTY) {
            r.object_ = object_;
            return r;
        }
        mismatch(to);
    case VT_DISPATCH:
        if (vt_ == VT_EMPTY) return r;
        if (vt_ == VT_UNKNOWN) {
            ComPtr<IDispatch> d = object_.query<IDispatch>();
            // A null object converts to a null VT_DISPATCH, while an object that does not offer
            // IDispatch falls through to the mismatch.
            if (!object_ || d) {
                r.object_ = ComPtr<IUnknown>(static_cast<IUnknown*>(d.get()));
                return r;
            }
        }
        mismatch(to);
    case VT_R4:
    case VT_R8:
    case VT_DATE: {
        double d;
        if (vt_ == VT_DATE && to != VT_DATE) {
            d = v_.d;
        } else if (vt_ == VT_BSTR && to == VT_DATE) {
            // Text that is no calendar date may still be a day count: "2.5" fails in parseDate at
            // the point, then gives 2.5, which is 1900-01-01 12:00.
            auto parsed = parseDate(trimmed(text_));
            if (!parsed) {
                auto n = parseNumber(text_);
                if (!n) mismatch(to);
                parsed = n->d;
            }
            d = *parsed;
        } else {
            d = toDouble();
        }
        // Checked before the cast below, because converting a double outside the float range is
        // undefined. Infinity is refused too, while NaN passes.
        if (to == VT_R4 && std::fabs(d) > std::numeric_limits<float>::max())
            throw ComError(DISP_E_OVERFLOW, IID_NULL, "Value out of the range of VT_R4");
        // The lower bound is one day below kMinDate because times on the first day go downwards:
        // -657434.75 is still that day. Written as a negated test so that NaN is refused as well.
        if (to == VT_DATE && !(d > kMinDate - 1 && d < kMaxDate))
            throw ComError(DISP_E_OVERFLOW, IID_NULL, "Value out of the range of dates");
        // Drops the digits a float cannot hold, so the result equals a value built directly from
        // that float.
        r.v_.d = to == VT_R4 ? static_cast<double>(static_cast<float>(d)) : d;
        return r;
    }
    case VT_CY: {
        r.v_.i = toCurrency().scaled;
        return r;
    }
    default: break;
    }
    if (!isSignedInt(to) && !isUnsignedInt(to)) throw ComError(DISP_E_BADVARTYPE, IID_NULL, "Cannot convert to " + varTypeName(to));

    const IntRange range = rangeOf(to);
    auto overflow = [&]() -> Variant {
        throw ComError(DISP_E_OVERFLOW, IID_NULL, "Value out of the range of " + varTypeName(to));
    };
    // The range is tested before the cast, since casting a floating value that does not fit the
    // integer type is undefined.
    auto store = [&](long double value) {
        if (value < range.lo || value > range.hi) overflow();
        if (isUnsignedInt(to)) {
            r.v_.u = static_cast<uint64_t>(value);
        } else {
            r.v_.i = static_cast<int64_t>(value);
        }
        return r;
    };
    // True arrives as -1, so it fits the signed types and overflows for the unsigned ones.
    if (isSignedInt(vt_) || vt_ == VT_BOOL) return store(static_cast<long double>(v_.i));
    if (isUnsignedInt(vt_)) return store(static_cast<long double>(v_.u));
    if (vt_ == VT_EMPTY) return store(0);
    if (vt_ == VT_CY) return store(static_cast<long double>(roundCurrency(v_.i)));
    double d;
    if (isReal(vt_)) {
        d = v_.d;
    } else if (vt_ == VT_BSTR) {
        auto n = parseNumber(text_);
        if (!n) mismatch(to);
        // Takes the exact integer and not the double, which would lose digits above 2^53.
        if (n->integral) return store(static_cast<long double>(n->i));
        d = n->d;
    } else {
        mismatch(to);
    }
    // NaN would pass both comparisons in store, as each is false for it, and reach the cast; it
    // has to stop here.
    if (!std::isfinite(d)) overflow();
    // Rounding comes before the range test: for VT_UI1, 255.4 becomes 255 and fits, while 255.5
    // becomes 256 and overflows.
    return store(static_cast<long double>(std::nearbyint(d)));  // half to even
}

bool Variant::toBool() const
{
    if (isByRef()) return dereferenced().toBool();
    switch (vt_) {
    // Only the low 16 bits count, the width of a VARIANT_BOOL, and any nonzero pattern is true.
    case VT_BOOL: return (v_.i & 0xFFFF) != 0;
    case VT_EMPTY: return false;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_CY: return v_.i != 0;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT: return v_.u != 0;
    case VT_R4:
    case VT_R8:
    case VT_DATE: return v_.d != 0;
    case VT_BSTR: {
        std::string_view s = trimmed(text_);
        // The words are tried before numbers, so the text toString gives for a boolean reads back.
        // Otherwise "0.0" is false and "2" is true, while empty text is a mismatch, unlike
        // VT_EMPTY, which is false.
        if (asciiEqualsNoCase(s, "true")) return true;
        if (asciiEqualsNoCase(s, "false")) return false;
        auto n = parseNumber(s);
        if (!n) mismatch(VT_BOOL);
        return n->d != 0;
    }
    default: mismatch(VT_BOOL);
    }
}

// changeType has already checked the range, so the narrowing casts here and below lose nothing.
int32_t Variant::toInt32() const { return static_cast<int32_t>(changeType(VT_I4).v_.i); }
uint32_t Variant::toUInt32() const { return static_cast<uint32_t>(changeType(VT_UI4).v_.u); }
int64_t Variant::toInt64() const { return changeType(VT_I8).v_.i; }
uint64_t Variant::toUInt64() const { return changeType(VT_UI8).v_.u; }
DATE Variant::toDate() const { return changeType(VT_DATE).v_.d; }

double Variant::toDouble() const
{
    if (isByRef()) return dereferenced().toDouble();
    if (isReal(vt_)) return v_.d;
    // An error code is not a number here and ends in the mismatch below, as does VT_NULL.
    if (isSignedInt(vt_) && vt_ != VT_ERROR) return static_cast<double>(v_.i);
    if (isUnsignedInt(vt_)) return static_cast<double>(v_.u);
    switch (vt_) {
    case VT_EMPTY: return 0;
    case VT_BOOL: return static_cast<double>(v_.i);
    case VT_CY: return static_cast<double>(v_.i) / 10000.0;
    case VT_BSTR: {
        auto n = parseNumber(text_);
        if (!n) mismatch(VT_R8);
        return n->d;
    }
    default: mismatch(VT_R8);
    }
}

Currency Variant::toCurrency() const
{
    if (isByRef()) return dereferenced().toCurrency();
    if (vt_ == VT_CY) return {v_.i};
    // The largest int64_t divided by 10000, as the scaled amount has to fit 64 bits.
    constexpr long double limit = 922337203685477.5807L;
    long double value;
    if ((isSignedInt(vt_) && vt_ != VT_ERROR) || vt_ == VT_BOOL) {
        value = static_cast<long double>(v_.i);
    } else if (isUnsignedInt(vt_)) {
        value = static_cast<long double>(v_.u);
    } else if (vt_ == VT_EMPTY) {
        value = 0;
    } else if (isReal(vt_) || vt_ == VT_BSTR) {
        value = static_cast<long double>(toDouble());
    } else {
        mismatch(VT_CY);
    }
    // The negated comparison also refuses NaN, which would fail a plain test for being too large.
    if (!(std::fabs(value) <= limit)) throw ComError(DISP_E_OVERFLOW, IID_NULL, "Value out of the range of VT_CY");
    // Rounds to four decimals, ties to even: 1.23456 becomes 12345.6, then 12346, which stands for
    // 1.2346.
    return {static_cast<int64_t>(std::nearbyint(value * 10000.0L))};
}

std::string Variant::toString() const
{
    if (isByRef()) return dereferenced().toString();
    char buf[64];
    auto chars = [&](auto value) {
        // to_chars ignores the locale and writes the shortest digits that read back to the same
        // value; 64 characters are ample for that.
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
        return std::string(buf, ec == std::errc() ? p : buf);
    };
    if (isSignedInt(vt_) && vt_ != VT_ERROR) return chars(v_.i);
    if (isUnsignedInt(vt_)) return chars(v_.u);
    switch (vt_) {
    case VT_EMPTY: return {};
    case VT_BSTR: return text_;
    case VT_BOOL: return v_.i ? "True" : "False";
    // Narrowed back to float first, so that 0.1f prints as 0.1 and not with the extra digits of
    // its double form.
    case VT_R4: return chars(static_cast<float>(v_.d));
    case VT_R8: return chars(v_.d);
    case VT_DATE: return formatDate(v_.d);
    case VT_CY: {
        const int64_t whole = v_.i / 10000;
        int64_t frac = v_.i % 10000;
        // Truncation loses the sign when the whole part is 0: -5000 gives whole 0 and fraction
        // -5000, so the minus is written by hand and the result is -0.5.
        std::string s = (v_.i < 0 && whole == 0) ? "-0" : chars(whole);
        if (frac != 0) {
            if (frac < 0) frac = -frac;
            // Four digits with leading zeros keep the decimal places right: 10005 gives "0005" and
            // so 1.0005, while 123400 gives "3400", cut to 12.34.
            std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(frac));
            std::string f(buf);
            while (!f.empty() && f.back() == '0') f.pop_back();
            s += "." + f;
        }
        return s;
    }
    default: mismatch(VT_BSTR);
    }
}

// Equality is strict about type: an int 1 and a double 1.0 differ. References are equal when they
// point at the same storage with the same length, whatever it contains, and objects when the
// pointers are the same.
bool operator==(const Variant& a, const Variant& b)
{
    if (a.vt_ != b.vt_) return false;
    if (a.isByRef()) return a.v_.p == b.v_.p && a.refLength_ == b.refLength_;
    // An array tag implies a non-null array_: the array constructor sets both, and a move resets
    // the tag of the source.
    if (a.isArray()) return *a.array_ == *b.array_;
    switch (a.vt_) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_BSTR: return a.text_ == b.text_;
    case VT_UNKNOWN:
    case VT_DISPATCH: return a.object_.get() == b.object_.get();
    // Compared as doubles and not as bits, so 0.0 equals -0.0 and NaN does not equal itself.
    case VT_R4:
    case VT_R8:
    case VT_DATE: return a.v_.d == b.v_.d;
    // Comparing all 64 bits works because values were widened the same way for a given type when
    // stored.
    default: return a.v_.u == b.v_.u;
    }
}

std::string varTypeName(VARTYPE vt)
{
    // Indexed by the type code, so the order must follow VarEnum. "VT_15" fills the unused code 15
    // and keeps VT_I1 at 16.
    static const char* const names[] = {"VT_EMPTY", "VT_NULL", "VT_I2", "VT_I4", "VT_R4", "VT_R8",
                                        "VT_CY", "VT_DATE", "VT_BSTR", "VT_DISPATCH", "VT_ERROR", "VT_BOOL",
                                        "VT_VARIANT", "VT_UNKNOWN", "VT_DECIMAL", "VT_15", "VT_I1", "VT_UI1",
                                        "VT_UI2", "VT_UI4", "VT_I8", "VT_UI8", "VT_INT", "VT_UINT"};
    std::string s;
    if (vt & VT_BYREF) s += "VT_BYREF|";
    if (vt & VT_ARRAY) s += "VT_ARRAY|";
    // Strips the flags to get the table index: 0x2011 has the array flag and base 17, giving
    // "VT_ARRAY|VT_UI1". A base past the table is written as its number, such as "VT_24".
    const unsigned base = vt & VT_TYPEMASK;
    if (base < std::size(names)) {
        s += names[base];
    } else {
        s += "VT_" + std::to_string(base);
    }
    return s;
}

}  // namespace kv::com
