/*
 * Turns the features of a chosen layer into graphic elements and adds them to the active map.
 * RunConvertToGraphics shows the dialog; OnOK starts the conversion through runReading and returns
 * false, so the dialog stays open until the run's closing function accepts it, cancels it or
 * leaves it open after an error. The result passes from the work to that function in a shared
 * GraphicsConversion and ends up in made_. Only after the dialog was accepted does
 * RunConvertToGraphics touch the map, so a cancelled or failed run leaves it as it was.
 */
#include "tools/CDlgToGraphics.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "common/controls/CLayerComboBox.h"
#include "common/data/FeatureAccess.h"
#include "common/persist/ObjectXml.h"
#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IMapElements.h"
#include "engine/carto/IMapLayer.h"
#include "engine/elements/ElementClassIds.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/FeaturesToGraphics.h"
#include "tools/ToolControlsWhileRunning.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {
constexpr int kToGraphicsLayerLabel = 9601;
constexpr int kToGraphicsLayerCombo = 1093;
constexpr int kToGraphicsTargetLabel = 9602;
constexpr int kToGraphicsAll = 9603;
constexpr int kToGraphicsSelected = 9604;
constexpr int kToGraphicsProgress = 9605;
}  // namespace

CDlgToGraphics::CDlgToGraphics(IMap* map, IUnknown* layer, ISpatialReference* mapSystem, QWidget* parent)
    : CToolRunDialog(IDD_CONVERT_TO_GRAPHICS, parent), map_(map), layer_(layer), mapSystem_(mapSystem),
      layers_(new CLayerComboBox(this)), all_(new QRadioButton(QStringLiteral("All Features"), this)),
      selected_(new QRadioButton(QStringLiteral("Selected Features"), this)), progress_(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Convert To Graphics"));
    auto* layerLabel = new QLabel(QStringLiteral("Layer:"), this);
    auto* targetLabel = new QLabel(QStringLiteral("Target:"), this);
    const std::pair<QWidget*, int> ids[] = {{layerLabel, kToGraphicsLayerLabel},
                                            {layers_, kToGraphicsLayerCombo},
                                            {targetLabel, kToGraphicsTargetLabel},
                                            {all_, kToGraphicsAll},
                                            {selected_, kToGraphicsSelected},
                                            {progress_, kToGraphicsProgress}};
    for (const auto& [w, id] : ids) setControlId(w, id);
    // The button ids match the values of target_: 0 for all features, 1 for the selected ones.
    auto* targets = new QButtonGroup(this);
    targets->addButton(all_, 0);
    targets->addButton(selected_, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgToGraphics::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgToGraphics::reject);
    connect(layers_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnLayerChanged(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(layerLabel, 0, 0);
    grid->addWidget(layers_, 0, 1, 1, 2);
    grid->addWidget(targetLabel, 1, 0);
    grid->addWidget(all_, 1, 1);
    grid->addWidget(selected_, 1, 2);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    grid->addWidget(progress_, 2, 0, 1, 3);
    grid->addWidget(box, 3, 0, 1, 3);
}

bool CDlgToGraphics::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    // The filter and the map have to be in place before FillLayerCombo, which builds the list from
    // them.
    layers_->filter = CLayerComboBox::kPoint | CLayerComboBox::kLine | CLayerComboBox::kPolygon;
    layers_->useName = 0;
    layers_->SetMap(map_.get());
    {
        // Filling the list and choosing the layer would each send currentIndexChanged. The signals
        // are held back, and OnLayerChanged is called once below, when the final choice stands.
        const QSignalBlocker quiet(layers_);
        layers_->FillLayerCombo();
        if (auto layer = layer_.query<IMapLayer>()) layers_->SelectLayer(layer.get());
    }
    OnLayerChanged();
    return true;
}

// Offers the selected features only when the layer has some, and falls back to all features on
// each change of layer, so a choice made for one layer never carries over to the next. A layer
// that is no IFeatureSelection counts as having none.
void CDlgToGraphics::OnLayerChanged()
{
    auto selection = layers_->GetComboLayer().query<IFeatureSelection>();
    selected_->setEnabled(selection && selection->count() > 0);
    target_ = 0;
    all_->setChecked(true);
}

bool CDlgToGraphics::OnOK()
{
    // Read before the run starts, since it decides whether a filter is made. The radio counts only
    // while enabled.
    target_ = selected_->isChecked() && selected_->isEnabled() ? 1 : 0;
    made_ = {};
    // With no layer in the list (none of points, lines or polygons) nothing
    // is converted.
    auto layer = chosenLayer();
    auto renderer = layer ? layer->renderer() : ComPtr<IFeatureRenderer>();
    auto featureClass = layer ? layer->featureClass() : ComPtr<IFeatureClass>();
    // Returning true closes the dialog as accepted with made_ empty, so no elements are added.
    if (!renderer || !featureClass) return true;
    ComPtr<IFeatureFilter> filter;
    // A null filter stands for all features.
    if (target_ == 1) filter = GetSelectionFilter(layer.query<IFeatureSelection>().get());
    // A renderer of the run's own: the map may draw with the layer's meanwhile.
    auto own = kv::com::query<IFeatureRenderer>(CloneObject(renderer.get()).get());
    // Set before runReading, which may do the whole work before it returns: the work then polls
    // cancel_ itself, and running_ is what makes Cancel stop the run and a second OK be refused.
    cancel_ = false;
    running_ = true;
    SetToolControlsRunning(this, progress_, true);
    showBusy();
    // The job holds what it reads with (the layer, its renderer, the filter
    // and the map's system) and what it makes.
    auto made = std::make_shared<kv::tools::GraphicsConversion>();
    runReading(
        featureClass.get(), progress_,
        [layer, renderer, own, filter, mapSystem = mapSystem_, made](
            IFeatureClass* reader, const std::function<void(int)>& progress, const std::function<void()>& tick,
            std::atomic<bool>* cancel) {
            *made = kv::tools::MakeGraphicsOfFeatures({reader, layer.get(), own ? own.get() : renderer.get(), filter.get()},
                                                      mapSystem.get(), progress, tick, cancel);
        },
        [this, layer, made](const kv::engine::JobEnd& end) {
            SetToolControlsRunning(this, progress_, false);
            running_ = false;
            // The error is looked at first: work that threw may never have filled made, whose
            // cancelled flag then says nothing.
            if (end.error) {
                progress_->setValue(0);
                auto named = layer.query<IMapLayer>();
                // Both texts go into one arg call, so a layer name that contains %2 is not itself
                // replaced by the message.
                UiSeam::messageBox(QStringLiteral("The features of %1 could not be converted: %2")
                                       .arg(named ? QString::fromStdString(named->name()) : QString(), end.message()),
                                   {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
                return false;
            }
            if (made->cancelled) {
                // Stopped by Cancel: nothing was added, and the dialog ends.
                progress_->setValue(0);
                // Needs running_ cleared above; while it is set, OnCancel only asks the run to
                // stop and does not close the dialog.
                CToolRunDialog::OnCancel();
                return false;
            }
            made_ = std::move(*made);
            return true;
        });
    // False in both ways of running: a job has yet to end, and a run done on this thread has
    // already had its closing function called, which settled the dialog.
    return false;
}

// Asks the combo box each time, so it also works after DoModal for as long as the dialog object
// lives. Null when the chosen entry is no feature layer.
ComPtr<IFeatureLayer> CDlgToGraphics::chosenLayer() const { return layers_->GetComboLayer().query<IFeatureLayer>(); }

int RunConvertToGraphics(CKestrava3View* view, IUnknown* map, IUnknown* layer)
{
    auto holder = kv::com::query<IMap>(map);
    auto active = view ? view->GetActiveMap() : ComPtr<IMap>();
    // Without a view, a source map or an active map nothing is shown and the count is 0.
    if (!view || !holder || !active) return 0;
    // Two maps may be involved: the layer is listed from map, while the elements are made in the
    // coordinate system of the view's active map, where they are added.
    CDlgToGraphics dialog(holder.get(), layer, active->spatialReference().get(), view);
    if (dialog.DoModal() != kv::framework::IDOK) return 0;
    auto chosen = dialog.chosenLayer();
    if (!chosen) return 0;
    const kv::tools::GraphicsConversion& done = dialog.made();
    // The graphics layer is made before the undo step starts, so it is not part of the function
    // handed to ChangeGraphicsWithUndo.
    if (!MapGraphicsLayer(active.get()))
        if (auto elements = active.query<IMapElements>())
            elements->addLayer(kv::com::createInstance<IMapElementLayer>(kv::engine::CLSID_GraphicsLayer).get());
    // All the elements made go in as one undo step.
    const bool changed = view->ChangeGraphicsWithUndo([&](IGraphicsLayer* graphics) {
        kv::tools::AddGraphics(done, graphics);
        // Tells the view whether anything was added; a run that made 0 elements reports no change.
        return done.elements > 0;
    });
    if (!changed) view->RefreshActiveView(0);
    // Features left out do not fail the command: with 10 elements made and 3 unplaced, the message
    // names 3 and the result is still 10.
    if (done.unplaced > 0) {
        auto named = chosen.query<IMapLayer>();
        UiSeam::messageBox(QStringLiteral("%1 feature(s) of %2 could not be placed in the map's coordinate system and "
                                          "were left out.")
                               .arg(done.unplaced)
                               .arg(named ? QString::fromStdString(named->name()) : QString()),
                           {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, view);
    }
    return done.elements;
}
