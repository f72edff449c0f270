/*
 * Selects features in the checked target layers by their spatial relation to the features of one
 * source layer. Checking targets runs OnTargetCheckChange, which takes them out of the source
 * combo and then has OnSourceLayerChange update the selected-features controls. Apply goes through
 * OnOK, which reads the controls into members and calls apply(); that indexes the source features
 * once and tests each target layer against the index. The rows of targets_ and the entries of
 * m_targetLayers run in parallel and must change together. While only selectable layers are
 * listed, a timer refreshes the targets when selectable flags change.
 */
#include "tables/CDlgSelByFtr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/controls/CLayerComboBox.h"
#include "common/controls/CTextProgressCtrl.h"
#include "common/data/FeatureAccess.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/data/FeaturesByRelation.h"
#include "engine/data/FilterRestriction.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/FeatureRelation.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "platform/framework/WindowTimers.h"
#include "resources/ids/Ids.h"
#include "tables/BuddyLabel.h"
#include "tables/DialogNumbers.h"
#include "tables/SelectableFlags.h"
#include "tables/SelectionModes.h"
#include "tables/WaitCursor.h"

using kv::com::ComPtr;
using kv::tables::withControlId;
using namespace kv::ids;

namespace {

// Division rounded up for positive values, and 0 when there is nothing to divide among: 75 over 2
// gives 38, 75 over 4 gives 19.
int ceilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

}  // namespace

// Only widgets, layout and connections are set up here; the combos are filled in OnInitDialog and
// the target list in RefreshTargetLayers.
CDlgSelByFtr::CDlgSelByFtr(IMap* map, CKestrava3View* view, QWidget* parent)
    : MapToolDialog(IDD_SELECT_BY_FEATURES, map, view, parent),
      modeCombo_(withControlId(new QComboBox(this), 1094)), targets_(withControlId(new QListWidget(this), 1011)),
      onlySelectable_(withControlId(new QCheckBox(tr("&Only list selectable layers"), this), 7703)),
      relationCombo_(withControlId(new QComboBox(this), 1273)), sourceCombo_(withControlId(new CLayerComboBox(this), 1274)),
      selectedOnly_(withControlId(new QCheckBox(tr("&Use selected features only"), this), 7706)),
      selectedCount_(withControlId(new QLabel(tr("(%d features selected)"), this), 7707)),
      useBuffer_(withControlId(new QCheckBox(tr("Use &buffer to the features"), this), 7708)),
      distance_(withControlId(new QLineEdit(QStringLiteral("0"), this), 1277)),
      progress_(withControlId(new CTextProgressCtrl(this), 1278)), apply_(withControlId(new QPushButton(tr("&Apply"), this), 1)),
      timers_(new kv::framework::WindowTimers(this, [this](int id) { OnTimer(id); }))
{
    setWindowTitle(tr("Select By Features"));
    auto* close = withControlId(new QPushButton(tr("Close"), this), 2);
    apply_->setDefault(true);
    close->setAutoDefault(false);
    progress_->setMinimumHeight(16);
    connect(apply_, &QPushButton::clicked, this, &CDlgSelByFtr::accept);
    connect(close, &QPushButton::clicked, this, &CDlgSelByFtr::reject);

    auto* lay = new QVBoxLayout(this);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(withControlId(BuddyLabel(tr("Selection &Mode:"), modeCombo_, this), 7701));
    modeRow->addWidget(modeCombo_, 1);
    lay->addLayout(modeRow);
    lay->addWidget(withControlId(new QLabel(tr("Select Layers:"), this), 7702));
    lay->addWidget(targets_, 1);
    lay->addWidget(onlySelectable_);
    lay->addWidget(withControlId(new QLabel(tr("that:"), this), 7704));
    lay->addWidget(relationCombo_);
    lay->addWidget(withControlId(new QLabel(tr("the features in:"), this), 7705));
    lay->addWidget(sourceCombo_);
    auto* selectedRow = new QHBoxLayout;
    selectedRow->addWidget(selectedOnly_);
    selectedRow->addWidget(selectedCount_, 1);
    lay->addLayout(selectedRow);
    lay->addWidget(useBuffer_);
    auto* distanceRow = new QHBoxLayout;
    distanceRow->addWidget(withControlId(BuddyLabel(tr("&Distance:"), distance_, this), 7709));
    distanceRow->addWidget(distance_, 1);
    distanceRow->addWidget(withControlId(new QLabel(tr("Map unit"), this), 7710));
    lay->addLayout(distanceRow);
    lay->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply_);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    resize(380, 520);

    connect(useBuffer_, &QCheckBox::clicked, this, &CDlgSelByFtr::OnBufferCheck);
    // itemChanged fires for code changes as well as clicks, so RefreshTargetLayers blocks it while
    // it builds the rows.
    connect(targets_, &QListWidget::itemChanged, this, [this] { OnTargetCheckChange(); });
    // Fires for the user's choice only; OnTargetCheckChange sets the row in code and so calls
    // OnSourceLayerChange itself.
    connect(sourceCombo_, &QComboBox::activated, this, [this] { OnSourceLayerChange(); });
    connect(onlySelectable_, &QCheckBox::clicked, this, [this] {
        readControls();
        RefreshTargetLayers();
    });
}

