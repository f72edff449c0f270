/*
 * Builds a where clause from a layer's fields and values and applies it to that layer's selection.
 * Choosing a layer runs OnSelChangeLayer, which fills the field list; choosing a field runs
 * ListUniqueValues; operator buttons and double clicks end in InsertExpressionText. The clause
 * lives both in the edit box and in m_whereClause: readControls copies box to member, and
 * showWhereClause copies it back with signals blocked, so its callers run UpdateButtons
 * themselves. OnQuery parses the clause and selects. While only selectable layers are listed, a
 * 200 ms timer rebuilds the list when the map's selectable flags change.
 */
#include "tables/CDlgSelByAtt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "common/controls/CLayerComboBox.h"
#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/FieldHidden.h"
#include "common/values/FieldTypes.h"
#include "document/CKestrava3View.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/SpatialFilter.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "platform/framework/WindowTimers.h"
#include "resources/ids/Ids.h"
#include "tables/BuddyLabel.h"
#include "tables/ExpressionFilePrompts.h"
#include "tables/SelectableFlags.h"
#include "tables/SelectionModes.h"
#include "tables/WaitCursor.h"
#include "tables/WhereLiteral.h"

using kv::com::ComPtr;
using kv::tables::withControlId;
using namespace kv::ids;

namespace {

// Holds the field's index in the layer. Hidden fields are left out of the list and the key field
// is put first, so a row number cannot stand in for it.
constexpr int kFieldDataRole = Qt::UserRole;

// Auto-default is switched off because a focused auto-default button in a Qt dialog takes Enter
// over from the default one, which here is Query.
QPushButton* button(QWidget* parent, const QString& text, int id)
{
    auto* b = new QPushButton(text, parent);
    kv::framework::setControlId(b, id);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The initialiser list creates the widgets in the order the header declares them, and Qt takes the
// tab order from the order of creation. They must all exist before the body runs, since the buddy
// labels and connections refer to them.
CDlgSelByAtt::CDlgSelByAtt(IMap* map, CKestrava3View* view, QWidget* parent)
    : MapToolDialog(IDD_SELECT_BY_ATTRIBUTES, map, view, parent),
      layerCombo_(withControlId(new CLayerComboBox(this), 1093)), modeCombo_(withControlId(new QComboBox(this), 1094)),
      onlySelectable_(withControlId(new QCheckBox(tr("&Only list selectable layers"), this), 8903)),
      fields_(withControlId(new QListWidget(this), 1011)), values_(withControlId(new QListWidget(this), 1012)),
      goTo_(withControlId(new QLineEdit(this), 1512)), listAll_(button(this, tr("List All"), 8906)),
      statement_(withControlId(new QLabel(this), 1136)), where_(withControlId(new QPlainTextEdit(this), 1013)),
      result_(withControlId(new QLabel(this), 1172)), clear_(button(this, tr("Clear"), 8907)),
      load_(button(this, tr("Load..."), 8908)), save_(button(this, tr("Save..."), 8909)),
      query_(button(this, tr("Query"), 8910)),
      timers_(new kv::framework::WindowTimers(this, [this](int id) { OnTimer(id); }))
{
    setWindowTitle(tr("Select by Attributes"));
    query_->setDefault(true);
    auto* close = button(this, tr("Close"), 2);
    connect(close, &QPushButton::clicked, this, &CDlgSelByAtt::reject);

    auto* top = new QGridLayout;
    top->addWidget(withControlId(BuddyLabel(tr("&Layer:"), layerCombo_, this), 8901), 0, 0);
    top->addWidget(layerCombo_, 0, 1);
    top->addWidget(withControlId(BuddyLabel(tr("Selection &Mode:"), modeCombo_, this), 8902), 1, 0);
    top->addWidget(modeCombo_, 1, 1);
    top->addWidget(onlySelectable_, 2, 1);
    top->setColumnStretch(1, 1);

    auto* operators = new QGridLayout;
    // Caption and inserted text are kept apart because they can differ: "And" inserts AND.
    // InsertExpressionText recognises "()" and "%" by their exact text, so changing either string
    // here means changing it there too.
    const struct {
        const char* caption;
        const char* inserted;
        int id;
    } ops[] = {{"<", "<", 1074}, {"=", "=", 1075}, {">", ">", 1076}, {"<=", "<=", 1077}, {"<>", "<>", 1078}, {">=", ">=", 1079}, {"And", "AND", 1080}, {"Or", "OR", 1081}, {"Not", "NOT", 1082}, {"_", "_", 1086}, {"%", "%", 1083}, {"Like", "LIKE", 1084}, {"( )", "()", 1085}};
    int at = 0;
    for (const auto& op : ops) {
        auto* b = button(this, QString::fromLatin1(op.caption), op.id);
        b->setMinimumWidth(36);
        // The lambda captures its own copy of the string, as it runs long after this loop has
        // ended.
        const QString text = QString::fromLatin1(op.inserted);
        connect(b, &QPushButton::clicked, this, [this, text] { InsertExpressionText(text); });
        // Fills rows of three from the left: "Like" is entry 11 and lands in row 3, column 2; "(
        // )" is entry 12 and starts row 4.
        operators->addWidget(b, at / 3, at % 3);
        ++at;
    }

    auto* valuesColumn = new QVBoxLayout;
    auto* goToRow = new QHBoxLayout;
    goToRow->addWidget(withControlId(BuddyLabel(tr("&Go to:"), goTo_, this), 8905));
    goToRow->addWidget(goTo_);
    valuesColumn->addLayout(goToRow);
    valuesColumn->addWidget(values_);
    valuesColumn->addWidget(listAll_);

    auto* middle = new QHBoxLayout;
    auto* fieldsColumn = new QVBoxLayout;
    fieldsColumn->addWidget(withControlId(BuddyLabel(tr("&Fields:"), fields_, this), 8904));
    fieldsColumn->addWidget(fields_);
    middle->addLayout(fieldsColumn, 2);
    middle->addLayout(operators);
    middle->addLayout(valuesColumn, 2);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {clear_, load_, save_}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(query_);
    buttons->addWidget(close);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(middle, 1);
    lay->addWidget(statement_);
    lay->addWidget(where_);
    lay->addWidget(result_);
    lay->addLayout(buttons);
    where_->setMinimumHeight(70);
    resize(520, 560);

    // QComboBox emits activated for the user's choice only, not for setCurrentIndex, which is why
    // RefreshLayers calls OnSelChangeLayer itself.
    connect(layerCombo_, &QComboBox::activated, this, [this] { OnSelChangeLayer(); });
    // Unlike activated, this signal also fires when code changes the list, so OnSelChangeLayer
    // blocks it while it refills the fields.
    connect(fields_, &QListWidget::itemSelectionChanged, this, &CDlgSelByAtt::OnFieldSelChange);
    connect(fields_, &QListWidget::itemDoubleClicked, this, [this] { OnFieldDblClk(); });
    connect(values_, &QListWidget::itemDoubleClicked, this, [this] { OnValueDblClk(); });
    connect(listAll_, &QPushButton::clicked, this, &CDlgSelByAtt::OnListAll);
    connect(clear_, &QPushButton::clicked, this, &CDlgSelByAtt::OnClear);
    connect(load_, &QPushButton::clicked, this, &CDlgSelByAtt::OnLoadExpression);
    connect(save_, &QPushButton::clicked, this, &CDlgSelByAtt::OnSaveExpression);
    connect(query_, &QPushButton::clicked, this, &CDlgSelByAtt::OnQuery);
    // The box has to be read first, because FillLayerList tests m_onlySelectable and not the
    // control.
    connect(onlySelectable_, &QCheckBox::clicked, this, [this] {
        readControls();
        RefreshLayers();
    });
    connect(where_, &QPlainTextEdit::textChanged, this, &CDlgSelByAtt::UpdateButtons);
    connect(goTo_, &QLineEdit::textChanged, this, &CDlgSelByAtt::OnGoToChanged);
}

// The timer's callback captures this dialog, so the ticks must end with it.
CDlgSelByAtt::~CDlgSelByAtt() { timers_->KillTimer(IDT_SELECT_BY_ATTRIBUTES); }

// The map, the naming and the filter are set on the combo before it is filled, since filling works
// from them. List All starts disabled because no field has been listed yet.
bool CDlgSelByAtt::OnInitDialog()
{
    const bool ok = CKvDialog::OnInitDialog();
    layerCombo_->SetMap(m_map.get());
    // Layers by the names the user gave them, as the map contents show them.
    layerCombo_->useName = 0;
    layerCombo_->filter = CLayerComboBox::kPoint | CLayerComboBox::kLine | CLayerComboBox::kPolygon;
    layerCombo_->FillLayerCombo();
    listAll_->setEnabled(false);
    // OnQuery turns the row chosen here back into a mode with SelectionModeAt, so the two must
    // agree on the order.
    kv::tables::FillSelectionModes(modeCombo_);
    UpdateButtons();
    timers_->SetTimer(IDT_SELECT_BY_ATTRIBUTES, 200);
    return ok;
}

// Must run before m_whereClause or m_onlySelectable is used, as typing alone updates the member
// only through UpdateButtons.
void CDlgSelByAtt::readControls()
{
    m_whereClause = where_->toPlainText();
    m_onlySelectable = onlySelectable_->isChecked() ? 1 : 0;
}

// Blocking the signal keeps textChanged from running UpdateButtons in the middle of an edit. The
// caller has to run it once the change is complete.
void CDlgSelByAtt::showWhereClause()
{
    const QSignalBlocker quiet(where_);
    where_->setPlainText(m_whereClause);
}

// Refills the combo and then takes out layers that have no selection interface, whatever the check
// box says, and unselectable ones while the box is checked.
void CDlgSelByAtt::FillLayerList()
{
    layerCombo_->FillLayerCombo();
    // Runs from the last row down because a removal shifts the rows after it: removing row 2 of 4
    // moves row 3 to 2, which has already been tested.
    for (int i = layerCombo_->count() - 1; i >= 0; --i) {
        ComPtr<IMapLayer> layer = layerCombo_->GetLayerAt(i);
        auto selection = kv::com::query<IFeatureSelection>(layer.get());
        if (!selection || (m_onlySelectable && !selection->selectable())) layerCombo_->RemoveLayer(layer.get());
    }
}

// Chooses the layer after a refill: a preset layer comes first and is used up, then the current
// layer if it is still listed, then the first row.
void CDlgSelByAtt::RefreshLayers()
{
    FillLayerList();
    // Recorded with each refill, so that OnTimer compares against the state this list was built
    // from and one change causes one refresh.
    m_selectableFlags = kv::tables::RecordSelectableFlags(m_map.get());
    if (m_presetLayer) {
        layerCombo_->SelectLayer(m_presetLayer.get());
        m_presetLayer = nullptr;
    } else {
        if (m_currentLayer) {
            for (int i = 0; i < layerCombo_->count(); ++i) {
                // The rows were rebuilt, so the layer is found by object identity. Returning here
                // keeps its field list, its values and the field chosen in it; going on would
                // empty them.
                if (kv::com::sameObject(layerCombo_->GetLayerAt(i).get(), m_currentLayer.get())) {
                    layerCombo_->setCurrentIndex(i);
                    return;
                }
            }
        }
        // With no layers left the index is -1, and OnSelChangeLayer then leaves m_currentLayer
        // null and the statement empty.
        layerCombo_->setCurrentIndex(layerCombo_->count() > 0 ? 0 : -1);
    }
    fields_->clear();
    values_->clear();
    listAll_->setEnabled(false);
    m_currentLayer = nullptr;
    OnSelChangeLayer();
}

// Rebuilds what depends on the layer: fields, values and the statement label. The clause being
// written is left alone, even if it names fields of the previous layer.
void CDlgSelByAtt::OnSelChangeLayer()
{
    {
        const QSignalBlocker quiet(fields_);
        fields_->clear();
    }
    values_->clear();
    m_currentLayer = kv::com::query<IFeatureLayer>(layerCombo_->GetComboLayer().get());
    if (m_currentLayer) {
        ComPtr<IFields> fields = GetLayerFields(m_currentLayer.get());
        auto infos = m_currentLayer.query<IFieldInfos>();
        const QSignalBlocker quiet(fields_);
        auto add = [this](const std::string& name, int index) {
            auto* item = new QListWidgetItem(kv::tables::WhereFieldReference(QString::fromStdString(name)), fields_);
            item->setData(kFieldDataRole, index);
        };
        if (fields) {
            // The key field is added ahead of the loop under its own special index, which
            // ListUniqueValues checks to read the feature's oid instead of a field value.
            if (auto key = fields->field(kv::engine::kObjectIdFieldIndex);
                key && key->type() == kv::engine::kObjectIdFieldType)
                add(key->name(), kv::engine::kObjectIdFieldIndex);
            for (int32_t i = 0; i < fields->count(); ++i)
                if (!IsFieldHidden(infos.get(), i)) add(fields->field(i)->name(), i);
        }
        auto named = m_currentLayer.query<IMapLayer>();
        statement_->setText(QStringLiteral("SELECT * FROM ") + QString::fromStdString(named ? named->title() : "") +
                            QStringLiteral(" WHERE"));
    } else {
        statement_->clear();
    }
    // Row numbers now refer to another layer's fields. Without this reset, choosing the same row
    // as before would be taken for a repeat and list nothing.
    m_lastListedField = -1;
}

void CDlgSelByAtt::OnFieldSelChange() { ListUniqueValues(kDefaultListLimit); }

// Clearing the remembered row gets past the repeat check in ListUniqueValues, as the field is the
// one already listed.
void CDlgSelByAtt::OnListAll()
{
    m_lastListedField = -1;
    ListUniqueValues(std::numeric_limits<int>::max());
}

// Reads features until the limit of distinct values is reached or the cursor ends, then sorts what
// it has. A limited list therefore holds the first distinct values met, not the lowest ones.
// Choosing the row already listed does nothing.
void CDlgSelByAtt::ListUniqueValues(int limit)
{
    const int row = fields_->currentRow();
    if (row == m_lastListedField) return;
    m_lastListedField = row;
    listAll_->setEnabled(false);
    if (row < 0 || !m_currentLayer) {
        values_->clear();
        return;
    }
    kv::tables::WaitCursor wait;
    const int32_t index = fields_->item(row)->data(kFieldDataRole).toInt();
    ComPtr<IFeatureClass> featureClass = m_currentLayer->featureClass();
    ComPtr<IFields> fields = featureClass->fields();
    ComPtr<IField> field = fields->field(index);
    const bool numeric = field && IsNumericFieldType(field->type());
    // Only the field is read (the key is always there); no shapes.
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter->setSubFields(index == kv::engine::kObjectIdFieldIndex || !field ? std::string("#") : field->name());
    ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(featureClass.get(), filter.get(), m_currentLayer.get());

    values_->setUpdatesEnabled(false);
    values_->clear();
    struct UniqueValueEntry {
        QString text;
        kv::engine::FieldValue value;
    };
    // The value is kept beside its text because sorting compares values, while the list and the
    // duplicate check use the literal text.
    std::vector<UniqueValueEntry> entries;
    QSet<QString> seen;
    ComPtr<IFeature> feature = cursor ? cursor->next() : nullptr;
    while (feature && int(entries.size()) < limit) {
        kv::engine::FieldValue value =
            index == kv::engine::kObjectIdFieldIndex ? kv::engine::FieldValue(int64_t(feature->oid())) : feature->value(index);
        QString text = kv::tables::FormatWhereLiteral(value, numeric);
        if (!seen.contains(text)) {
            // The set takes its copy before the next line moves the text away, so these two lines
            // cannot be swapped.
            seen.insert(text);
            entries.push_back({std::move(text), std::move(value)});
        }
        feature = cursor->next();
    }
    std::stable_sort(entries.begin(), entries.end(), [](const UniqueValueEntry& a, const UniqueValueEntry& b) {
        return kv::tables::CompareUniqueValues(a.value, b.value);
    });
    for (const auto& e : entries) values_->addItem(e.text);
    // List All is offered only when reading stopped early. With a limit of 3 and records A, B, A,
    // C, D the loop ends after C with D in hand, so it is enabled; without D the cursor is
    // exhausted and it stays off.
    if (int(entries.size()) >= limit && feature) listAll_->setEnabled(true);
    values_->setUpdatesEnabled(true);
}

void CDlgSelByAtt::OnFieldDblClk()
{
    if (QListWidgetItem* item = fields_->currentItem()) InsertExpressionText(item->text());
}

void CDlgSelByAtt::OnValueDblClk()
{
    if (QListWidgetItem* item = values_->currentItem()) InsertExpressionText(item->text());
}

// Replaces the selected part of the clause, or inserts at the caret, adding spaces where the
// neighbours have none. With the caret after NAME, "=" gives "NAME =", and 'X' next gives "NAME =
// 'X'".
void CDlgSelByAtt::InsertExpressionText(const QString& inserted)
{
    readControls();
    QTextCursor caret = where_->textCursor();
    int start = caret.selectionStart();
    const int end = caret.selectionEnd();
    QString text = inserted;
    const bool wrap = inserted == QLatin1String("()");
    // Parentheses go around the selection instead of replacing it: with "A OR B" selected the text
    // becomes "(A OR B)". It must be taken before the removal below.
    if (wrap) text = QLatin1Char('(') + m_whereClause.mid(start, end - start) + QLatin1Char(')');
    if (end > start) m_whereClause.remove(start, end - start);
    // "%" is joined directly to its neighbours, since a space beside it would become part of the
    // pattern.
    if (!wrap && inserted != QLatin1String("%")) {
        const qsizetype length = m_whereClause.size();
        if (start > 0 && m_whereClause.at(start - 1) != QLatin1Char(' ')) text.prepend(QLatin1Char(' '));
        if (start < length - 1 && m_whereClause.at(start) != QLatin1Char(' ')) text.append(QLatin1Char(' '));
    }
    m_whereClause.insert(start, text);
    showWhereClause();
    where_->setFocus();
    // Setting the plain text resets the caret, so a fresh cursor is taken and placed from the
    // saved start. Wrapped text ends up selected, other text has the caret behind it.
    caret = where_->textCursor();
    if (wrap) {
        caret.setPosition(start);
        caret.setPosition(start + int(text.size()), QTextCursor::KeepAnchor);
    } else {
        caret.setPosition(start + int(text.size()));
    }
    where_->setTextCursor(caret);
    where_->ensureCursorVisible();
    UpdateButtons();
}

// Selects the first row, in list order, that begins with the typed text, ignoring case. When
// nothing matches, or only quotes were typed, the current row stays.
void CDlgSelByAtt::OnGoToChanged()
{
    // Quotes are left out on both sides, so a value typed as it reads (O'Neil)
    // finds its literal ('O''Neil').
    QString typed = goTo_->text();
    typed.remove(QLatin1Char('\''));
    if (typed.isEmpty()) return;
    for (int i = 0; i < values_->count(); ++i) {
        QString text = values_->item(i)->text();
        text.remove(QLatin1Char('\''));
        if (text.left(typed.size()).compare(typed, Qt::CaseInsensitive) == 0) {
            values_->setCurrentRow(i);
            return;
        }
    }
}

// An empty clause can be neither cleared, saved nor run. A clause of blanks counts as text here.
void CDlgSelByAtt::UpdateButtons()
{
    readControls();
    const bool any = !m_whereClause.isEmpty();
    clear_->setEnabled(any);
    save_->setEnabled(any);
    query_->setEnabled(any);
}

void CDlgSelByAtt::OnClear()
{
    m_whereClause.clear();
    showWhereClause();
    where_->setFocus();
    UpdateButtons();
}

// A null result leaves the clause as it was; a loaded one replaces it entirely.
void CDlgSelByAtt::OnLoadExpression()
{
    if (auto text = kv::tables::LoadExpressionWithDialog(kv::tables::kSqlExpressionFiles, this)) {
        m_whereClause = *text;
        showWhereClause();
        UpdateButtons();
    }
}

void CDlgSelByAtt::OnSaveExpression()
{
    readControls();
    kv::tables::SaveExpressionWithDialog(kv::tables::kSqlExpressionFiles, m_whereClause, this);
}

// Parsing and selecting share one try block, so a refused clause and a failed selection are both
// reported and skip the redraw and the new count.
void CDlgSelByAtt::OnQuery()
{
    if (layerCombo_->currentIndex() < 0 || !m_currentLayer) return;
    readControls();
    auto selection = m_currentLayer.query<IFeatureSelection>();
    if (!selection) return;
    try {
        kv::tables::WaitCursor wait;
        // The clause is parsed into a filter here; a malformed one goes no further.
        auto query = kv::com::make<kv::engine::AttributeQuery>();
        query->setWhereClause(m_whereClause.toStdString());
        const kv::tables::SelectionMode mode = kv::tables::SelectionModeAt(modeCombo_->currentIndex());
        ComPtr<IFeatureFilter> filter = kv::tables::FilterForMode(query.query<IFeatureFilter>().get(), mode);
        selection->select(filter.get(), mode.combination);
    } catch (const kv::com::ComError& e) {
        // Nothing was selected: the layer's selection stays as it was.
        // Words in the message; the result code goes to its details.
        kv::framework::UiSeam::messageBoxWithDetails(
            LoadLocalizedString(IDS_WHERE_CLAUSE_REFUSED).arg(QString::fromStdString(e.text())),
            QString::fromStdString(e.details()), windowTitle(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return;
    }
    if (view_) view_->RefreshActiveView(0);
    QString found = LoadLocalizedString(IDS_RECORDS_FOUND);
    // This is the size of the layer's selection after the mode was applied, which need not equal
    // the number of records matching the clause.
    found.replace(QLatin1String("%d"), QString::number(selection->count()));
    result_->setText(found);
}

// Selectability affects the list only while the box is checked, so the flags are not compared
// otherwise, nor while the window is hidden.
void CDlgSelByAtt::OnTimer(int id)
{
    if (id != IDT_SELECT_BY_ATTRIBUTES || !isVisible() || !m_onlySelectable) return;
    if (kv::tables::SelectableFlagsChanged(m_map.get(), m_selectableFlags)) RefreshLayers();
}

// FillLayerList refills the combo without naming a map, so the combo has to be given the new one
// here.
void CDlgSelByAtt::OnMapReplaced() { layerCombo_->SetMap(m_map.get()); }
