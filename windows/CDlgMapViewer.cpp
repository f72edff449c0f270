/*
 * Runs a second map control in its own window, showing the main view's map at its own extent and
 * scale. On activation the main control's current tool moves to this control and the view is
 * redirected here; on deactivation, or destruction while in use, both go back. Mouse events of the
 * viewer's control are passed to the view's own handling while it is lent, and a finished drawing
 * on one side can make the other draw again. Zooming sets the control's scale and records it for
 * Back and Forward; the scale box catches up when the drawing ends.
 */
#include "windows/CDlgMapViewer.h"

#include <QEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/CommandIconSet.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/FixedScales.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "document/CScaleCombo2.h"
#include "document/IDocumentFrame.h"
#include "engine/control/MapCtrl.h"
#include "engine/control/MapCtrlEventSink.h"
#include "engine/data/IFeature.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/IGeometry.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

constexpr int kMapViewerTemplate = 8100;

// The viewer hears its own control's mouse and drawing, and the main
// control's finished drawings (the main map changed: the viewer draws again).
class ViewerEvents : public kv::engine::MapCtrlEventSink {
public:
    ViewerEvents(CDlgMapViewer* viewer, bool main) : viewer_(viewer), main_(main) {}

    void onMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY) override
    {
        if (viewer_ && !main_) viewer_->OnMapMouseDown(button, shift, x, y, mapX, mapY);
    }
    void onMouseUp(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY) override
    {
        if (viewer_ && !main_) viewer_->OnMapMouseUp(button, shift, x, y, mapX, mapY);
    }
    void onMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY) override
    {
        if (viewer_ && !main_) viewer_->OnMapMouseMove(button, shift, x, y, mapX, mapY);
    }
    void onDoubleClick() override
    {
        if (viewer_ && !main_) viewer_->OnMapDoubleClick();
    }
    void onDrawFinished() override
    {
        if (!viewer_) return;
        if (!main_) {
            viewer_->OnDrawFinished();
            return;
        }
        viewer_->RefreshFromMainView();
    }

private:
    // Goes null with the viewer, so a late event from either control does nothing.
    QPointer<CDlgMapViewer> viewer_;
    bool main_;
};

// Returns the cookie that unadvise needs. It stays 0 when the control offers no such connection
// point, and unadvise does nothing for 0.
uint32_t advise(IMapCtrl* ctrl, IUnknown* sink)
{
    uint32_t cookie = 0;
    auto container = kv::com::query<IConnectionPointContainer>(ctrl);
    ComPtr<IConnectionPoint> point;
    if (container && SUCCEEDED(container->FindConnectionPoint(_IMapCtrlEvents::iid, point.put())) && point)
        point->Advise(sink, &cookie);
    return cookie;
}

void unadvise(IMapCtrl* ctrl, uint32_t cookie)
{
    auto container = kv::com::query<IConnectionPointContainer>(ctrl);
    ComPtr<IConnectionPoint> point;
    if (cookie && container && SUCCEEDED(container->FindConnectionPoint(_IMapCtrlEvents::iid, point.put())) && point)
        point->Unadvise(cookie);
}

}  // namespace

