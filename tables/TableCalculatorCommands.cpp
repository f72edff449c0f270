/*
 * Carries the field calculator command from the table windows to the calculation, once for feature
 * layers and once for stand-alone tables. For each kind of window one function answers whether the
 * command is known and can run on the clicked column, and another runs it. A run checks the
 * target, asks for consent when there is no edit session, shows the dialog, calculates, refreshes
 * the views if anything was written and reports a failure last. The last expression that wrote
 * something is offered again: layers share one for the program, while each stand-alone window
 * keeps its own.
 */
#include "tables/TableCalculatorCommands.h"

#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/IFrameEditing.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IWorkspaceEdit.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgCalculate.h"
#include "tables/FieldAlteration.h"
#include "tables/FieldCalculation.h"
#include "tables/LayerTableWindow.h"
#include "tables/StandaloneTableWindow.h"
#include "tables/WaitCursor.h"

using kv::tables::TableWindow;
using kv::tables::LayerTableWindow;
using kv::tables::StandaloneTableWindow;
using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::tables::FieldCalculation;
using kv::tables::FieldCalculationOutcome;
using kv::tables::WaitCursor;
using namespace kv::ids;

QString& LayerCalculatorExpression()
{
    // Handed out by reference, so callers both read the expression and replace it through the same
    // function.
    static QString expression;
    return expression;
}

namespace {

// Whether a field can take calculated values: not the key, a shape or a binary object.
bool calculable(IFields* fields, int field)
{
    // The identifier column and columns without a field have negative indexes and are refused
    // before the lookup.
    ComPtr<IField> f = fields && field >= 0 ? fields->field(field) : ComPtr<IField>();
    return f && !kv::tables::IsObjectFieldType(f->type());
}

// Without the window's edit session the change cannot be undone: Yes goes on.
bool confirmWithoutSession(QWidget* window)
{
    return UiSeam::messageBox(LoadLocalizedString(IDS_MODIFICATION_CAN_NOT_BE_RESTORED), QString(),
                              kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION, window) == kv::framework::IDYES;
}

// The first row whose value cannot be computed: OK skips it and the later
// ones without asking, Cancel stops.
auto askOnFailure(QWidget* window)
{
    // The calculation calls this for a failed row: true lets it go on, false stops it. The row's
    // key replaces "%s" in the message and the reason goes into the details.
    return [window](const QString& key, const QString& reason) {
        const QString text = LoadLocalizedString(IDS_THE_CALCULATED_VALUE_IS_INVALID).replace(QLatin1String("%s"), key) +
                             QLatin1Char('\n') + LoadLocalizedString(IDS_DO_YOU_WANT_TO_PROCESS) + QLatin1Char('\n') +
                             LoadLocalizedString(IDS_IF_THE_PROBLEM_OCCURS_AGAIN);
        return UiSeam::messageBoxWithDetails(text, reason, QString(),
                                             kv::framework::MB_OKCANCEL | kv::framework::MB_ICONQUESTION,
                                             window) == kv::framework::IDOK;
    };
}

// Why the run wrote nothing or stopped, in a message; nothing for a run that went through.
void reportOutcome(const FieldCalculationOutcome& out, QWidget* window)
{
    using F = FieldCalculationOutcome;
    if (out.failure == F::None) return;
    const unsigned flags = kv::framework::MB_OK | kv::framework::MB_ICONERROR;
    // The data's name, when known, goes on a line of its own above the reason.
    const QString details = out.dataName.isEmpty() ? out.reason : out.dataName + QLatin1Char('\n') + out.reason;
    switch (out.failure) {
    case F::ExpressionRefused:
        // Here the reason is itself the message, so neither details nor the data's name are shown.
        UiSeam::messageBox(out.reason, QString(), flags, window);
        return;
    case F::SaveFailed:
        UiSeam::messageBoxWithDetails(LoadLocalizedString(IDS_CANNOT_SAVE_EDITING_CHANGES), details, QString(), flags,
                                      window);
        return;
    default:
        UiSeam::messageBoxWithDetails(LoadLocalizedString(IDS_WRITING_FIELD_VALUE_FAILED_POSSIBLY), details,
                                      QString(), flags, window);
        return;
    }
}

// Runs the dialog; the expression after OK, empty when cancelled or blank.
QString runDialog(CDlgCalculate& dlg, bool& selectedOnly)
{
    // selectedOnly is left untouched on cancel, so callers set it beforehand.
    if (dlg.DoModal() != kv::framework::IDOK) return {};
    selectedOnly = dlg.m_selectedOnly != 0;
    // Trimming serves only the test for blank; the expression is returned with its spaces as
    // typed, and is remembered that way too.
    return dlg.m_expression.trimmed().isEmpty() ? QString() : dlg.m_expression;
}

void calculateLayer(LayerTableWindow& window)
{
    ComPtr<IFeatureLayer> layer = window.layer();
    if (!layer) return;
    // Asked before the dialog opens, so a No comes before the user has typed an expression.
    if (!window.IsEditable() && !confirmWithoutSession(&window)) return;
    // The column's field is an index of the layer's fields already: it is not mapped again.
    const int field = window.FieldOfColumn(window.clickedColumn());
    if (field < 0) return;
    ComPtr<IFields> fields = GetLayerFields(layer.get());
    ComPtr<IField> target = fields ? fields->field(field) : ComPtr<IField>();
    if (!target) return;
    CDlgCalculate dlg(&window);
    dlg.SetTarget(layer.get(), field, false);
    if (!LayerCalculatorExpression().isEmpty()) dlg.SetExpression(LayerCalculatorExpression());
    bool selectedOnly = false;
    const QString expression = runDialog(dlg, selectedOnly);
    if (expression.isEmpty()) return;

    FieldCalculationOutcome out;
    {
        // The block ends the wait cursor's life before reportOutcome can show its message.
        WaitCursor wait;
        auto selection = layer.query<IFeatureSelection>();
        ComPtr<IFeatureFilter> filter;
        if (selectedOnly && selection && selection->count() > 0) filter = GetSelectionFilter(selection.get());
        FieldCalculation run{expression.toStdString(), target->name(), askOnFailure(&window)};
        out = kv::tables::CalculateLayerField(layer.get(), filter.get(), run);
    }
    // Tested by rows written and not by success: a run that stopped halfway has still changed data
    // that the views must show. An expression that wrote nothing does not replace the remembered
    // one.
    if (out.written > 0) {
        LayerCalculatorExpression() = expression;
        // The cached pages go first, since a redraw from them would show the old values.
        window.InvalidatePageCache();
        window.grid()->Redraw();
        frameEditing().refreshAttributeViews(1);
        if (CKestrava3View* view = TableWindow::view()) view->RefreshActiveView(0);
    }
    // Comes last, so the grid behind the message already shows what was written.
    reportOutcome(out, &window);
}

// Follows the same path as calculateLayer, but the data must offer IEditableDataset, the
// expression is remembered by the window, and the rows are chosen by a list of records instead of
// a feature filter.
void calculateTable(StandaloneTableWindow& window)
{
    ComPtr<ITable> table = window.table();
    if (!kv::com::query<IEditableDataset>(table.get())) return;
    if (!window.IsEditable() && !confirmWithoutSession(&window)) return;
    const int field = window.FieldOfColumn(window.clickedColumn());
    if (field < 0) return;
    CDlgCalculate dlg(&window);
    // The last argument tells the dialog whether any record is selected.
    dlg.SetTarget(window.GetTableSource().get(), field, !window.selectedRecords().empty());
    if (!window.calculatorExpression().isEmpty()) dlg.SetExpression(window.calculatorExpression());
    bool selectedOnly = false;
    const QString expression = runDialog(dlg, selectedOnly);
    if (expression.isEmpty()) return;
    ComPtr<IFields> fields = table->tableFields();
    ComPtr<IField> target = fields ? fields->field(field) : ComPtr<IField>();
    if (!target) return;

    FieldCalculationOutcome out;
    {
        WaitCursor wait;
        // The list stays empty unless the dialog asked for the selected records only.
        const std::vector<int32_t> rows = selectedOnly ? window.selectedRecords() : std::vector<int32_t>();
        FieldCalculation run{expression.toStdString(), target->name(), askOnFailure(&window)};
        out = kv::tables::CalculateTableField(table.get(), rows, run);
    }
    if (out.written > 0) {
        window.SetCalculatorExpression(expression);
        window.InvalidatePageCache();
        window.grid()->Redraw();
    }
    reportOutcome(out, &window);
}

}  // namespace

