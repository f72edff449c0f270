/*
 * Turns scroll requests from keys and the two scroll bars into moves of the page's visible area. A
 * request first recomputes both ranges from where the sheet's edges fall in device pixels, then
 * becomes a pixel position, which is converted back to page units and shifts visible_ through
 * SetVisibleArea. vScroll_ and hScroll_ hold the ranges, and syncScrollBars copies them to the
 * bars. While code here writes to a bar, syncingBars_ is up so that the bar's action signals are
 * not taken for new requests.
 */
#include "layout/PageScroll.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

#include "layout/CLayoutView.h"
#include "layout/PageRects.h"

namespace kv::layout {

namespace {

// A device coordinate of the sheet's edge, held within a quarter of the int
// range each way so that the ranges' differences and sums stay ints however
// large the sheet or the zoom.
int scrollCoordinate(double v)
{
    // The integer division gives 536870911, so even the widest sheet, from -kLimit to kLimit, has
    // a high - low + 1 that fits an int.
    constexpr double kLimit = std::numeric_limits<int>::max() / 4;
    // NaN has to be caught first: clamp would pass it through, and converting it to int is
    // undefined.
    return std::isnan(v) ? 0 : int(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

// Low and high are the sheet's edges measured from the window's start, so a start scrolled out of
// view is negative. With low -200, high 800 and client 400 the page is 400, the maximum 1000 and
// the position min(200, 601) = 200. A sheet that begins inside the window gives a negative
// position, which ScrollPosition and syncScrollBars raise to 0.
ScrollRange ScrollRangeOf(int low, int high, int client)
{
    ScrollRange r;
    r.page = std::min(high - low + 1, client);
    r.maximum = std::max(high - low, 0);
    r.position = std::min(-low, r.maximum - r.page + 1);
    return r;
}

// With page 400, maximum 1000 and position 200, LineDown leads to 400, PageDown to 600 and PageUp
// to -200, which is raised to 0. EndScroll moves nothing but still brings the position within the
// limits.
int ScrollPosition(const ScrollRange& range, ScrollCode code, int track)
{
    int p = range.position;
    switch (code) {
    case ScrollCode::LineUp: p -= range.page / 2; break;
    case ScrollCode::LineDown: p += range.page / 2; break;
    case ScrollCode::PageUp: p -= range.page; break;
    case ScrollCode::PageDown: p += range.page; break;
    case ScrollCode::ThumbTrack: p = track; break;
    case ScrollCode::Top: p = 0; break;
    // This overshoots on purpose of the final bound: 999 in a range of page 400 and maximum 1000
    // comes down to 601.
    case ScrollCode::Bottom: p = range.maximum - 1; break;
    case ScrollCode::EndScroll: break;
    }
    // Not std::clamp: a sheet smaller than the window gives an upper bound of 0 or less.
    return std::max(0, std::min(p, range.maximum - range.page + 1));
}

}  // namespace kv::layout

using kv::layout::ScrollCode;

// The edges are mapped at the middle of the sheet's sides. The page's top has the larger y but the
// smaller device y, so it is passed as the low end. Without a transformation or a page the old
// ranges stay as they are.
void CLayoutView::UpdateScrollRanges()
{
    if (!transformation_ || !pageSetUp()) return;
    const double cx = kv::layout::CentreX(page_), cy = kv::layout::CentreY(page_);
    const QPointF top = transformation_->mapToDevice(cx, page_.top), bottom = transformation_->mapToDevice(cx, page_.bottom);
    const QPointF left = transformation_->mapToDevice(page_.left, cy), right = transformation_->mapToDevice(page_.right, cy);
    const QRect frame = transformation_->deviceFrame();
    vScroll_ = kv::layout::ScrollRangeOf(kv::layout::scrollCoordinate(top.y()), kv::layout::scrollCoordinate(bottom.y()),
                                         frame.height());
    hScroll_ = kv::layout::ScrollRangeOf(kv::layout::scrollCoordinate(left.x()), kv::layout::scrollCoordinate(right.x()),
                                         frame.width());
}

// The new centre lies the scrolled distance plus half a window below the sheet's top; subtracting
// the present centre gives the shift. With the top at 300, a position worth 100 page units, half a
// window worth 50 and a present centre of 180, dy is 150 - 180 = -30. Both edges move by dy, so
// the height and with it the scale asked for stay the same.
void CLayoutView::OnVScroll(ScrollCode code, int track)
{
    if (code == ScrollCode::EndScroll || !pageSetUp()) return;
    // The stored range may be older than the last zoom or resize, and relative steps start from
    // its position.
    UpdateScrollRanges();
    vScroll_.position = kv::layout::ScrollPosition(vScroll_, code, track);
    const double a = DeviceToPageDistance(vScroll_.position);
    const double b = DeviceToPageDistance(transformation_->deviceFrame().height() / 2);
    const double dy = (page_.top - a - b) - kv::layout::CentreY(visible_);
    CKvVovRect moved = visible_;
    moved.top += dy;
    moved.bottom += dy;
    SetVisibleArea(true, false, moved);
}

void CLayoutView::OnHScroll(ScrollCode code, int track)
{
    if (code == ScrollCode::EndScroll || !pageSetUp()) return;
    UpdateScrollRanges();
    hScroll_.position = kv::layout::ScrollPosition(hScroll_, code, track);
    const double a = DeviceToPageDistance(hScroll_.position);
    const double b = DeviceToPageDistance(transformation_->deviceFrame().width() / 2);
    // Page x grows in the same direction as device x, so the distances are added here, where the
    // vertical case subtracts them.
    const double dx = (page_.left + a + b) - kv::layout::CentreX(visible_);
    CKvVovRect moved = visible_;
    moved.left += dx;
    moved.right += dx;
    SetVisibleArea(true, false, moved);
}

// Returns whether the key was used; on false keyPressEvent goes on to the tool shortcuts and zoom
// keys. Home and End scroll sideways, and these four paging keys work even with graphics selected.
bool CLayoutView::ScrollKey(int key, bool ctrl, bool graphicsSelected)
{
    switch (key) {
    case Qt::Key_Home: OnHScroll(ctrl ? ScrollCode::Top : ScrollCode::PageUp); return true;
    case Qt::Key_End: OnHScroll(ctrl ? ScrollCode::Bottom : ScrollCode::PageDown); return true;
    case Qt::Key_PageUp: OnVScroll(ctrl ? ScrollCode::Top : ScrollCode::PageUp); return true;
    case Qt::Key_PageDown: OnVScroll(ctrl ? ScrollCode::Bottom : ScrollCode::PageDown); return true;
    default: break;
    }
    // With graphics selected the arrows belong to the selection.
    if (graphicsSelected) return false;
    switch (key) {
    case Qt::Key_Left: OnHScroll(ScrollCode::LineUp); return true;
    case Qt::Key_Right: OnHScroll(ScrollCode::LineDown); return true;
    case Qt::Key_Up: OnVScroll(ScrollCode::LineUp); return true;
    case Qt::Key_Down: OnVScroll(ScrollCode::LineDown); return true;
    default: return false;
    }
}

void CLayoutView::createScrollBars()
{
    vBar_ = new QScrollBar(Qt::Vertical, this);
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    vBar_->setObjectName(QStringLiteral("pageScrollV"));
    hBar_->setObjectName(QStringLiteral("pageScrollH"));
    barCorner_ = new QWidget(this);
    barCorner_->setAutoFillBackground(true);
    // A child widget without a cursor of its own shows its parent's, which would put the page's
    // cursor over the bars.
    for (QWidget* w : {static_cast<QWidget*>(vBar_), static_cast<QWidget*>(hBar_), barCorner_}) w->setCursor(Qt::ArrowCursor);
    // A bar's steps are the page's scroll requests; its thumb dragged tracks.
    auto connectBar = [this](QScrollBar* bar, bool vertical) {
        // Qt emits actionTriggered after moving the slider position but before taking it over as
        // the value, so the handler can still replace the position the bar chose.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
            if (syncingBars_) return;
            ScrollCode code;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineUp; break;
            case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineDown; break;
            case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageDown; break;
            case QAbstractSlider::SliderMove: code = ScrollCode::ThumbTrack; break;
            case QAbstractSlider::SliderToMinimum: code = ScrollCode::Top; break;
            case QAbstractSlider::SliderToMaximum: code = ScrollCode::Bottom; break;
            default: return;
            }
            const int track = bar->sliderPosition();
            if (vertical)
                OnVScroll(code, track);
            else
                OnHScroll(code, track);
            // The painting that follows sets the thumb where the sheet went.
            syncingBars_ = true;
            // The bar's own step started from its old value, while the page's position was
            // computed afresh and may have been held at a limit.
            bar->setSliderPosition(vertical ? vScroll_.position : hScroll_.position);
            syncingBars_ = false;
        });
    };
    connectBar(vBar_, true);
    connectBar(hBar_, false);
    placeScrollBars();
}

