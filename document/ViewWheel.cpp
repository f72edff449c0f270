// The mouse wheel's way into the map view (MapWheelZoom zooms), the view's
// scroll bars (MapScrollBars) and what it keeps over a resize (MapResizeFit),
// the layout of the control and the bars, and the hooks around each drawing.
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/MapTips.h"
#include "document/IAutomationEvents.h"
#include "document/IDocumentFrame.h"
#include "document/IMapContents.h"
#include "document/IUserToolEvents.h"
#include "document/MapFullExtent.h"
#include "document/MapResizeFit.h"
#include "document/MapScrollBars.h"
#include "document/MapTemporaryTools.h"
#include "document/MapWheelZoom.h"
#include "document/SourceOpenedOnWorker.h"

using kv::com::ComPtr;

namespace {
// What the fit over a resize follows of a map frame.
MapResizeFit::Frame fitFrame(const CMapFrameData& f)
{
    MapResizeFit::Frame frame;
    if (f.FixedScale == -1 && f.FixedEnvelope && !f.FixedEnvelope->isEmpty()) frame.fixedExtent = f.FixedEnvelope->extent2D();
    frame.fixedScale = f.FixedScale;
    return frame;
}
}  // namespace

void CKestrava3View::OnMouseWheel(int delta, bool ctrl, QPoint cursor)
{
    CMapFrameData* f = GetMapFrame(-99);
    if (!f || f->FixedScale != 0 || delta == 0 || !mapCtrl_) return;
    timers_.KillTimer(kWheelTimer);
    if (mapViewSettings().upzoomout == 0) delta = -delta;
    wheel_->step(*mapCtrl_, mapControlTransformation().get(), delta, ctrl, cursor);
    timers_.SetTimer(kWheelTimer, kWheelDelayMs);
}

void CKestrava3View::CommitWheelZoom()
{
    timers_.KillTimer(kWheelTimer);
    if (!wheel_->pending()) return;
    wheel_->commit(mapCtrl_.get(), mapControlTransformation().get());
}

bool CKestrava3View::wheelPending() const { return wheel_->pending(); }

double CKestrava3View::wheelFactor() const { return wheel_->factor(); }

bool CKestrava3View::eventFilter(QObject* watched, QEvent* event)
{
    if (mapCtrl_ && watched == mapCtrl_->widget() && event->type() == QEvent::Paint && !paintingMap_) {
        // The control paints first; what follows a paint comes after it.
        paintingMap_ = true;
        watched->event(event);
        paintingMap_ = false;
        OnMapWindowPainted();
        return true;
    }
    if (mapCtrl_ && watched == mapCtrl_->widget() && event->type() == QEvent::Leave) mapTips_->hideTip();
    if (mapCtrl_ && watched == mapCtrl_->widget() && event->type() == QEvent::Wheel) {
        auto* e = static_cast<QWheelEvent*>(event);
        const int delta = e->angleDelta().y();
        if (delta != 0) OnMouseWheel(delta, e->modifiers() & Qt::ControlModifier, e->position().toPoint());
        e->accept();
        return true;
    }
    return View::eventFilter(watched, event);
}

