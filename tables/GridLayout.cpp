/*
 * Carries a grid's column widths, order, freezing, selection, current cell and sort across a
 * reload, and exchanges widths, order and freezing with a layer's field infos. Capturing records
 * the columns in display order; restoring looks each one up by heading, kind and field and moves
 * it into place. The captured copy lives in a child object of the window, so
 * KeepGridLayoutForReload has to run before the reload and RestoreGridLayoutAfterReload after it.
 * Display positions shift with column moves while data columns identify the loaded fields, so the
 * steps convert between the two as they go.
 */
#include "tables/GridLayout.h"

#include <QObject>
#include <algorithm>

#include "engine/data/FieldTypes.h"
#include "tables/LayerTableWindow.h"
#include "tables/StoredColumnOrder.h"

using kv::tables::LayerTableWindow;
using kv::com::ComPtr;
using kv::tables::TableWindow;

namespace {

// A data column outside the headings gives an empty string, so callers need no range check.
QString headingOf(TableWindow& window, int dataColumn)
{
    const auto& headings = window.headings();
    return dataColumn >= 0 && dataColumn < int(headings.size()) ? headings[size_t(dataColumn)] : QString();
}

// The display position of the column with that heading and kind (kind < 0:
// any) not taken yet; the one showing the field when several qualify.
int findColumn(TableWindow& window, const QString& heading, int kind, int field, const std::vector<bool>& taken)
{
    CKvgrid& grid = *window.grid();
    int candidate = -1;
    for (int p = 0; p < grid.GetColumnCount(); ++p) {
        const int data = grid.GetDataColumn(p);
        // taken may be shorter than the grid, even empty as in the sort lookup; data columns past
        // its end count as free.
        if (data < 0 || (size_t(data) < taken.size() && taken[size_t(data)])) continue;
        if (headingOf(window, data) != heading || (kind >= 0 && grid.GetColumnKind(data) != kind)) continue;
        // With the same heading at positions 2 and 5, the field decides: 5 is returned if it shows
        // the field, and 2 if neither does.
        if (window.FieldOfDataColumn(data) == field) return p;
        if (candidate < 0) candidate = p;
    }
    return candidate;
}

void setFrozenCount(CKvgrid& grid, int count)
{
    const int now = grid.GetFrozenColumnCount();
    if (count == now || count < 0 || count >= grid.GetColumnCount()) return;
    // Growing names the last column to freeze, shrinking the first one to release: going from 3 to
    // 1 calls FreezeColumns(2, false).
    if (count > now)
        grid.FreezeColumns(count, true);
    else
        grid.FreezeColumns(count + 1, false);
}

// The captured layout of a window, kept with it between reloads.
class SavedLayoutHolder : public QObject {
public:
    // The window is the parent, so the holder is destroyed with it.
    explicit SavedLayoutHolder(QObject* window) : QObject(window) { setObjectName(name()); }
    static QString name() { return QStringLiteral("savedGridLayout"); }
    static SavedLayoutHolder* of(TableWindow& window, bool make)
    {
        // The class has no meta-object of its own, so the object name is what singles out the
        // holder among the window's direct children.
        auto* holder = window.findChild<SavedLayoutHolder*>(name(), Qt::FindDirectChildrenOnly);
        return holder || !make ? holder : new SavedLayoutHolder(&window);
    }
    SavedGridLayout layout;
};

}  // namespace

void KeepGridLayoutForReload(TableWindow& window)
{
    // The holder is made at the first capture and reused later, so a new capture replaces the
    // previous one.
    SavedLayoutHolder::of(window, true)->layout = CaptureGridLayout(window);
}

void RestoreGridLayoutAfterReload(TableWindow& window, bool firstLoad)
{
    if (firstLoad) {
        if (auto* layerWindow = qobject_cast<LayerTableWindow*>(&window)) ApplyStoredColumnLayout(*layerWindow);
        return;
    }
    if (auto* holder = SavedLayoutHolder::of(window, false)) RestoreGridLayout(window, holder->layout);
}

