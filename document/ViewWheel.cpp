// The mouse wheel's way into the map view (MapWheelZoom zooms), the view's
// scroll bars, the layout of the control and the bars, and the hooks around
// each drawing.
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
#include "document/MapWheelZoom.h"
#include "document/SourceOpenedOnWorker.h"

using kv::com::ComPtr;

namespace {
// Equal up to the rounding of one refit.
bool sameBounds(const WKSEnvelope& a, const WKSEnvelope& b)
{
    const double tol = 1e-9 * std::max({std::fabs(a.maxx - a.minx), std::fabs(a.maxy - a.miny), 1e-300});
    return std::fabs(a.minx - b.minx) <= tol && std::fabs(a.maxx - b.maxx) <= tol &&
           std::fabs(a.miny - b.miny) <= tol && std::fabs(a.maxy - b.maxy) <= tol;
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
    if (mapCtrl_ && watched == mapCtrl_->widget() && event->type() == QEvent::Leave) mapTips_->hide();
    if (mapCtrl_ && watched == mapCtrl_->widget() && event->type() == QEvent::Wheel) {
        auto* e = static_cast<QWheelEvent*>(event);
        const int delta = e->angleDelta().y();
        if (delta != 0) OnMouseWheel(delta, e->modifiers() & Qt::ControlModifier, e->position().toPoint());
        e->accept();
        return true;
    }
    return View::eventFilter(watched, event);
}

void CKestrava3View::createScrollBars()
{
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    vBar_ = new QScrollBar(Qt::Vertical, this);
    hBar_->setObjectName(QStringLiteral("scrollbar101"));
    vBar_->setObjectName(QStringLiteral("scrollbar102"));
    sizeBox_ = new QWidget(this);
    sizeBox_->setObjectName(QStringLiteral("sizebox103"));
    sizeBox_->setAutoFillBackground(true);
    auto connectBar = [this](QScrollBar* bar, bool vertical) {
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
            if (updatingBars_) return;
            int code = -1;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = 0; break;
            case QAbstractSlider::SliderSingleStepAdd: code = 1; break;
            case QAbstractSlider::SliderPageStepSub: code = 2; break;
            case QAbstractSlider::SliderPageStepAdd: code = 3; break;
            case QAbstractSlider::SliderMove: code = 5; break;
            case QAbstractSlider::SliderToMinimum: code = 6; break;
            case QAbstractSlider::SliderToMaximum: code = 7; break;
            default: return;
            }
            OnScroll(vertical, code, bar->sliderPosition());
        });
    };
    connectBar(hBar_, false);
    connectBar(vBar_, true);
}

void CKestrava3View::layoutChildren()
{
    const int w = width(), h = height();
    int mapW = w, mapH = h;
    if (scrollBarsShown_ && hBar_ && vBar_) {
        const int bw = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        hBar_->setGeometry(0, h - bw, w - bw, bw);
        vBar_->setGeometry(w - bw, 0, bw, h - bw);
        sizeBox_->setGeometry(w - bw, h - bw, bw, bw);
        mapW -= bw;
        mapH -= bw;
    }
    if (QWidget* c = mapCtrl_ ? mapCtrl_->widget() : nullptr; c && mapW > 1 && mapH > 1) c->setGeometry(0, 0, mapW, mapH);
}

void CKestrava3View::resizeEvent(QResizeEvent* e)
{
    View::resizeEvent(e);
    OnSize();
    automationEvents().fireValueEvent("size", {width(), height()});
}

void CKestrava3View::OnSize()
{
    // Taken before the control learns its new size: an extent changed since
    // the last drawing (a zoom not drawn yet) is what the user asked to see.
    const bool fit = cmdTarget_ && mapCtrl_ && mapViewSettings().resizeview == 0;
    if (fit && !fitPending_) rememberShownExtent();
    layoutChildren();
    if (cmdTarget_ && mapCtrl_) {
        if (fit) {
            fitPending_ = true;
            if (auto t = mapControlTransformation()) {
                resizedFrame_ = t->deviceFrame();
                resizedBounds_ = t->visibleBounds();
            }
        } else if (mapViewSettings().resizeview == 1) {
            if (auto t = mapControlTransformation()) {
                keptScale_ = t->scaleRatio();
                scalePending_ = keptScale_ > 0 && std::isfinite(keptScale_);
            }
        }
        mapCtrl_->refresh();
    }
    UpdateScrollBars();
}

