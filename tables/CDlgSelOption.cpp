/*
 * Ties three groups of controls directly to live state: the check list to the selectable flag of
 * each listed layer, the radios and the tolerance edit to the selection settings in kv::document.
 * The constructor reads the settings into members, OnInitDialog copies them to the controls, and
 * from then on each control's signal runs a handler that writes its value at once. List rows and
 * m_layers share one index and must be rebuilt together, as RefreshLayerList does. Signals of the
 * list are blocked whenever code rather than the user sets the boxes.
 */
#include "tables/CDlgSelOption.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include "tables/SelectableFlags.h"
#include "document/CKestrava3View.h"
#include "document/SelectionSettings.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"
#include "tables/DialogNumbers.h"

using kv::com::ComPtr;
using kv::tables::withControlId;

namespace {

// The position is the radio index and the value is the stored selection code: radio 0 stores 6,
// radio 1 stores 3, radio 2 stores 7. The order must match the texts in the constructor.
constexpr int kCodes[] = {6, 3, 7};

}  // namespace

int CDlgSelOption::CodeOfMode(int index) { return index >= 0 && index < 3 ? kCodes[index] : -1; }

// Searches the same table that CodeOfMode indexes, so the two directions agree: code 3 gives index
// 1, and code 5 gives -1.
int CDlgSelOption::ModeOfCode(int code)
{
    for (int i = 0; i < 3; ++i)
        if (kCodes[i] == code) return i;
    return -1;
}

CDlgSelOption::CDlgSelOption(IMap* map, CKestrava3View* view, QWidget* parent)
    : MapToolDialog(kv::ids::IDD_SELECTION_OPTIONS, map, view, parent),
      m_tolerance(kv::document::SelectionTolerance()), m_mode(ModeOfCode(kv::document::SelectionType())),
      layers_(withControlId(new QListWidget(this), 1011)), modes_(new QButtonGroup(this)),
      tolerance_(withControlId(new QLineEdit(this), 1013))
{
    setWindowTitle(tr("Selection Options"));
    auto* layersBox = withControlId(new QGroupBox(tr("Set Selectable Layers"), this), 8801);
    auto* selectAll = withControlId(new QPushButton(tr("Select All"), layersBox), 8802);
    auto* clearAll = withControlId(new QPushButton(tr("Clear All"), layersBox), 8803);
    auto* layersLay = new QVBoxLayout(layersBox);
    layersLay->addWidget(layers_);
    auto* allRow = new QHBoxLayout;
    allRow->addWidget(selectAll);
    allRow->addWidget(clearAll);
    allRow->addStretch();
    layersLay->addLayout(allRow);

    auto* modeBox = withControlId(new QGroupBox(tr("Selection Mode"), this), 8804);
    auto* modeLay = new QVBoxLayout(modeBox);
    const char* texts[] = {"Select features partially or completely within the rectangle",
                           "Select features completely within the rectangle",
                           "Select features that the rectangle is completely within"};
    // The radios check themselves only through the group: "no radio" must be possible.
    modes_->setExclusive(true);
    // The loop index becomes the button's id in the group, so checkedId() returns exactly the
    // index that CodeOfMode expects.
    for (int i = 0; i < 3; ++i) {
        auto* radio = withControlId(new QRadioButton(tr(texts[i]), modeBox), 8805 + i);
        modes_->addButton(radio, i);
        modeLay->addWidget(radio);
    }

    auto* toleranceRow = new QHBoxLayout;
    toleranceRow->addWidget(withControlId(new QLabel(tr("Tolerance:"), this), 8808));
    toleranceRow->addWidget(tolerance_);
    toleranceRow->addWidget(withControlId(new QLabel(tr("Pixel(s)"), this), 8809));
    toleranceRow->addStretch();
    // Only digits or an empty text can be typed. The upper limit is left to OnToleranceChange,
    // since 250 still passes this pattern.
    tolerance_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), tolerance_));
    tolerance_->setMaximumWidth(60);

    auto* close = withControlId(new QPushButton(tr("Close"), this), 2);
    // Enter in another control can press an auto-default button; Close opts out so that Enter in
    // the tolerance edit does not hide the window through it.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &CDlgSelOption::reject);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(close);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(layersBox, 1);
    lay->addWidget(modeBox);
    lay->addLayout(toleranceRow);
    lay->addLayout(closeRow);
    resize(400, 440);

    // itemChanged is also raised by changes made in code, which is why RefreshLayerList and setAll
    // block the list's signals.
    connect(layers_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { OnLayerCheckChange(item); });
    connect(selectAll, &QPushButton::clicked, this, &CDlgSelOption::OnSelectAll);
    connect(clearAll, &QPushButton::clicked, this, &CDlgSelOption::OnClearAll);
    // idClicked and textEdited come only from the user, so setChecked and setText in OnInitDialog
    // do not write the settings back.
    connect(modes_, &QButtonGroup::idClicked, this, [this] { OnModeChange(); });
    connect(tolerance_, &QLineEdit::textEdited, this, &CDlgSelOption::OnToleranceChange);
}

