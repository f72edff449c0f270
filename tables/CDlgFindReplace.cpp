/*
 * Turns the choices of the find-and-replace dialog into a FindReplaceRequest and runs it on the
 * table window that owns the dialog. OnFindNext and OnReplace share FindNextInGrid and differ in
 * its flag, while OnReplaceAll picks the overload for the kind of window. Texts, options and
 * histories live in remembered(): OnInitDialog loads them and the destructor writes texts and
 * options back, so they pass from one dialog to the next. The replace controls follow the owner's
 * IsEditable(), asked again when the dialog is shown or activated.
 */
#include "tables/CDlgFindReplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/data/FieldList.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/data/ITableSource.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tables/BuddyLabel.h"
#include "tables/LayerTableWindow.h"
#include "tables/SearchHistory.h"
#include "tables/StandaloneTableWindow.h"
#include "tables/WaitCursor.h"

using kv::tables::TableWindow;
using kv::tables::LayerTableWindow;
using kv::tables::StandaloneTableWindow;
using kv::com::ComPtr;
using kv::tables::WaitCursor;

// One set of values for all dialogs of this class, built at first use. The reference lets the
// destructor and the history updates change it in place.
CDlgFindReplace::Remembered& CDlgFindReplace::remembered()
{
    static Remembered values;
    return values;
}

CDlgFindReplace::CDlgFindReplace(kv::tables::TableWindow* owner, QWidget* parent)
    : CKvDialog(kv::ids::IDD_FIND_REPLACE, parent), owner_(owner), fieldCombo_(new QComboBox(this)),
      findCombo_(new QComboBox(this)), replaceCombo_(new QComboBox(this)), up_(new QRadioButton(tr("&Up"), this)),
      down_(new QRadioButton(tr("&Down"), this)), matchCase_(new QCheckBox(tr("Match &case"), this)),
      wholeWord_(new QCheckBox(tr("Match &whole word only"), this)), findNext_(new QPushButton(tr("Find Next"), this)),
      replace_(new QPushButton(tr("Replace"), this)), replaceAll_(new QPushButton(tr("Replace All"), this))
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Find and Replace"));
    auto* close = new QPushButton(tr("Close"), this);
    findCombo_->setEditable(true);
    replaceCombo_->setEditable(true);
    // The combos must not add typed texts by themselves; updateHistory does it, so that list and
    // stored history change together.
    findCombo_->setInsertPolicy(QComboBox::NoInsert);
    replaceCombo_->setInsertPolicy(QComboBox::NoInsert);
    setControlId(fieldCombo_, 1011);
    setControlId(findCombo_, 1092);
    setControlId(replaceCombo_, 1095);
    setControlId(up_, 6607);
    setControlId(down_, 6608);
    setControlId(matchCase_, 6605);
    setControlId(wholeWord_, 6604);
    setControlId(findNext_, 6603);
    setControlId(replace_, 6610);
    setControlId(replaceAll_, 6611);
    setControlId(close, 2);
    findNext_->setDefault(true);

    auto* direction = new QGroupBox(tr("Direction"), this);
    auto* directions = new QHBoxLayout(direction);
    directions->addWidget(up_);
    directions->addWidget(down_);
    auto* lay = new QGridLayout(this);
    auto label = [this](const QString& text, QWidget* buddy) { return BuddyLabel(text, buddy, this); };
    lay->addWidget(label(tr("F&ield:"), fieldCombo_), 0, 0);
    lay->addWidget(fieldCombo_, 0, 1);
    lay->addWidget(findNext_, 0, 2);
    lay->addWidget(label(tr("Fi&nd what:"), findCombo_), 1, 0);
    lay->addWidget(findCombo_, 1, 1);
    lay->addWidget(replace_, 1, 2);
    lay->addWidget(label(tr("Re&place with:"), replaceCombo_), 2, 0);
    lay->addWidget(replaceCombo_, 2, 1);
    lay->addWidget(replaceAll_, 2, 2);
    lay->addWidget(matchCase_, 3, 1);
    lay->addWidget(close, 3, 2);
    lay->addWidget(wholeWord_, 4, 1);
    lay->addWidget(direction, 5, 1);
    lay->setColumnStretch(1, 1);
    lay->setColumnMinimumWidth(1, 220);

    connect(findNext_, &QPushButton::clicked, this, &CDlgFindReplace::OnFindNext);
    connect(replace_, &QPushButton::clicked, this, &CDlgFindReplace::OnReplace);
    connect(replaceAll_, &QPushButton::clicked, this, &CDlgFindReplace::OnReplaceAll);
    connect(close, &QPushButton::clicked, this, &CDlgFindReplace::reject);
}

CDlgFindReplace::~CDlgFindReplace()
{
    // The next dialog of the run starts from these.
    Remembered& r = remembered();
    // The child widgets can still be read here: Qt deletes them in the base class destructor,
    // after this body.
    r.find = findCombo_->currentText();
    r.replace = replaceCombo_->currentText();
    r.direction = up_->isChecked() ? 0 : 1;
    r.matchCase = matchCase_->isChecked();
    r.wholeWord = wholeWord_->isChecked();
}