// Ends the ticks, whose callback captures this dialog.
CDlgSelByFtr::~CDlgSelByFtr() { timers_->KillTimer(IDT_SELECT_BY_FEATURES); }

// Starts with the distance, Apply and the selected-features controls disabled; they are enabled
// later as a buffer, targets and a source selection appear.
bool CDlgSelByFtr::OnInitDialog()
{
    const bool ok = CKvDialog::OnInitDialog();
    distance_->setEnabled(false);
    apply_->setEnabled(false);
    selectedOnly_->setEnabled(false);
    selectedCount_->setEnabled(false);
    // The label's text with its "%d" is saved before the number replaces it. Later counts are put
    // into a copy of this template, because QString::replace changes the string it is called on.
    m_countTemplate = selectedCount_->text();
    selectedCount_->setText(QString(m_countTemplate).replace(QLatin1String("%d"), QStringLiteral("0")));
    sourceCombo_->SetMap(m_map.get());
    // Layers by the names the user gave them, as the map contents show them.
    sourceCombo_->useName = 0;
    sourceCombo_->filter = CLayerComboBox::kPoint | CLayerComboBox::kLine | CLayerComboBox::kPolygon;
    sourceCombo_->FillLayerCombo();
    progress_->SendMessage(PBM_SETRANGE32, 0, 100);
    timers_->SetTimer(IDT_SELECT_BY_FEATURES, 200);
    kv::tables::FillSelectionModes(modeCombo_);
    relationCombo_->clear();
    // The string ids must be consecutive and in the order of FeatureRelation, since apply() casts
    // the chosen row straight to that type.
    for (uint32_t id = IDS_INTERSECT; id <= IDS_CONTAIN; ++id) relationCombo_->addItem(LoadLocalizedString(id));
    relationCombo_->setCurrentIndex(0);
    SetCheckListItemHeight(targets_);
    return ok;
}

// Fills the members apply() works from. The result is false when the distance could not be read as
// a number; the other members are set by then.
bool CDlgSelByFtr::readControls()
{
    m_useBuffer = useBuffer_->isChecked() ? 1 : 0;
    m_selectedOnly = selectedOnly_->isChecked() ? 1 : 0;
    m_onlySelectable = onlySelectable_->isChecked() ? 1 : 0;
    m_mode = modeCombo_->currentIndex();
    m_relation = relationCombo_->currentIndex();
    return kv::tables::ReadNumberEdit(distance_, m_distance);
}

// The distance can be edited only while a buffer is wanted. Its text is kept when the box is
// cleared, so checking it again brings the same distance back.
void CDlgSelByFtr::OnBufferCheck()
{
    m_useBuffer = useBuffer_->isChecked() ? 1 : 0;
    distance_->setEnabled(m_useBuffer != 0);
}

