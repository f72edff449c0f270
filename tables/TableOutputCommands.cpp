/*
 * Runs the commands that take data out of a table window, first for layers, then for stand-alone
 * tables. The table tools and export services do the work; the code here gathers the source, the
 * field, the column widths and which rows count. For a layer the rows depend on show mode 1 or the
 * selection, for a stand-alone table on the marks in the grid. When a summary or export returns a
 * path, the user may be offered to open the new table and list it.
 */
#include "tables/TableOutputCommands.h"

#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/FieldTypes.h"
#include "engine/formats/DataFormats.h"
#include "panes/CKvTableContent.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/ITableExport.h"
#include "tables/ITableTools.h"
#include "tables/LayerTableWindow.h"
#include "tables/StandaloneTableWindow.h"

using kv::tables::LayerTableWindow;
using kv::tables::StandaloneTableWindow;
using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;
using kv::tables::TableWindow;

namespace {

bool numericField(IFields* fields, int field)
{
    // A negative index, as a column without a field gives, counts as not numeric and is not looked
    // up.
    ComPtr<IField> f = fields && field >= 0 ? fields->field(field) : ComPtr<IField>();
    return f && IsNumericFieldType(f->type());
}

// Asks whether to list a written table, then opens it and lists it in the
// table contents; the table source, or none.
ComPtr<ITableSource> offerNewTable(QWidget* window, const QString& path)
{
    if (UiSeam::messageBox(LoadLocalizedString(IDS_ASK_ADD_TABLE_TO_MAP), {},
                           kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION, window) != kv::framework::IDYES)
        return {};
    ComPtr<ITableSource> table = OpenTableFile(path);
    if (!table) return {};
    // The pane may be missing; the opened table is returned all the same, so a summary can still
    // set its aliases.
    if (CWorkSpaceTableBar* pane = kv::panes::TableContentsPane()) pane->tree()->InsertTableSource(table.get(), true);
    return table;
}

int selectedCount(IFeatureLayer* layer)
{
    auto selection = kv::com::query<IFeatureSelection>(layer);
    return selection ? selection->count() : 0;
}

// The widths of the columns by field index (100 where none is shown), for
// as many entries as the grid has columns or the source fields.
std::vector<int32_t> widthsByField(TableWindow& window, IFields* fields)
{
    const CKvgrid& grid = *window.grid();
    // Sized for the larger of both counts and at least 1, since a field index can exceed the
    // number of columns. With 4 columns and 6 fields there are 6 entries; if column 2 shows field
    // 5 at width 80, entry 5 becomes 80, and entries no column claims stay 100.
    const int n = std::max({grid.GetColumnCount(), fields ? int(fields->count()) : 0, 1});
    std::vector<int32_t> widths(size_t(n), 100);
    for (int j = 1; j < n; ++j) {
        const int field = window.FieldOfColumn(j);
        if (field >= 0 && field < n) widths[size_t(field)] = grid.GetColumnWidth(j);
    }
    return widths;
}

void summarize(LayerTableWindow& window)
{
    ComPtr<IFeatureLayer> layer = window.layer();
    const TableSummary out = tableTools().summarize(layer.get(), selectedCount(layer.get()) > 0);
    if (out.outputPath.isEmpty()) return;
    ComPtr<ITableSource> table = offerNewTable(&window, out.outputPath);
    auto infos = table.query<IFieldInfos>();
    // Aliases start at the table's second field: aliases[0] goes to entry 1, and entry 0 is left
    // alone. The loop tests infos because a declined offer leaves no table to work on.
    for (int i = 0; infos && i < out.aliases.size(); ++i)
        if (ComPtr<IFieldInfo> entry = infos->entry(i + 1)) entry->setAlias(out.aliases[i].toStdString());
}

void exportData(LayerTableWindow& window)
{
    const QString path = tableExport().exportData(window.layer().get(), {});
    // A personal database is no table the table contents can list.
    if (path.isEmpty() || kv::engine::dataFormats().isPersonalDatabase(path.toStdString())) return;
    offerNewTable(&window, path);
}

void addToLayout(LayerTableWindow& window)
{
    ComPtr<IFeatureLayer> layer = window.layer();
    ComPtr<IFeatureFilter> filter;
    if (window.showMode() == 1) filter = GetSelectionFilter(layer.query<IFeatureSelection>().get());
    const std::vector<int32_t> widths = widthsByField(window, GetLayerFields(window.layer().get()).get());
    // The number passed is the last index of widths, so 6 entries give 5.
    if (!tableTools().addTableToLayout(layer.get(), filter.get(), int32_t(widths.size()) - 1, widths))
        UiSeam::messageBox(QStringLiteral("Add to layout failure"), {}, kv::framework::MB_OK, &window);
}

}  // namespace

