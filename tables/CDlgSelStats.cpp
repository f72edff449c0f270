/*
 * Computes the statistics of one field over a layer's features, normally the selected ones, and
 * shows them in the dialog. Control runs downward: Refresh settles the layer, OnLayerChanged fills
 * the field list for it, and OnFieldChanged reads the records and shows the figures, so entering
 * at one step also redoes those below it. fromTable_ separates the two uses: the map view's window
 * refreshes whenever it is shown and follows selection changes, while a table window's dialog is
 * given its layer and refreshes in OnInitDialog. The handlers share shownLayer_, which is null
 * when no layer can be shown.
 */
#include "tables/CDlgSelStats.h"

#include <QComboBox>
#include <QLabel>

#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/strings/LocalizedStrings.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"
#include "tables/WaitCursor.h"

using namespace kv::ids;
using kv::com::ComPtr;

namespace {

// A layer that does not support selection counts as 0, so callers treat it like one with nothing
// selected.
int32_t selectedCount(IUnknown* layer)
{
    auto selection = kv::com::query<IFeatureSelection>(layer);
    return selection ? selection->count() : 0;
}

}  // namespace

CDlgSelStats::CDlgSelStats(IMap* map, QWidget* parent)
    : CKvDialog(IDD_SELECTION_STATISTICS, parent), map_(map), layerCombo_(new CLayerComboBox(this))
{
    construct();
}

// The layer is held in shownLayer_ before the combo box knows it; Refresh later adds it to the
// list from there.
CDlgSelStats::CDlgSelStats(IFeatureLayer* layer, int32_t wantedField, QWidget* parent)
    : CKvDialog(IDD_SELECTION_STATISTICS, parent), shownLayer_(layer), wantedField_(wantedField), fromTable_(true),
      layerCombo_(new CLayerComboBox(this))
{
    construct();
}

void CDlgSelStats::construct()
{
    setWindowTitle(QStringLiteral("Statistics of Selected Features"));
    controls_ = BuildStatisticsTemplate(this, layerCombo_);
    // activated is raised by the user's choice and not by setCurrentIndex, so code that changes
    // the index must call OnLayerChanged itself.
    connect(layerCombo_, &QComboBox::activated, this, [this] { OnLayerChanged(); });
    connect(controls_.fields, &QComboBox::activated, this, [this] { OnFieldChanged(); });
}

bool CDlgSelStats::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    layerCombo_->SetMap(map_.get());
    // Layers by the names the user gave them, as the map contents show them.
    layerCombo_->useName = 0;
    layerCombo_->filter = CLayerComboBox::kPoint | CLayerComboBox::kLine | CLayerComboBox::kPolygon;
    layerCombo_->FillLayerCombo();
    ShowZeroStatistics(controls_);
    if (fromTable_) {
        // Showing every record with nothing selected: every feature, as the caption says.
        if (!selectedOnly && selectedCount(shownLayer_.get()) == 0)
            setWindowTitle(LoadLocalizedString(IDS_STATISTICS_OF_ALL_FEATURES));
        // A table window's dialog is shown once, right after this.
        Refresh();
    }
    return true;
}

void CDlgSelStats::showEvent(QShowEvent* event)
{
    CKvDialog::showEvent(event);
    // OnSelectionChanged ignores changes while the window is hidden, so each showing has to read
    // everything again.
    if (!fromTable_) Refresh();
}

bool CDlgSelStats::event(QEvent* event)
{
    switch (kv::framework::windowMessageOf(event)) {
    case kv::framework::WM_KV_ACTIVE_MAP_CHANGED:
        OnActiveMapChanged();
        return true;
    case kv::framework::WM_KV_SELECTION_CHANGED:
        // No layer is named here, so the handler checks the shown layer and then looks through all
        // the others.
        OnSelectionChanged(nullptr);
        return true;
    case kv::framework::WM_KV_LAYERS_CHANGED: {
        // Layers that left the map leave the list.
        LayerArray present;
        if (auto group = map_.query<ILayerGroup>()) CollectLayers(group.get(), present, true, false, true);
        // Runs from the end because OnLayerDeleted takes the row out: removing row 2 leaves rows 1
        // and 0 in place for the next steps.
        for (int i = layerCombo_->count() - 1; i >= 0; --i) {
            ComPtr<IMapLayer> listed = layerCombo_->GetLayerAt(i);
            const bool kept = std::any_of(present.begin(), present.end(),
                                          [&](const auto& l) { return kv::com::sameObject(l, listed); });
            if (listed && !kept) OnLayerDeleted(listed.get());
        }
        return true;
    }
    default: return CKvDialog::event(event);
    }
}