// Rebuilds the target list from the map while keeping the checks. Layers are matched by object
// identity with m_checkedLayers, so a renamed or moved layer stays checked.
void CDlgSelByFtr::RefreshTargetLayers()
{
    {
        // Without the block, adding rows could run OnTargetCheckChange, which clears
        // m_checkedLayers while this loop is still looking checks up in it.
        const QSignalBlocker quiet(targets_);
        targets_->clear();
        m_targetLayers.clear();
        m_selectableFlags.clear();
        for (const auto& layer : kv::tables::MapFeatureLayers(m_map.get())) {
            auto selection = kv::com::query<IFeatureSelection>(layer.get());
            const bool selectable = selection && selection->selectable();
            // Recorded for each feature layer, before the skip below, because OnTimer compares the
            // flags of the whole map and not of the listed rows.
            m_selectableFlags.push_back(selectable ? 0xFFFFFFFFu : 0u);
            if (m_onlySelectable && !selectable) continue;
            const bool checked = std::any_of(m_checkedLayers.begin(), m_checkedLayers.end(),
                                             [&](const auto& c) { return kv::com::sameObject(c.get(), layer.get()); });
            AddCheckItem(targets_, QString::fromStdString(layer->title()), checked);
            // Row and layer are added together, after the skip, so that row i always belongs to
            // m_targetLayers[i].
            m_targetLayers.push_back(layer);
        }
    }
    // No real count is -1, so the call below does its full work even if the number of checks is
    // unchanged. A layer that is no longer listed drops out of m_checkedLayers there.
    m_checkedCount = -1;
    OnTargetCheckChange();
}

// Rebuilds the source combo and the checked layers from the current checks, so that a layer cannot
// be target and source at once.
void CDlgSelByFtr::OnTargetCheckChange()
{
    int checked = 0;
    for (int i = 0; i < targets_->count(); ++i) checked += targets_->item(i)->checkState() == Qt::Checked;
    // A click checks or unchecks one row and so moves the count by one. An equal count means that
    // something other than a check changed, and the source choice is left in place.
    if (checked == m_checkedCount) return;
    m_checkedLayers.clear();
    m_checkedCount = checked;
    // The combo is refilled first so that layers unchecked since the last pass return to it; the
    // loop then removes those checked now.
    sourceCombo_->FillLayerCombo();
    for (int i = 0; i < targets_->count(); ++i) {
        if (targets_->item(i)->checkState() != Qt::Checked) continue;
        sourceCombo_->RemoveLayer(m_targetLayers[size_t(i)].get());
        m_checkedLayers.push_back(m_targetLayers[size_t(i)]);
    }
    // The source goes back to the first remaining layer, or to none when all were checked, in
    // which case Apply is disabled below.
    sourceCombo_->setCurrentIndex(sourceCombo_->count() > 0 ? 0 : -1);
    OnSourceLayerChange();
    apply_->setEnabled(sourceCombo_->count() > 0 && checked > 0);
}

// Shows how many features the source layer has selected: 12 turns the template into "(12 features
// selected)".
void CDlgSelByFtr::OnSourceLayerChange()
{
    m_selectedOnly = selectedOnly_->isChecked() ? 1 : 0;
    auto selection = kv::com::query<IFeatureSelection>(sourceCombo_->GetComboLayer().get());
    const int n = selection ? selection->count() : 0;
    selectedOnly_->setEnabled(n > 0);
    selectedCount_->setEnabled(n > 0);
    selectedCount_->setText(QString(m_countTemplate).replace(QLatin1String("%d"), QString::number(n)));
    // With nothing selected the box is cleared as well as disabled; left checked, it would still
    // be read by readControls and limit the source to an empty selection.
    if (n < 1) {
        m_selectedOnly = 0;
        selectedOnly_->setChecked(false);
    }
}

bool CDlgSelByFtr::OnOK()
{
    // A distance that is no number was reported; Apply goes on with the last one read.
    readControls();
    progress_->SendMessage(PBM_SETPOS, 0);
    progress_->SendMessage(PBM_SETSTEP, 1);
    {
        kv::tables::WaitCursor wait;
        try {
            apply();
        } catch (const kv::com::ComError& e) {
            // Target layers done before the failure keep their new selection.
            // Words in the message; the result code goes to its details.
            kv::framework::UiSeam::messageBoxWithDetails(QString::fromStdString(e.text()), QString::fromStdString(e.details()),
                                                         windowTitle(), kv::framework::MB_OK | kv::framework::MB_ICONERROR, this);
        }
    }
    // The window stays open for the next Apply.
    return false;
}