CDlgMapViewer::CDlgMapViewer(CKestrava3View* view, IMap* map) : CKvDialog(kMapViewerTemplate, nullptr), view_(view), map_(map)
{
    setWindowTitle(tr("Viewer"));
    setWindowFlag(Qt::Tool);
    mainCtrl_ = view ? view->mapControl() : ComPtr<IMapCtrl>();

    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    const std::pair<int, int> buttons[] = {{IDC_VIEWER_ZOOM_IN, ID_FIXED_ZOOM_IN},
                                           {IDC_VIEWER_ZOOM_OUT, ID_FIXED_ZOOM_OUT},
                                           {IDC_VIEWER_FULL_EXTENT, ID_FULL_EXTENT},
                                           {IDC_VIEWER_BACK, ID_PREVIOUS_EXTENT},
                                           {IDC_VIEWER_FORWARD, ID_NEXT_EXTENT}};
    for (auto [control, command] : buttons) {
        auto* b = new QToolButton(this);
        kv::framework::setControlId(b, control);
        // The command's text up to its tooltip: "...\nFixed Zoom In".
        const QString text = LoadLocalizedString(uint32_t(command)).section(QLatin1Char('\n'), -1);
        b->setToolTip(text);
        b->setIcon(CommandIconSet::pictureOf(command, 16, text).icon);
        b->setAutoRaise(true);
        top->addWidget(b);
    }
    scaleBox_ = new CScaleCombo2(this);
    kv::framework::setControlId(scaleBox_, IDC_VIEWER_SCALE);
    scaleBox_->noSpecialEntries = true;
    scaleBox_->mapView = view;
    top->addWidget(scaleBox_, 1);

    ctrl_ = kv::engine::MapCtrl::create(this);
    QWidget* mapWidget = ctrl_->widget();
    kv::framework::setControlId(mapWidget, IDC_VIEWER_MAP);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addLayout(top);
    column->addWidget(mapWidget, 1);
    resize(360, 300);

    // button finds each one by its control id, so these connections have to come after the loop
    // that sets the ids.
    connect(button(IDC_VIEWER_ZOOM_IN), &QToolButton::clicked, this, &CDlgMapViewer::OnZoomIn);
    connect(button(IDC_VIEWER_ZOOM_OUT), &QToolButton::clicked, this, &CDlgMapViewer::OnZoomOut);
    connect(button(IDC_VIEWER_FULL_EXTENT), &QToolButton::clicked, this, &CDlgMapViewer::OnFullExtent);
    connect(button(IDC_VIEWER_BACK), &QToolButton::clicked, this, &CDlgMapViewer::OnBack);
    connect(button(IDC_VIEWER_FORWARD), &QToolButton::clicked, this, &CDlgMapViewer::OnForward);
    // A typed scale applies at once; one picked from the list too.
    connect(scaleBox_->lineEdit(), &QLineEdit::textEdited, this, [this] {
        const double denominator = scaleBox_->GetScale();
        if (denominator > 0 && std::isfinite(denominator)) setScaleValue(1.0 / denominator);
    });
    // Qt emits neither textEdited nor activated for changes made in code, so OnDrawFinished can
    // set the box without starting another zoom. A denominator of 25000 is passed on as 0.00004.
    connect(scaleBox_, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        const double denominator = scaleBox_->GetScale();
        if (denominator > 0 && std::isfinite(denominator)) setScaleValue(1.0 / denominator);
    });

    events_ = ComPtr<IUnknown>(static_cast<_IMapCtrlEvents*>(kv::com::make<ViewerEvents>(this, false).get()));
    eventsCookie_ = advise(ctrl_.get(), events_.get());
    if (mainCtrl_) {
        mainEvents_ = ComPtr<IUnknown>(static_cast<_IMapCtrlEvents*>(kv::com::make<ViewerEvents>(this, true).get()));
        mainEventsCookie_ = advise(mainCtrl_.get(), mainEvents_.get());
    }
}

// The tool goes back first, while both controls still stand; then the sinks are unhooked, and the
// viewer's control lets go of its tool and map.
CDlgMapViewer::~CDlgMapViewer()
{
    // A viewer closed while it is in use gives the tool and the view back.
    if (view_ && view_->viewerData() == this) takeToolBack();
    if (mainCtrl_) unadvise(mainCtrl_.get(), mainEventsCookie_);
    if (ctrl_) {
        unadvise(ctrl_.get(), eventsCookie_);
        ctrl_->setCurrentTool(nullptr);
        ctrl_->setCurrentMap(nullptr);
    }
}

CDlgMapViewer* CDlgMapViewer::Open(CKestrava3View* view)
{
    if (!view || !view->mapControl()) return nullptr;
    auto* viewer = new CDlgMapViewer(view, view->mapControl()->currentMap().get());
    // Owned by the main window: it stays above the map it shows.
    viewer->Create(view->window());
    viewer->raise();
    return viewer;
}

QToolButton* CDlgMapViewer::button(int id) const { return kv::framework::findControlAs<QToolButton>(this, id); }

void CDlgMapViewer::showEvent(QShowEvent* e)
{
    CKvDialog::showEvent(e);
    // A viewer hidden and shown again keeps its extent, map and history.
    if (started_) return;
    // Once the control has its size: the main view's extent in its system,
    // then the map.
    started_ = true;
    auto t = ctrl_->display()->transformation();
    if (mainCtrl_) {
        // The main map's look: its background and its smoothing.
        ctrl_->setBackColor(mainCtrl_->backColor());
        ctrl_->display()->setBackgroundColor(mainCtrl_->display()->backgroundColor());
        ctrl_->setAntialiasing(mainCtrl_->antialiasing());
    }
    if (auto shown = view_ ? view_->displayTransformation() : ComPtr<IDisplayTransformation>()) {
        // Its system and display options, turned and with symbols sized as
        // there, in the viewer's own window.
        t->setSpatialReference(shown->spatialReference().get());
        t->setRotation(shown->rotation());
        auto from = shown.query<IReferenceScale>();
        if (auto to = t.query<IReferenceScale>(); from && to) to->setReferenceScale(from->referenceScale());
        // The bounds are coordinates in the main view's system, so the spatial reference has to be
        // in place before them.
        ctrl_->setExtent(shown->visibleBounds());
    }
    showDenominator();
    // The map keeps following the main map's display: the viewer's own
    // transformation changes nothing of the main map's.
    ctrl_->setCurrentMap(map_.get());
    // The first entry, so that Back can return to the opening scale.
    recordScale();
}