// Sums over the layers of the map and not over the combo box, so the total does not depend on what
// is listed. Counts of 3, 0 and 5 give 8; a negative count is taken as 0.
int32_t CDlgSelStats::totalSelected() const
{
    int32_t total = 0;
    LayerArray all;
    if (auto group = map_.query<ILayerGroup>()) CollectLayers(group.get(), all, true, false, true);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (kv::com::query<IFeatureLayer>(it->get())) total += std::max(0, selectedCount(it->get()));
    return total;
}

void CDlgSelStats::Refresh()
{
    if (fromTable_) {
        ComPtr<IMapLayer> layer = shownLayer_.query<IMapLayer>();
        // A negative result means the layer is not listed yet; only then is it added, so a second
        // Refresh makes no duplicate.
        if (layer && layerCombo_->SelectLayer(layer.get()) < 0) layerCombo_->setCurrentIndex(layerCombo_->AddLayer(layer.get()));
    } else {
        FillSelectedLayers();
        controls_.fields->clear();
        // The view's window starts again at the first listed layer; an earlier choice is not kept
        // by Refresh.
        if (layerCombo_->count() > 0) layerCombo_->setCurrentIndex(0);
        controls_.status->setText(LoadLocalizedString(IDS_FEATURES_SELECTED_IN_ALL_LAYERS)
                                      .replace(QLatin1String("%d"), QString::number(totalSelected())));
    }
    OnLayerChanged();
}

// Fills the list by the combo box's own filter, then strips layers with nothing selected, from the
// end so that the remaining indexes stay valid. Callers choose the current row afterwards.
void CDlgSelStats::FillSelectedLayers()
{
    layerCombo_->FillLayerCombo();
    for (int i = layerCombo_->count() - 1; i >= 0; --i) {
        ComPtr<IMapLayer> layer = layerCombo_->GetLayerAt(i);
        if (!layer.query<IFeatureLayer>() || selectedCount(layer.get()) <= 0) layerCombo_->RemoveLayer(layer.get());
    }
}

void CDlgSelStats::OnLayerChanged()
{
    // If the combo box yields no feature layer, shownLayer_ becomes null, the field list gets no
    // fields, and OnFieldChanged shows zeros.
    shownLayer_ = layerCombo_->GetComboLayer().query<IFeatureLayer>();
    FillStatisticsFields(controls_.fields, shownLayer_ ? GetLayerFields(shownLayer_.get()).get() : nullptr,
                         wantedField_);
    OnFieldChanged();
}

void CDlgSelStats::OnFieldChanged()
{
    int32_t field = 0;
    ComPtr<IFeatureClass> fc = shownLayer_ ? shownLayer_->featureClass() : ComPtr<IFeatureClass>();
    if (!fc || !ChosenStatisticsField(controls_.fields, field)) {
        ShowZeroStatistics(controls_);
        return;
    }
    kv::tables::WaitCursor wait;
    auto selection = shownLayer_.query<IFeatureSelection>();
    const int32_t n = selection ? selection->count() : 0;
    std::vector<double> numbers;
    ComPtr<IFeatureFilter> filter;
    bool none = false;
    // With 4 features selected, the filter limits reading to those 4. With none selected,
    // selectedOnly decides: false leaves the filter null and reads every feature, true sets none
    // and reads nothing.
    if (selectedOnly || n > 0) {
        filter = GetSelectionFilter(selection.get());
        none = !filter;  // the selection is empty: no record
    }
    if (!none) {
        // The field is read by its own index: no display order stands between.
        // Only that field is read, without the shapes.
        ComPtr<IFields> fields = fc->fields();
        ComPtr<IField> chosen = fields ? fields->field(field) : ComPtr<IField>();
        const std::string name = chosen ? chosen->name() : std::string();
        // A field named POP is requested as "[POP]". A name that itself contains a comma or a
        // bracket cannot be written in that form, so it is not put into the request; the value is
        // still read by index.
        const std::string only = name.empty() || name.find_first_of(",[]") != std::string::npos ? std::string() : "[" + name + "]";
        ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(fc.get(), filter.get(), shownLayer_.get(), only);
        while (ComPtr<IFeature> f = cursor ? cursor->next() : ComPtr<IFeature>())
            AppendStatisticsNumber(f->value(field), numbers);
    }
    // The count shown is the number of collected values and not of the records read, so a value
    // that was not appended does not count.
    ShowValueStatistics(controls_, int64_t(numbers.size()), ComputeValueStatistics(numbers));
}

