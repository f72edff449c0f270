/*
 * Builds an expression for one field from typed text and from fields, operators and functions
 * picked with the mouse. SetTarget has to run before OnInitDialog, which fills the lists from the
 * layer or table stored there. The chosen type decides through FunctionEntries which functions are
 * listed, and each list item carries the caret offset that InsertText needs later. Picks go
 * through InsertText, whose change of the edit line runs OnExpressionChange. OnOK leaves the
 * expression and the state of the check box in members; nothing here evaluates the expression.
 */
#include "tables/CDlgCalculate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>

#include "common/data/FieldList.h"
#include "common/geometry/GeometryHelpers.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/ISelectionSet.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tables/ExpressionFilePrompts.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

using Entry = CDlgCalculate::FunctionEntry;

// An entry of the function lists with the string of its help text (GETZ() has none).
struct Named {
    // Spelled exactly as the list shows it, because FunctionHelp finds the help by comparing the
    // whole text, brackets and commas included.
    const char* entry;
    uint32_t help;
};
// The array length is written out here and in the tables below, so it must change along with the
// rows: a row too many doesn't compile, while a length too large leaves an entry with a null name
// at the end.
constexpr std::array<Named, 16> kNumeric{{
    {"ABS()", IDS_FUNCTION_ABS},
    {"ATAN()", IDS_FUNCTION_ATAN},
    {"CEILING()", IDS_FUNCTION_CEILING},
    {"COS()", IDS_FUNCTION_COS},
    {"EXP()", IDS_FUNCTION_EXP},
    {"FLOOR()", IDS_FUNCTION_FLOOR},
    {"INT()", IDS_FUNCTION_INT},
    {"LOG()", IDS_FUNCTION_LOG},
    {"LOG10()", IDS_FUNCTION_LOG10},
    {"MOD(,)", IDS_FUNCTION_MOD},
    {"PI()", IDS_FUNCTION_PI},
    {"ROUND(,)", IDS_FUNCTION_ROUND},
    {"SIGN()", IDS_FUNCTION_SIGN},
    {"SIN()", IDS_FUNCTION_SIN},
    {"SQRT()", IDS_FUNCTION_SQRT},
    {"TAN()", IDS_FUNCTION_TAN}}};
constexpr std::array<Named, 31> kText{{
    {"ALLTRIM()", IDS_FUNCTION_ALLTRIM},
    {"ANSITOOEM()", IDS_FUNCTION_ANSITOOEM},
    {"ASC()", IDS_FUNCTION_ASC},
    {"AT(,)", IDS_FUNCTION_AT},
    {"ATC(,)", IDS_FUNCTION_ATC},
    {"CHR()", IDS_FUNCTION_CHR},
    {"CHRTRAN(,,)", IDS_FUNCTION_CHRTRAN},
    {"CTOT()", IDS_FUNCTION_CTOT},
    {"ISALPHA()", IDS_FUNCTION_ISALPHA},
    {"ISDIGIT()", IDS_FUNCTION_ISDIGIT},
    {"ISLOWER()", IDS_FUNCTION_ISLOWER},
    {"ISUPPER()", IDS_FUNCTION_ISUPPER},
    {"LEN()", IDS_FUNCTION_LEN},
    {"LEFT(,)", IDS_FUNCTION_LEFT},
    {"LOWER()", IDS_FUNCTION_LOWER},
    {"LTRIM()", IDS_FUNCTION_LTRIM},
    {"OCCURS(,)", IDS_FUNCTION_OCCURS},
    {"OEMTOANSI()", IDS_FUNCTION_OEMTOANSI},
    {"PADC(,)", IDS_FUNCTION_PADC},
    {"PADL(,)", IDS_FUNCTION_PADL},
    {"PADR(,)", IDS_FUNCTION_PADR},
    {"REPLICATE(,)", IDS_FUNCTION_REPLICATE},
    {"RIGHT(,)", IDS_FUNCTION_RIGHT},
    {"RTRIM()", IDS_FUNCTION_RTRIM},
    {"SPACE()", IDS_FUNCTION_SPACE},
    {"STR()", IDS_FUNCTION_STR},
    {"STRTRAN(,)", IDS_FUNCTION_STRTRAN},
    {"STUFF(,,,)", IDS_FUNCTION_STUFF},
    {"SUBSTR(,)", IDS_FUNCTION_SUBSTR},
    {"UPPER()", IDS_FUNCTION_UPPER},
    {"VAL()", IDS_FUNCTION_VAL}}};
