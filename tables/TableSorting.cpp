#include "tables/TableSorting.h"

#include <QProgressDialog>
#include <algorithm>

#include "common/data/FeatureAccess.h"
#include "engine/data/IReadingCopy.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/LayerTableWindow.h"
#include "tables/StandaloneTableWindow.h"
#include "tables/TableSortJob.h"

using kv::tables::LayerTableWindow;
using kv::tables::StandaloneTableWindow;
using kv::com::ComPtr;
using kv::tables::TableWindow;
using namespace kv::ids;

namespace {

std::vector<SortKeySource> keysOf(TableWindow& window, const std::vector<int>& columns)
{
    CKvgrid& grid = *window.grid();
    std::vector<SortKeySource> keys;
    for (int column : columns) {
        const int data = grid.GetDataColumn(column);
        keys.push_back({grid.GetColumnKind(data), window.FieldOfDataColumn(data)});
    }
    return keys;
}

// The reader of a layer window's rows: all features, or the selected ones
// while only those are shown, through the layer's definition query. A large
// table is read from a copy of its own on the worker.
SortKeyReader readerFor(LayerTableWindow& window, std::vector<SortKeySource> keys, bool& readApart)
{
    ComPtr<IFeatureLayer> layer = window.layer();
    ComPtr<IFeatureClass> features = layer ? layer->featureClass() : ComPtr<IFeatureClass>();
    ComPtr<IFeatureFilter> filter;
    if (window.showMode() == 1) filter = GetSelectionFilter(layer.query<IFeatureSelection>().get());
    readApart = false;
    // A filter of the caller's own cannot be copied for the worker.
    if (window.recordsShown() > kSortAtOnceRows && (!filter || filter.query<IQueryFilter>()))
        if (auto source = features.query<IReadingCopy>())
            if (auto copy = source->readingCopy().query<IFeatureClass>()) {
                features = copy;
                readApart = true;
            }
    auto reader = SortKeyReader::overFeatures(features, filter.get(), layer ? layer->definitionQuery() : std::string(),
                                              std::move(keys));
    reader.setExpected(window.recordsShown());
    return reader;
}

// The reader of a stand-alone table's rows, keyed by their positions: all
// of them, or the selected ones while only those are shown.
SortKeyReader readerFor(StandaloneTableWindow& window, std::vector<SortKeySource> keys, bool& readApart)
{
    ComPtr<ITable> table = window.table();
    readApart = false;
    if (window.recordsShown() > kSortAtOnceRows)
        if (auto source = table.query<IReadingCopy>())
            if (auto copy = source->readingCopy().query<ITable>()) {
                table = copy;
                readApart = true;
            }
    const bool selectedOnly = window.showMode() == 1;
    auto reader = SortKeyReader::overTableRows(
        table, std::move(keys), selectedOnly ? window.selectedRecords() : std::vector<int32_t>(), selectedOnly);
    reader.setExpected(window.recordsShown());
    return reader;
}

SortKeyReader readerFor(TableWindow& window, std::vector<SortKeySource> keys, bool& readApart)
{
    if (auto* layerWindow = qobject_cast<LayerTableWindow*>(&window)) return readerFor(*layerWindow, std::move(keys), readApart);
    return readerFor(*qobject_cast<StandaloneTableWindow*>(&window), std::move(keys), readApart);
}

// Puts the rows in the order of the sorted keys (marks go with their rows).
// A sort of rows that were read again or reordered since it began (rowsVersion
// then) changes nothing, even when the same keys came back: its values and
// its column may be others now.
void applySortedKeys(TableWindow& window, const std::vector<int32_t>& sortedKeys, int column, bool ascending,
                     uint32_t rowsVersion)
{
    CKvgrid& grid = *window.grid();
    if (grid.rowsVersion() != rowsVersion || !grid.ReorderRowsByKeys(sortedKeys)) return;
    window.RowsReordered();
    grid.SetSortState(column, ascending);
    window.InvalidatePageCache();
}

void reportSortFailure(TableWindow& window, const QString& reason, const QString& details)
{
    kv::framework::UiSeam::messageBoxWithDetails(reason, details, window.windowTitle(),
                                                 kv::framework::MB_OK | kv::framework::MB_ICONERROR, &window);
}

// Sorts the rows of a window by the key columns: at once for a small table,
// else through a job with a progress window whose Cancel stops it.
void sortRowsNow(TableWindow& window, const std::vector<int>& keyColumns, int column, bool ascending)
{
    if (TableSortJob* running = RunningTableSort(window)) {
        running->cancel();
        delete running;
    }
    bool readApart = false;
    const uint32_t rowsVersion = window.grid()->rowsVersion();
    std::optional<SortKeyReader> reader;
    try {
        reader.emplace(readerFor(window, keysOf(window, keyColumns), readApart));
        if (window.recordsShown() <= kSortAtOnceRows) {
            while (reader->readSome(size_t(1) << 20)) {
            }
            const auto order = SortRowOrder(reader->columns(), reader->rowsRead(), ascending);
            std::vector<int32_t> sorted(order.size());
            for (size_t i = 0; i < order.size(); ++i) sorted[i] = reader->rowKeys()[order[i]];
            applySortedKeys(window, sorted, column, ascending, rowsVersion);
            return;
        }
    } catch (const kv::com::ComError& e) {
        reportSortFailure(window, QString::fromStdString(kv::com::errorText(e)), QString::fromStdString(kv::com::errorDetails(e)));
        return;
    }

    auto* job = new TableSortJob(std::move(*reader), readApart, ascending, &window);
    auto* progress = new QProgressDialog(&window);
    progress->setWindowTitle(window.windowTitle());
    progress->setRange(0, 100);
    progress->setMinimumDuration(400);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    QObject::connect(job, &TableSortJob::progress, progress, &QProgressDialog::setValue);
    QObject::connect(progress, &QProgressDialog::canceled, job, &TableSortJob::cancel);
    QObject::connect(job, &QObject::destroyed, progress, &QObject::deleteLater);
    QObject::connect(job, &TableSortJob::finished, &window, [&window, job, column, ascending, rowsVersion](bool completed) {
        if (completed)
            applySortedKeys(window, job->sortedKeys(), column, ascending, rowsVersion);
        else if (!job->wasCancelled() && !job->error().isEmpty())
            reportSortFailure(window, job->error(), job->errorDetails());
        job->deleteLater();
    });
    job->start();
}

// A sort takes every row: rows still being read are waited for first, the
// window staying live (a sort of the rows read so far would not be the
// table's order).
void sortRows(TableWindow& window, std::vector<int> keyColumns, int column, bool ascending)
{
    window.WhenAllRows([&window, keyColumns = std::move(keyColumns), column, ascending] {
        sortRowsNow(window, keyColumns, column, ascending);
    });
}

bool sortCommand(int id) { return id == ID_TABLE_SORT_ASCENDING || id == ID_TABLE_SORT_DESCENDING; }

// Sorting by the identifier column means nothing while that column is hidden
// (unless the grid holds at most one record).
bool hiddenIdentifierColumn(TableWindow& window, int minRows)
{
    return window.clickedColumn() == 0 && window.idFieldHidden() && window.grid()->GetRowCount() >= minRows;
}

// One column: nothing when the grid is sorted by it that way already.
void sortByColumn(TableWindow& window, int column, bool ascending)
{
    CKvgrid& grid = *window.grid();
    if (column < 0 || column >= grid.GetColumnCount()) return;
    if (grid.GetSortColumn() == column && grid.IsSortAscending() == ascending) return;
    grid.SortByColumn(column, ascending);
}

}  // namespace