SavedGridLayout CaptureGridLayout(TableWindow& window)
{
    CKvgrid& grid = *window.grid();
    SavedGridLayout saved;
    const int fixed = grid.GetFixedColumnCount();
    // Counts the fixed columns too: with 1 fixed and 2 frozen the boundary is 3, and positions 1
    // and 2 are marked frozen below.
    saved.frozenBoundary = fixed + grid.GetFrozenColumnCount();
    saved.headingHeight = grid.GetRowHeight(0);
    grid.GetCurrentCell(saved.currentRow, saved.currentColumn);
    saved.sortColumn = grid.GetSortColumn();
    saved.sortAscending = grid.IsSortAscending();
    // The saved position only tells that there is a sort; restoring finds the column by heading
    // and field, as it may stand elsewhere by then.
    if (saved.sortColumn >= 0) {
        const int data = grid.GetDataColumn(saved.sortColumn);
        saved.sortField = window.FieldOfDataColumn(data);
        saved.sortHeading = headingOf(window, data);
    }
    const int count = grid.GetColumnCount();
    saved.columns.reserve(size_t(count));
    for (int p = 0; p < count; ++p) {
        const int data = grid.GetDataColumn(p);
        // The values must follow the member order of SavedGridColumn.
        saved.columns.push_back({grid.GetColumnWidth(p), grid.GetColumnKind(data), grid.IsColumnSelected(p),
                                 p >= fixed && p < saved.frozenBoundary, window.FieldOfDataColumn(data),
                                 headingOf(window, data)});
    }
    return saved;
}

// The order of steps matters: columns are moved first, because selection, freezing, the current
// cell and the sort all work on display positions that a later move would change.
void RestoreGridLayout(TableWindow& window, const SavedGridLayout& saved)
{
    CKvgrid& grid = *window.grid();
    const int count = grid.GetColumnCount();
    if (count <= 0) return;
    // Indexed by data column, so the marks stay right while moves shift the positions.
    std::vector<bool> taken(size_t(count), false);
    std::vector<int> selected;  // data columns
    int frozen = 0;
    // Columns found again go, in the saved order, to the first places; a
    // column no longer there leaves no gap.
    int place = 0;
    for (size_t k = 0; k < saved.columns.size(); ++k) {
        const SavedGridColumn& column = saved.columns[k];
        // The first saved column is the record selectors, which stay at position 0 without a
        // lookup; no other column may claim that place.
        const int position = k == 0 ? 0 : findColumn(window, column.heading, column.kind, column.field, taken);
        if (position < 0 || (k > 0 && position == 0)) continue;
        const int data = grid.GetDataColumn(position);
        taken[size_t(data)] = true;
        int width = column.width;
        if (k == 0) {
            // The record selectors keep the width this load gave them when it
            // says whether they show identifiers otherwise than the saved one.
            const int now = grid.GetColumnWidth(0);
            // Saved 16 against 52 now keeps 52; saved 60 against 52 now goes back to 60.
            if ((width <= 16) != (now <= 16)) width = now;
        }
        grid.SetColumnWidth(position, width);
        // If selectors, A, B and C were saved and B is gone, A goes to 1 and C to 2.
        const int to = std::min(place, count - 1);
        if (k > 0 && position != to) grid.MoveColumn(position, to);
        if (column.frozen) ++frozen;
        if (column.headingSelected) selected.push_back(data);
        ++place;
    }
    // New fields stand where they were loaded.
    for (int data = 1; data < count; ++data) {
        // Columns found again were packed to the front, which pushes new ones back. With data
        // columns 1, 3 and 4 restored, new column 2 stands at position 4 and moves back to 2.
        if (taken[size_t(data)]) continue;
        const int position = grid.GetDisplayPosition(data);
        if (data < position) grid.MoveColumn(position, data);
    }
    for (int data : selected) grid.SetColumnSelected(grid.GetDisplayPosition(data), true);
    // Only columns found again were counted, so losing one of three frozen columns freezes two.
    if (frozen <= count) setFrozenCount(grid, frozen);
    if (saved.headingHeight > 3) grid.SetRowHeight(0, saved.headingHeight);

    // The reloaded grid may have fewer rows or columns; a cell outside it, or the -1 of no cell,
    // is not restored.
    if (saved.currentRow >= 0 && saved.currentColumn >= 0 && saved.currentRow < grid.GetRowCount() &&
        saved.currentColumn < count) {
        grid.ScrollToCell(saved.currentRow, saved.currentColumn);
        grid.SetCurrentCell(saved.currentRow, saved.currentColumn);
    }
    if (saved.sortColumn >= 0) {
        const int position = findColumn(window, saved.sortHeading, -1, saved.sortField, {});
        // Rows load in identifier order: an ascending sort on the identifiers is there already.
        if (position > 0 || (position == 0 && !saved.sortAscending)) grid.SortByColumn(position, saved.sortAscending);
    }
}

