/*
 * Builds the where clause for one field from a typed text. The caller parses the text once with
 * FindTextNumber and passes the result for each field; the field's type then decides between a
 * numeric comparison and a text one. An empty clause means the field is to be skipped.
 */
#include "tables/FindFeaturesClause.h"

#include <charconv>

#include "common/values/NumberText.h"

bool IsFindNumericType(int32_t type)
{
    // Masking the flag first makes 0x10003 test as 3.
    switch (type & ~0x10000) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 131: return true;
    default: return false;
    }
}

std::string FindClauseFieldName(const std::string& name)
{
    if (name.find(']') == std::string::npos) return "[" + name + "]";
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::optional<double> FindTextNumber(const QString& text)
{
    if (!IsNumberText(text)) return std::nullopt;
    const std::string s = text.trimmed().toStdString();
    const char* first = s.data();
    // from_chars takes no leading plus sign.
    if (!s.empty() && s[0] == '+') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
    // The whole text has to be used up: "12abc" stops at the "a" and gives none, as does a number
    // outside double's range.
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::string FindFeaturesClause(const std::string& fieldName, int32_t type, const QString& findText,
                               const std::optional<double>& number, bool wholeWord)
{
    const std::string field = FindClauseFieldName(fieldName);
    if (IsFindNumericType(type)) {
        // 12.5 on the field Size gives [Size] = 12.500000.
        if (!number) return {};
        // Six decimals, the C way whatever the user's locale.
        return field + " = " + QString::number(*number, 'f', 6).toStdString();
    }
    std::string literal;
    for (char c : findText.toStdString()) {
        // A doubled quote keeps the literal open: O'Hara becomes 'O''Hara'.
        if (c == '\'') literal += '\'';
        literal += c;
    }
    if (wholeWord) return field + " = '" + literal + "'";
    return field + " LIKE '%" + literal + "%'";
}
