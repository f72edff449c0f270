/*
 * Connects the snapping controls to three places: the program-wide map view settings, the active
 * frame's snapping environment and the geometry edit tool. User actions run the On... handlers,
 * which write to those places, while FillLayerList, SyncSketchSettings and ShowToleranceAndUnit
 * bring outside state into the pane. The layer flags are not kept here; they are read from the
 * environment, changed and written back. filling_ separates the pane's own writes to the tolerance
 * and unit controls from the user's.
 */
#include "editing/CDlgSnap.h"

#include <QCheckBox>
#include <cmath>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include "app/CKvDialog.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "editing/CCheckListCtrl.h"
#include "editing/CEditSession.h"
#include "editing/EditingFrames.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Bits of the sketch snap mask. With both boxes checked the mask is 4 | 2 = 6.
constexpr int kSketchSnapEdge = 4;
constexpr int kSketchSnapVertices = 2;

QCheckBox* checkBox(const QString& text, int id, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    kv::framework::setControlId(box, id);
    return box;
}

}  // namespace

CDlgSnap::CDlgSnap(QWidget* parent) : QWidget(parent)
{
    kv::framework::setControlId(this, kDialogId);
    list_ = new CCheckListCtrl(this);
    toleranceEdit_ = new QLineEdit(this);
    kv::framework::setControlId(toleranceEdit_, kTolerance);
    toleranceEdit_->setAlignment(Qt::AlignRight);
    unitCombo_ = new QComboBox(this);
    kv::framework::setControlId(unitCombo_, kUnit);
    // The order matters: index 0 is pixels and index 1 map units, and the index itself is stored
    // as the snap unit. OnToleranceChanged tests for 0.
    unitCombo_->addItem(LoadLocalizedString(IDS_PIXELS));
    unitCombo_->addItem(LoadLocalizedString(IDS_MAP_UNITS));
    auto* label = new QLabel(QStringLiteral("&Tolerance:"), this);
    label->setBuddy(toleranceEdit_);
    tips_ = checkBox(QStringLiteral("&Show snap tips on status bar"), kSnapTips, this);
    auto* sketch = new QGroupBox(QStringLiteral("Edit Sketch"), this);
    kv::framework::setControlId(sketch, kSketchGroup);
    snapEdge_ = checkBox(QStringLiteral("Snap to &edge"), kSnapToEdge, sketch);
    snapVertices_ = checkBox(QStringLiteral("Snap to &vertices"), kSnapToVertices, sketch);

    auto* toleranceRow = new QHBoxLayout;
    toleranceRow->addWidget(label);
    toleranceRow->addWidget(toleranceEdit_, 1);
    toleranceRow->addWidget(unitCombo_, 1);
    auto* sketchColumn = new QVBoxLayout(sketch);
    sketchColumn->addWidget(snapEdge_);
    sketchColumn->addWidget(snapVertices_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(list_, 1);
    column->addLayout(toleranceRow);
    column->addWidget(tips_);
    column->addWidget(sketch);

    TranslateWindow(this, kDialogId);
    filling_ = true;
    toleranceEdit_->setText(QString::number(tolerance_, 'g', 15));
    unitCombo_->setCurrentIndex(unitIndex_);
    filling_ = false;

    // The item is turned into a row number because the list's layers are looked up by row.
    connect(list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int column) { OnListClick(list_->indexOfTopLevelItem(item), column); });
    connect(list_->header(), &QHeaderView::sectionDoubleClicked, this, [this](int column) { OnHeaderDoubleClick(column); });
    // textChanged also fires on setText, so filling_ has to be checked here; the unit combo below
    // needs the same.
    connect(toleranceEdit_, &QLineEdit::textChanged, this, [this] {
        if (!filling_) OnToleranceChanged();
    });
    connect(unitCombo_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) OnUnitChanged();
    });
    // clicked is not emitted by setChecked, so SyncSketchSettings can set these three boxes
    // without running their handlers and needs no filling_ guard.
    connect(tips_, &QCheckBox::clicked, this, [this] { OnSnapTips(); });
    connect(snapEdge_, &QCheckBox::clicked, this, [this] { OnSketchSnap(); });
    connect(snapVertices_, &QCheckBox::clicked, this, [this] { OnSketchSnap(); });
}