double CDlgMapViewer::scaleValue() const { return ctrl_->display()->transformation()->scaleRatio(); }

void CDlgMapViewer::setScaleValue(double value)
{
    // Written as "not greater than zero" so that NaN is refused along with zero and negative
    // values. The control takes the denominator: 0.00004 becomes 25000.
    if (!(value > 0) || !std::isfinite(value)) return;
    ctrl_->setMapScale(1.0 / value);
}

void CDlgMapViewer::showDenominator()
{
    const double v = scaleValue();
    // A ratio of 4 would round to a denominator of 0, so the box shows at least 1.
    double denominator = v > 0 ? std::round(1.0 / v) : 1.0;
    if (denominator < 1 || !std::isfinite(denominator)) denominator = 1;
    scaleBox_->SetScale(denominator);
}

void CDlgMapViewer::recordScale() { history_.record(scaleValue()); }

// From 1:50000 a factor of 2 aims at 1:25000 (0.00002 becomes 0.00004), which SnapToFixedScale may
// then change by the frame's fixed scales; without a frame it gets an empty list. lastFixedScale_
// is shared by these calls and OnFullExtent. The history is written after setScaleValue because
// recordScale reads the scale back from the control.
void CDlgMapViewer::zoomBy(double factor, int direction)
{
    CMapFrameData* frame = view_ ? view_->GetMapFrame(-99) : nullptr;
    static const std::vector<double> none;
    const double target = SnapToFixedScale(frame ? frame->FixedScales : none, scaleValue() * factor, direction, lastFixedScale_);
    setScaleValue(target);
    recordScale();
    ctrl_->refresh();
}

void CDlgMapViewer::OnZoomIn() { zoomBy(2.0, 0); }

void CDlgMapViewer::OnZoomOut() { zoomBy(0.5, 1); }

void CDlgMapViewer::OnFullExtent()
{
    if (!map_) return;
    auto t = ctrl_->display()->transformation();
    ComPtr<IEnvelope> extent;
    // A map that is a dataset gives its extent in the viewer's own spatial reference, the one
    // setExtent works in; the fallback passes no reference.
    if (auto dataset = map_.query<IVovDataset>()) extent = dataset->extent(t->spatialReference().get());
    else
        extent = map_->fullExtent();
    if (!extent || extent->isEmpty()) return;
    WKSEnvelope e = extent->extent2D();
    if (std::isnan(e.minx) || std::isnan(e.miny) || std::isnan(e.maxx) || std::isnan(e.maxy)) return;
    // A margin of a thirtieth on each side: an extent 3000 wide becomes 3200.
    const double dx = (e.maxx - e.minx) / 30, dy = (e.maxy - e.miny) / 30;
    ctrl_->setExtent({e.minx - dx, e.miny - dy, e.maxx + dx, e.maxy + dy});
    CMapFrameData* frame = view_ ? view_->GetMapFrame(-99) : nullptr;
    // Starts from the scale the control derived from the extent, so it has to follow setExtent.
    if (frame && !frame->FixedScales.empty()) setScaleValue(SnapToFixedScale(frame->FixedScales, scaleValue(), 2, lastFixedScale_));
    recordScale();
    ctrl_->refresh();
}

void CDlgMapViewer::OnBack()
{
    // The history holds scales, not extents, so Back brings back no earlier position. Stepping
    // does not call recordScale and so adds no entries; when there is no earlier scale, the map is
    // just drawn again.
    if (auto scale = history_.back()) setScaleValue(*scale);
    ctrl_->refresh();
}

void CDlgMapViewer::OnForward()
{
    if (auto scale = history_.forward()) setScaleValue(*scale);
    ctrl_->refresh();
}

void CDlgMapViewer::OnDrawFinished()
{
    const double v = scaleValue();
    // zoomBy, OnBack and OnForward do not write to the scale box; it follows here, as it does when
    // a lent tool has zoomed.
    if (v > 0 && std::isfinite(v)) scaleBox_->SetScale(std::trunc(1.0 / v));
    // The viewer in use keeps the keyboard after its own drawings.
    if (takeFocus_) {
        if (isActiveWindow()) ctrl_->widget()->setFocus();
    } else {
        // A drawing caused by the main map leaves the keyboard where it is; the next one may take
        // it again.
        takeFocus_ = true;
    }
    if (refreshMain_) {
        // Cleared before the main map is refreshed. Its finished drawing comes back through
        // RefreshFromMainView and draws the viewer again; were the flag still set then, the two
        // would go on refreshing each other without end.
        refreshMain_ = false;
        if (mainCtrl_) mainCtrl_->refresh();
    }
}

