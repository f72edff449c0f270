/*
 * Turns the rows of a table into a point feature class, taking X, Y and, if asked, Z from chosen
 * fields, and helps a caller to choose those fields. Untyped text tables are read twice: first to
 * find which text columns hold only numbers, then to write the points. Both passes judge values
 * through CoordinateOfValue with the same decimal comma setting, so a row counts as usable in both
 * or in neither. Cancelling or an exception while writing removes the new files; rows without a
 * usable coordinate are just left out and reported.
 */
#include "tools/AddXYData.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <climits>
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "common/data/OutputFeatureClass.h"
#include "engine/formats/DataFormat.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"
#include "tools/NewOutputFiles.h"
#include "tools/TextFieldLimit.h"

using kv::com::ComPtr;

namespace kv::tools {

// Tries the engine's own reading first and the user's locale only when that fails, so localComma
// never changes a value that already reads as a number. Under a decimal comma, "12,5" then becomes
// 12.5, while "1.234,5" is refused for its group separator.
std::optional<double> CoordinateOfValue(const kv::engine::FieldValue& value, bool localComma)
{
    std::optional<double> n = kv::engine::toNumber(value);
    if (!n && localComma)
        if (const auto* s = std::get_if<std::string>(&value)) {
            // As the user's locale writes it, without thousands separators:
            // "1.234" under a decimal comma is no coordinate anyone means.
            QLocale locale;
            locale.setNumberOptions(QLocale::RejectGroupSeparator);
            bool ok = false;
            const double v = locale.toDouble(QString::fromStdString(*s).trimmed(), &ok);
            if (ok) n = v;
        }
    // Infinity and NaN can come out of a number parser too, but are no place on a map, so they
    // count as no number.
    if (n && std::isfinite(*n)) return n;
    return std::nullopt;
}

// True only when the locale writes a decimal comma, the table is untyped and its header is parted
// by semicolons or tabs. If commas part the fields, "12,5" has already been split in two.
bool ReadsLocalDecimalComma(ITable* table)
{
    if (QLocale().decimalPoint() != QLatin1String(",")) return false;
    auto data = kv::com::query<ILayerDataSource>(table);
    if (!data || !IsUntypedTable(table)) return false;
    QFile file(QString::fromStdString(data->path()));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // At most 64 KB are read, so a longer header is judged by its beginning.
    const QByteArray header = file.readLine(64 * 1024);
    // The separators of the header outside quotes: GDAL parts the fields by
    // semicolons or tabs only when the header has no comma.
    int commas = 0, others = 0;
    bool quoted = false;
    for (const char c : header) {
        // A doubled quote inside a quoted name flips the flag twice and leaves it right.
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == ',') ++commas;
        else if (!quoted && (c == ';' || c == '\t')) ++others;
    }
    // "X;Y;NAME" gives true; a single comma outside quotes gives false, and so does a header with
    // one column, which has no separator at all.
    return others > 0 && commas == 0;
}