constexpr std::array<Named, 16> kDate{{
    {"CDOW()", IDS_FUNCTION_CDOW},
    {"CMONTH()", IDS_FUNCTION_CMONTH},
    {"DATE()", IDS_FUNCTION_DATE},
    {"DATETIME()", IDS_FUNCTION_DATETIME},
    {"DAY()", IDS_FUNCTION_DAY},
    {"DMY()", IDS_FUNCTION_DMY},
    {"DTOC(,)", IDS_FUNCTION_DTOC},
    {"DTOS()", IDS_FUNCTION_DTOS},
    {"GOMONTH(,)", IDS_FUNCTION_GOMONTH},
    {"HOUR()", IDS_FUNCTION_HOUR},
    {"MINUTE()", IDS_FUNCTION_MINUTE},
    {"MONTH()", IDS_FUNCTION_MONTH},
    {"SEC()", IDS_FUNCTION_SEC},
    {"SECONDS()", IDS_FUNCTION_SECONDS},
    {"TIME()", IDS_FUNCTION_TIME},
    {"YEAR()", IDS_FUNCTION_YEAR}}};
// Serves the help lookup only; which geometry functions are offered is decided in geometryEntries.
constexpr std::array<Named, 13> kGeometryHelp{{
    {"GETX()", IDS_FUNCTION_GETX},
    {"GETY()", IDS_FUNCTION_GETY},
    {"AREA()", IDS_FUNCTION_AREA},
    {"LENGTH()", IDS_FUNCTION_LENGTH},
    {"PERIMETER()", IDS_FUNCTION_PERIMETER},
    {"STARTX()", IDS_HELP_LINE_START_X},
    {"STARTY()", IDS_HELP_LINE_START_Y},
    {"ENDX()", IDS_HELP_LINE_END_X},
    {"ENDY()", IDS_HELP_LINE_END_Y},
    {"MIDX()", IDS_HELP_LINE_MIDDLE_X},
    {"MIDY()", IDS_HELP_LINE_MIDDLE_Y},
    {"CENTROIDX()", IDS_HELP_POLYGON_CENTROID_X},
    {"CENTROIDY()", IDS_HELP_POLYGON_CENTROID_Y}}};

// The caret goes right behind the first "(", but behind the whole of PI() and SECONDS().
template <size_t N>
void appendCalls(std::vector<Entry>& out, const std::array<Named, N>& names)
{
    for (const Named& name : names) {
        const QString text = QString::fromLatin1(name.entry);
        const bool behind = text == QLatin1String("PI()") || text == QLatin1String("SECONDS()");
        // In CHRTRAN(,,) the "(" is at index 7, so the offset is 8, between the bracket and the
        // first comma. An offset of 0 means the end of the inserted text to InsertText.
        out.push_back({text, behind ? 0 : int(text.indexOf(QLatin1Char('('))) + 1});
    }
}

// The list depends on the exact type name, and a name not compared here gives an empty list. Lines
// and polygons get the same functions in 2D and 3D; points gain GETZ() in 3D.
std::vector<Entry> geometryEntries(const std::string& name)
{
    std::vector<const char*> names;
    if (name == "2D Point" || name == "2D Multipoint") names = {"GETX()", "GETY()"};
    else if (name == "3D Point" || name == "3D Multipoint")
        names = {"GETX()", "GETY()", "GETZ()"};
    else if (name == "2D Line" || name == "3D Line")
        names = {"STARTX()", "STARTY()", "ENDX()", "ENDY()", "MIDX()", "MIDY()", "LENGTH()"};
    else if (name == "2D Polygon" || name == "3D Polygon")
        names = {"AREA()", "CENTROIDX()", "CENTROIDY()", "PERIMETER()"};
    std::vector<Entry> out;
    // Offset 0 puts the caret behind the closing bracket, so typing goes on after the call and not
    // inside it.
    for (const char* n : names) out.push_back({QString::fromLatin1(n), 0});
    return out;
}

}  // namespace