void CDlgMapViewer::RefreshFromMainView()
{
    takeFocus_ = false;
    ctrl_->refresh();
}

void CDlgMapViewer::OnActivate(int state)
{
    // Lending twice would lose the tool: after the first time the main control's tool is null, and
    // that null would be handed to the viewer.
    if (state == activation_) return;
    activation_ = state;
    if (state == 0) takeToolBack();
    else
        lendToolToViewer();
}

void CDlgMapViewer::lendToolToViewer()
{
    if (!view_ || !mainCtrl_) return;
    ComPtr<ITool> tool = mainCtrl_->currentTool();
    // Taken off the main control first, so that the tool is not current in two controls while it
    // changes hands. onCreate and the toolbar item then point it at the viewer's control, and the
    // view is redirected last, once that control has the tool.
    mainCtrl_->setCurrentTool(nullptr);
    auto target = ctrl_.query<ICommandTarget>();
    if (auto command = tool.query<IKvCommand>()) command->onCreate(target.get());
    if (auto item = tool.query<IToolbarItem>()) {
        item->detach();
        item->attach(target.get());
    }
    ctrl_->setCurrentTool(tool.get());
    view_->RedirectToViewer(target.get(), ComPtr<IDisplay>(ctrl_->display()).get(), map_.get(), this);
}

void CDlgMapViewer::takeToolBack()
{
    if (!view_ || !mainCtrl_) return;
    // Undoes lendToolToViewer, starting from the tool that is current in the viewer now, which may
    // not be the one lent. The view is restored last, when the main control has its tool again.
    ComPtr<ITool> tool = ctrl_->currentTool();
    ctrl_->setCurrentTool(nullptr);
    auto target = mainCtrl_.query<ICommandTarget>();
    if (auto command = tool.query<IKvCommand>()) command->onCreate(target.get());
    if (auto item = tool.query<IToolbarItem>()) {
        item->detach();
        item->attach(target.get());
    }
    mainCtrl_->setCurrentTool(tool.get());
    view_->RestoreFromViewer();
}

// The map view handles the viewer's mouse as its own map's (it is lent to
// the viewer meanwhile): automation clients hear of it, a right click opens
// the map's context menu here, the middle button pans the viewer, a resting
// pointer shows the map tip, and the status bar follows the pointer.
void CDlgMapViewer::OnMapMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY)
{
    // What the tool does in the viewer acts on the shared map: the main map
    // draws again after the viewer's next drawing.
    refreshMain_ = true;
    if (auto sink = lentSink()) sink->onMouseDown(button, shift, x, y, mapX, mapY);
}

void CDlgMapViewer::OnMapMouseUp(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY)
{
    // Set again, since a drawing between press and release may already have used up the flag from
    // the press.
    refreshMain_ = true;
    if (auto sink = lentSink()) sink->onMouseUp(button, shift, x, y, mapX, mapY);
}

void CDlgMapViewer::OnMapMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY)
{
    // When the view is not lent it hears nothing of the move, but the status bar still shows the
    // coordinates under the pointer.
    if (auto sink = lentSink()) sink->onMouseMove(button, shift, x, y, mapX, mapY);
    else
        documentFrame().showCursorCoordinates(x, y, mapX, mapY);
}

void CDlgMapViewer::OnMapDoubleClick()
{
    if (auto sink = lentSink()) sink->onDoubleClick();
}

kv::engine::MapCtrlEventSink* CDlgMapViewer::lentSink() const
{
    // Only while the view works on this viewer: otherwise its handling would
    // act on the main map with the viewer's pixels.
    return view_ && view_->viewerData() == this ? view_->mapEventSink() : nullptr;
}

void CDlgMapViewer::OnCancel()
{
    // Hidden at once but destroyed later from the event loop; the destructor hands the tool back
    // if deactivation has not done so.
    hide();
    deleteLater();
}

bool CDlgMapViewer::event(QEvent* e)
{
    // The base class handles the event first, and its answer is returned unchanged; moving the
    // tool on activation is an addition to that handling.
    const bool handled = CKvDialog::event(e);
    if (e->type() == QEvent::WindowActivate) OnActivate(1);
    else if (e->type() == QEvent::WindowDeactivate)
        OnActivate(0);
    return handled;
}

void CDlgMapViewer::resizeEvent(QResizeEvent* e)
{
    CKvDialog::resizeEvent(e);
    if (ctrl_) ctrl_->refresh();
}