void CDlgSelStats::OnSelectionChanged(IMapLayer* layer)
{
    if (!isVisible() || fromTable_) return;
    // With no layer shown there is nothing to update in place, and a full refresh picks up the
    // first layer that gains a selection.
    if (!shownLayer_) {
        Refresh();
        return;
    }
    controls_.status->setText(LoadLocalizedString(IDS_FEATURES_SELECTED_IN_ALL_LAYERS)
                                  .replace(QLatin1String("%d"), QString::number(totalSelected())));
    auto shown = shownLayer_.query<IMapLayer>();
    if (!layer || kv::com::sameObject(ComPtr<IMapLayer>(layer), shown)) {
        if (selectedCount(shownLayer_.get()) > 0) {
            OnFieldChanged();
        } else {
            // A shown layer that lost its last selected feature leaves the list, and the first
            // remaining one takes its place.
            layerCombo_->RemoveLayer(shown.get());
            if (layerCombo_->count() > 0) layerCombo_->setCurrentIndex(0);
            OnLayerChanged();
            // Read again because OnLayerChanged replaced shownLayer_; the reselection at the end
            // needs the new one.
            shown = shownLayer_.query<IMapLayer>();
        }
        // A named layer is fully dealt with here. Without a name, other layers may have changed
        // too, so the search goes on.
        if (layer) return;
    }
    // Another layer with selected features that the list lacks joins it.
    LayerArray all;
    if (auto group = map_.query<ILayerGroup>()) CollectLayers(group.get(), all, true, false, true);
    const bool missing = std::any_of(all.begin(), all.end(), [&](const auto& l) {
        return (!layer || kv::com::sameObject(l, ComPtr<IMapLayer>(layer))) && l.template query<IFeatureLayer>() &&
               selectedCount(l.get()) > 0 && layerCombo_->FindLayer(l.get()) < 0;
    });
    if (!missing) return;
    FillSelectedLayers();
    // Refilling loses the current row, so the shown layer is selected again. Its figures are
    // already up to date and are not computed a second time.
    if (shown && layerCombo_->SelectLayer(shown.get()) >= 0) return;
    if (layerCombo_->count() > 0) layerCombo_->setCurrentIndex(0);
    OnLayerChanged();
}

void CDlgSelStats::OnLayerDeleted(IMapLayer* layer)
{
    if (layerCombo_->FindLayer(layer) < 0) return;
    const bool wasShown = kv::com::sameObject(ComPtr<IMapLayer>(layer), shownLayer_.query<IMapLayer>());
    layerCombo_->RemoveLayer(layer);
    // Removing a layer that was not shown leaves the fields and figures as they are.
    if (!wasShown) return;
    if (layerCombo_->count() > 0) layerCombo_->setCurrentIndex(0);
    OnLayerChanged();
}

void CDlgSelStats::OnActiveMapChanged()
{
    // The callback is optional; without it the map stays the same and is only listed again. The
    // combo box must get the map before Refresh fills it.
    if (activeMap) map_ = activeMap();
    layerCombo_->SetMap(map_.get());
    Refresh();
}

QString CDlgSelStats::resultText(int i) const { return controls_.results.at(size_t(i))->text(); }
QString CDlgSelStats::statusText() const { return controls_.status->text(); }
