/*
 * Runs the field menu's commands to add, delete, turn off, freeze and describe a field, first for
 * layer windows and then for stand-alone tables. For each kind of window one function answers
 * whether an id is known and can run now, and another runs it. sourceOf gathers what adding and
 * deleting need from the window. Grid columns and field indexes are different numbers:
 * FieldOfColumn leads from one to the other, and a negative result means the identifier or no
 * field. Changes to the fields or their stored settings end in ReloadGrid, while a change of width
 * alone needs only a redraw.
 */
#include "tables/TableFieldCommands.h"

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "common/data/FieldList.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/IFrameEditing.h"
#include "engine/carto/IMapLayer.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IFieldsAlter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgFieldProp.h"
#include "tables/FieldAlteration.h"
#include "tables/LayerTableWindow.h"
#include "tables/StandaloneTableWindow.h"

using kv::tables::LayerTableWindow;
using kv::tables::StandaloneTableWindow;
using kv::com::ComPtr;
using namespace kv::ids;
using kv::tables::FieldSource;
using kv::tables::IsObjectFieldType;
using kv::tables::kNoField;
using kv::tables::RunDeleteField;
using kv::tables::TableWindow;

namespace {

// Collects what RunAddField and RunDeleteField work on. The data's name stays empty when the layer
// does not offer ILayerDataSource.
FieldSource sourceOf(LayerTableWindow& window)
{
    FieldSource source;
    source.window = &window;
    ComPtr<IFeatureLayer> layer = window.layer();
    // The layer alters its data's fields and keeps its display settings and joins in step.
    source.dataset = layer;
    source.fields = GetLayerFields(window.layer().get());
    source.infos = layer.query<IFieldInfos>();
    if (auto named = layer.query<ILayerDataSource>()) source.dataName = QString::fromStdString(named->path());
    return source;
}

// Being edited in any frame: a field must not change under an edit session.
bool beingEdited(LayerTableWindow& window) { return window.IsEditable() || IsLayerBeingEdited(window.layer().get()); }

// The frozen columns follow directly after the fixed ones: with 1 fixed and 2 frozen, columns 1
// and 2 are frozen.
bool isFrozen(const CKvgrid& grid, int column)
{
    const int fixed = grid.GetFixedColumnCount();
    return column >= fixed && column < fixed + grid.GetFrozenColumnCount();
}

// A frozen column can be released whatever the count. Freezing another one must leave at least one
// column that still scrolls: with 1 fixed and 2 frozen, 5 columns allow it (5 > 4) and 4 do not.
bool freezeEnabled(const CKvgrid& grid, int column)
{
    if (column < 1) return false;
    const int fixed = grid.GetFixedColumnCount();
    const int frozen = grid.GetFrozenColumnCount();
    return isFrozen(grid, column) || (column >= fixed + frozen && grid.GetColumnCount() > fixed + frozen + 1);
}

// At least two fields stay shown; the identifier column goes while it is shown.
bool turnOffEnabled(TableWindow& window, int clicked)
{
    // Column 0 is the identifier and does not count towards the fields that must stay.
    if (clicked == 0) return !window.noWholeNumberIds() && !window.idFieldHidden();
    // The count includes column 0, so more than 2 means at least two field columns beside it.
    return clicked > 0 && window.grid()->GetColumnCount() > 2;
}

// The name of the field a column shows, "" for none.
std::string fieldName(IFields* fields, int field)
{
    // Only kNoField is held back; the identifier's negative index is passed on to the lookup.
    ComPtr<IField> f = fields && field != kNoField ? fields->field(field) : ComPtr<IField>();
    return f ? f->name() : std::string();
}

// Turns off one column: true when the display settings changed (a reload
// shows it), false when the column was hidden by its width instead or not at
// all. Among selected headings the identifier column keeps its setting.
bool turnOff(LayerTableWindow& window, IFields* fields, IFieldInfos* infos, int column, bool identifierToo)
{
    CKvgrid& grid = *window.grid();
    const int field = window.FieldOfColumn(column);
    // Without display settings there is no entry to mark as hidden, so the width does the hiding
    // and no reload is called for.
    if (!infos) {
        grid.SetColumnWidth(column, -1);
        return false;
    }
    if (field == kNoField || (field < 0 && !identifierToo)) return false;
    // The identifier's entry is found by its special index, the entry of any other field by name.
    ComPtr<IFieldInfo> entry = field == kv::engine::kObjectIdFieldIndex ? infos->entry(field)
                                                                        : infos->entryByName(fieldName(fields, field));
    if (!entry) return false;
    // Released while the column is still in the grid, because the reload after hiding leaves it
    // out.
    if (field >= 0 && isFrozen(grid, column)) grid.FreezeColumns(column, false);
    entry->setHidden(true);
    return true;
}

void turnFieldOff(LayerTableWindow& window)
{
    CKvgrid& grid = *window.grid();
    const int clicked = window.clickedColumn();
    if (clicked == 0 && window.idFieldHidden()) return;
    ComPtr<IFields> fields = GetLayerFields(window.layer().get());
    ComPtr<IFieldInfos> infos = window.layer().query<IFieldInfos>();
    // With no heading selected the command means the clicked column, and only then may the
    // identifier be turned off.
    if (grid.GetSelectedColumnCount() == 0) {
        if (turnOff(window, fields.get(), infos.get(), clicked, true)) window.ReloadGrid(true);
        else
            grid.Redraw();
        return;
    }
    // The results are not needed: whenever there are display settings, one reload below serves all
    // the columns.
    for (int column : grid.SelectedColumns()) turnOff(window, fields.get(), infos.get(), column, false);
    if (infos) {
        window.ReloadGrid(true);
    } else {
        // Without settings the columns were only narrowed, so the selection is cleared by hand and
        // the grid drawn again.
        grid.ClearColumnSelection();
        grid.Redraw();
    }
}

// Serves both kinds of window. infos may be null; the grid then freezes the column, but nothing is
// stored.
void freezeField(TableWindow& window, IFields* fields, IFieldInfos* infos)
{
    CKvgrid& grid = *window.grid();
    const int clicked = window.clickedColumn();
    if (clicked < 1) return;
    // Selected headings take precedence: -1 goes to the grid in place of the clicked column.
    if (grid.GetSelectedColumnCount() > 0) {
        grid.FreezeColumns(-1, true);
        return;
    }
    // The command is a toggle, so a frozen column is released.
    const bool freeze = !isFrozen(grid, clicked);
    grid.FreezeColumns(clicked, freeze);
    // The layer keeps which columns are frozen, as the grid now freezes them.
    for (int column = 1; infos && column < grid.GetColumnCount(); ++column) {
        // Asked after the grid has changed, for every column and not just the clicked one:
        // isFrozen goes by position, so freezing one column can change the state of others.
        const int field = window.FieldOfColumn(column);
        // The identifier and columns without a field have no stored frozen state to update.
        if (field < 0) continue;
        if (auto layout = kv::com::query<IFieldInfoLayout>(infos->entryByName(fieldName(fields, field)).get()))
            layout->setFrozen(isFrozen(grid, column));
    }
}

void fieldProperties(LayerTableWindow& window)
{
    const int clicked = window.clickedColumn();
    // Column 0 stands for the identifier, which has properties too, so its index is given
    // directly.
    const int field = clicked == 0 ? kv::engine::kObjectIdFieldIndex : window.FieldOfColumn(clicked);
    ComPtr<IFields> fields = GetLayerFields(window.layer().get());
    ComPtr<IField> f = fields && field != kNoField ? fields->field(field) : ComPtr<IField>();
    if (!f) return;
    ComPtr<IFeatureLayer> layer = window.layer();
    CDlgFieldProp dlg(&window, layer.query<IFieldInfos>().get(), f.get(), layer.get());
    // Cancel leaves the grid and the other views alone.
    if (dlg.DoModal() != kv::framework::IDOK) return;
    // The headings show the alias: the columns are built again.
    window.ReloadGrid(true);
    frameEditing().refreshAttributeViews(1);
}

void deleteField(LayerTableWindow& window)
{
    const int clicked = window.clickedColumn();
    if (clicked < 1) return;
    const int field = window.FieldOfColumn(clicked);
    // Any negative index is passed as -1. When the deletion does not go through, nothing is
    // reloaded.
    if (!RunDeleteField(sourceOf(window), field < 0 ? -1 : field)) return;
    window.ReloadGrid(true);
    frameEditing().refreshAttributeViews(1);
    if (CKestrava3View* view = TableWindow::view()) view->OnRefresh();
}

}  // namespace

