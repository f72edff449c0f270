#include "tables/TableSelectionCommands.h"

#include <algorithm>

#include "common/data/FeatureAccess.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/EditUndoGroup.h"
#include "document/IFrameEditing.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/data/IEditOperation.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/LayerTableWindow.h"
#include "tables/RecordOrdinals.h"
#include "tables/StandaloneTableWindow.h"
#include "tables/TableNavigationCommands.h"
#include "tables/TableRecordLookup.h"

using kv::tables::TableWindow;
using kv::tables::LayerTableWindow;
using kv::tables::StandaloneTableWindow;
using kv::com::ComPtr;
using namespace kv::ids;

namespace {

int32_t layerSelectionCount(LayerTableWindow& w)
{
    auto selection = w.layer().query<IFeatureSelection>();
    return selection ? std::max(0, selection->count()) : 0;
}

bool highlightCommandsOn(LayerTableWindow& w)
{
    return !w.noWholeNumberIds() && w.showMode() == 1 && !w.highlighted().empty();
}

// Whether the layer's selection holds the identifier (its ids are ascending).
bool isSelected(IFeatureSelection* selection, int32_t id)
{
    int32_t lo = 0, hi = selection->count();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t at = selection->idAt(mid);
        if (at == id) return true;
        if (at < id) lo = mid + 1;
        else
            hi = mid;
    }
    return false;
}

// Takes the ids out of the layer's selection in one change: toggling the
// selected ones among them removes exactly those. False when none was selected
// (nothing changed, no selection event).
bool unselectIds(IFeatureSelection* selection, const std::vector<int32_t>& ids)
{
    std::vector<int32_t> selected;
    for (int32_t id : ids)
        if (isSelected(selection, id)) selected.push_back(id);
    if (selected.empty()) return false;
    selection->select(IdFilter(selected).get(), kSelectToggle);
    return true;
}

void refreshMap()
{
    if (CKestrava3View* v = TableWindow::view()) v->RefreshActiveView(0);
}

void zoomTo(IEnvelope* extent)
{
    CKestrava3View* v = TableWindow::view();
    if (v && extent) v->ZoomToGeometry(extent, true);
}

void selectUnselect(LayerTableWindow& w, IFeatureSelection* selection)
{
    const int row = w.clickedRow();
    CKvgrid* grid = w.grid();
    if (row < 1 || row > w.recordsShown()) return;
    const bool marked = grid->GetRowMark(row);
    int32_t id = grid->GetRowData(row);
    if (w.noWholeNumberIds()) {
        ComPtr<IFeature> feature = GetFeatureAtRow(w, row);
        if (!feature) return;
        id = feature->oid();
    }
    if (marked) unselectIds(selection, {id});
    else
        selection->select(IdFilter({id}).get(), kSelectAdd);
    frameEditing().onEditSelectionChanged(false);
    refreshMap();
}

// The highlighted features are deleted inside the layer's edit session as one
// operation of the layer and one step of the map frame's undo record.
void deleteHighlighted(LayerTableWindow& w, IFeatureSelection* selection)
{
    ComPtr<IFeatureFilter> filter = IdFilter(w.highlighted());
    ComPtr<IFeatureLayer> layer = w.layer();
    ComPtr<IFeatureClass> features = layer->featureClass();
    if (!filter || !features || !IsLayerEditable(layer.get(), false)) return;
    const std::vector<int32_t> ids = w.highlighted();
    w.SetHighlighted({});
    // Out of the selection first: a deleted feature can no longer be found to be taken out.
    unselectIds(selection, ids);
    {
        EditUndoGroup step;
        auto edit = layer.query<IEditOperation>();
        if (edit) edit->startOperation();
        try {
            ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(features.get(), filter.get(), layer.get());
            std::vector<ComPtr<IFeature>> doomed;
            while (ComPtr<IFeature> f = cursor ? cursor->next() : ComPtr<IFeature>()) doomed.push_back(f);
            for (auto& f : doomed) f->deleteFeature();
        } catch (...) {
            if (edit) edit->stopOperation();
            throw;
        }
        if (edit) edit->stopOperation();
    }
    w.ReloadGrid(false);
    refreshMap();
}

// A stand-alone table's window: every record position of the rows shown in
// show mode All, 0 to N - 1.
int32_t dbRecordCount(StandaloneTableWindow& w) { return std::max(0, w.grid()->GetRowCount() - 1); }

void dbSelectAll(StandaloneTableWindow& w)
{
    const int32_t n = dbRecordCount(w);
    if (int32_t(w.selectedRecords().size()) >= n) return;
    std::vector<int32_t> all(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) all[size_t(i)] = i;
    w.SetSelectedRecords(std::move(all));
}

void dbClearSelection(StandaloneTableWindow& w)
{
    if (w.selectedRecords().empty()) return;
    w.ClearHighlightedRecords();
    // A data set that Start Editing opened keeps a selection the map draws.
    if (ComPtr<IUnknown> dataset = w.GetDataset()) {
        if (auto selection = kv::com::query<ITableSelection>(dataset.get())) selection->clear();
        refreshMap();
    }
    w.SetSelectedRecords({});
}