void CKestrava3View::layoutChildren()
{
    const QSize map = scrollBars_->layout(size(), style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    if (QWidget* c = mapCtrl_ ? mapCtrl_->widget() : nullptr; c && map.width() > 1 && map.height() > 1)
        c->setGeometry(0, 0, map.width(), map.height());
}

void CKestrava3View::resizeEvent(QResizeEvent* e)
{
    View::resizeEvent(e);
    OnSize();
    automationEvents().fireValueEvent("size", {width(), height()});
}

void CKestrava3View::OnSize()
{
    const bool fit = cmdTarget_ && mapCtrl_ && mapViewSettings().resizeview == 0;
    if (fit && activeFrame_) resizeFit_->beforeResize(fitFrame(*activeFrame_), mapControlTransformation().get());
    layoutChildren();
    if (cmdTarget_ && mapCtrl_) {
        resizeFit_->afterResize(mapViewSettings().resizeview, mapControlTransformation().get());
        mapCtrl_->refresh();
    }
    UpdateScrollBars();
}

bool CKestrava3View::fitPending() const { return resizeFit_->fitPending(); }

void CKestrava3View::focusInEvent(QFocusEvent* e)
{
    View::focusInEvent(e);
    if (QWidget* c = mapCtrl_ ? mapCtrl_->widget() : nullptr) c->setFocus();
}

void CKestrava3View::OnToggleScrollBars()
{
    scrollBars_->toggleShown();
    // The control changes size like on a resize of the view.
    OnSize();
}

bool CKestrava3View::scrollBarsShown() const { return scrollBars_->shown(); }

QScrollBar* CKestrava3View::horizontalBar() const { return scrollBars_->horizontal(); }

QScrollBar* CKestrava3View::verticalBar() const { return scrollBars_->vertical(); }

WKSEnvelope CKestrava3View::ActiveMapFullExtent()
{
    auto map = GetActiveMap();
    return fullExtent_->of(map.get());
}

void CKestrava3View::ForgetFullExtent() { fullExtent_->forget(); }

void CKestrava3View::UpdateScrollBars()
{
    if (!scrollBars_->made()) return;
    auto t = mapControlTransformation();
    const WKSEnvelope e = ActiveMapFullExtent();
    QWidget* c = mapCtrl_ ? mapCtrl_->widget() : nullptr;
    if (!t || e.isEmpty() || !c) {
        scrollBars_->off(c);
        return;
    }
    CMapFrameData* f = GetMapFrame(-99);
    scrollBars_->update(*t, e, c->size(), f && f->FixedScale == -1);
}

void CKestrava3View::OnScroll(bool vertical, int code, int trackPos)
{
    if (!scrollBars_->enabled(vertical)) return;
    auto t = mapControlTransformation();
    const WKSEnvelope e = ActiveMapFullExtent();
    QWidget* c = mapCtrl_ ? mapCtrl_->widget() : nullptr;
    const auto step = scrollBars_->scroll(vertical, code, trackPos, t.get(), e, c);
    if (!step) return;
    PanToPoint(step->centre.x, step->centre.y);
    automationEvents().fireValueEvent(vertical ? "VScroll" : "HScroll", {step->position});
}

void CKestrava3View::PrepareDraw()
{
    mapDrawn_ = false;
    CMapFrameData* f = activeFrame_;
    auto t = mapControlTransformation();
    if (!cmdTarget_ || !f || !t) return;
    const int mode = mapViewSettings().resizeview;
    // A frame with fixed scales draws at the one nearest to the asked scale.
    auto snapToFixedScale = [&] {
        if (f->FixedScales.empty()) return;
        const double r = t->scaleRatio();
        double best = f->FixedScales.front();
        // The frame's stepping remembers the scale it gave, so that the next
        // fixed zoom moves on from it.
        if (const std::optional<double> stepped = documentFrame().nearestFixedScale(r)) {
            best = *stepped;
        } else {
            for (double s : f->FixedScales)
                if (std::fabs(s - r) < std::fabs(best - r)) best = s;
        }
        if (best > 0 && std::isfinite(best) && best != r) t->setScaleRatio(best);
    };
    resizeFit_->beforeDraw(mode, fitFrame(*f), *t, snapToFixedScale);
    MapResizeFit::markExtentSeen(f->ZoomExtents, mapCtrl_ ? mapCtrl_->widget() : nullptr, t.get());
}

void CKestrava3View::ApplyMask()
{
    CMapFrameData* f = activeFrame_;
    auto t = mapControlTransformation();
    auto screen = controlDisplay_.query<IScreenDisplay>();
    if (!f || !f->Mask || !t || !screen) return;
    const QPainterPath inside = CreateMaskRegion();
    // Outside the rings the map's background shows: white under its
    // background symbol, as the map draws it.
    const QRect frame = t->deviceFrame();
    QImage background(frame.size(), QImage::Format_ARGB32_Premultiplied);
    background.fill(Qt::white);
    {
        QPainter p(&background);
        DrawMapBackground(p, controlMap_.get(), frame.size());
    }
    screen->editPicture([&](QImage& picture) {
        QPainterPath outside;
        outside.addRect(QRectF(picture.rect()));
        outside = outside.subtracted(inside);
        QPainter p(&picture);
        p.setClipPath(outside);
        p.drawImage(0, 0, background);
    });
}

void CKestrava3View::AfterDraw()
{
    mapDrawn_ = true;
    ++finishedDraws_;
    LogProcessMemory(QStringLiteral("drawing the map"));
    if (activeFrame_)
        MapResizeFit::markExtentSeen(activeFrame_->ZoomExtents, mapCtrl_ ? mapCtrl_->widget() : nullptr,
                                     mapControlTransformation().get());
    ApplyMask();
    if (!arrows_.empty())
        if (auto screen = controlDisplay_.query<IScreenDisplay>())
            screen->editPicture([this](QImage& picture) {
                QPainter p(&picture);
                DrawDirectionArrows(p);
            });
    UpdateScrollBars();
    documentFrame().mapDrawn();
    if (const int tool = mapViewSettings().currentToolId;
        tool >= kv::ids::ID_USER_COMMAND_FIRST && tool < kv::ids::ID_USER_COMMAND_LAST)
        userToolEvents().userToolAfterDraw();
    mapContents().contentsMapScale();
    // The first drawing after a document was opened or made is part of the
    // opening: clients hear of the drawings after it.
    auto* d = document();
    if (d && d->firstDrawAfterLoad) d->firstDrawAfterLoad = false;
    else
        automationEvents().fireEvent("DrawFinished", controlMap_.get(), nullptr);
}

void CKestrava3View::OnMapWindowPainted()
{
    // Before the first update, or while the control is still drawing, the
    // window shows no finished map yet.
    if (!initialUpdateDone_ || !mapDrawn_) return;
    automationEvents().fireEvent("PaintFinished", nullptr, nullptr);
}

void CKestrava3View::OnInitialUpdate()
{
    View::OnInitialUpdate();
    if (activeIndex_ < 0 || activeIndex_ >= frameCount()) activeEntry();
    activeFrame_ = frames_[activeIndex_].get();
    temporaryTools_->dropKeptTool();
    mapViewSettings().currentToolId = 0;
    SetCurrentMapTool(nullptr);
    mapDrawn_ = false;
    mapCtrl_->setAntialiasing(mapViewSettings().antialiasing != 0);
    // What was shown before belongs to the previous document.
    resizeFit_->forgetExtent();
    if (wheel_->pending()) CommitWheelZoom();
    // A document was loaded or made: its layers are measured again, and each
    // map's extent history starts with what the user first sees of it.
    ForgetFullExtent();
    for (auto& f : frames_) f->ZoomExtents.Restart();
    layoutChildren();
    UpdateScrollBars();
    mapContents().setContentsMap(cmdTarget_.get());
    mapContents().restoreContentsCollapseState();
    initialUpdateDone_ = true;
    // The first call of the run sets the view up; every later one follows a
    // new or opened document, whose active map and layers its listeners learn.
    static bool firstInRun = true;
    if (std::exchange(firstInRun, false)) return;
    ComPtr<IMap> active = GetActiveMap();
    automationEvents().fireEvent("MapFrameActiveChanged", active.get(), nullptr);
    automationEvents().fireEvent("LayersChanged", active.get(), nullptr);
}