bool tableFieldCommandEnabled(LayerTableWindow& window, int id, bool& known)
{
    // Assumed known until the default case says otherwise, so a disabled command is still claimed
    // by this family.
    known = true;
    CKvgrid& grid = *window.grid();
    const int clicked = window.clickedColumn();
    switch (id) {
    case ID_TABLE_ADD_FIELD:
        return !beingEdited(window) && IsLayerEditable(window.layer().get(), false);
    case ID_TABLE_DELETE_FIELD: {
        // Needs a real column, no edit session on the layer in any frame, and a grid that is not
        // editable itself.
        if (clicked < 1 || beingEdited(window) || grid.IsEditable()) return false;
        const int field = window.FieldOfColumn(clicked);
        ComPtr<IFields> fields = GetLayerFields(window.layer().get());
        // A negative index gives no field here, so the identifier can never be deleted.
        ComPtr<IField> f = fields && field >= 0 ? fields->field(field) : ComPtr<IField>();
        return f && !IsObjectFieldType(f->type());
    }
    case ID_TABLE_TURN_FIELD_OFF:
        return turnOffEnabled(window, clicked);
    case ID_TABLE_FREEZE_FIELD:
        return freezeEnabled(grid, clicked);
    case ID_TABLE_FIELD_PROPERTIES:
        // Column 0 is allowed, because fieldProperties handles the identifier as well.
        return clicked >= 0;
    default:
        known = false;
        return false;
    }
}

