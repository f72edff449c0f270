/*
 * Builds the pieces of a where clause, literals and field references, and orders the values
 * offered for it. Quoting depends on the field's kind, not on the value's own type.
 */
#include "tables/WhereLiteral.h"

#include <variant>

namespace kv::tables {

using kv::engine::FieldValue;

QString FormatWhereLiteral(const FieldValue& value, bool numeric)
{
    if (numeric) {
        const auto number = kv::engine::toNumber(value);
        if (!number) return {};
        // Printed from the integer itself, because a double would turn 9007199254740993 into
        // 9007199254740992.
        if (const auto* whole = std::get_if<int64_t>(&value)) return QString::number(*whole);
        return QString::fromStdString(kv::engine::toText(FieldValue(*number)));
    }
    if (kv::engine::isNull(value)) return QStringLiteral("''");
    QString text = QString::fromStdString(kv::engine::toText(value));
    // O'Brien becomes 'O''Brien', so the inner quote does not end the literal.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

bool CompareUniqueValues(const FieldValue& a, const FieldValue& b)
{
    // Two nulls give false both ways, which sorting needs for equal elements.
    if (kv::engine::isNull(a) || kv::engine::isNull(b)) return kv::engine::isNull(a) && !kv::engine::isNull(b);
    const auto* ta = std::get_if<std::string>(&a);
    const auto* tb = std::get_if<std::string>(&b);
    if (ta && tb) return QString::localeAwareCompare(QString::fromStdString(*ta), QString::fromStdString(*tb)) < 0;
    const auto na = kv::engine::toNumber(a);
    const auto nb = kv::engine::toNumber(b);
    if (!na || !nb) return false;
    // Whole numbers past 2^53 keep their order exactly.
    const auto* ia = std::get_if<int64_t>(&a);
    const auto* ib = std::get_if<int64_t>(&b);
    if (ia && ib) return *ia < *ib;
    return *na < *nb;
}

QString WhereFieldReference(const QString& name)
{
    // Only a closing bracket would end the bracketed form early, so A[B still becomes [A[B].
    if (!name.contains(QLatin1Char(']'))) return QLatin1Char('[') + name + QLatin1Char(']');
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace kv::tables