bool tableOutputCommandEnabled(LayerTableWindow& window, int id, bool& known)
{
    known = true;
    const int clicked = window.clickedColumn();
    switch (id) {
    case ID_TABLE_STATISTICS:
        return clicked > 0 && numericField(GetLayerFields(window.layer().get()).get(), window.FieldOfColumn(clicked));
    case ID_TABLE_SUMMARIZE:
        return clicked > 0;
    case ID_TABLE_EXPORT_DATA:
    case ID_TABLE_ADD_TO_LAYOUT:
        // Column 0 holds no field data, so at least one more column is needed.
        return window.grid()->GetColumnCount() > 1;
    case ID_SELECTION_BY_ATTRIBUTES:
        // Selecting reads the data only: whether the layer can be edited does not matter.
        return bool(window.layer());
    default:
        known = false;
        return false;
    }
}

bool runTableOutputCommand(LayerTableWindow& window, int id)
{
    switch (id) {
    case ID_TABLE_STATISTICS:
        tableTools().layerStatistics(window.layer().get(), window.FieldOfColumn(window.clickedColumn()),
                                     window.showMode() == 1);
        return true;
    case ID_TABLE_SUMMARIZE:
        summarize(window);
        return true;
    case ID_TABLE_EXPORT_DATA:
        exportData(window);
        return true;
    case ID_TABLE_ADD_TO_LAYOUT:
        addToLayout(window);
        return true;
    case ID_SELECTION_BY_ATTRIBUTES:
        tableTools().showSelectByAttributes(window.layer().query<IMapLayer>().get());
        return true;
    default:
        return false;
    }
}

// Stand-alone tables.

namespace {

// Empty when the window has no table, which numericField and widthsByField both accept.
ComPtr<IFields> tableFields(StandaloneTableWindow& window)
{
    return window.table() ? window.table()->tableFields() : ComPtr<IFields>();
}

// The positions of the marked records, read from the marks the grid keeps
// with its rows; none marked: empty (every row).
std::vector<int32_t> markedPositions(StandaloneTableWindow& window)
{
    std::vector<int32_t> rows;
    // Marks are kept by grid row, while the result lists the row data, the position that
    // identifies the record.
    for (int row : window.grid()->MarkedRows()) rows.push_back(window.grid()->GetRowData(row));
    return rows;
}

}  // namespace

// The window may be null: the position list is then empty, which stands for every row. A null
// source gives an empty path, and nothing is exported.
QString ExportTableSource(IUnknown* source, StandaloneTableWindow* window)
{
    if (!source) return {};
    return tableExport().exportData(source, window ? markedPositions(*window) : std::vector<int32_t>{});
}

bool dbTableOutputCommandEnabled(StandaloneTableWindow& window, int id, bool& known)
{
    known = true;
    const int clicked = window.clickedColumn();
    switch (id) {
    case ID_TABLE_STATISTICS:
        return clicked > 0 && numericField(tableFields(window).get(), window.FieldOfColumn(clicked));
    case ID_TABLE_SUMMARIZE:
        return clicked > 0;
    case ID_TABLE_EXPORT_DATA:
    case ID_TABLE_ADD_TO_LAYOUT:
        // Offered without a test; the run function returns early when the window has no table.
        return true;
    case ID_SELECTION_BY_ATTRIBUTES:
        // Known but never enabled for a stand-alone table, and the run function has no case for
        // it.
        return false;
    default:
        known = false;
        return false;
    }
}

bool runDBTableOutputCommand(StandaloneTableWindow& window, int id)
{
    // This reference is held until the function returns, so the source stays alive while a tool
    // works on it.
    ComPtr<IUnknown> source = window.GetTableSource();
    switch (id) {
    case ID_TABLE_STATISTICS:
        tableTools().tableStatistics(source.get(), window.FieldOfColumn(window.clickedColumn()),
                                     markedPositions(window));
        return true;
    case ID_TABLE_SUMMARIZE: {
        // Marked rows play no part in a summary, so the flag is false; the layer version passes
        // whether anything is selected.
        const TableSummary out = tableTools().summarize(source.get(), false);
        if (out.outputPath.isEmpty()) return true;
        auto infos = offerNewTable(&window, out.outputPath).query<IFieldInfos>();
        for (int i = 0; infos && i < out.aliases.size(); ++i)
            if (ComPtr<IFieldInfo> entry = infos->entry(i + 1)) entry->setAlias(out.aliases[i].toStdString());
        return true;
    }
    case ID_TABLE_EXPORT_DATA: {
        if (!window.table()) return true;
        const QString path = ExportTableSource(source.get(), &window);
        if (!path.isEmpty()) offerNewTable(&window, path);
        return true;
    }
    case ID_TABLE_ADD_TO_LAYOUT: {
        if (!window.table()) return true;
        const std::vector<int32_t> widths = widthsByField(window, tableFields(window).get());
        // No filter goes along, so marked rows do not narrow the table in the layout.
        if (!tableTools().addTableToLayout(window.table().get(), nullptr, int32_t(widths.size()) - 1, widths))
            UiSeam::messageBox(QStringLiteral("Add to layout failure"), {}, kv::framework::MB_OK, &window);
        return true;
    }
    default:
        return false;
    }
}