void CKestrava3View::rememberShownExtent()
{
    CMapFrameData* f = activeFrame_;
    auto t = mapControlTransformation();
    if (!f || !t) return;
    // A frame in fixed-extent mode always fits its fixed envelope.
    if (f->FixedScale == -1 && f->FixedEnvelope && !f->FixedEnvelope->isEmpty()) {
        keptExtent_ = f->FixedEnvelope->extent2D();
    } else {
        const WKSEnvelope shown = t->visibleBounds();
        // Still the fit of the kept extent: keeping that one, not the larger
        // fitted one, lets shrinking and growing back show the same extent.
        if (extentKept_ && fitted_ && sameBounds(shown, fittedBounds_)) return;
        keptExtent_ = shown;
    }
    fitted_ = false;
    extentKept_ = !keptExtent_.isEmpty() && keptExtent_.maxx > keptExtent_.minx && keptExtent_.maxy > keptExtent_.miny;
}

void CKestrava3View::forgetResizeState()
{
    extentKept_ = false;
    keptExtent_ = WKSEnvelope{};
    keptScale_ = -1.0;
    scalePending_ = false;
    fitPending_ = false;
    fitted_ = false;
}

void CKestrava3View::focusInEvent(QFocusEvent* e)
{
    View::focusInEvent(e);
    if (QWidget* c = mapCtrl_ ? mapCtrl_->widget() : nullptr) c->setFocus();
}

void CKestrava3View::OnToggleScrollBars()
{
    scrollBarsShown_ = !scrollBarsShown_;
    for (QWidget* w : {static_cast<QWidget*>(hBar_), static_cast<QWidget*>(vBar_), sizeBox_})
        if (w) w->setVisible(scrollBarsShown_);
    // The control changes size like on a resize of the view.
    OnSize();
}

WKSEnvelope CKestrava3View::ActiveMapFullExtent()
{
    auto map = GetActiveMap();
    if (!map) return {};
    auto sr = map->spatialReference();
    if (fullExtentValid_ && fullExtentMap_.get() == map.get() && fullExtentSr_.get() == sr.get()) return fullExtent_;
    if (fullExtentMap_.get() != map.get() || !fullExtentSink_ || !fullExtentSink_->connected()) {
        // Layers added to or removed from the map make the measure stale.
        if (!fullExtentSink_)
            fullExtentSink_ = kv::com::make<EventSink<_IGeneralMapEvents>>([this](DISPID id, DISPPARAMS*) {
                if (id == kDispIdLayerAdded || id == kDispIdLayerRemoved) fullExtentValid_ = false;
            });
        fullExtentSink_->advise(map.get());
    }
    fullExtentMap_ = map;
    fullExtentSr_ = sr;
    fullExtent_ = WKSEnvelope{};
    if (auto full = map->fullExtent(); full && !full->isEmpty()) {
        const WKSEnvelope e = full->extent2D();
        if (std::isfinite(e.minx) && std::isfinite(e.miny) && std::isfinite(e.maxx) && std::isfinite(e.maxy))
            fullExtent_ = e;
    }
    fullExtentValid_ = true;
    return fullExtent_;
}

void CKestrava3View::UpdateScrollBars()
{
    if (!hBar_ || !vBar_) return;
    auto t = mapControlTransformation();
    const WKSEnvelope e = ActiveMapFullExtent();
    QWidget* c = mapCtrl_ ? mapCtrl_->widget() : nullptr;
    updatingBars_ = true;
    // A bar with nothing to scroll is disabled and its thumb fills the track,
    // so that it never shows a stale position.
    auto switchOff = [](QScrollBar* bar, int page) {
        bar->setRange(0, 0);
        bar->setPageStep(std::max(1, page));
        bar->setValue(0);
        bar->setEnabled(false);
    };
    if (!t || e.isEmpty() || !c) {
        switchOff(hBar_, c ? c->width() : 1);
        switchOff(vBar_, c ? c->height() : 1);
        updatingBars_ = false;
        return;
    }
    const double mx = (e.minx + e.maxx) / 2, my = (e.miny + e.maxy) / 2;
    const QPointF top = t->mapToDevice(mx, e.maxy), bottom = t->mapToDevice(mx, e.miny);
    const QPointF left = t->mapToDevice(e.minx, my), right = t->mapToDevice(e.maxx, my);
    const bool fixedExtent = [this] {
        CMapFrameData* f = GetMapFrame(-99);
        return f && f->FixedScale == -1;
    }();
    auto setBar = [&](QScrollBar* bar, int slot, double start, double end, int client) {
        const int first = int(std::lround(std::clamp(start, -1e9, 1e9)));
        const int maximum = int(std::lround(std::clamp(end, -1e9, 1e9))) - first;
        int page = std::min(client, maximum + 1);
        int pos = std::min(-first, std::max(maximum, 0) - page + 1);
        scrollMax_[slot] = maximum;
        scrollPage_[slot] = page;
        scrollPos_[slot] = pos;
        const bool on = page < std::max(maximum, 0) && !fixedExtent;
        if (!on) {
            switchOff(bar, client);
            return;
        }
        bar->setRange(0, std::max(0, maximum - page + 1));
        bar->setPageStep(page);
        bar->setSingleStep(std::max(1, page / 2));
        bar->setValue(std::max(0, pos));
        bar->setEnabled(true);
    };
    setBar(vBar_, 1, top.y(), bottom.y(), c->height());
    setBar(hBar_, 0, left.x(), right.x(), c->width());
    updatingBars_ = false;
}