// Runs in three stages: check the source and relation, index the source features, then search and
// select in each target. The first stage leaves all selections untouched when it returns early.
void CDlgSelByFtr::apply()
{
    using kv::engine::FeatureRelation;
    auto source = kv::com::query<IFeatureLayer>(sourceCombo_->GetComboLayer().get());
    if (!source) return;
    const auto relation = FeatureRelation(m_relation);
    const int32_t sourceKind = source->geometryKind();
    if (kv::engine::relationNeedsNonPointSource(relation, sourceKind)) {
        kv::framework::UiSeam::messageBox(QStringLiteral("Can't selected by a point layer with share line mode."), {},
                                          kv::framework::MB_OK, this);
        return;
    }
    ComPtr<IFeatureClass> sourceClass = source->featureClass();
    // The source features: the selected ones when asked, within the layer's definition query.
    ComPtr<IFeatureFilter> chosen;
    // Left null when the whole layer is wanted, so only the definition query restricts the source.
    if (m_selectedOnly) chosen = GetSelectionFilter(kv::com::query<IFeatureSelection>(source.get()).get());
    ComPtr<IFeatureFilter> sourceFilter = kv::engine::restrictFilter(chosen.get(), source->definitionQuery());

    ComPtr<ISpatialReference> common;
    // The view's spatial reference is preferred and the map's is the fallback. The same reference
    // goes to the source index and to the search in each target, so that both sides are compared
    // in one system.
    if (view_)
        if (auto transformation = view_->displayTransformation()) common = transformation->spatialReference();
    if (!common && m_map) common = m_map->spatialReference();

    kv::engine::SpatialRelationIndex index;
    kv::engine::RelationSourceOptions options;
    options.filter = sourceFilter.get();
    options.common = common.get();
    options.buffer = m_useBuffer != 0;
    options.distance = m_distance;
    kv::engine::addRelationSources(index, sourceClass.get(), options);
    // Indexing the sources counts as the first quarter of the bar; the target layers share the
    // other 75.
    progress_->SendMessage(PBM_SETPOS, 25);

    std::vector<ComPtr<IMapLayer>> targets;
    for (int i = 0; i < targets_->count(); ++i)
        if (targets_->item(i)->checkState() == Qt::Checked) targets.push_back(m_targetLayers[size_t(i)]);
    // Rounding up can overshoot: two layers get 38 each and would end at 25 + 76 = 101, hence the
    // cap at 100 in the loop.
    const int share = ceilDiv(75, int(targets.size()));
    const kv::tables::SelectionMode mode = kv::tables::SelectionModeAt(m_mode);
    int done = 0;
    std::vector<int32_t> found;
    for (const auto& target : targets) {
        auto layer = kv::com::query<IFeatureLayer>(target.get());
        auto selection = kv::com::query<IFeatureSelection>(target.get());
        // A skipped layer does not raise done, so the bar may fall short here; the final step to
        // 100 makes up for it.
        if (!layer || !selection) continue;
        ComPtr<IFeatureClass> targetClass = layer->featureClass();
        // The bar moves within the layer's share as its features are tested.
        const int base = 25 + done * share;
        const int32_t total = targetClass ? targetClass->featureCount(nullptr) : 0;
        int64_t tested = 0;
        auto advance = [&] {
            // Each call stands for 256 more features, which must match how often
            // findRelatedFeatures calls back. With 1000 features and a share of 38, the second
            // call gives 512 * 38 / 1000 = 19, so the first layer's bar stands at 44. The minimum
            // caps the last, partial batch, and the 64-bit product cannot overflow for large
            // layers.
            tested += 256;
            if (total > 0) progress_->SendMessage(PBM_SETPOS, uintptr_t(base + int(std::min<int64_t>(tested, total) * share / total)));
            return true;
        };
        kv::engine::findRelatedFeatures(targetClass.get(), index, relation, sourceKind, common.get(), found, advance);
        // One identifier filter per layer, applied in one call.
        kv::tables::SelectFoundIds(selection.get(), found, mode);
        ++done;
        progress_->SendMessage(PBM_SETPOS, uintptr_t(std::min(100, 25 + done * share)));
    }
    progress_->SendMessage(PBM_SETPOS, 100);
    // The view is redrawn once, after the last layer, rather than for each target.
    if (view_) view_->RefreshActiveView(0);
}

// Does nothing while hidden or while all layers are listed, as selectability then has no effect on
// the list.
void CDlgSelByFtr::OnTimer(int id)
{
    if (id != IDT_SELECT_BY_FEATURES || !isVisible() || !m_onlySelectable) return;
    if (kv::tables::SelectableFlagsChanged(m_map.get(), m_selectableFlags)) RefreshTargetLayers();
}

// OnTargetCheckChange refills this combo without naming a map, so it must be given the new one
// here.
void CDlgSelByFtr::OnMapReplaced() { sourceCombo_->SetMap(m_map.get()); }
