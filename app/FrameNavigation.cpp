// The main frame's navigation commands and the Map Scale box, and the wiring
// of the map view into the frame.
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QToolBar>
#include <cmath>

#include "document/MapViewSettings.h"
#include "app/CKvDToolBar.h"
#include "app/CMainFrame.h"
#include "app/DrawStyleControls.h"
#include "app/ViewSwitching.h"
#include "common/values/FixedScales.h"
#include "document/CCommandImpl.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/ScaleText.h"
#include "platform/com/ComError.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

CKestrava3View* CMainFrame::mapViewWnd() const { return qobject_cast<CKestrava3View*>(mapView_.data()); }

CMyCmdZoomPrev* CMainFrame::zoomPrevCommand() const { return static_cast<CMyCmdZoomPrev*>(zoomPrev_.query<IKvCommand>().get()); }
CMyCmdZoomNext* CMainFrame::zoomNextCommand() const { return static_cast<CMyCmdZoomNext*>(zoomNext_.query<IKvCommand>().get()); }

void CMainFrame::WireMapView()
{
    CKestrava3View* view = mapViewWnd();
    if (!view) return;
    onCommandRange(ID_FIXED_ZOOM_IN, ID_FIXED_ZOOM_OUT, [this](int id) { OnFixedZoom(id); });
    onCommandRange(ID_FULL_EXTENT, ID_NEXT_EXTENT, [this](int id) { OnZoomExtent(id); });
    onUpdateRange(ID_FIXED_ZOOM_IN, ID_NEXT_EXTENT, [this](kv::framework::CmdUI& ui) { OnUpdateZoom(ui); });
    onCommand(ID_FILE_ADD_LAYER, [this] { OnAddLayer(); });
    onCommand(ID_MAP_SCALE, [this] { OnMapScaleChange(); });
    onUpdate(ID_MAP_SCALE, [this](kv::framework::CmdUI& ui) { OnUpdateMapScale(ui); });
    InstallMapScaleBox();
    if (DrawStyleControls* controls = DrawStyleControls::of(*this)) controls->Install();
    OnDocumentLoaded();
}

void CMainFrame::UpdateMapScaleBox()
{
    if (scaleBoxAction_) router()->updateAction(scaleBoxAction_);
}

void CMainFrame::OnDocumentLoaded()
{
    CKestrava3View* view = mapViewWnd();
    if (!view) return;
    view->OnInitialUpdate();
    // The menus of the extensions of this document take their places in the menu bar.
    UpdateExtensionMenus();
    if (CMapFrameData* f = view->GetMapFrame(-99)) {
        if (auto* p = zoomPrevCommand()) p->setHistory(&f->ZoomExtents);
        if (auto* n = zoomNextCommand()) n->setHistory(&f->ZoomExtents);
    }
    cachedScaleText_.clear();
    // A document saved with its page layout shown opens on the page.
    if (auto* doc = qobject_cast<CKestrava3Doc*>(view->GetDocument()); doc && doc->showLayoutFirst) ActivateLayoutView();
    view->RefreshActiveView(0);
    if (view->GetDisplay()) ShowCoordinateSystemName();
    OnUpdateFrameTitle();
}

void CMainFrame::ActivateNextMapFrame()
{
    CKestrava3View* view = mapViewWnd();
    if (!view) return;
    if (view->frameCount() < 2) {
        // One map: the key switches between the map and the page.
        if (layoutShown()) OnMapView();
        else
            OnLayoutView();
        return;
    }
    const int index = view->FindMapFrameIndex(view->GetActiveMap().get());
    if (index < 0) return;
    view->ActivateMapFrame(view->GetMapFrameMap((index + 1) % view->frameCount()).get(), true);
}

bool CMainFrame::IsNavigationEnabled(int id)
{
    CKestrava3View* view = mapViewWnd();
    return !view || view->IsNavigationEnabled(id);
}

double CMainFrame::StepFixedScale(int direction, double current)
{
    CKestrava3View* view = mapViewWnd();
    CMapFrameData* f = view ? view->GetMapFrame(-99) : nullptr;
    if (!f || f->FixedScales.empty()) return current;
    return SnapToFixedScale(f->FixedScales, current, direction, lastFixedScale_);
}

void CMainFrame::OnFixedZoom(int id)
{
    CKestrava3View* view = mapViewWnd();
    if (!view) return;
    auto t = view->mapControlTransformation();
    if (!t) throw kv::com::ComError(E_POINTER, IDisplayTransformation::iid, "The map view has no display.");
    CMapFrameData* f = view->GetMapFrame(-99);
    const double r = t->scaleRatio();
    double next = (f && !f->FixedScales.empty()) ? StepFixedScale(id == ID_FIXED_ZOOM_IN ? 0 : 1, r) : r * (id == ID_FIXED_ZOOM_IN ? 1.25 : 0.8);
    if (next > 0 && std::isfinite(next) && view->mapControl()) view->mapControl()->setMapScale(1.0 / next);
    view->RefreshActiveView(0);
    view->setFocus();
}