CKestrava3View* CDlgSnap::mapView() const { return view_; }

void CDlgSnap::setMapView(CKestrava3View* view)
{
    view_ = view;
    list_->setMapView(view);
}

// Adopts the editing map view on first use. view_ is a QPointer, so it turns null when the view is
// destroyed and the next call looks for one again. The result can still be null, and callers check
// it.
CKestrava3View* CDlgSnap::view()
{
    if (!view_) setMapView(kv::editing::EditingMapView());
    return view_;
}

// Rebuilds the rows from the given map, or from the view's active map when given null. The frame's
// snapping environment is touched only when the listed map is the active one; for another map the
// layers are listed and the environment stays unchanged. Without any map the list is left empty.
void CDlgSnap::FillLayerList(IMap* map)
{
    list_->clearLayers();
    CKestrava3View* v = view();
    list_->setMapView(v);
    ComPtr<IMap> shown(map);
    if (!shown && v) shown = v->GetActiveMap();
    if (!shown) return;
    // The active frame's snapping, when the list shows the active map.
    const ComPtr<ISnapEnvironment> snapping =
        v && (!map || kv::com::sameObject(shown, v->GetActiveMap())) ? v->GetLayerSnap() : ComPtr<ISnapEnvironment>();
    const auto layers = FeatureLayersOfMap(shown.get());
    // The loop below runs from the last index down because a removal shifts the later layers. With
    // three layers, removing index 2 leaves 0 and 1 valid, while an upward loop would skip the
    // layer after each one removed.
    if (snapping) {
        // Layers that left the map leave the frame's snapping too, and the
        // environment measures in the unit the program uses now.
        for (int32_t i = snapping->layerCount() - 1; i >= 0; --i) {
            ComPtr<IFeatureLayer> listed = snapping->layer(i);
            bool present = false;
            for (const auto& layer : layers) present = present || kv::com::sameObject(layer, listed);
            if (!present) snapping->removeLayer(listed.get());
        }
        snapping->setToleranceUnit(mapViewSettings().snapunit);
    }
    // Entries that do not provide IFeatureLayer give a null pointer and are skipped.
    for (const auto& layer : layers)
        if (auto features = layer.query<IFeatureLayer>()) list_->addLayer(features.get());
}

void CDlgSnap::SyncSketchSettings()
{
    CKestrava3View* v = view();
    // Without a geometry edit tool the boxes keep their present state, the snap tips box included.
    if (!v || !v->editState().geometryEditTool()) return;
    const MapViewSettings& settings = mapViewSettings();
    tips_->setChecked(settings.showsnaptip != 0);
    // The mask comes from the tool, while the snap tips come from the program settings and are
    // passed on to the tool below.
    const int32_t mask = v->editState().geometryEditTool()->sketchSnapMask();
    snapEdge_->setChecked((mask & kSketchSnapEdge) != 0);
    snapVertices_->setChecked((mask & kSketchSnapVertices) != 0);
    v->editState().geometryEditTool()->setSnapTips(settings.showsnaptip != 0);
}

void CDlgSnap::ShowToleranceAndUnit(double tolerance, int unit)
{
    // Both controls are filled before OnToleranceChanged runs, because it reads the text and the
    // combo together. Unguarded, the signals would run the handlers with a new unit and an old
    // tolerance.
    filling_ = true;
    unitIndex_ = unit;
    unitCombo_->setCurrentIndex(unit);
    toleranceEdit_->setText(QString::number(tolerance, 'g', 15));
    filling_ = false;
    // As if typed: the listed layers take the tolerance.
    OnToleranceChanged();
}

ComPtr<ISnapEnvironment> CDlgSnap::snapping()
{
    CKestrava3View* v = view();
    return v ? v->GetLayerSnap() : ComPtr<ISnapEnvironment>();
}

// XOR inverts just the given bits: flags 5 with bits 4 become 1, and a second call restores 5.
// Bits of 0 leave the flags alone, which is how OnToleranceChanged sends a new tolerance. The
// tolerance read from the environment is dropped in favour of tolerance_.
void CDlgSnap::flipLayer(ISnapEnvironment* snapping, int row, int32_t bits)
{
    IFeatureLayer* layer = list_->layerAt(row);
    if (!layer) return;
    int32_t type = 0;
    double tolerance = 0;
    snapping->layerSnap(layer, type, tolerance);
    snapping->setLayerSnap(layer, type ^ bits, tolerance_);
}

