#pragma once
// The where clause Find Features asks a layer's data with for one field: a
// number typed compares equal with numeric fields; any text is looked for in
// the other fields (equal to the value with whole word, anywhere in it
// otherwise, where % and _ stand for any run and any one character as the
// data's LIKE takes them). Names and texts are quoted so that any name or
// text stays one name and one literal.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

// Whether a field type code (the flag 0x10000 taken off first) is one of
// the numeric types Find compares as numbers.
bool IsFindNumericType(int32_t type);

// A field name as the where clause writes it: in brackets, or in double
// quotes (inner ones doubled) when the name holds a closing bracket.
std::string FindClauseFieldName(const std::string& name);

// The number a find text stands for (point as decimal sign), none when it is
// no number.
std::optional<double> FindTextNumber(const QString& text);

// The clause for one field; empty when the field is not searched (a numeric
// field while the text is no number).
std::string FindFeaturesClause(const std::string& fieldName, int32_t type, const QString& findText,
                               const std::optional<double>& number, bool wholeWord);