// The type is the row of the type box, so the cases must keep the order in which OnInitDialog adds
// its items. An index of -1, from a box with nothing chosen, gives an empty list.
std::vector<Entry> CDlgCalculate::FunctionEntries(int type, const std::string& geometryTypeName)
{
    std::vector<Entry> out;
    switch (type) {
    case 0: appendCalls(out, kNumeric); break;
    case 1: appendCalls(out, kText); break;
    case 2: appendCalls(out, kDate); break;
    case 3: out = geometryEntries(geometryTypeName); break;
    default: break;
    }
    return out;
}

// Searches the four tables in turn and stops at the first match. An entry found in none of them,
// such as GETZ(), gives an empty string.
QString CDlgCalculate::FunctionHelp(const QString& entry)
{
    QString help;
    // A generic lambda, because the tables differ in length and so in array type.
    auto look = [&](const auto& list) {
        for (const Named& n : list)
            if (entry == QLatin1String(n.entry)) {
                help = LoadLocalizedString(n.help);
                return true;
            }
        return false;
    };
    if (look(kNumeric) || look(kText) || look(kDate) || look(kGeometryHelp)) return help;
    return {};
}

// Creates the controls, gives them their ids, lays them out and connects them. The lists stay
// empty until OnInitDialog, since their content depends on the target.
CDlgCalculate::CDlgCalculate(QWidget* parent)
    : CKvDialog(IDD_CALCULATE, parent), title_(new QLabel(this)), edit_(new QLineEdit(this)),
      fields_(new QListWidget(this)), functions_(new QListWidget(this)), types_(new QComboBox(this)),
      help_(new QLabel(this)), selectedOnlyBox_(new QCheckBox(tr("&Calculate selected records only"), this)),
      save_(new QPushButton(tr("&Save..."), this)), load_(new QPushButton(tr("&Load..."), this))
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Field Calculator"));
    setControlId(title_, 2001);
    setControlId(edit_, 1191);
    setControlId(fields_, 1011);
    setControlId(functions_, 1183);
    setControlId(types_, 1138);
    setControlId(help_, 1204);
    setControlId(selectedOnlyBox_, 2013);
    setControlId(save_, 2011);
    setControlId(load_, 2012);
    help_->setWordWrap(true);
    // Room for three lines is kept even while there is no help, so the controls below don't move
    // when a short text comes or goes.
    help_->setMinimumHeight(help_->fontMetrics().height() * 3);
    help_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* operators = new QHBoxLayout;
    const std::array<std::pair<int, const char*>, 6> buttons{
        {{1184, "+"}, {1185, "-"}, {1365, "&&"}, {1186, "*"}, {1187, "/"}, {1188, "%"}}};
    for (const auto& [id, label] : buttons) {
        auto* b = new QPushButton(QString::fromLatin1(label), this);
        setControlId(b, id);
        // An auto-default button takes over Enter while it has the focus; with this off, Enter is
        // left to the dialog's default button.
        b->setAutoDefault(false);
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("MMM")));
        // Qt takes a single & in a button's text as a mnemonic mark, so the label needs "&&" to
        // show one; the expression must get just one.
        const QString inserted = id == 1365 ? QStringLiteral("&") : QString::fromLatin1(label);
        connect(b, &QPushButton::clicked, this, [this, inserted] { InsertText(inserted, 0); });
        operators->addWidget(b);
    }
    operators->addStretch();

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgCalculate::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgCalculate::reject);
    for (QPushButton* b : {save_, load_}) b->setAutoDefault(false);

    auto* fieldLabel = new QLabel(tr("Field:"), this);
    auto* functionLabel = new QLabel(tr("Functions:"), this);
    auto* typeLabel = new QLabel(tr("Type:"), this);
    setControlId(fieldLabel, 2002);
    setControlId(functionLabel, 2003);
    setControlId(typeLabel, 2004);
    auto* lay = new QGridLayout(this);
    lay->addWidget(fieldLabel, 0, 0);
    lay->addWidget(typeLabel, 0, 1);
    lay->addWidget(fields_, 1, 0, 3, 1);
    lay->addWidget(types_, 1, 1);
    lay->addWidget(functionLabel, 2, 1);
    lay->addWidget(functions_, 3, 1);
    lay->addLayout(operators, 4, 0, 1, 2);
    lay->addWidget(help_, 5, 0, 1, 2);
    lay->addWidget(title_, 6, 0, 1, 2);
    lay->addWidget(edit_, 7, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(selectedOnlyBox_);
    bottom->addStretch();
    bottom->addWidget(load_);
    bottom->addWidget(save_);
    lay->addLayout(bottom, 8, 0, 1, 2);
    lay->addWidget(box, 9, 0, 1, 2);
    lay->setColumnMinimumWidth(0, 200);
    lay->setColumnMinimumWidth(1, 200);

    connect(types_, &QComboBox::currentIndexChanged, this, [this] { OnTypeChange(); });
    connect(functions_, &QListWidget::currentRowChanged, this, [this] { OnFunctionSelChange(); });
    connect(functions_, &QListWidget::itemDoubleClicked, this, [this] { OnFunctionDblClk(); });
    connect(fields_, &QListWidget::itemDoubleClicked, this, [this] { OnFieldDblClk(); });
    connect(edit_, &QLineEdit::textChanged, this, [this] { OnExpressionChange(); });
    connect(save_, &QPushButton::clicked, this, [this] { OnSaveExpression(); });
    connect(load_, &QPushButton::clicked, this, [this] { OnLoadExpression(); });
}

