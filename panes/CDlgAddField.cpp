/*
 * Collects the definition of a new field, with the public members as the exchange area between
 * caller and boxes. Opening the dialog copies the members into the boxes, and a table of types
 * then supplies length and precision whenever the type changes. OK copies the boxes back, checks
 * the name and sets the accepted flag last. A refused OK has already changed the members, so the
 * flag decides whether they count.
 */
#include "panes/CDlgAddField.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <array>

#include "common/strings/LocalizedStrings.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;
using kv::framework::setControlId;

namespace {

// One row of the type list: its caption, the values it proposes and which boxes the user may edit.
struct TypeEntry {
    uint32_t text;
    // What choosing the entry puts into the boxes; -1 leaves the value.
    int length;
    int precision;
    bool lengthEnabled;
    bool precisionEnabled;
};

// The row number is the list index and the typeIndex the caller receives, so the order matters.
// Going from IDS_FLOAT to IDS_LONG sets the length to 9 and leaves the precision at 11, with its
// box disabled.
constexpr std::array<TypeEntry, CDlgAddField::kTypeCount> kTypes{{
    {IDS_TEXT, 50, -1, true, false},
    {IDS_SHORT, 4, -1, true, false},
    {IDS_LONG, 9, -1, true, false},
    {IDS_FLOAT, 13, 11, true, true},
    {IDS_DOUBLE, 19, 11, true, true},
    {IDS_DATE, 0, 0, false, false},
    {IDS_LOGICAL, 0, 0, false, false},
}};

constexpr int kMaxNameLength = 10;

// Nine digits at most keep a typed number within int (999999999). An empty box is allowed and
// reads as 0.
QLineEdit* digitsEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
    setControlId(edit, id);
    return edit;
}

}  // namespace

CDlgAddField::CDlgAddField(QWidget* parent)
    : CKvDialog(IDD_ADD_FIELD, parent), nameEdit_(new QLineEdit(this)), aliasEdit_(new QLineEdit(this)),
      typeList_(new QComboBox(this)), lengthEdit_(digitsEdit(this, 1162)), precisionEdit_(digitsEdit(this, 1021))
{
    setWindowTitle(QStringLiteral("Add Field"));
    setControlId(nameEdit_, 1013);
    setControlId(aliasEdit_, 1014);
    setControlId(typeList_, 1020);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = box->button(QDialogButtonBox::Ok);
    setControlId(okButton_, 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgAddField::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgAddField::reject);
    connect(nameEdit_, &QLineEdit::textChanged, this, &CDlgAddField::OnNameChanged);
    connect(typeList_, &QComboBox::currentIndexChanged, this, &CDlgAddField::OnTypeChanged);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("&Name:"), nameEdit_);
    lay->addRow(QStringLiteral("&Alias:"), aliasEdit_);
    lay->addRow(QStringLiteral("&Type:"), typeList_);
    lay->addRow(QStringLiteral("&Length:"), lengthEdit_);
    lay->addRow(QStringLiteral("&Precision:"), precisionEdit_);
    lay->addRow(box);
    setMinimumWidth(360);
}

QString CDlgAddField::TypeText(int typeIndex)
{
    return typeIndex >= 0 && typeIndex < kTypeCount ? LoadLocalizedString(kTypes[size_t(typeIndex)].text) : QString();
}

// Length is checked before duplicates, so only one problem is reported. The byte test matters for
// text outside ASCII: six letters of two bytes each are 6 characters but 12 bytes, and are
// refused.
QString CDlgAddField::NameProblem(const QString& trimmedName, const QStringList* existing)
{
    // Text is UTF-8 on this system; its bytes are what a dBase header keeps.
    if (trimmedName.size() > kMaxNameLength || trimmedName.toUtf8().size() > kMaxNameLength)
        return LoadLocalizedString(IDS_FIELD_NAME_MUST_BE_WITHIN);
    // In any letter case, as the commands that add the field compare: a
    // clash is told here, where the typed name can still be changed, not
    // after the dialog has closed.
    if (existing && existing->contains(trimmedName, Qt::CaseInsensitive))
        return LoadLocalizedString(IDS_THERE_IS_THE_SAME_FIELD);
    return {};
}

bool CDlgAddField::OnInitDialog()
{
    {
        // Filling the list moves its current index. Without the blocker that would run
        // OnTypeChanged, whose readControls would overwrite the caller's name and alias with the
        // boxes' old text.
        const QSignalBlocker quiet(typeList_);
        typeList_->clear();
        for (int i = 0; i < kTypeCount; ++i) typeList_->addItem(TypeText(i));
        typeList_->setCurrentIndex(0);
    }
    nameEdit_->setText(name);
    aliasEdit_->setText(alias);
    typeIndex = 0;
    // Has to come before OnTypeChanged, which reads the boxes back first. The first type then
    // replaces the length with 50 but keeps the caller's precision, since its entry is -1.
    writeControls();
    OnTypeChanged();
    okButton_->setEnabled(false);
    OnNameChanged();
    CKvDialog::OnInitDialog();
    nameEdit_->setFocus();
    return true;
}

// The name is taken untrimmed here; OnOK trims it. Text that is no number gives 0.
void CDlgAddField::readControls()
{
    name = nameEdit_->text();
    alias = aliasEdit_->text();
    typeIndex = typeList_->currentIndex();
    length = lengthEdit_->text().toInt();
    precision = precisionEdit_->text().toInt();
}

void CDlgAddField::writeControls()
{
    lengthEdit_->setText(QString::number(length));
    precisionEdit_->setText(QString::number(precision));
}

// Reads everything first, so a value the new type leaves alone survives the writeControls at the
// end. A length the user typed is replaced when the type proposes one.
void CDlgAddField::OnTypeChanged()
{
    readControls();
    if (typeIndex < 0 || typeIndex >= kTypeCount) return;
    const TypeEntry& entry = kTypes[size_t(typeIndex)];
    if (entry.length >= 0) length = entry.length;
    if (entry.precision >= 0) precision = entry.precision;
    lengthEdit_->setEnabled(entry.lengthEnabled);
    precisionEdit_->setEnabled(entry.precisionEnabled);
    writeControls();
}

void CDlgAddField::OnNameChanged()
{
    // The same trimming as in OnOK, so a name of blanks cannot enable the button.
    okButton_->setEnabled(!nameEdit_->text().trimmed().isEmpty());
}

bool CDlgAddField::OnOK()
{
    // Cleared first, so a refused attempt cannot leave the flag set from an earlier one.
    accepted = false;
    readControls();
    name = name.trimmed();
    if (name.isEmpty()) return false;
    const QString problem = NameProblem(name, existingNames);
    if (!problem.isEmpty()) {
        kv::framework::UiSeam::messageBox(problem, windowTitle(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING,
                                          this);
        nameEdit_->setFocus();
        nameEdit_->selectAll();
        return false;
    }
    // The alias defaults to the trimmed name, after the name has passed its checks.
    if (alias.isEmpty()) alias = name;
    accepted = true;
    return true;
}