void CDlgSnap::OnListClick(int row, int column)
{
    auto environment = snapping();
    // Columns 1 to 4 carry flags. The check also keeps the index into kColumnBits within that
    // range.
    if (!environment || !list_->layerAt(row) || column < 1 || column > 4) return;
    flipLayer(environment.get(), row, CCheckListCtrl::kColumnBits[column]);
    list_->refreshRow(row);
}

void CDlgSnap::OnHeaderDoubleClick(int column)
{
    auto environment = snapping();
    if (!environment || column < 1 || column > 4) return;
    // Each layer's own flag is inverted, whatever the others hold.
    for (int row = 0; row < list_->layerCount(); ++row) flipLayer(environment.get(), row, CCheckListCtrl::kColumnBits[column]);
    list_->refreshRows();
}

void CDlgSnap::OnToleranceChanged()
{
    bool ok = false;
    // Parsed in the C locale to match QString::number, which writes the field with a decimal point
    // whatever the user's locale.
    const double typed = QLocale::c().toDouble(toleranceEdit_->text().trimmed(), &ok);
    // Text that is no number yet (being typed) changes nothing.
    if (!ok) return;
    tolerance_ = typed;
    unitIndex_ = unitCombo_->currentIndex();
    MapViewSettings& settings = mapViewSettings();
    // The measure tools are told only when the tolerance differs from the stored one. The layers
    // further down are rewritten on every call, so layers listed since the last change get the
    // tolerance too.
    if (tolerance_ != settings.snaptolerance) {
        settings.snaptolerance = tolerance_;
        CKestrava3View* v = view();
        if (unitIndex_ == 0 && v) {
            try {
                // Applies to pixels only, and the fraction is cut off, not rounded: 7.9 is passed
                // as 7. An error from the call is logged so that the layers below still get their
                // tolerance.
                v->ApplySnapToleranceToMeasureTools(std::trunc(tolerance_));
            } catch (const kv::com::ComError& e) {
                qWarning("Snapping pane: %s", e.text().c_str());
            }
        }
    }
    // Every listed layer takes the tolerance with its flags unchanged.
    if (auto environment = snapping())
        for (int row = 0; row < list_->layerCount(); ++row) flipLayer(environment.get(), row, 0);
}

void CDlgSnap::OnUnitChanged()
{
    unitIndex_ = unitCombo_->currentIndex();
    // Stored in the settings as well, because FillLayerList sets the environment's unit from
    // there.
    mapViewSettings().snapunit = unitIndex_;
    // The tolerances stay as they are; the frame's snapping reads them in the new unit.
    if (auto environment = snapping()) environment->setToleranceUnit(unitIndex_);
}

void CDlgSnap::OnSnapTips()
{
    const bool on = tips_->isChecked();
    // The setting is kept even when no tool exists; SyncSketchSettings hands it over once there is
    // one.
    mapViewSettings().showsnaptip = on ? 1 : 0;
    CKestrava3View* v = view();
    if (v && v->editState().geometryEditTool()) v->editState().geometryEditTool()->setSnapTips(on);
}

void CDlgSnap::OnSketchSnap()
{
    // The mask is built anew from both boxes, so either click sends the complete state.
    const int mask = (snapEdge_->isChecked() ? kSketchSnapEdge : 0) | (snapVertices_->isChecked() ? kSketchSnapVertices : 0);
    mapViewSettings().snaptoediting = mask;
    CKestrava3View* v = view();
    if (v && v->editState().geometryEditTool()) v->editState().geometryEditTool()->setSketchSnapMask(mask);
}

bool CDlgSnap::event(QEvent* e)
{
    switch (kv::framework::windowMessageOf(e)) {
    case kv::framework::WM_KV_LAYERS_CHANGED:
    case kv::framework::WM_KV_ACTIVE_MAP_CHANGED:
        // Emptied at once; listed again only while it is seen.
        list_->clearLayers();
        // Null makes FillLayerList ask for the active map afresh, which fits both messages. A
        // hidden pane stays empty until FillLayerList is called.
        if (isVisible()) FillLayerList(nullptr);
        return true;
    default:
        return QWidget::event(e);
    }
}