// Stores the object as a layer or, only if it isn't one, as a table, so at most one of m_layer and
// m_table is set. OnInitDialog tests m_layer to tell the two cases apart.
void CDlgCalculate::SetTarget(IUnknown* object, int32_t fieldIndex, bool selectedOnly)
{
    m_layer = kv::com::query<IFeatureLayer>(object);
    m_table = m_layer ? ComPtr<ITableSource>() : kv::com::query<ITableSource>(object);
    m_fieldIndex = fieldIndex;
    m_preset = selectedOnly;
    // Cleared first, so that a table set after a layer doesn't keep the layer's geometry type.
    m_geometryTypeName.clear();
    if (m_layer) GetGeometryTypeName(m_layer.get(), m_geometryTypeName);
}

// Fills the controls from the target. If the target gives no field collection, the title, fields
// and functions are left unfilled, but the check box and the Save button are still set.
bool CDlgCalculate::OnInitDialog()
{
    const bool base = CKvDialog::OnInitDialog();
    // The first item added to an empty combo box becomes the current one, which would run
    // OnTypeChange while the box is still being filled.
    types_->blockSignals(true);
    types_->clear();
    types_->addItem(LoadLocalizedStringWithDefault(IDS_TYPE_NUMERIC, QStringLiteral("Numeric")));
    types_->addItem(LoadLocalizedStringWithDefault(IDS_TYPE_STRING, QStringLiteral("String")));
    types_->addItem(LoadLocalizedStringWithDefault(IDS_TYPE_DATE, QStringLiteral("Date")));
    // Has to stay the fourth item, as index 3 is the geometry case of FunctionEntries. Without a
    // layer that case can't be chosen.
    if (m_layer) types_->addItem(LoadLocalizedStringWithDefault(IDS_TYPE_GEOMETRY, QStringLiteral("Geometry")));
    types_->blockSignals(false);

    ComPtr<IFields> fields = m_layer ? GetLayerFields(m_layer.get()) : GetTableFields(m_table.get());
    fields_->clear();
    if (fields) {
        ComPtr<IField> target = fields->field(m_fieldIndex);
        title_->setText(QStringLiteral("%1 =").arg(target ? QString::fromStdString(target->name()) : QString()));
        if (!m_initialExpression.isEmpty()) edit_->setText(m_initialExpression);
        // The object id field is fetched by an index of its own and listed ahead of the counted
        // fields. The square brackets are part of the item's text, so a double-click inserts them
        // too.
        if (ComPtr<IField> key = fields->field(kv::engine::kObjectIdFieldIndex))
            fields_->addItem(QLatin1Char('[') + QString::fromStdString(key->name()) + QLatin1Char(']'));
        for (int32_t i = 0, n = fields->count(); i < n; ++i)
            if (ComPtr<IField> f = fields->field(i))
                fields_->addItem(QLatin1Char('[') + QString::fromStdString(f->name()) + QLatin1Char(']'));
        types_->setCurrentIndex(0);
        // The first item is already current, so setCurrentIndex(0) sends no signal and the
        // function list has to be filled by this direct call.
        OnTypeChange();
    }
    auto selection = m_layer.query<IFeatureSelection>();
    // Selected records in the layer override the preset: the box is checked and the user may clear
    // it. Otherwise the preset sets both states, so false leaves the box unchecked and disabled.
    if (selection && selection->count() > 0) {
        selectedOnlyBox_->setEnabled(true);
        selectedOnlyBox_->setChecked(true);
    } else {
        selectedOnlyBox_->setEnabled(m_preset);
        selectedOnlyBox_->setChecked(m_preset);
    }
    // If the edit line wasn't changed above, no textChanged was sent, so the Save button gets its
    // first state here.
    OnExpressionChange();
    return base;
}

