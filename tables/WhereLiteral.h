#pragma once
// The texts that Select By Attributes lists for a field's values and inserts
// into a where clause, and their order in the list.
#include <QString>

#include "engine/data/FieldValue.h"

namespace kv::tables {

// A numeric field's value as a number in the C form ("12.5"; the clause
// reads numbers so in every locale), without quotes; anything else in single
// quotes with inner quotes doubled, so a value such as x' OR '1'='1 stays one
// literal. NULL of a text field gives ''; a value that is no number in a
// numeric field gives the empty text.
QString FormatWhereLiteral(const kv::engine::FieldValue& value, bool numeric);

// Whether a goes before b in the value list: NULL first, numbers by value,
// texts by the user's collation (case-sensitive); a number and a text compare
// by the number the text stands for, and are not ordered when it stands for none.
bool CompareUniqueValues(const kv::engine::FieldValue& a, const kv::engine::FieldValue& b);

// How a field is written in a clause: [NAME], or "NA]ME" (inner double quotes
// doubled) for a name that a bracket cannot hold.
QString WhereFieldReference(const QString& name);

}  // namespace kv::tables
