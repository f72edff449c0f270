/*
 * Moves values between row fields and Variants, with the field's declared type choosing the
 * conversion in both directions. Numbers go through numberOf, which reduces each accepted input to
 * a double before the variantTo functions narrow it. Dates go through two helpers that translate
 * between calendar parts and day counts from 30 December 1899. A field is addressed by its
 * position in the table's field list, so the row has to belong to the table passed with it.
 * Writing only sets values on the row object; nothing here puts the row into its table.
 */
#include "filegdb/component/RowValues.h"

#include <cmath>

#include "filegdb/api/ShapeBuffer.h"
#include "platform/com/CivilDate.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"
#include "platform/com/SafeArray.h"

namespace kv::filegdb {

using kv::com::Variant;

namespace {

// A number from a numeric Variant or a text that is wholly a number.
bool numberOf(const Variant& in, double& out)
{
    // A by-reference Variant is resolved first, so that the switch sees the plain type. VT_BOOL is
    // not among the cases, so a boolean leaves the caller with its fallback.
    const Variant v = in.isByRef() ? in.dereferenced() : in;
    switch (v.vt()) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4:
    case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_R8:
    case VT_DATE: case VT_CY: case VT_DECIMAL: case VT_I8: case VT_UI8:
        // A conversion that throws is turned into false, so the variantTo functions answer with
        // their fallback instead of passing the exception on.
        try {
            out = v.toDouble();
            return true;
        } catch (const kv::com::ComError&) {
            return false;
        }
    case VT_BSTR:
        if (auto d = kv::com::doubleFromChars(v.stringValue())) {
            out = *d;
            return true;
        }
        return false;
    default: return false;
    }
}

const int64_t kDateEpoch = kv::com::daysFromCivil(1899, 12, 30);

// Seconds are rounded to whole ones. 29 December 1899 at 06:00 is day -1 with fraction 0.25 and
// gives -1.25, not -0.75.
double toAutomationDate(const GdbCalendarTime& t)
{
    const int64_t days = kv::com::daysFromCivil(t.year, unsigned(t.month), unsigned(t.day)) - kDateEpoch;
    const double fraction = (t.hour * 3600.0 + t.minute * 60.0 + std::round(t.second)) / 86400.0;
    // Dates before the epoch count their time forwards from the day's start.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

bool fromAutomationDate(double d, GdbCalendarTime& t)
{
    // The limits are the years 100 to 9999. The upper one still rounds to 23:59:59, so it cannot
    // carry into the year 10000. Rejecting NaN and infinity here also keeps them away from the
    // integer casts below.
    if (!std::isfinite(d) || d < -657434.0 || d > 2958465.99999) return false;
    const double whole = std::trunc(d);
    // The time of day is the size of the fraction whatever the sign: -1.25 gives day -1 and 21600
    // seconds, which is 06:00 on 29 December 1899.
    int64_t seconds = std::llround(std::fabs(d - whole) * 86400.0);
    int64_t days = static_cast<int64_t>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += d >= 0 ? 1 : -1;
    }
    int64_t y;
    unsigned m, dd;
    kv::com::civilFromDays(days + kDateEpoch, y, m, dd);
    t = {int(y), int(m), int(dd), int(seconds / 3600), int(seconds / 60 % 60), double(seconds % 60)};
    return true;
}

}  // namespace