// Does not ask tableFieldCommandEnabled again; the window has to do so first. True means that the
// id was handled, even if the user cancelled.
bool runTableFieldCommand(LayerTableWindow& window, int id)
{
    switch (id) {
    case ID_TABLE_ADD_FIELD:
        if (RunAddField(sourceOf(window))) window.ReloadGrid(true);
        return true;
    case ID_TABLE_DELETE_FIELD:
        deleteField(window);
        return true;
    case ID_TABLE_TURN_FIELD_OFF:
        turnFieldOff(window);
        return true;
    case ID_TABLE_FREEZE_FIELD:
        // Both temporaries live until freezeField returns, which keeps the raw pointers valid.
        freezeField(window, GetLayerFields(window.layer().get()).get(), window.layer().query<IFieldInfos>().get());
        return true;
    case ID_TABLE_FIELD_PROPERTIES:
        fieldProperties(window);
        return true;
    default:
        return false;
    }
}

// Stand-alone tables.

namespace {

// The dataset and its fields come from the table, but the display settings and the name come from
// the table source. Without a table the fields are null.
FieldSource sourceOf(StandaloneTableWindow& window)
{
    FieldSource source;
    source.window = &window;
    source.dataset = window.table();
    source.fields = window.table() ? window.table()->tableFields() : ComPtr<IFields>();
    source.infos = kv::com::query<IFieldInfos>(window.GetTableSource().get());
    if (auto named = kv::com::query<ITableSource>(window.GetTableSource().get()))
        source.dataName = QString::fromStdString(named->name());
    return source;
}

// Null for the identifier column, for a column without a field and for a window without a table,
// so callers need only this one test.
ComPtr<IField> clickedField(StandaloneTableWindow& window)
{
    const int field = window.FieldOfColumn(window.clickedColumn());
    ComPtr<IFields> fields = window.table() ? window.table()->tableFields() : ComPtr<IFields>();
    return fields && field >= 0 ? fields->field(field) : ComPtr<IField>();
}

// Turns off one column of a stand-alone table: true when a field was stored
// as turned off (a reload shows it); other columns are hidden by their width.
bool turnOff(StandaloneTableWindow& window, int column, int widthWithoutField)
{
    CKvgrid& grid = *window.grid();
    const int field = window.FieldOfColumn(column);
    // Only a field with an index can be stored as off. A column without a field takes the caller's
    // width (0 for a click, -1 among selected headings); the identifier is hidden with -1.
    if (field < 0) {
        grid.SetColumnWidth(column, field == kNoField ? widthWithoutField : -1);
        return false;
    }
    // As for layers, the column is released from the frozen block before the reload drops it.
    if (isFrozen(grid, column)) grid.FreezeColumns(column, false);
    window.StoreFieldOff(field);
    return true;
}

void turnFieldOff(StandaloneTableWindow& window)
{
    CKvgrid& grid = *window.grid();
    const int clicked = window.clickedColumn();
    if (!window.table() || (clicked == 0 && window.idFieldHidden())) return;
    bool stored = false;
    if (grid.GetSelectedColumnCount() == 0) {
        // A column without a field narrows to nothing; only a field is stored.
        stored = turnOff(window, clicked, 0);
    } else {
        // turnOff must stand on the left of the ||: the other way round, the first stored column
        // would stop the later ones from being turned off.
        for (int column : grid.SelectedColumns()) stored = turnOff(window, column, -1) || stored;
    }
    // One reload shows all stored changes at once; if only widths changed, clearing the selection
    // and redrawing is enough.
    if (stored) {
        window.ReloadGrid(true);
        return;
    }
    grid.ClearColumnSelection();
    grid.Redraw();
}

}  // namespace

