#pragma once
// Values of geodatabase rows as the component layer hands them out: one
// Variant per field, decided by the field's stored type. Writing converts
// what callers give: numbers from any numeric Variant or from a text that is
// wholly a number (else 0), small integers clamped to their range, texts
// from any Variant, dates from dates, numbers or date texts.
#include <cstdint>

#include "filegdb/api/GdbRow.h"
#include "filegdb/api/GdbTable.h"
#include "platform/com/Variant.h"

namespace kv::filegdb {

int32_t variantToInt(const kv::com::Variant& v, int32_t fallback);
float variantToFloat(const kv::com::Variant& v, float fallback);
double variantToDouble(const kv::com::Variant& v, double fallback);

// The value of table field `field` of `row`: VT_EMPTY for null or unreadable
// values; the object identifier and the geometry are not ordinary values.
kv::com::Variant readRowValue(const GdbTable& table, const GdbRow& row, int field);

// Writes `value` into table field `field`: VT_EMPTY and VT_NULL store null;
// the geometry field takes WKB bytes (VT_ARRAY of VT_UI1). 0, or -1 for a
// geometry that cannot be stored. A date that cannot be read is not written
// and gives -1 too, so that the caller can say so.
int writeRowValue(const GdbTable& table, GdbRow& row, int field, const kv::com::Variant& value);

}  // namespace kv::filegdb