int32_t variantToInt(const Variant& v, int32_t fallback)
{
    double d;
    // NaN and infinity take the fallback, not a limit of the range. Finite values lose their
    // fraction towards zero (-3.9 gives -3) and are clamped before the cast, because casting a
    // double outside the int32 range is undefined.
    if (!numberOf(v, d) || !std::isfinite(d)) return fallback;
    d = std::trunc(d);
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

float variantToFloat(const Variant& v, float fallback)
{
    double d;
    return numberOf(v, d) ? static_cast<float>(d) : fallback;
}

double variantToDouble(const Variant& v, double fallback)
{
    double d;
    return numberOf(v, d) ? d : fallback;
}

Variant readRowValue(const GdbTable& table, const GdbRow& row, int field)
{
    if (field < 0 || field >= static_cast<int>(table.fields().size())) return {};
    // The typed reads say when a value is null (kGdbNullValue): it stays empty.
    switch (table.fields()[size_t(field)].type) {
    // Both integer cases tell two failures apart: null gives an empty Variant, any other failed
    // read gives 0. The floating-point and date cases give an empty Variant for both.
    case GdbFieldType::SmallInteger: {
        int16_t v;
        const GdbResult r = row.getShort(field, v);
        return r == kGdbOk ? Variant(int(v)) : r == kGdbNullValue ? Variant() : Variant(0);
    }
    case GdbFieldType::Integer: {
        int32_t v;
        const GdbResult r = row.getInteger(field, v);
        return r == kGdbOk ? Variant(int(v)) : r == kGdbNullValue ? Variant() : Variant(0);
    }
    case GdbFieldType::Single: {
        float v;
        return row.getFloat(field, v) == kGdbOk ? Variant(v) : Variant();
    }
    case GdbFieldType::Double: {
        double v;
        return row.getDouble(field, v) == kGdbOk ? Variant(v) : Variant();
    }
    case GdbFieldType::Date: {
        GdbCalendarTime t;
        return row.getDate(field, t) == kGdbOk ? Variant::fromDate(toAutomationDate(t)) : Variant();
    }
    case GdbFieldType::String: case GdbFieldType::Guid: case GdbFieldType::GlobalId: case GdbFieldType::Xml: {
        std::string s;
        if (row.getString(field, s) == kGdbNullValue) return {};
        return Variant(std::move(s));
    }
    case GdbFieldType::Blob: case GdbFieldType::Raster: {
        std::vector<uint8_t> bytes;
        // A blob of zero length reads as empty, just like null, so writing the value back stores
        // null.
        if (row.getBinary(field, bytes) != kGdbOk || bytes.empty()) return {};
        return Variant(kv::com::SafeArray::ofBytes(std::move(bytes)));
    }
    case GdbFieldType::OID: case GdbFieldType::Geometry: return {};  // not ordinary values
    // Types without a case of their own are not decoded: a value that is present gives an empty
    // text, which the caller can still tell from null.
    default: {
        bool null = true;
        return row.isNull(field, null) == kGdbOk && !null ? Variant(std::string()) : Variant();
    }
    }
}

int writeRowValue(const GdbTable& table, GdbRow& row, int field, const Variant& in)
{
    if (field < 0 || field >= static_cast<int>(table.fields().size())) return -1;
    const GdbFieldDef& def = table.fields()[size_t(field)];
    const Variant value = in.isByRef() ? in.dereferenced() : in;
    // The object identifier is skipped and reported as success, so a caller can pass every field
    // through here.
    if (def.type == GdbFieldType::OID) return 0;
    const bool none = value.isEmpty() || value.isNull();
    // Geometry is handled before the general null case because its setNull result is reported,
    // while for other fields it is ignored.
    if (def.type == GdbFieldType::Geometry) {
        if (none) return row.setNull(field) == kGdbOk ? 0 : -1;
        if (!value.isArray() || value.array().elementType() != VT_UI1) return -1;
        const auto bytes = value.array().bytes();
        std::vector<uint8_t> shape;
        // A multipatch field takes its shape through the polygon converter; others pass on whether
        // the field stores Z and M. A negative result refuses the geometry, otherwise it is the
        // number of bytes handed to the row.
        const int used = def.geometry.type == GdbGeometryType::Multipatch
                             ? wkbPolygonToShapeBuffer(bytes.data(), bytes.size(), shape)
                             : wkbToShapeBuffer(bytes.data(), bytes.size(), shape, def.geometry.hasZ,
                                                def.geometry.hasM);
        if (used < 0) return -1;
        return row.setGeometry(shape.data(), size_t(used)) == kGdbOk ? 0 : -1;
    }
    if (none) {
        row.setNull(field);
        return 0;
    }
    switch (def.type) {
    case GdbFieldType::SmallInteger: {
        const int32_t v = variantToInt(value, 0);
        // The clamp has to come before the cast: 40000 is stored as 32767, where a bare cast would
        // wrap it to -25536.
        row.setShort(field, static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v));
        return 0;
    }
    case GdbFieldType::Integer: row.setInteger(field, variantToInt(value, 0)); return 0;
    case GdbFieldType::Single: row.setFloat(field, variantToFloat(value, 0)); return 0;
    case GdbFieldType::Double: row.setDouble(field, variantToDouble(value, 0)); return 0;
    case GdbFieldType::String: case GdbFieldType::Guid: case GdbFieldType::Xml: {
        std::string text;
        if (value.vt() == VT_BSTR) {
            text = value.stringValue();
        } else {
            // A value that has no text form leaves `text` empty, so the field gets an empty text,
            // not null.
            try {
                text = value.toString();
            } catch (const kv::com::ComError&) {
            }
        }
        row.setString(field, text);
        return 0;
    }
    case GdbFieldType::Date: {
        GdbCalendarTime t;
        double d = 0;
        bool ok = false;
        try {
            // A number counts as a day count: 2.5 is 1 January 1900 at 12:00. If the conversion
            // throws or the date is out of range, the row keeps what it held.
            d = value.vt() == VT_DATE ? value.toDate() : value.changeType(VT_DATE).toDate();
            ok = true;
        } catch (const kv::com::ComError&) {
        }
        if (!ok || !fromAutomationDate(d, t)) return -1;  // nothing written
        row.setDate(field, t);
        return 0;
    }
    case GdbFieldType::Blob:
        if (value.isArray() && value.array().elementType() == VT_UI1) {
            const auto b = value.array().bytes();
            row.setBinary(field, std::vector<uint8_t>(b.begin(), b.end()));
        }
        return 0;
    default: return 0;  // global identifiers are given by the driver
    }
}

}  // namespace kv::filegdb