// Deletes the records at the given positions inside the table's edit
// session, from the last position down so that the lower positions stay
// valid; the selected records after a deleted one move down with it. There is
// no undo, so the user is asked first (question holds %1 for the count). A
// failed delete stops there with its reason; the records not deleted stay
// selected.
void dbDeletePositions(StandaloneTableWindow& w, std::vector<int32_t> positions, int question)
{
    using namespace kv::framework;
    ComPtr<ITable> table = w.table();
    if (positions.empty() || !w.editing() || !table) return;
    const QString asked = LoadLocalizedString(question).arg(qulonglong(positions.size()));
    if (UiSeam::messageBox(asked, w.windowTitle(), MB_YESNO | MB_ICONQUESTION, &w) != IDYES) return;
    kv::tables::NormalisePositions(positions);
    std::vector<int32_t> selected = w.selectedRecords();
    try {
        for (size_t left = positions.size(); left > 0; --left) {
            ComPtr<ITableRow> row = table->row(positions[left - 1]);
            if (!row) throw kv::com::ComError(E_FAIL, ITable::iid, "The record is no longer in the table");
            row->deleteRow();
            kv::tables::ForgetDeletedPosition(selected, positions[left - 1]);
        }
    } catch (const kv::com::ComError& e) {
        // Positions past the table's end name no record any more.
        const int32_t count = table->rowCount();
        std::erase_if(selected, [count](int32_t p) { return p >= count; });
        w.ClearHighlightedRecords();
        w.SetSelectedRecords(std::move(selected));
        UiSeam::messageBoxWithDetails(LoadLocalizedString(IDS_RECORD_COULD_NOT_BE_DELETED) + QLatin1Char('\n') +
                                          QString::fromStdString(kv::com::errorText(e)),
                                      QString::fromStdString(kv::com::errorDetails(e)), w.windowTitle(),
                                      MB_OK | MB_ICONERROR, &w);
        return;
    }
    w.ClearHighlightedRecords();
    w.SetSelectedRecords(std::move(selected));
}

// Select/Unselect on the clicked row: its mark turns over. Unselecting a
// record while only the selected ones are shown takes its row away.
void dbSelectUnselect(StandaloneTableWindow& w)
{
    const int row = w.clickedRow();
    CKvgrid* grid = w.grid();
    if (w.noWholeNumberIds() || row < 1 || row > w.recordsShown()) return;
    const bool marked = grid->GetRowMark(row);
    const int32_t position = grid->GetRowData(row);
    grid->SetRowMark(row, !marked);
    if (marked && w.showMode() == 1) {
        std::vector<int32_t> selected = w.selectedRecords();
        std::erase(selected, position);
        w.SetSelectedRecords(std::move(selected));
    }
    grid->Redraw();
    // The marks make the lists again (and the selection of the window's data set).
    w.OnGridSelChange();
}

}  // namespace

bool tableSelectionCommandEnabled(LayerTableWindow& w, int id, bool& known)
{
    known = true;
    if (!w.layer()) return false;
    switch (id) {
    case ID_TABLE_SELECT_ALL:
    case ID_TABLE_SWITCH_SELECTION:
        return true;
    case ID_TABLE_CLEAR_SELECTION:
        return w.showMode() == 1 ? w.recordsShown() > 0 : layerSelectionCount(w) > 0;
    case ID_TABLE_SELECT_UNSELECT:
        return TableNavigationAllowed(id);
    case ID_TABLE_ZOOM_TO_SELECTED:
        return TableNavigationAllowed(id) && layerSelectionCount(w) > 0;
    case ID_TABLE_DELETE_SELECTED:
        return !w.noWholeNumberIds() && layerSelectionCount(w) > 0 && w.IsEditable();
    case ID_TABLE_ZOOM_TO_HIGHLIGHTED:
        // Zooming changes the scale: a fixed scale forbids it as it forbids Zoom To Selected.
        return highlightCommandsOn(w) && TableNavigationAllowed(ID_TABLE_ZOOM_TO_SELECTED);
    case ID_TABLE_SELECT_HIGHLIGHTED:
    case ID_TABLE_UNSELECT_HIGHLIGHTED:
        return highlightCommandsOn(w);
    case ID_TABLE_DELETE_HIGHLIGHTED:
        return highlightCommandsOn(w) && w.IsEditable();
    default:
        known = false;
        return false;
    }
}