// The text is taken as typed, without a check of its syntax, and may be empty.
bool CDlgCalculate::OnOK()
{
    m_expression = edit_->text();
    m_selectedOnly = selectedOnlyBox_->isChecked() ? 1 : 0;
    return true;
}

void CDlgCalculate::OnTypeChange()
{
    // Blocked so that emptying and refilling the list doesn't run OnFunctionSelChange for rows on
    // their way out; the help text is cleared directly at the end instead.
    functions_->blockSignals(true);
    functions_->clear();
    for (const FunctionEntry& e : FunctionEntries(types_->currentIndex(), m_geometryTypeName)) {
        // Passing the list to the constructor adds the item to it and makes the list its owner.
        auto* item = new QListWidgetItem(e.text, functions_);
        item->setData(Qt::UserRole, e.caret);
    }
    functions_->blockSignals(false);
    help_->clear();
}

void CDlgCalculate::OnFunctionSelChange()
{
    QListWidgetItem* item = functions_->currentItem();
    help_->setText(item ? FunctionHelp(item->text()) : QString());
}

void CDlgCalculate::OnFunctionDblClk()
{
    if (QListWidgetItem* item = functions_->currentItem()) InsertText(item->text(), item->data(Qt::UserRole).toInt());
}

void CDlgCalculate::OnFieldDblClk()
{
    if (QListWidgetItem* item = fields_->currentItem()) InsertText(item->text(), 0);
}

void CDlgCalculate::OnExpressionChange() { save_->setEnabled(!edit_->text().isEmpty()); }

// Replaces the selection, or inserts at the caret if there is none, and adds a space in front
// unless the text starts the line or follows a space. The caret offset counts from the start of
// the given text, without that added space; 0 means behind everything inserted.
void CDlgCalculate::InsertText(const QString& text, int caret)
{
    const QString whole = edit_->text();
    int start = edit_->cursorPosition(), end = start;
    if (edit_->hasSelectedText()) {
        // The cursor may be at either end of a selection, so the start is asked for separately.
        start = edit_->selectionStart();
        end = start + int(edit_->selectedText().size());
    }
    const bool before = start > 0 && whole.at(start - 1) != QLatin1Char(' ');
    const bool after = start < whole.size() - 1 && whole.at(start) != QLatin1Char(' ');
    QString inserted = text;
    if (before) inserted.prepend(QLatin1Char(' '));
    if (after) inserted.append(QLatin1Char(' '));
    edit_->setText(whole.left(start) + inserted + whole.mid(end));
    // The click that led here may have moved the focus to a list or button; taking it back lets
    // the user type on at once.
    edit_->setFocus();
    // Comes after setText, which moves the cursor to the end. With "ab" and the caret behind it,
    // LEFT(,) with offset 5 gives "ab LEFT(,)" and position 2 + 5 + 1 = 8, right behind the
    // bracket.
    edit_->setCursorPosition(caret != 0 ? start + caret + (before ? 1 : 0) : start + int(inserted.size()));
}

void CDlgCalculate::OnSaveExpression()
{
    kv::tables::SaveExpressionWithDialog(kv::tables::kCalculateExpressionFiles, edit_->text(), this);
}

void CDlgCalculate::OnLoadExpression()
{
    // When no text comes back, the expression stays as it is. A loaded text replaces the whole
    // line, not just a selection, and updates the Save button through textChanged.
    if (const std::optional<QString> text = kv::tables::LoadExpressionWithDialog(kv::tables::kCalculateExpressionFiles, this))
        edit_->setText(*text);
}