void CMainFrame::OnZoomExtent(int id)
{
    CKestrava3View* view = mapViewWnd();
    if (!view) return;
    CMapFrameData* f = view->GetMapFrame(-99);
    if (!f || f->FixedScale != 0) return;
    // From the map's context menu over a map viewer in use: the viewer's
    // full extent and its own steps back and forward.
    if (QObject* viewer = view->viewerData()) {
        const char* step = id == ID_FULL_EXTENT ? "OnFullExtent" : id == ID_PREVIOUS_EXTENT ? "OnBack" : "OnForward";
        if (QMetaObject::invokeMethod(viewer, step, Qt::DirectConnection)) return;
    }
    if (id == ID_PREVIOUS_EXTENT || id == ID_NEXT_EXTENT) {
        if (auto* p = zoomPrevCommand()) p->setHistory(&f->ZoomExtents);
        if (auto* n = zoomNextCommand()) n->setHistory(&f->ZoomExtents);
        auto cmd = (id == ID_PREVIOUS_EXTENT ? zoomPrev_ : zoomNext_).query<IKvCommand>();
        if (cmd) cmd->click(view->GetCommandTarget().get());
    } else if (id == ID_FULL_EXTENT) {
        auto cmd = fullExtent_.query<IKvCommand>();
        if (!cmd) {
            view->setFocus();
            return;
        }
        // Without an extent to fit, the full-extent command does its own and
        // the result snaps to the nearest fixed scale; a fitted extent stays.
        if (!view->ZoomToTargetExtent()) {
            cmd->click(view->GetCommandTarget().get());
            if (!f->FixedScales.empty()) {
                auto t = view->mapControlTransformation();
                const double r = StepFixedScale(2, t->scaleRatio());
                if (r > 0 && view->mapControl()) view->mapControl()->setMapScale(1.0 / r);
            }
        }
    }
    view->setFocus();
}

void CMainFrame::ApplyMapCoordinateSystem(IEnvelope* extent, bool updateLayout, int id)
{
    CKestrava3View* view = mapViewWnd();
    auto t = view ? view->mapControlTransformation() : ComPtr<IDisplayTransformation>();
    if (!t) throw kv::com::ComError(E_POINTER, IDisplayTransformation::iid, "The map view has no display.");
    if (extent) {
        // Under Pan (or when the caller pans) the scale stays; only the place moves.
        if (mapViewSettings().currentToolId == ID_PAN || id == ID_PAN) {
            const double scale = t->scaleRatio();
            t->setVisibleExtent(extent);
            t->setScaleRatio(scale);
        } else {
            t->setVisibleExtent(extent);
        }
        view->RefreshActiveView(0);
    } else if (updateLayout && layoutShown()) {
        if (layoutView_) layoutView_->refreshPage();
    }
}

void CMainFrame::OnUpdateZoom(kv::framework::CmdUI& ui)
{
    ui.SetCheck(0);
    const int id = ui.id();
    // The page layout does not show the map frame these would move.
    if (!IsNavigationEnabled(id) || layoutShown()) {
        ui.Enable(false);
        return;
    }
    // Full, Previous and Next Extent are as able as their command objects.
    const ComPtr<IUnknown>* command = id == ID_FULL_EXTENT ? &fullExtent_ : id == ID_PREVIOUS_EXTENT ? &zoomPrev_
                                                                        : id == ID_NEXT_EXTENT       ? &zoomNext_
                                                                                                     : nullptr;
    if (!command) {
        ui.Enable(true);
        return;
    }
    // A map viewer in use steps through its own scales.
    CKestrava3View* view = mapViewWnd();
    if (QObject* viewer = view ? view->viewerData() : nullptr; viewer && id != ID_FULL_EXTENT) {
        bool able = false;
        if (QMetaObject::invokeMethod(viewer, id == ID_PREVIOUS_EXTENT ? "CanGoBack" : "CanGoForward", Qt::DirectConnection,
                                      Q_RETURN_ARG(bool, able))) {
            ui.Enable(able);
            return;
        }
    }
    auto cmd = command->query<IKvCommand>();
    ui.Enable(cmd && cmd->enabled());
}

void CMainFrame::OnAddLayer()
{
    if (CKestrava3View* view = mapViewWnd()) view->AddLayersFromDialog(nullptr);
}

namespace {

// The Map Scale box: its list is read each time it opens, by mouse or by key,
// and a scale typed but not entered gives way to the map's scale when the box
// loses the focus.
class MapScaleBox : public QComboBox {
public:
    explicit MapScaleBox(CMainFrame* frame) : frame_(frame) {}
    void showPopup() override
    {
        frame_->OnMapScaleDropDown();
        QComboBox::showPopup();
    }

protected:
    void focusOutEvent(QFocusEvent* e) override
    {
        if (lineEdit() && lineEdit()->isModified()) setEditText(frame_->cachedScaleText());
        QComboBox::focusOutEvent(e);
    }

private:
    CMainFrame* frame_;
};

}  // namespace