// Each bar stops one bar width short of the far edge, leaving the square for barCorner_. At 800 by
// 600 with bars 16 wide, the vertical one is 584 high and the horizontal one 784 wide.
void CLayoutView::placeScrollBars()
{
    if (!vBar_ || !hBar_) return;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int w = width(), h = height();
    vBar_->setGeometry(w - bar, 0, bar, std::max(0, h - bar));
    hBar_->setGeometry(0, h - bar, std::max(0, w - bar), bar);
    barCorner_->setGeometry(w - bar, h - bar, bar, bar);
}

void CLayoutView::syncScrollBars()
{
    if (!vBar_ || !hBar_) return;
    syncingBars_ = true;
    for (auto [bar, range] : {std::pair{vBar_, vScroll_}, std::pair{hBar_, hScroll_}}) {
        // Positions run from the sheet's start to where its end meets the window's.
        const int last = std::max(0, range.maximum - range.page + 1);
        // The range goes in before the value, because the slider holds a value within the range it
        // has at that moment.
        bar->setRange(0, last);
        bar->setPageStep(std::max(1, range.page));
        bar->setSingleStep(std::max(1, range.page / 2));
        bar->setValue(std::clamp(range.position, 0, last));
        bar->setEnabled(last > 0);
    }
    syncingBars_ = false;
}