bool runTableSelectionCommand(LayerTableWindow& w, int id)
{
    bool known = false;
    tableSelectionCommandEnabled(w, id, known);
    if (!known) return false;
    ComPtr<IFeatureLayer> layer = w.layer();
    auto selection = layer.query<IFeatureSelection>();
    if (!selection) return true;
    // The layer's selection event brings every window of the layer and the
    // map up to date; the commands only redraw what the event does not.
    switch (id) {
    case ID_TABLE_SELECT_ALL:
        selection->select(nullptr, kSelectAdd);
        refreshMap();
        break;
    case ID_TABLE_SWITCH_SELECTION:
        selection->select(nullptr, kSelectInvert);
        refreshMap();
        break;
    case ID_TABLE_CLEAR_SELECTION:
        w.SetHighlighted({});
        selection->clear();
        refreshMap();
        break;
    case ID_TABLE_SELECT_UNSELECT:
        selectUnselect(w, selection.get());
        break;
    case ID_TABLE_ZOOM_TO_SELECTED:
        zoomTo(GetLayerSelectionEnvelope(layer.get()).get());
        break;
    case ID_TABLE_DELETE_SELECTED: {
        if (layerSelectionCount(w) <= 0 || !w.IsEditable()) break;
        CMapFrameData* frame = CKestrava3View::FindMapFrameById(TableWindow::view(), w.mapId());
        if (frame && frameEditing().deleteFeaturesWithUndo(frame->Map.get(), layer.query<IMapLayer>().get()))
            w.ReloadGrid(false);
        break;
    }
    case ID_TABLE_ZOOM_TO_HIGHLIGHTED:
        if (auto filter = IdFilter(w.highlighted())) zoomTo(GetFilteredEnvelope(layer.get(), filter.get()).get());
        break;
    case ID_TABLE_SELECT_HIGHLIGHTED: {
        if (w.highlighted().empty()) break;
        ComPtr<IFeatureFilter> filter = IdFilter(w.highlighted());
        w.SetHighlighted({});
        selection->select(filter.get(), kSelectReplace);
        refreshMap();
        break;
    }
    case ID_TABLE_UNSELECT_HIGHLIGHTED: {
        if (w.highlighted().empty()) break;
        const std::vector<int32_t> ids = w.highlighted();
        w.SetHighlighted({});
        // Without a change no event reloads the window: its marks still go.
        if (!unselectIds(selection.get(), ids)) w.ReloadGrid(false);
        refreshMap();
        break;
    }
    case ID_TABLE_DELETE_HIGHLIGHTED:
        if (!w.highlighted().empty() && w.IsEditable()) deleteHighlighted(w, selection.get());
        break;
    }
    return true;
}

bool dbTableSelectionCommandEnabled(StandaloneTableWindow& w, int id, bool& known)
{
    known = true;
    switch (id) {
    case ID_TABLE_SELECT_ALL:
    case ID_TABLE_SWITCH_SELECTION:
        return w.showMode() == 0;
    case ID_TABLE_CLEAR_SELECTION:
        return !w.selectedRecords().empty();
    case ID_TABLE_DELETE_SELECTED:
        return !w.noWholeNumberIds() && !w.selectedRecords().empty() && w.editing();
    case ID_TABLE_SELECT_UNSELECT:
        return !w.noWholeNumberIds();
    case ID_TABLE_SELECT_HIGHLIGHTED:
        return !w.noWholeNumberIds() && w.showMode() == 1;
    case ID_TABLE_UNSELECT_HIGHLIGHTED:
        return !w.noWholeNumberIds() && w.showMode() == 1 && !w.highlightedRecords().empty();
    case ID_TABLE_DELETE_HIGHLIGHTED:
        return !w.noWholeNumberIds() && w.showMode() == 1 && !w.highlightedRecords().empty() && w.editing();
    default:
        // Zoom To Selected and Zoom To Highlighted have no map to zoom in.
        known = false;
        return false;
    }
}

bool runDBTableSelectionCommand(StandaloneTableWindow& w, int id)
{
    switch (id) {
    case ID_TABLE_SELECT_ALL:
        if (w.showMode() == 0) dbSelectAll(w);
        return true;
    case ID_TABLE_SWITCH_SELECTION: {
        if (w.showMode() != 0) return true;
        if (w.selectedRecords().empty()) {
            dbSelectAll(w);
            return true;
        }
        w.ClearHighlightedRecords();
        w.SetSelectedRecords(kv::tables::ComplementPositions(w.selectedRecords(), dbRecordCount(w)));
        return true;
    }
    case ID_TABLE_CLEAR_SELECTION:
        dbClearSelection(w);
        return true;
    case ID_TABLE_DELETE_SELECTED:
        dbDeletePositions(w, w.selectedRecords(), IDS_DELETE_SELECTED_RECORDS_NO_UNDO);
        return true;
    case ID_TABLE_SELECT_UNSELECT:
        dbSelectUnselect(w);
        return true;
    case ID_TABLE_SELECT_HIGHLIGHTED:
        w.HighlightRow(w.clickedRow());
        return true;
    case ID_TABLE_UNSELECT_HIGHLIGHTED:
        w.UnmarkHighlightedRows();
        return true;
    case ID_TABLE_DELETE_HIGHLIGHTED:
        dbDeletePositions(w, w.highlightedRecords(), IDS_DELETE_HIGHLIGHTED_RECORDS_NO_UNDO);
        return true;
    default:
        return false;
    }
}
