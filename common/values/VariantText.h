#pragma once
// Display texts of field values: "<NULL>" for empty values, "T"/"F" for
// booleans, dates as year/month/day, real numbers with trailing zeros trimmed.
#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/com/Variant.h"

// Empty or null: "<NULL>"; text: itself; objects: empty; anything else in the
// user's locale (QLocale()), empty when it has no text form.
QString FormatVariantForDisplay(const kv::com::Variant& value);

// The display text of a field value. Real numbers go through `numberFormat` (a
// printf format with one floating-point conversion, "%f" when empty or unusable)
// with a point as decimal sign, then TrimTrailingZeros. Dates within the range
// of the date type give "%Y/%m/%d"; a date outside it leaves `text` unchanged.
// Returns true only when the value was a string.
bool FormatFieldValue(const QString& numberFormat, const kv::com::Variant& value, QString& text);

// The local date and time of a DATE value (days since 1899-12-30, time as the
// fraction); nothing for values outside the years 100 to 9999.
std::optional<QDateTime> DateTimeFromVariantDate(DATE date);
