// Puts the image analysis pane into the main frame's "Image Analyzer" dock
// when the frame is made; Window > Image Analyzer shows and hides it.
#include <QDockWidget>
#include <QPointer>
#include <QToolButton>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "windows/ImageAnalysisOperations.h"
#include "windows/ImageAnalysisPane.h"

namespace {

QPointer<DlgImageAnalyzer>& imageAnalysisPane()
{
    static QPointer<DlgImageAnalyzer> pane;
    return pane;
}

// The pane hears of changed layers and of another active map frame.
void follow(CKestrava3View* view, DlgImageAnalyzer* pane)
{
    if (!view) return;
    pane->setView(view);
    view->followers().follow(pane, MapViewFollowers::Layers | MapViewFollowers::ActiveMap);
}

void installImageAnalysisPane(CMainFrame& frame)
{
    QDockWidget* dock = frame.dockPane(kv::ids::ID_PANE_IMAGE_ANALYZER);
    if (!dock) return;
    auto* pane = new DlgImageAnalyzer(dock);
    QWidget* placeholder = dock->widget();
    dock->setWidget(pane);
    delete placeholder;
    imageAnalysisPane() = pane;
    // Menus and toolbars carrying the pane's commands follow its buttons, and run them.
    pane->reportCommandState = [&frame](int id, bool enabled) { frame.SetImageAnalyzerCommandState(id, enabled); };
    frame.onCommandRange(kv::ids::IDC_IMAGE_ANALYZER_SETTINGS, kv::ids::IDC_EXPORT_RASTER, [](int id) {
        DlgImageAnalyzer* shown = imageAnalysisPane();
        QToolButton* b = shown ? shown->button(id) : nullptr;
        if (b && b->isEnabled()) b->click();
    });
    follow(frame.mapViewWnd(), pane);
    pane->UpdateControls();
    // Shown: the list holds the active map's raster layers afresh.
    QObject::connect(dock, &QDockWidget::visibilityChanged, pane, [pane, &frame](bool visible) {
        if (!visible) return;
        follow(frame.mapViewWnd(), pane);
        pane->RefreshLayerList(nullptr);
    });
    frame.onCommand(kv::ids::ID_WINDOW_IMAGE_ANALYZER, [&frame] {
        QDockWidget* d = frame.dockPane(kv::ids::ID_PANE_IMAGE_ANALYZER);
        if (!d) return;
        d->setVisible(!d->isVisible());
        if (d->isVisible()) d->raise();
    });
    frame.onUpdate(kv::ids::ID_WINDOW_IMAGE_ANALYZER, [&frame](kv::framework::CmdUI& ui) {
        QDockWidget* d = frame.dockPane(kv::ids::ID_PANE_IMAGE_ANALYZER);
        ui.Enable(d != nullptr);
        ui.SetCheck(d && d->isVisible());
    });
}

// Runs a processing button's operation on the pane's selected layers; the
// pane's list stays as it is until the run has ended.
void runOperation(DlgImageAnalyzer& pane, kv::windows::ImageOperation op)
{
    const auto layers = pane.SelectedLayers();
    if (layers.empty() || !pane.view()) return;
    std::vector<std::string> names;
    for (const auto& raster : pane.rasterLayers())
        if (auto layer = raster.query<IMapLayer>()) names.push_back(layer->name());
    kv::windows::ImageOperationOptions options;
    options.filterIndex = pane.filterIndex();
    options.panSharpenMode = pane.options.panSharpenMode;
    options.stackBandMethod = pane.options.stackBandMethod;
    options.redBand = pane.options.redBand;
    options.infraredBand = pane.options.infraredBand;
    options.weightR = pane.options.weightR;
    options.weightG = pane.options.weightG;
    options.weightB = pane.options.weightB;
    options.weightI = pane.options.weightI;
    pane.BeginBusy();
    struct End {
        DlgImageAnalyzer& pane;
        ~End() { pane.EndBusy(); }
    } end{pane};
    kv::windows::RunImageOperation(pane.view(), op, layers, names, options, &pane);
}

void installOperations()
{
    using kv::windows::ImageOperation;
    const std::pair<int, ImageOperation> buttons[] = {
        {kv::ids::IDC_FILTER, ImageOperation::Filter},          {kv::ids::IDC_CLIP, ImageOperation::Clip},
        {kv::ids::IDC_MASK, ImageOperation::Mask},              {kv::ids::IDC_STACK_BANDS, ImageOperation::StackBands},
        {kv::ids::IDC_NDVI, ImageOperation::Ndvi},              {kv::ids::IDC_COLORMAP_TO_RGB, ImageOperation::ColormapToRgb},
        {kv::ids::IDC_DIFFERENCE, ImageOperation::Difference}, {kv::ids::IDC_PAN_SHARPENING, ImageOperation::PanSharpen},
        {kv::ids::IDC_EXPORT_RASTER, ImageOperation::Export}};
    for (const auto& [id, op] : buttons)
        DlgImageAnalyzer::operations()[id] = [op = op](DlgImageAnalyzer& pane) { runOperation(pane, op); };
}

const bool imageAnalysisPaneRegistered = [] {
    installOperations();
    QObject::connect(&framePanes(), &FramePanes::created, &installImageAnalysisPane);
    // A layer renamed, shown or hidden in the map contents: its item follows
    // while the pane is shown (a hidden pane refills when shown).
    QObject::connect(&framePanes(), &FramePanes::layerChanged, [](CMainFrame&, IUnknown* layer) {
        if (DlgImageAnalyzer* pane = imageAnalysisPane(); pane && pane->isVisible()) pane->UpdateLayerName(layer);
    });
    // Another document: the list follows its map.
    QObject::connect(&framePanes(), &FramePanes::reset, [](CMainFrame& frame) {
        if (DlgImageAnalyzer* pane = imageAnalysisPane()) {
            follow(frame.mapViewWnd(), pane);
            if (pane->isVisible()) pane->RefreshLayerList(nullptr);
        }
    });
    return true;
}();

}  // namespace

DlgImageAnalyzer* ImageAnalysisPane() { return imageAnalysisPane(); }