bool CDlgFindReplace::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    const Remembered& r = remembered();
    for (const QString& text : r.findHistory) findCombo_->insertItem(0, text);
    for (const QString& text : r.replaceHistory) replaceCombo_->insertItem(0, text);
    // Set after the histories are inserted, because the first item put into an empty combo becomes
    // current and would overwrite the text.
    findCombo_->setEditText(r.find);
    replaceCombo_->setEditText(r.replace);
    (r.direction == 0 ? up_ : down_)->setChecked(true);
    matchCase_->setChecked(r.matchCase);
    wholeWord_->setChecked(r.wholeWord);

    // The fields: those not turned off, without the identifier.
    ComPtr<IUnknown> source;
    ComPtr<IFields> fields;
    // The kind of owner decides where the fields come from: the layer of a layer window or the
    // source of a standalone table.
    if (auto* layerWindow = qobject_cast<LayerTableWindow*>(owner_)) {
        source = layerWindow->layer();
        fields = GetLayerFields(source.get());
    } else if (auto* tableWindow = qobject_cast<StandaloneTableWindow*>(owner_)) {
        source = tableWindow->GetTableSource();
        fields = GetTableFields(source.get());
    }
    auto infos = source.query<IFieldInfos>();
    fieldCombo_->addItem(LoadLocalizedString(kv::ids::IDS_ALL_FIELDS));
    // Without fields the loop does not run and the combo offers only "all fields".
    for (int32_t i = 0; fields && i < fields->count(); ++i) {
        ComPtr<IField> field = fields->field(i);
        if (!field || (field->type() & 0x10000)) continue;
        // Display settings are looked up by the same index as the field. A source that has none
        // hides nothing.
        if (ComPtr<IFieldInfo> info = infos ? infos->entry(i) : ComPtr<IFieldInfo>(); info && info->hidden()) continue;
        // The field's own name is shown, not an alias, because request() passes the combo text on
        // as the field to search.
        fieldCombo_->addItem(QString::fromStdString(field->name()));
    }
    fieldCombo_->setCurrentIndex(0);

    enableReplacing();
    return true;
}

void CDlgFindReplace::enableReplacing()
{
    // Replacing needs the table's edit session, which may have started or
    // ended while the dialog was hidden.
    const bool editable = owner_ && owner_->IsEditable();
    replaceCombo_->setEnabled(editable);
    replace_->setEnabled(editable);
    replaceAll_->setEnabled(editable);
}

void CDlgFindReplace::showEvent(QShowEvent* e)
{
    CKvDialog::showEvent(e);
    enableReplacing();
    // Typing goes into the text looked for.
    findCombo_->setFocus();
    // The old text is selected whole, so typing replaces it while Enter can still search for it
    // again.
    findCombo_->lineEdit()->selectAll();
}

void CDlgFindReplace::changeEvent(QEvent* e)
{
    CKvDialog::changeEvent(e);
    // Coming back to the dialog after starting or stopping an edit session.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) enableReplacing();
}

void CDlgFindReplace::updateHistory(QComboBox* combo, QStringList& history)
{
    PutOnTopOfHistory(combo, history, combo->currentText());
}

// Takes a snapshot of the controls. An empty field name stands for "all fields", which is entry 0;
// direction is 0 for up and 1 for down, as in Remembered.
FindReplaceRequest CDlgFindReplace::request() const
{
    FindReplaceRequest q;
    q.find = findCombo_->currentText();
    q.field = fieldCombo_->currentIndex() > 0 ? fieldCombo_->currentText() : QString();
    q.wholeWord = wholeWord_->isChecked();
    q.matchCase = matchCase_->isChecked();
    q.direction = up_->isChecked() ? 0 : 1;
    q.replacement = replaceCombo_->currentText();
    return q;
}

void CDlgFindReplace::OnFindNext()
{
    if (!owner_) return;
    // Read before updateHistory rearranges the combo, so the request holds the text as the user
    // left it. The other two handlers keep the same order.
    FindReplaceRequest q = request();
    // Find Next replaces nothing, so the text in the replace box is kept out of the request.
    q.replacement.clear();
    // Stays off during the search, so a second click cannot start another one inside it.
    findNext_->setEnabled(false);
    updateHistory(findCombo_, remembered().findHistory);
    // Find Next comes back whatever the search raises.
    struct Enable {
        QPushButton* button;
        // Runs on a normal return and when an exception passes through, so the button cannot be
        // left disabled.
        ~Enable() { button->setEnabled(true); }
    } enable{findNext_};
    WaitCursor wait;
    FindNextInGrid(*owner_, q, false, this);
}

void CDlgFindReplace::OnReplace()
{
    if (!owner_) return;
    const FindReplaceRequest q = request();
    updateHistory(findCombo_, remembered().findHistory);
    updateHistory(replaceCombo_, remembered().replaceHistory);
    WaitCursor wait;
    // The same search as Find Next; the true flag and the replacement kept in the request make it
    // a replace.
    FindNextInGrid(*owner_, q, true, this);
}

void CDlgFindReplace::OnReplaceAll()
{
    if (!owner_) return;
    const FindReplaceRequest q = request();
    updateHistory(findCombo_, remembered().findHistory);
    updateHistory(replaceCombo_, remembered().replaceHistory);
    WaitCursor wait;
    // ReplaceAllInTable is called with the concrete window type, so the owner is cast first. An
    // owner of neither kind is left unchanged, though the histories are already updated.
    if (auto* layerWindow = qobject_cast<LayerTableWindow*>(owner_)) ReplaceAllInTable(*layerWindow, q);
    else if (auto* tableWindow = qobject_cast<StandaloneTableWindow*>(owner_))
        ReplaceAllInTable(*tableWindow, q);
}