void CKestrava3View::OnScroll(bool vertical, int code, int trackPos)
{
    QScrollBar* bar = vertical ? vBar_ : hBar_;
    if (!bar || !bar->isEnabled()) return;
    const int slot = vertical ? 1 : 0;
    int pos = scrollPos_[slot];
    const int page = scrollPage_[slot], maximum = scrollMax_[slot];
    switch (code) {
    case 0: pos -= page / 2; break;
    case 1: pos += page / 2; break;
    case 2: pos -= page; break;
    case 3: pos += page; break;
    case 5: pos = trackPos; break;
    case 6: pos = 0; break;
    case 7: pos = maximum - 1; break;
    default: break;
    }
    pos = std::max(0, std::min(pos, maximum - page + 1));
    auto t = mapControlTransformation();
    const WKSEnvelope e = ActiveMapFullExtent();
    QWidget* c = mapCtrl_ ? mapCtrl_->widget() : nullptr;
    if (!t || e.isEmpty() || !c) return;
    const double mupp = t->mapUnitsPerPixel();
    WKSPoint centre = t->centre();
    if (vertical) centre.y = e.maxy - pos * mupp - (c->height() / 2) * mupp;
    else
        centre.x = e.minx + pos * mupp + (c->width() / 2) * mupp;
    scrollPos_[slot] = pos;
    PanToPoint(centre.x, centre.y);
    automationEvents().fireValueEvent(vertical ? "VScroll" : "HScroll", {pos});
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
    try {
        if (mode == 0 && !fitPending_) {
            snapToFixedScale();
            // Kept also with fixed scales: a later resize must not jump back
            // to an extent remembered before the user moved on.
            rememberShownExtent();
        } else if (mode == 0) {
            fitPending_ = false;
            // Moved to another extent since the resize: that one is shown.
            const bool navigated =
                t->deviceFrame() == resizedFrame_ && !sameBounds(t->visibleBounds(), resizedBounds_);
            if (navigated) {
                rememberShownExtent();
            } else if (extentKept_) {
                t->setVisibleBounds(keptExtent_);
                if (f->FixedScale > 0 && std::isfinite(f->FixedScale)) t->setScaleRatio(1.0 / f->FixedScale);
                fittedBounds_ = t->visibleBounds();
                fitted_ = true;
            } else {
                keptExtent_ = t->visibleBounds();
                extentKept_ = !keptExtent_.isEmpty();
                if (extentKept_) t->setVisibleBounds(keptExtent_);
            }
            snapToFixedScale();
        } else {
            if (mode == 1 && scalePending_) {
                scalePending_ = false;
                if (keptScale_ > 0 && std::isfinite(keptScale_)) t->setScaleRatio(keptScale_);
            }
            snapToFixedScale();
        }
    } catch (const kv::com::ComError& e) {
        // A broken kept extent must not stop the drawing; it is dropped.
        qWarning("Map view: the extent could not be kept over a resize: %s", e.what());
        extentKept_ = false;
    }
    markExtentSeen();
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

void CKestrava3View::markExtentSeen()
{
    // A map drawn fitted to the window is seen; a drawing of the extent before
    // the window's size reached the map (while a document opens) is not yet.
    QWidget* c = mapCtrl_ ? mapCtrl_->widget() : nullptr;
    CMapFrameData* f = activeFrame_;
    if (!f || !c || !f->ZoomExtents.unseen()) return;
    if (auto t = mapControlTransformation(); t && t->deviceFrame() == QRect(QPoint(0, 0), c->size())) {
        const WKSPoint centre = t->centre();
        f->ZoomExtents.Shown(centre.x, centre.y, t->scaleRatio());
    }
}

void CKestrava3View::AfterDraw()
{
    mapDrawn_ = true;
    ++finishedDraws_;
    LogProcessMemory(QStringLiteral("drawing the map"));
    markExtentSeen();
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
    savedTool_ = nullptr;
    mapViewSettings().currentToolId = 0;
    SetCurrentMapTool(nullptr);
    mapDrawn_ = false;
    mapCtrl_->setAntialiasing(mapViewSettings().antialiasing != 0);
    // What was shown before belongs to the previous document.
    extentKept_ = false;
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
