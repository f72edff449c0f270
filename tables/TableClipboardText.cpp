/*
 * Turns selected records into tab-separated text, splits pasted text back into values, and reads
 * and writes the clipboard's text. Both copy functions build a field list, write the heading from
 * it and then one line per record through the same helpers, so headings and values keep the same
 * columns. Missing data has two results: SelectedFeaturesText gives the heading alone, while
 * SelectedTableRowsText gives no text at all when the table or its field list cannot be had.
 */
#include "tables/TableClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "engine/carto/IFeatureLayer.h"
#include "platform/com/ComError.h"

namespace kv::tables {

using kv::com::ComPtr;

void TableTextBuilder::addLine(const std::vector<QString>& fields)
{
    // The TAB goes before every field but the first, so an empty field still keeps its place: a,
    // "", b becomes "a", two TABs, "b".
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) text_ += QLatin1Char('\t');
        text_ += fields[i];
    }
    text_ += QLatin1String("\r\n");
}

QString ClipboardValueText(const kv::engine::FieldValue& value)
{
    return QString::fromStdString(kv::engine::toText(value));
}

namespace {

// The heading line: the displayed fields' names, after the identifier
// field's name when its column is shown.
std::vector<QString> headingFields(const FieldList& list, bool withIdColumn)
{
    std::vector<QString> line;
    // Position -2 asks the list for the identifier field's name; the displayed fields count from
    // 0.
    if (withIdColumn) line.push_back(GetFieldListName(list, -2));
    for (int32_t i = 0, n = GetFieldListCount(list); i < n; ++i) line.push_back(GetFieldListName(list, i));
    return line;
}

// One record line. Only the displayed fields are read: the list's positions
// lead to the fields' indexes, so a field turned off never shifts a value
// under another field's name.
template <class Row>
std::vector<QString> recordFields(const FieldList& list, Row* row, int32_t id, bool withIdColumn)
{
    // A template because features and table rows are different types that both give values by
    // field index. The loop runs as in headingFields, which keeps each value under its name.
    std::vector<QString> line;
    if (withIdColumn) line.push_back(QString::number(id));
    for (int32_t i = 0, n = GetFieldListCount(list); i < n; ++i)
        line.push_back(ClipboardValueText(row->value(MapFieldListIndex(list, i))));
    return line;
}

}  // namespace

QString SelectedFeaturesText(IUnknown* layer, bool withIdColumn)
{
    FieldList list;
    BuildFieldList(list, layer, false);
    TableTextBuilder text;
    // Written before the checks below, so their early return still gives the heading line.
    text.addLine(headingFields(list, withIdColumn));
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    // No selection filter means nothing is selected (a missing filter would read every feature).
    ComPtr<IFeatureFilter> filter = GetSelectionFilter(kv::com::query<IFeatureSelection>(layer).get());
    ComPtr<IFeatureClass> features = featureLayer ? featureLayer->featureClass() : ComPtr<IFeatureClass>();
    if (!filter || !features) return text.text();
    ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(features.get(), filter.get(), layer);
    // Without a cursor the loop ends at once and the heading stands alone.
    while (ComPtr<IFeature> f = cursor ? cursor->next() : ComPtr<IFeature>())
        text.addLine(recordFields(list, f.get(), f->oid(), withIdColumn));
    return text.text();
}

std::optional<QString> SelectedTableRowsText(ITableSource* source, const std::vector<int32_t>& positions,
                                             bool withIdColumn)
{
    auto table = source ? kv::com::query<ITable>(source->dataset()) : ComPtr<ITable>();
    if (!table) return std::nullopt;
    FieldList list;
    // Only a ComError becomes "no text"; other exceptions pass on to the caller.
    try {
        BuildTableFieldList(list, source, false);
    } catch (const kv::com::ComError&) {
        return std::nullopt;
    }
    TableTextBuilder text;
    text.addLine(headingFields(list, withIdColumn));
    // Sorts a copy, since the caller's list is const. Duplicates stay: positions 5, 2, 5 give the
    // rows 2, 5, 5.
    std::vector<int32_t> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t position : sorted) {
        ComPtr<ITableRow> row = position >= 0 ? table->row(position) : ComPtr<ITableRow>();
        if (row) text.addLine(recordFields(list, row.get(), row->id(), withIdColumn));
    }
    return text.text();
}

std::vector<QString> SplitPasteText(QString text)
{
    // "1\r\n2\r\n" becomes "1\t2\t", loses its last TAB and gives 1 and 2. Only one TAB is
    // dropped, so "a\t\t" gives a and an empty value. A lone line feed does not separate values.
    text.replace(QLatin1String("\r\n"), QLatin1String("\t"));
    if (text.endsWith(QLatin1Char('\t'))) text.chop(1);
    // Needed because splitting an empty text would give one empty value instead of none.
    if (text.isEmpty()) return {};
    const QStringList items = text.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
    return {items.begin(), items.end()};
}

void PutClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

std::optional<QString> ClipboardText()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Tells a clipboard without text from one that holds an empty text.
    if (!mime || !mime->hasText()) return std::nullopt;
    return mime->text();
}

}  // namespace kv::tables
