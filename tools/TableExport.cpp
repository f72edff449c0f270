/*
 * Copies records one at a time from a feature layer, feature class or table into a text or dBase
 * file. ExportTableRecords opens a RecordReader on the request and hands it to writeText or
 * writeDbase by the path's ending; both pull rows through next() until it returns false and ask
 * the progress callback after a row whether to go on. TableExportCopyOf comes earlier, on the
 * thread that owns the source, and gathers what open() then reads in place of the source.
 */
#include "tools/TableExport.h"

#include <charconv>

#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/values/FieldTypes.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/formats/DataFormats.h"
#include "engine/sources/DbfTableFill.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/FilterRestriction.h"
#include "engine/data/IFeature.h"
#include "engine/data/IReadingCopy.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComError.h"
#include "platform/files/AtomicFile.h"

namespace kv::tools {

using kv::com::ComPtr;
using kv::engine::FieldValue;

bool IsDbaseExportPath(const QString& path) { return kv::engine::dataFormats().is(path.toStdString(), "dbase"); }

namespace {

// The records of the source one after another, each as the values of fields
// 0 to count - 1 (the shape is never part of a record).
class RecordReader {
public:
    bool open(const TableExportRequest& request)
    {
        // layerFields tells a layer's copy from a table's: TableExportCopyOf sets it for layers
        // only. A table's copy goes on to openData below.
        if (request.copy && request.copy->layerFields) {
            auto fc = kv::com::query<IFeatureClass>(request.copy->data.get());
            if (!fc) return false;
            fields_ = request.copy->layerFields;
            features_ = fc->search(kv::engine::restrictFilter(request.copy->filter.get(), request.copy->where).get());
            // Counted with the same filter and definition query as the search above, so that the
            // total given to progress matches the rows the cursor yields.
            total_ = CountFeaturesWhere(fc.get(), request.copy->filter.get(), request.copy->where);
            return features_ && fields_;
        }
        if (request.copy) return openData(request.copy->data.get(), request);
        if (auto layer = kv::com::query<IFeatureLayer>(request.source)) {
            ComPtr<IFeatureClass> fc = layer->featureClass();
            if (!fc) return false;
            fields_ = GetLayerFields(layer.get());
            ComPtr<IFeatureFilter> filter;
            // The filter stays null unless only the selection is wanted; cursor and count both get
            // it, so they speak of the same features.
            if (request.selectedOnly) filter = GetSelectionFilter(layer.query<IFeatureSelection>().get());
            features_ = OpenFeatureCursor(fc.get(), filter.get(), layer.get());
            total_ = CountFeatures(layer.get(), fc.get(), filter.get());
            return features_ && fields_;
        }
        // A source that is no ITableSource is taken to be the data itself.
        auto ts = kv::com::query<ITableSource>(request.source);
        return openData(ts ? ts->dataset().get() : request.source, request);
    }
    IFields* fields() const { return fields_.get(); }
    int64_t total() const { return total_; }

    // False at the end. A listed row the table no longer has is skipped.
    bool next(std::vector<FieldValue>& values)
    {
        const int32_t n = fields_->count();
        values.resize(size_t(n));
        // Feature records come from the cursor alone; only tables use the two ways below.
        if (features_) {
            ComPtr<IFeature> f = features_->next();
            if (!f) return false;
            for (int32_t i = 0; i < n; ++i) values[size_t(i)] = f->value(i);
            return true;
        }
        ComPtr<ITableRow> row;
        // rows_ is set only when no positions were listed. Otherwise the loop steps over positions
        // without a row: for 4, 9, 2 with no row 9 it gives rows 4 and 2, while total() still says
        // 3.
        if (rows_) {
            row = rows_->nextRow();
            if (!row) return false;
        } else {
            while (!row && at_ < positions_.size()) row = table_->row(positions_[at_++]);
            if (!row) return false;
        }
        for (int32_t i = 0; i < n; ++i) values[size_t(i)] = row->value(i);
        return true;
    }

private:
    // A stand-alone table's data (a table, or a feature class read as one).
    bool openData(IUnknown* data, const TableExportRequest& request)
    {
        // Asked before the feature class, so data offering both interfaces is read as a table.
        // Only this branch heeds request.rows.
        if (auto table = kv::com::query<ITable>(data)) {
            table_ = table;
            fields_ = table->tableFields();
            positions_ = request.rows;
            if (positions_.empty()) {
                rows_ = table->rows(nullptr);
                total_ = table->rowCount();
            } else {
                total_ = int64_t(positions_.size());
            }
            // With listed positions there is no cursor, so either of the two is enough to read
            // from.
            return fields_ && (rows_ || !positions_.empty());
        }
        if (auto fc = kv::com::query<IFeatureClass>(data)) {
            fields_ = fc->fields();
            features_ = fc->search(nullptr);
            total_ = fc->featureCount(nullptr);
            return features_ && fields_;
        }
        return false;
    }

