/*
 * Turns a SummaryTable into a text file or a dBase file. The text path builds the whole output in
 * memory and hands it to the atomic writer at once. The dBase path first scans the rows to size
 * each column, then lets fillNewDbfTable pull them one by one through a callback. Both report
 * failure by returning false, with the message in reason if the caller passed one.
 */
#include "tables/SummaryOutput.h"

#include <algorithm>
#include <cmath>

#include "engine/sources/DbfTableFill.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/data/IFeature.h"
#include "platform/com/ComError.h"
#include "platform/files/AtomicFile.h"
#include "tables/SummaryStatistics.h"

namespace kv::tables {

using kv::com::ComPtr;
using kv::engine::FieldValue;

SummaryOutputKind summaryOutputKind(const QString& path)
{
    const QString end = path.right(4);
    if (end.compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0 ||
        end.compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0)
        return SummaryOutputKind::Text;
    if (end.compare(QLatin1String(".dbf"), Qt::CaseInsensitive) == 0) return SummaryOutputKind::Dbase;
    return SummaryOutputKind::None;
}

namespace {

QString quotedCell(QString text)
{
    static const QString active = QStringLiteral("=+-@\t\r");
    // The apostrophe goes in before the quoting, so it ends up inside the cell: =A"1 is written as
    // "'=A""1".
    if (!text.isEmpty() && active.contains(text.front())) text.prepend(QLatin1Char('\''));
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString csvCell(const FieldValue& value, int type)
{
    if (kv::engine::isNull(value)) return {};
    if (type == kSummaryText) return quotedCell(QString::fromStdString(kv::engine::toText(value)));
    double x;
    // A value that gives no number leaves the cell empty, like a null, and the columns after it
    // stay in place.
    if (!SummaryNumber(value, x)) return {};
    // The cast drops any fraction toward zero, so 2.9 in an integer column is written as 2.
    return type == kSummaryInteger ? QString::number(static_cast<long long>(x)) : SummaryNumberText(x);
}

}  // namespace

QByteArray SummaryCsvText(const SummaryTable& table)
{
    QString out;
    for (size_t j = 0; j < table.names.size(); ++j) {
        if (j) out += QLatin1Char(',');
        out += quotedCell(table.names[j]);
    }
    for (const auto& row : table.rows) {
        out += QLatin1String("\r\n");
        // Cells beyond the known types are dropped; a short row gives a line with fewer cells.
        for (size_t j = 0; j < row.size() && j < table.types.size(); ++j) {
            if (j) out += QLatin1Char(',');
            out += csvCell(row[j], table.types[j]);
        }
    }
    return out.toUtf8();
}

bool WriteSummaryText(const QString& path, const SummaryTable& table, QString* reason)
{
    QString why;
    if (kv::files::writeFileAtomically(path, SummaryCsvText(table), &why)) return true;
    if (reason) *reason = QStringLiteral("%1 could not be written: %2").arg(path, why);
    return false;
}

namespace {

constexpr int kTextWidth = 50;
constexpr int kMaxTextWidth = 254;
constexpr int kRealWidth = 19;
constexpr int kRealDecimals = 11;

// Needs a type for each name, since types is indexed by the name's column.
ComPtr<IField> summaryField(const SummaryTable& table, size_t j)
{
    const std::string name = table.names[j].toStdString();
    switch (table.types[j]) {
    case kSummaryInteger: return kv::com::make<kv::engine::FieldDefinition>(name, kv::engine::kFieldTypeInt32, 9).query<IField>();
    case kSummaryDouble: {
        // The integer digits of the largest number, its sign and the point
        // must fit beside the decimals, or the number would not be written.
        double largest = 0;
        for (const auto& row : table.rows) {
            double x;
            if (j < row.size() && SummaryNumber(row[j], x)) largest = std::max(largest, std::fabs(x));
        }
        // Numbers below 1 take one integer digit, which also keeps log10 away from zero. A largest
        // value of 100000000 has 9 digits and leaves 19 - 2 - 9 = 8 decimals; 12345.6 has 5 and
        // would leave 12, cut to 11. From 17 digits on no decimals remain.
        const int digits = largest < 1 ? 1 : int(std::floor(std::log10(largest))) + 1;
        const int decimals = std::clamp(kRealWidth - 2 - digits, 0, kRealDecimals);
        return kv::com::make<kv::engine::FieldDefinition>(name, kv::engine::kFieldTypeDouble, kRealWidth, decimals)
            .query<IField>();
    }
    default: {
        // Measured in bytes of the converted text, not in characters, so accented letters in UTF-8
        // count more than once.
        size_t longest = 0;
        for (const auto& row : table.rows)
            if (j < row.size() && !kv::engine::isNull(row[j])) longest = std::max(longest, kv::engine::toText(row[j]).size());
        // A longest text of 30 bytes gives width 50, 120 gives 120, and 300 gives 254.
        const int width = std::clamp(int(longest), kTextWidth, kMaxTextWidth);
        return kv::com::make<kv::engine::FieldDefinition>(name, kv::engine::kFieldTypeText, width).query<IField>();
    }
    }
}

}  // namespace

bool WriteSummaryDbase(const QString& path, const SummaryTable& table, QString* reason)
{
    auto fail = [&](const std::string& why) {
        if (reason) *reason = QString::fromStdString(why);
        return false;
    };
    try {
        auto fields = kv::com::make<kv::engine::FieldsEdit>();
        for (size_t j = 0; j < table.names.size(); ++j) fields->add(summaryField(table, j));
        size_t next = 0;
        // Hands out the rows once, in order, and returns false at the end. It holds next and table
        // by reference, so it must not outlive this call.
        auto nextRow = [&](std::vector<FieldValue>& values) {
            if (next == table.rows.size()) return false;
            const auto& row = table.rows[next++];
            // Cells beyond the named columns are cut off, so a row never carries more values than
            // the table has fields; a short row is passed on short.
            values.assign(row.begin(), row.begin() + std::ptrdiff_t(std::min(row.size(), table.names.size())));
            return true;
        };
        std::string why;
        if (kv::engine::fillNewDbfTable(path.toStdString(), fields.query<IFields>().get(), nextRow, {}, &why) !=
            kv::engine::DbfTableFill::Written)
            return fail(why);
        return true;
    } catch (const kv::com::ComError& e) {
        // A ComError becomes an ordinary false result here, and the path is named when the error
        // has no text of its own. Other exceptions pass through to the caller.
        return fail(e.text().empty() ? path.toStdString() + " could not be written" : e.text());
    }
}

}  // namespace kv::tables