// Returns field positions for X and Y. For "id", "x", "LAT", "lon" the answer is (3, 2), since
// "lon" stands before "x" in the list of wanted names.
std::pair<int, int> GuessXYFields(const std::vector<std::string>& names)
{
    static constexpr std::string_view xNames[] = {"lon", "long", "lng", "longitude", "x", "easting", "east",
                                                  "point_x", "x_coord", "xcoord"};
    static constexpr std::string_view yNames[] = {"lat", "latitude", "y", "northing", "north", "point_y", "y_coord",
                                                  "ycoord"};
    auto fold = [](std::string s) {
        // Folds ASCII letters only, so the user's locale cannot change which names match.
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    auto find = [&](const auto& wanted) {
        // The earliest name of the list wins, whatever the field order.
        for (std::string_view w : wanted)
            for (size_t i = 0; i < names.size(); ++i)
                if (fold(names[i]) == w) return static_cast<int>(i);
        return -1;
    };
    const int n = static_cast<int>(names.size());
    int x = find(xNames), y = find(yNames);
    // One match alone is dropped too: "id", "lon", "note" gives (0, 1), not "lon" paired with a
    // guess. A single field serves as both X and Y, and no fields give (-1, -1).
    if (x < 0 || y < 0 || x == y) {
        x = n > 0 ? 0 : -1;
        y = n > 1 ? 1 : x;
    }
    return {x, y};
}

// The key is refused before the numeric test, as it numbers rows and places nothing. Text is
// allowed only in untyped tables, where numbers may arrive as text.
bool CanHoldCoordinates(int32_t fieldType, bool untypedTable)
{
    if (fieldType == kv::engine::kObjectIdFieldType) return false;
    return kv::engine::isNumericFieldType(fieldType) || (untypedTable && kv::engine::isTextFieldType(fieldType));
}

// Goes by the format registered for the path's ending and never looks at the content. A table
// without a data source, or with an unknown ending, counts as typed.
bool IsUntypedTable(ITable* table)
{
    auto data = kv::com::query<ILayerDataSource>(table);
    if (!data) return false;
    const kv::engine::DataFormat* format = kv::engine::dataFormats().forEnding(data->path());
    if (!format) return false;
    const std::string_view id = format->id();
    return id == "csv" || id == "text";
}

// progress may be empty and cancel may be null; both are tested before use. Cancel is looked at
// once per row in both passes. Nothing is created until the first pass is over, so a cancel there
// has no files to remove.
XYOutcome WriteXYPoints(const XYRequest& request, const std::function<void(int)>& progress,
                        const std::atomic<bool>* cancel)
{
    XYOutcome outcome;
    const QString name = QFileInfo(request.path).fileName();
    ComPtr<IFields> source = request.table ? request.table->tableFields() : nullptr;
    if (!source) {
        outcome.message = QStringLiteral("%1 was not written: the table cannot be read.").arg(name);
        return outcome;
    }
    // A text column of an untyped table whose every value is a number is a
    // number column: integers when all are whole numbers written without a
    // decimal sign (and no leading zero, which codes keep), else reals.
    const bool untyped = IsUntypedTable(request.table);
    const bool localComma = ReadsLocalDecimalComma(request.table);
    enum class Column { Keep, Integer, Real };
    std::vector<Column> column(static_cast<size_t>(source->count()), Column::Keep);
    if (untyped) {
        // A state only moves from 0 to 1 to 2, or to -1, which is final. "7", "12", "3.5" ends at
        // 2 and becomes Real; "7", "n/a" ends at -1 and stays text.
        std::vector<int> state(column.size(), 0);  // 0 nothing seen, 1 integers, 2 reals, -1 text
        ComPtr<ITableCursor> rows = request.table->rows(nullptr);
        for (ComPtr<ITableRow> row = rows ? rows->nextRow() : nullptr; row; row = rows->nextRow()) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                outcome.result = XYOutcome::Cancelled;
                return outcome;
            }
            // A row left out for want of a place ("abc" as its X) types no
            // column: its X column stays a number column like the rest.
            if (!CoordinateOfValue(row->value(request.xField), localComma) ||
                !CoordinateOfValue(row->value(request.yField), localComma) ||
                (request.zField >= 0 && !CoordinateOfValue(row->value(request.zField), localComma)))
                continue;
            for (size_t i = 0; i < column.size(); ++i) {
                if (state[i] < 0) continue;
                const kv::engine::FieldValue v = row->value(static_cast<int32_t>(i));
                const auto* text = std::get_if<std::string>(&v);
                if (!text) continue;
                const QString t = QString::fromStdString(*text).trimmed();
                // Empty cells have no vote, so a column with nothing but empty cells stays at 0
                // and keeps its type.
                if (t.isEmpty()) continue;
                if (!CoordinateOfValue(v, localComma)) {
                    state[i] = -1;
                    continue;
                }
                bool whole = false;
                const qlonglong k = t.toLongLong(&whole);
                // Skips a minus sign, so "-05" counts as a code like "05". "0" has no second digit
                // and "0.5" has a point after the zero, so both remain numbers.
                const qsizetype lead = t.startsWith(QLatin1Char('-')) ? 1 : 0;
                const bool code = t.size() > lead + 1 && t[lead] == QLatin1Char('0') && t[lead + 1].isDigit();
                if (code) {
                    state[i] = -1;
                    continue;
                }
                // The output's integer field has 32 bits: 3000000000 is whole but makes the column
                // Real. max keeps a column at 2 once a real has been seen.
                if (whole && k >= INT32_MIN && k <= INT32_MAX) state[i] = std::max(state[i], 1);
                else
                    state[i] = 2;
            }
        }
        for (size_t i = 0; i < column.size(); ++i)
            column[i] = state[i] == 1 ? Column::Integer : state[i] == 2 ? Column::Real : Column::Keep;
    }

    // The table's fields without its key; text fields get the output's text
    // width. The table's own descriptions stay as they are.
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    // This list and the two after it grow together, one entry for each output field, and must stay
    // the same length. With the key at table position 0, output field 0 has from[0] = 1.
    std::vector<int32_t> from;  // output position -> table position
    std::vector<bool> text;
    std::vector<Column> as;
    for (int32_t i = 0, n = source->count(); i < n; ++i) {
        ComPtr<IField> f = source->field(i);
        if (!f || f->type() == kv::engine::kObjectIdFieldType) continue;
        const Column c = column[static_cast<size_t>(i)];
        // A column turned into numbers is no longer text, so it gets neither the text width nor
        // the shortening below.
        const bool isText = c == Column::Keep && kv::engine::isTextFieldType(f->type());
        int32_t precision = 0;
        if (auto p = f.query<IFieldPrecision>()) precision = p->precision();
        if (c == Column::Integer)
            fields->add(kv::com::make<kv::engine::FieldDefinition>(f->name(), kv::engine::kFieldTypeInt32, 10, 0)
                            .query<IField>());
        else if (c == Column::Real)
            fields->add(kv::com::make<kv::engine::FieldDefinition>(f->name(), kv::engine::kFieldTypeDouble, 24, 15)
                            .query<IField>());
        else
            fields->add(kv::com::make<kv::engine::FieldDefinition>(f->name(), f->type(),
                                                                   isText ? kOutputTextFieldLength : f->length(), precision)
                            .query<IField>());
        from.push_back(i);
        text.push_back(isText);
        as.push_back(c);
    }
    const bool withZ = request.zField >= 0;
    // Made before the output is created, so that files already there can be told from the new ones
    // when undo removes them.
    const NewOutputFiles newFiles(request.path);
    QString reason;
    ComPtr<IFeatureClass> out = CreateOutputFeatureClass(false, nullptr, request.path, kGeometryPoint, fields.get(),
                                                         request.sr, 65001, withZ ? 1 : 2, &reason);
    if (!out) {
        outcome.message = newFiles.withKeptWords(QStringLiteral("%1 could not be created: %2").arg(name, reason));
        return outcome;
    }
    auto edit = kv::com::query<IFeatureClassEdit>(out);
    // Both pointers refer to the output, so both are let go before its files are removed. outcome
    // is changed by reference; the returned copy serves only the cancel path.
    auto undo = [&](XYOutcome::Result result) {
        out = nullptr;
        edit = nullptr;
        newFiles.removeNew();
        outcome.result = result;
        return outcome;
    };

    // One buffer serves all rows. Its layout of a single point stays fixed, and the loop only
    // replaces the coordinates.
    kv::engine::GeometryBuffer point;
    point.type = kv::engine::GeometryType::Point;
    point.hasZ = withZ;
    point.xy.assign(2, 0.0);
    if (withZ) point.z.assign(1, 0.0);
    point.pathStart = {0, 1};
    point.partStart = {0, 1};
    point.partType = {kv::engine::GeometryType::Point};
    const int64_t total = request.table->rowCount();
    int64_t seen = 0;
    int shown = 0;
    if (progress) progress(0);
    try {
        ComPtr<ITableCursor> rows = request.table->rows(nullptr);
        for (ComPtr<ITableRow> row = rows ? rows->nextRow() : nullptr; row; row = rows->nextRow()) {
            if (cancel && cancel->load(std::memory_order_relaxed)) return undo(XYOutcome::Cancelled);
            // Counts every row, left out or not, so the numbers reported to the user start at 1
            // and follow the table's order.
            ++seen;
            const std::optional<double> x = CoordinateOfValue(row->value(request.xField), localComma);
            const std::optional<double> y = CoordinateOfValue(row->value(request.yField), localComma);
            // Without Z a 0.0 stands in, just so the check below passes; it is never written to
            // the point.
            const std::optional<double> z = withZ ? CoordinateOfValue(row->value(request.zField), localComma) : 0.0;
            if (!x || !y || !z) {
                // No place to put it: left out and told, never put at 0.
                if (outcome.leftOutRows.size() < 10) outcome.leftOutRows.push_back(seen);
                // The count goes on after the list of row numbers has stopped at ten.
                ++outcome.leftOut;
                continue;
            }
            point.xy[0] = *x;
            point.xy[1] = *y;
            if (withZ) point.z[0] = *z;
            ComPtr<IFeature> feature = out->newFeature();
            if (!feature) continue;
            feature->setGeometry(kv::engine::makeGeometry(point, request.sr).get());
            for (size_t k = 0; k < from.size(); ++k) {
                kv::engine::FieldValue value = row->value(from[k]);
                if (as[k] != Column::Keep) {
                    const std::optional<double> n = CoordinateOfValue(value, localComma);
                    // An empty cell in a number column becomes an empty value, not 0. The cast
                    // loses nothing, as the first pass let only whole numbers into Integer
                    // columns.
                    value = !n ? kv::engine::FieldValue()
                               : as[k] == Column::Integer ? kv::engine::FieldValue(static_cast<int64_t>(*n))
                                                          : kv::engine::FieldValue(*n);
                }
                if (text[k])
                    if (auto* s = std::get_if<std::string>(&value); s && FitOutputText(*s)) ++outcome.shortened;
                feature->setValue(int32_t(k), value);
            }
            feature->store();
            ++outcome.points;
            if (total > 0) {
                // Row 50 of 200 gives 25. The cap holds if the table has more rows than it
                // announced, and progress is called only when the percentage rises.
                const int now = int(std::min<int64_t>(100, seen * 100 / total));
                if (now > shown && progress) progress(shown = now);
            }
        }
        // Inside the try, so an error in this last write also removes the files and is reported.
        if (edit) edit->flush();
    } catch (const std::exception& e) {
        const QString why = QString::fromStdString(kv::com::errorText(e));
        undo(XYOutcome::Failed);
        outcome.message = newFiles.withKeptWords(QStringLiteral("Writing %1 failed: %2").arg(name, why));
        return outcome;
    }
    if (progress) progress(100);
    outcome.result = XYOutcome::Written;
    if (outcome.leftOut > 0) {
        QStringList rows;
        for (const int64_t r : outcome.leftOutRows) rows << QString::number(r);
        // With 12 rows left out the message lists ten numbers and then "...".
        if (outcome.leftOut > static_cast<int64_t>(outcome.leftOutRows.size())) rows << QStringLiteral("...");
        const QString what = withZ ? QStringLiteral("X, Y or Z") : QStringLiteral("X or Y");
        // Counts are filled in first and the texts last in one call, so a "%1" in a file name is
        // not taken for a placeholder.
        outcome.message =
            outcome.leftOut == 1
                ? QStringLiteral("1 of %1 rows was left out of %2: its %3 is no number (row %4).")
                      .arg(seen)
                      .arg(name, what, rows.join(QStringLiteral(", ")))
                : QStringLiteral("%1 of %2 rows were left out of %3: their %4 is no number (rows %5).")
                      .arg(outcome.leftOut)
                      .arg(seen)
                      .arg(name, what, rows.join(QStringLiteral(", ")));
    }
    return outcome;
}

}  // namespace kv::tools