bool tableCalculatorCommandEnabled(LayerTableWindow& window, int id, bool& known)
{
    // Set before any other test, so the caller can tell an id of another family from this command
    // being disabled at the moment.
    known = id == ID_TABLE_FIELD_CALCULATOR;
    if (!known || !window.layer() || !IsLayerEditable(window.layer().get(), false)) return false;
    // The temporary field collection lives until the whole expression is done, so the raw pointer
    // stays valid during the call.
    return calculable(GetLayerFields(window.layer().get()).get(), window.FieldOfColumn(window.clickedColumn()));
}

// True means the id belongs here, even when the user cancelled or nothing was written.
bool runTableCalculatorCommand(LayerTableWindow& window, int id)
{
    if (id != ID_TABLE_FIELD_CALCULATOR) return false;
    calculateLayer(window);
    return true;
}

bool dbTableCalculatorCommandEnabled(StandaloneTableWindow& window, int id, bool& known)
{
    known = id == ID_TABLE_FIELD_CALCULATOR;
    ComPtr<ITable> table = window.table();
    // Where the layer version asks IsLayerEditable, a stand-alone table qualifies by offering
    // IEditableDataset.
    if (!known || !kv::com::query<IEditableDataset>(table.get())) return false;
    return calculable(table->tableFields().get(), window.FieldOfColumn(window.clickedColumn()));
}

// Returns false only for an id that is not the calculator's, so the window can ask the next
// family.
bool runDBTableCalculatorCommand(StandaloneTableWindow& window, int id)
{
    if (id != ID_TABLE_FIELD_CALCULATOR) return false;
    calculateTable(window);
    return true;
}