void CMainFrame::InstallMapScaleBox()
{
    // A toolbar reset rebuilds the bar from its resource and drops the box's
    // place on it: the old box goes and a new one takes the button's place.
    InstallLayoutScaleBox();
    if (scaleBoxAction_) {
        for (CKvDToolBar* tb : builtInToolBars())
            if (tb->actions().contains(scaleBoxAction_.data())) return;
        delete scaleBoxAction_.data();  // and its box
    }
    QAction* button = router()->action(ID_MAP_SCALE);
    for (CKvDToolBar* tb : builtInToolBars()) {
        if (!tb->actions().contains(button)) continue;
        auto* box = new MapScaleBox(this);
        box->setObjectName(QStringLiteral("mapScaleBox"));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(12);
        box->setToolTip(QStringLiteral("Map Scale"));
        box->setStatusTip(QStringLiteral("Display and set the map scale"));
        QAction* holder = tb->insertWidget(button, box);
        // The idle update enables the box as the command's update handler says.
        kv::framework::CommandRouter::setCommandId(holder, ID_MAP_SCALE);
        tb->removeAction(button);
        QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this] { OnMapScaleChange(); });
        QObject::connect(box, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnMapScaleChange(); });
        scaleBox_ = box;
        scaleBoxAction_ = holder;
        cachedScaleText_.clear();
        router()->updateAction(holder);
        break;
    }
}

void CMainFrame::OnUpdateMapScale(kv::framework::CmdUI& ui)
{
    CKestrava3View* view = mapViewWnd();
    if (!view) return;
    CMapFrameData* f = view->GetMapFrame(-99);
    auto t = view->mapControlTransformation();
    // On the page the box holds the scale of the current map's frame on the paper.
    const double ratio = layoutShown() ? (layoutView_ ? layoutView_->frameScaleRatio() : 0) : (t ? t->scaleRatio() : 0);
    if (!f || !t || f->FixedScale == -1 || f->GetMapUnit() == 0 || !(ratio > 0)) {
        if (scaleBox_) scaleBox_->setEditText(QString());
        ui.Enable(false);
        cachedScaleText_.clear();
        return;
    }
    // A fixed scale shows in the box, which cannot change it.
    ui.Enable(f->FixedScale == 0);
    const QString text = ScaleBoxText(ratio, mapViewSettings().addThousandsSeparators);
    if (text != cachedScaleText_) {
        // A scale being typed stays until it is entered or left; the map's
        // scale shows then, also when the box keeps the focus.
        if (scaleBox_ && scaleBox_->lineEdit()->hasFocus() && scaleBox_->lineEdit()->isModified()) return;
        if (scaleBox_) scaleBox_->setEditText(text);
        cachedScaleText_ = text;
    }
}

void CMainFrame::OnMapScaleChange()
{
    if (!scaleBox_) return;
    CKestrava3View* view = mapViewWnd();
    if (!view) return;
    const int64_t value = ParseScaleBoxText(scaleBox_->currentText());
    if (value <= 0) {
        // Not a scale: say so and show the map's scale again.
        SetStatusText(QStringLiteral("\"%1\" is not a map scale; type 1: followed by a number.").arg(scaleBox_->currentText()));
        scaleBox_->setEditText(cachedScaleText_);
        return;
    }
    if (layoutShown() && layoutView_) {
        scaleBox_->lineEdit()->setModified(false);
        cachedScaleText_.clear();
        if (!layoutView_->setFrameScale(double(value))) scaleBox_->setEditText(ScaleBoxText(layoutView_->frameScaleRatio(), true));
        return;
    }
    auto t = view->mapControlTransformation();
    if (!t) throw kv::com::ComError(E_POINTER, IDisplayTransformation::iid, "The map view has no display.");
    if (view->mapControl()) view->mapControl()->setMapScale(double(value));
    else
        t->setScaleRatio(1.0 / double(value));
    // The box shows the scale as the map has it ("1:25,000" for "25000").
    scaleBox_->lineEdit()->setModified(false);
    cachedScaleText_.clear();
    view->RefreshActiveView(0);
}

void CMainFrame::OnMapScaleDropDown()
{
    if (!scaleBox_) return;

    const QString keep = cachedScaleText_;
    scaleBox_->clear();
    scaleBox_->addItems(ReadScaleList(mapViewSettings().addThousandsSeparators));
    // The list opens on the scale shown when it has it.
    scaleBox_->setCurrentIndex(scaleBox_->findText(keep));
    scaleBox_->setEditText(keep);
}