namespace {

// The display entry's layout part of the field a data column shows; none for
// columns without a field of the layer or a layer without display settings.
ComPtr<IFieldInfoLayout> layoutOf(LayerTableWindow& window, IFieldInfos* infos, IFields* fields, int dataColumn)
{
    const int field = window.FieldOfDataColumn(dataColumn);
    // Negative indexes mean no field, except kObjectIdFieldIndex, which is let through.
    if (!infos || !fields || (field < 0 && field != kv::engine::kObjectIdFieldIndex)) return {};
    ComPtr<IField> f = fields->field(field);
    if (!f) return {};
    return kv::com::query<IFieldInfoLayout>(infos->entryByName(f->name()).get());
}

}  // namespace

void ApplyStoredColumnLayout(LayerTableWindow& window)
{
    auto infos = window.layer().query<IFieldInfos>();
    ComPtr<IFields> fields = window.loadedFields();
    if (!infos || !fields) return;
    CKvgrid& grid = *window.grid();
    const int count = grid.GetColumnCount();
    std::vector<StoredColumnPlace> places;
    std::vector<int> widths;
    // Data column 0 is skipped, so entry i of places and widths belongs to data column i + 1.
    for (int data = 1; data < count; ++data) {
        auto layout = layoutOf(window, infos.get(), fields.get(), data);
        // A field never placed keeps its load order after the placed ones.
        places.push_back({layout && layout->position() > 0, layout ? layout->position() : 0, layout && layout->frozen()});
        widths.push_back(layout ? layout->width() : 0);
    }
    int frozen = 0;
    // The order is set before widths and freezing, so both meet the columns at their final
    // positions.
    grid.SetColumnOrder(StoredColumnOrder(places, frozen));
    // A stored width of 0 or less leaves the width the load gave.
    for (int data = 1; data < count; ++data)
        if (const int width = widths[size_t(data - 1)]; width > 0) grid.SetColumnWidth(grid.GetDisplayPosition(data), width);
    if (frozen >= 1) setFrozenCount(grid, frozen);
}

void StoreColumnLayout(LayerTableWindow& window)
{
    auto infos = window.layer() ? window.layer().query<IFieldInfos>() : ComPtr<IFieldInfos>();
    ComPtr<IFields> fields = window.loadedFields();
    if (!infos || !fields) return;
    CKvgrid& grid = *window.grid();
    const int frozen = grid.GetFrozenColumnCount();
    for (int p = 0; p < grid.GetColumnCount(); ++p) {
        const int data = grid.GetDataColumn(p);
        auto layout = layoutOf(window, infos.get(), fields.get(), data);
        if (!layout) continue;
        if (const int width = grid.GetColumnWidth(p); width > 0) layout->setWidth(width);
        // A column with a negative field index, such as the identifier's, stores its width but no
        // position or freezing.
        if (window.FieldOfDataColumn(data) < 0) continue;
        // Position 0 is the record selectors, so a stored position is 1 or more;
        // ApplyStoredColumnLayout reads 0 as never placed.
        layout->setPosition(p);
        layout->setFrozen(p >= 1 && p <= frozen);
    }
}