bool CDlgSelOption::OnInitDialog()
{
    const bool ok = CKvDialog::OnInitDialog();
    SetCheckListItemHeight(layers_);
    // For a mode of -1 the group has no such button and returns null, so no radio is checked.
    if (QAbstractButton* radio = modes_->button(m_mode)) radio->setChecked(true);
    tolerance_->setText(QString::number(m_tolerance));
    return ok;
}

void CDlgSelOption::RefreshLayerList()
{
    // Without the blocker, setting up the boxes could reach OnLayerCheckChange while the list and
    // m_layers are out of step.
    const QSignalBlocker quiet(layers_);
    layers_->clear();
    m_layers.clear();
    for (const auto& layer : kv::tables::MapFeatureLayers(m_map.get())) {
        // A layer that keeps no selection has no flag to show or set: it is not listed.
        auto selection = kv::com::query<IFeatureSelection>(layer.get());
        if (!selection) continue;
        QString text = QString::fromStdString(layer->title());
        // A layer titled Roads with 12 selected features is listed as "Roads (12)"; with none
        // selected it is plain "Roads".
        if (const int32_t n = selection->count(); n > 0) text += QStringLiteral(" (%1)").arg(n);
        AddCheckItem(layers_, text, selection->selectable());
        // Added only together with a row, so row i always stands for m_layers[i] even when layers
        // were skipped.
        m_layers.push_back(layer);
    }
}

void CDlgSelOption::OnLayerCheckChange(QListWidgetItem* item)
{
    // Only the layer whose box the user changed: the others keep the flags
    // they have now, whatever the list last showed of them.
    const int i = layers_->row(item);
    // row() gives -1 for an item that is not in the list.
    if (i < 0 || size_t(i) >= m_layers.size()) return;
    if (auto selection = kv::com::query<IFeatureSelection>(m_layers[size_t(i)].get()))
        selection->setSelectable(item->checkState() == Qt::Checked);
}

void CDlgSelOption::setAll(bool selectable)
{
    {
        // Keeps each box change from writing through OnLayerCheckChange; the loop below writes the
        // flags itself, also for layers whose box already showed the wanted state.
        const QSignalBlocker quiet(layers_);
        for (int i = 0; i < layers_->count(); ++i)
            layers_->item(i)->setCheckState(selectable ? Qt::Checked : Qt::Unchecked);
    }
    for (const auto& layer : m_layers)
        if (auto selection = kv::com::query<IFeatureSelection>(layer.get())) selection->setSelectable(selectable);
}

void CDlgSelOption::OnSelectAll() { setAll(true); }

void CDlgSelOption::OnClearAll() { setAll(false); }

void CDlgSelOption::OnModeChange()
{
    // With no radio checked the id is -1, CodeOfMode returns -1 as well, and the stored setting is
    // left alone.
    m_mode = modes_->checkedId();
    if (const int code = CodeOfMode(m_mode); code >= 0) kv::document::SetSelectionType(code);
}

// Runs on every edit, so typing 25 stores 2 first and then 25.
void CDlgSelOption::OnToleranceChange()
{
    // Text that is no whole number from 0 to 100 is reported and not stored.
    if (kv::tables::ReadIntegerEdit(tolerance_, m_tolerance, 0, 100)) kv::document::SetSelectionTolerance(m_tolerance);
}