void SortRowsByColumn(TableWindow& window, int column, bool ascending)
{
    sortRows(window, {column}, column, ascending);
}

TableSortJob* RunningTableSort(TableWindow& window)
{
    for (auto* job : window.findChildren<TableSortJob*>(Qt::FindDirectChildrenOnly))
        if (job->isRunning()) return job;
    return nullptr;
}

void SortBySelectedColumns(TableWindow& window, bool ascending)
{
    const auto selected = window.grid()->SelectedColumns();
    if (selected.size() <= 1) {
        sortByColumn(window, selected.empty() ? window.clickedColumn() : selected.front(), ascending);
        return;
    }
    // Several columns: the last one the grid lists decides first.
    std::vector<int> keys(selected.rbegin(), selected.rend());
    sortRows(window, keys, -1, ascending);
}

bool tableSortCommandEnabled(LayerTableWindow& window, int id, bool& known)
{
    if (!sortCommand(id)) return false;
    known = true;
    return !window.noWholeNumberIds() && !hiddenIdentifierColumn(window, 3);
}

bool runTableSortCommand(LayerTableWindow& window, int id)
{
    if (!sortCommand(id)) return false;
    SortBySelectedColumns(window, id == ID_TABLE_SORT_ASCENDING);
    return true;
}

bool dbTableSortCommandEnabled(StandaloneTableWindow& window, int id, bool& known)
{
    if (!sortCommand(id)) return false;
    known = true;
    return !hiddenIdentifierColumn(window, 3);
}

bool runDBTableSortCommand(StandaloneTableWindow& window, int id)
{
    if (!sortCommand(id)) return false;
    sortByColumn(window, window.clickedColumn(), id == ID_TABLE_SORT_ASCENDING);
    return true;
}