    // After a successful open either features_ is set, or table_ together with rows_ or
    // positions_; next() relies on this to choose its way.
    ComPtr<IFields> fields_;
    ComPtr<IFeatureCursor> features_;
    ComPtr<ITable> table_;
    ComPtr<ITableCursor> rows_;
    std::vector<int32_t> positions_;
    size_t at_ = 0;
    // Serves progress only. The end of the records is decided by next(), never by this number.
    int64_t total_ = 0;
};

// Text values between double quotes, inner quotes doubled so that a reader
// finds the value's end; other values as the engine writes them (a point as
// decimal sign, whatever the locale); nulls as nothing.
void appendTextCell(QByteArray& line, const FieldValue& value, bool text)
{
    // This comes before any quoting, so a null leaves nothing between its commas while an empty
    // text is written as two quotes, and the two stay apart.
    if (kv::engine::isNull(value)) return;
    // Numbers straight into the line, as the engine writes them.
    char number[32];
    // Starts as an error so that a value that is neither an integer nor a double fails the test
    // below and goes through toText. The 32 characters hold any int64_t (at most 20) and any
    // double in its shortest form (at most 24).
    std::to_chars_result made{number, std::errc::invalid_argument};
    if (const auto* i = std::get_if<int64_t>(&value)) made = std::to_chars(number, number + sizeof number, *i);
    else if (const auto* d = std::get_if<double>(&value))
        made = std::to_chars(number, number + sizeof number, *d);
    // A number in a text column is not written here; it goes on to be quoted like that column's
    // other values.
    if (made.ec == std::errc() && !text) {
        line.append(number, qsizetype(made.ptr - number));
        return;
    }
    const std::string* own = std::get_if<std::string>(&value);
    // Declared outside the branch because cell may refer to it until the end; a value that is
    // already a string is used in place, without a copy.
    std::string converted;
    if (!own) converted = kv::engine::toText(value);
    const std::string& cell = own ? *own : converted;
    if (!text) {
        line.append(cell.data(), qsizetype(cell.size()));
        return;
    }
    line += '"';
    // The value 5" pipe comes out as "5"" pipe". Commas and line breaks need no change inside the
    // quotes.
    for (char c : cell) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

bool keepGoing(const TableExportRequest& r, int64_t done, int64_t total) { return !r.progress || r.progress(done, total); }

// Writes a header line of field names, then a line for each record. Leaving before commit(), on
// failure or cancel, keeps the old file as it was.
TableExportOutcome writeText(const TableExportRequest& request, RecordReader& reader, QString* reason)
{
    IFields* fields = reader.fields();
    const int32_t n = fields->count();
    std::vector<bool> quoted(static_cast<size_t>(n), false);
    QByteArray line;
    for (int32_t i = 0; i < n; ++i) {
        ComPtr<IField> f = fields->field(i);
        // Decided once from the field's type, not from each value. A missing field still gets its
        // comma, so the header lines up with the records.
        quoted[size_t(i)] = f && IsTextFieldType(f->type());
        if (i) line += ',';
        if (f) line += QByteArray::fromStdString(f->name());
    }
    kv::files::AtomicFile file(request.path);
    auto failed = [&] {
        if (reason) *reason = QStringLiteral("%1 could not be written: %2").arg(request.path, file.errorString());
        return TableExportOutcome::Failed;
    };
    if (!file.open()) return failed();
    // Lines gather in a buffer written a megabyte at a time, not a call per line.
    constexpr qsizetype kWriteAt = 1 << 20;
    line += "\r\n";
    std::vector<FieldValue> values;
    int64_t done = 0;
    while (reader.next(values)) {
        for (int32_t i = 0; i < n; ++i) {
            if (i) line += ',';
            appendTextCell(line, values[size_t(i)], quoted[size_t(i)]);
        }
        line += "\r\n";
        // Tested only after a whole record, so the buffer may run past a megabyte by part of a
        // line.
        if (line.size() >= kWriteAt) {
            if (!file.write(line)) return failed();
            line.clear();
        }
        if (!keepGoing(request, ++done, reader.total())) return TableExportOutcome::Cancelled;
    }
    // Writes what is left below the megabyte mark, which is the header alone when there were no
    // records.
    if (!file.write(line) || !file.commit()) return failed();
    return TableExportOutcome::Written;
}

TableExportOutcome writeDbase(const TableExportRequest& request, RecordReader& reader, QString* reason)
{
    // The table leaves out the key field: its columns are the other fields in order.
    std::vector<int32_t> kept;
    // With the key field first and two others after it, kept is {1, 2}, and nextRow puts record[1]
    // into values[0]. The full field list still goes to fillNewDbfTable, so the choice here must
    // match the columns made there.
    for (int32_t i = 0, n = reader.fields()->count(); i < n; ++i)
        if (ComPtr<IField> f = reader.fields()->field(i); f && f->type() != kv::engine::kObjectIdFieldType) kept.push_back(i);
    // Kept outside the lambda so that its storage is used again for each row.
    std::vector<FieldValue> record;
    auto nextRow = [&](std::vector<FieldValue>& values) {
        if (!reader.next(record)) return false;
        values.resize(kept.size());
        for (size_t j = 0; j < kept.size(); ++j) values[j] = record[size_t(kept[j])];
        return true;
    };
    int64_t done = 0;
    std::string why;
    switch (kv::engine::fillNewDbfTable(request.path.toStdString(), reader.fields(), nextRow,
                                        [&] { return keepGoing(request, ++done, reader.total()); }, &why)) {
    case kv::engine::DbfTableFill::Written: return TableExportOutcome::Written;
    case kv::engine::DbfTableFill::Cancelled: return TableExportOutcome::Cancelled;
    case kv::engine::DbfTableFill::Failed: break;
    }
    // Reached only after Failed, the one case that leaves the switch without returning.
    if (reason) *reason = QString::fromStdString(why);
    return TableExportOutcome::Failed;
}

}  // namespace

std::optional<TableExportCopy> TableExportCopyOf(const TableExportRequest& request)
{
    auto copyOf = [](IUnknown* data) {
        auto copyable = kv::com::query<IReadingCopy>(data);
        return copyable ? copyable->readingCopy() : ComPtr<IUnknown>();
    };
    TableExportCopy copy;
    if (auto layer = kv::com::query<IFeatureLayer>(request.source)) {
        ComPtr<IFeatureClass> fc = layer->featureClass();
        copy.data = copyOf(fc.get());
        copy.layerFields = GetLayerFields(layer.get());
        if (request.selectedOnly) copy.filter = GetSelectionFilter(layer.query<IFeatureSelection>().get());
        // Kept as text; open() joins it with the selection when it searches the copy.
        copy.where = layer->definitionQuery();
        // Without its fields, open() would take this for a table's copy and read every feature,
        // ignoring the selection and the definition query.
        if (!copy.layerFields) return std::nullopt;
    } else {
        auto ts = kv::com::query<ITableSource>(request.source);
        copy.data = copyOf(ts ? ts->dataset().get() : request.source);
    }
    // No reading copy could be had, so the caller has to export from the source itself.
    if (!copy.data) return std::nullopt;
    return copy;
}

TableExportOutcome ExportTableRecords(const TableExportRequest& request, QString* reason)
{
    // Covers opening, reading and writing alike. Exceptions of other types pass through to the
    // caller.
    try {
        RecordReader reader;
        if (!reader.open(request)) {
            if (reason) *reason = QStringLiteral("%1 was not written: the records cannot be read.").arg(request.path);
            return TableExportOutcome::Failed;
        }
        return IsDbaseExportPath(request.path) ? writeDbase(request, reader, reason) : writeText(request, reader, reason);
    } catch (const kv::com::ComError& e) {
        if (reason)
            *reason = e.text().empty() ? QStringLiteral("%1 could not be written.").arg(request.path)
                                       : QString::fromStdString(e.text());
        return TableExportOutcome::Failed;
    }
}

}  // namespace kv::tools