bool dbTableFieldCommandEnabled(StandaloneTableWindow& window, int id, bool& known)
{
    known = true;
    CKvgrid& grid = *window.grid();
    const int clicked = window.clickedColumn();
    switch (id) {
    case ID_TABLE_ADD_FIELD:
        // A table can take a new field only if it offers IFieldsAlter and is not being edited.
        return !window.editing() && kv::com::query<IFieldsAlter>(window.table().get());
    case ID_TABLE_DELETE_FIELD: {
        if (clicked < 1 || window.editing() || grid.IsEditable()) return false;
        ComPtr<IField> f = clickedField(window);
        if (!f || IsObjectFieldType(f->type())) return false;
        // A dataset that Start Editing opened keeps its value and count fields.
        const QString name = QString::fromStdString(f->name());
        // The names are compared without regard to case, so "VALUE" and "Count" are kept as well.
        // Without such a dataset, fields of these names can be deleted like others.
        return !window.GetDataset() || (name.compare(QStringLiteral("value"), Qt::CaseInsensitive) != 0 &&
                                        name.compare(QStringLiteral("count"), Qt::CaseInsensitive) != 0);
    }
    case ID_TABLE_TURN_FIELD_OFF:
        return turnOffEnabled(window, clicked);
    case ID_TABLE_FREEZE_FIELD:
        return freezeEnabled(grid, clicked);
    case ID_TABLE_FIELD_PROPERTIES:
        // Unlike in layer windows, the identifier column has no properties here.
        return clicked > 0 && clickedField(window);
    default:
        known = false;
        return false;
    }
}

// Like its layer counterpart, this returns true for each id it knows, whatever came of the
// command.
bool runDBTableFieldCommand(StandaloneTableWindow& window, int id)
{
    switch (id) {
    case ID_TABLE_ADD_FIELD:
        if (RunAddField(sourceOf(window))) window.ReloadGrid(true);
        return true;
    case ID_TABLE_DELETE_FIELD: {
        // The identifier and columns without a field are both passed to RunDeleteField as -1.
        const int field = window.FieldOfColumn(window.clickedColumn());
        if (RunDeleteField(sourceOf(window), field < 0 ? -1 : field)) window.ReloadGrid(true);
        return true;
    }
    case ID_TABLE_TURN_FIELD_OFF:
        turnFieldOff(window);
        return true;
    case ID_TABLE_FREEZE_FIELD: {
        // Held in a local so that the fields and settings outlive the call that uses their raw
        // pointers.
        const FieldSource source = sourceOf(window);
        freezeField(window, source.fields.get(), source.infos.get());
        return true;
    }
    case ID_TABLE_FIELD_PROPERTIES: {
        ComPtr<IField> f = clickedField(window);
        // Nothing to describe, yet the id is this family's, so it still counts as handled.
        if (!f) return true;
        CDlgFieldProp dlg(&window, sourceOf(window).infos.get(), f.get(), window.table().get());
        if (dlg.DoModal() == kv::framework::IDOK) window.ReloadGrid(true);
        return true;
    }
    default:
        return false;
    }
}
