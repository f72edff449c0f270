/*
 * Keeps a range, a position and colours, and paints them as a bar with text across it. Window
 * messages reach SendMessage through event(), so both roads share one switch. Position changes go
 * through setPos, which clamps to min_ and cap() and repaints at once. In marquee mode the timer
 * calls onTimer, which moves the position one unit per tick and turns round at the ends. Painting
 * goes through paint, which divides the inside into up to three areas and draws the label once per
 * area in that area's colour.
 */
#include "common/controls/CTextProgressCtrl.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <cmath>

#include "common/controls/CMemDC2.h"
#include "common/controls/ColorButtons.h"
#include "platform/framework/WindowMessages.h"
#include "platform/framework/WindowTimers.h"

namespace {
constexpr int kMarqueeTimer = 1;
}

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent)
{
    timers_ = new kv::framework::WindowTimers(this, [this](int id) { onTimer(id); });
}

CTextProgressCtrl::~CTextProgressCtrl() = default;

void CTextProgressCtrl::setStyle(unsigned style)
{
    style_ = style;
    update();
}

void CTextProgressCtrl::setWindowText(const QString& text)
{
    text_ = text;
    update();
}

QString CTextProgressCtrl::shownText() const
{
    // An empty range would divide by zero below, so the plain text is returned.
    if (!showPercent_ || min_ >= max_) return text_;
    const double f = static_cast<double>(pos_ - min_) / static_cast<double>(max_ - min_);
    // Adding 0.5 before cutting rounds to the nearest percent: position 2 in the range 0 to 3
    // gives 66.67 + 0.5 = 67.17, shown as 67%.
    return text_ + QString::number(static_cast<int>(std::trunc(f * 100 + 0.5))) + QLatin1Char('%');
}

bool CTextProgressCtrl::timerRunning() const { return timers_->IsActive(kMarqueeTimer); }

// The highest position setPos accepts. In marquee mode it lies beyond max_, so that the block can
// slide fully out at the far end: with max_ 100 and marqueeSize_ 20 it is trunc(12000.5 / 100) =
// 120.
int CTextProgressCtrl::cap() const
{
    if (!(style_ & PBS_MARQUEE)) return max_;
    return static_cast<int>(std::trunc(((marqueeSize_ + 100.0) * max_ + 0.5) / 100.0));
}

// repaint() paints before it returns, so the bar moves even while the caller is busy and does not
// get back to the event loop; update() would wait for that loop.
void CTextProgressCtrl::redrawNow() { repaint(); }

intptr_t CTextProgressCtrl::setPos(int pos)
{
    const int old = pos_;
    pos_ = std::min(std::max(pos, min_), cap());
    redrawNow();
    return old;
}

// Returns the raw value held before, which may be kSystemDefaultColor; the TPCM_GET colour
// messages resolve it to a real colour instead.
intptr_t CTextProgressCtrl::store(uint32_t& field, uint32_t value)
{
    const uint32_t old = field;
    field = value;
    redrawNow();
    return static_cast<intptr_t>(old);
}

QColor CTextProgressCtrl::resolved(uint32_t stored, int role) const
{
    if (stored == kSystemDefaultColor) return palette().color(static_cast<QPalette::ColorRole>(role));
    // The top byte is masked off because ColorFromColorref gives an invalid colour when it is not
    // zero.
    return ColorFromColorref(stored & 0x00FFFFFFu);
}

uint32_t CTextProgressCtrl::resolvedRef(uint32_t stored, int role) const
{
    return ColorrefFromColor(resolved(stored, role));
}

intptr_t CTextProgressCtrl::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    const auto packedRange = [this] {
        // The old range packs into one value, the maximum in the high 16 bits and the minimum in
        // the low 16: 0 to 100 gives 0x00640000. Larger limits set by PBM_SETRANGE32 lose their
        // upper bits here.
        return static_cast<intptr_t>(((static_cast<uint32_t>(max_) & 0xFFFF) << 16) |
                                     (static_cast<uint32_t>(min_) & 0xFFFF));
    };
    switch (message) {
    case PBM_SETRANGE: {
        const intptr_t old = packedRange();
        min_ = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF);
        max_ = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
        return old;
    }
    case PBM_SETRANGE32: {
        const intptr_t old = packedRange();
        min_ = static_cast<int>(wParam);
        max_ = static_cast<int>(lParam);
        return old;
    }
    case PBM_SETPOS: return setPos(static_cast<int>(wParam));
    // The cast to int lets a negative delta, passed in the unsigned wParam, move the bar back.
    case PBM_DELTAPOS: return setPos(pos_ + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        const int old = step_;
        step_ = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // A step past one end wraps to the other by the overshoot. In 0 to 100 with step 10,
        // position 95 gives 105 and wraps to 5; with step -10, position 5 gives -5 and wraps to
        // 95. Landing exactly on an end stays there.
        const int n = pos_ + step_;
        int next = n;
        if (n < min_) next = max_ - (min_ - n);
        else if (n > max_)
            next = min_ + (n - max_);
        return setPos(next);
    }
    case PBM_GETRANGE:
        // The structure is optional; with lParam 0 only the limit chosen by wParam is returned.
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
            range->iLow = min_;
            range->iHigh = max_;
        }
        return wParam ? min_ : max_;
    case PBM_GETPOS: return pos_;
    case PBM_SETBARCOLOR: return store(barColor_, static_cast<uint32_t>(lParam));
    case PBM_SETBKCOLOR: return store(bkColor_, static_cast<uint32_t>(lParam));
    case PBM_SETMARQUEE:
        // The percentage goes off whether the marquee starts or stops, and stays off until
        // TPCM_SETSHOWPERCENT asks for it again.
        showPercent_ = false;
        if (wParam) {
            // The style bit does more than change the painting: it also raises cap(), so the timer
            // can push the position beyond max_.
            style_ |= PBS_MARQUEE;
            timers_->SetTimer(kMarqueeTimer, static_cast<int>(lParam));
        } else {
            timers_->KillTimer(kMarqueeTimer);
            style_ &= ~static_cast<unsigned>(PBS_MARQUEE);
        }
        redrawNow();
        return static_cast<intptr_t>(wParam);
    case TPCM_GETBARCOLOR: return resolvedRef(barColor_, QPalette::Highlight);
    case TPCM_GETBKCOLOR: return resolvedRef(bkColor_, QPalette::Button);
    case TPCM_SETTEXTCOLOR: return store(textColor_, static_cast<uint32_t>(lParam));
    case TPCM_GETTEXTCOLOR: return resolvedRef(textColor_, QPalette::WindowText);
    case TPCM_SETBARTEXTCOLOR: return store(barTextColor_, static_cast<uint32_t>(lParam));
    case TPCM_GETBARTEXTCOLOR: return resolvedRef(barTextColor_, QPalette::Base);
    case TPCM_SETSHOWPERCENT: {
        const bool old = showPercent_;
        showPercent_ = wParam != 0;
        redrawNow();
        return old;
    }
    case TPCM_SETTEXTALIGN: {
        const int old = align_;
        align_ = static_cast<int>(wParam);
        redrawNow();
        return old;
    }
    case TPCM_SETMARQUEESIZE:
        marqueeSize_ = static_cast<int>(wParam);
        redrawNow();
        return 0;
    default: return 0;
    }
}

bool CTextProgressCtrl::event(QEvent* e)
{
    if (e->type() == kv::framework::WindowMessageEvent::eventType()) {
        auto* m = static_cast<kv::framework::WindowMessageEvent*>(e);
        // The result is put in the event, where the sender can read it after delivery.
        m->setResult(SendMessage(m->message(), static_cast<uintptr_t>(m->wParam()), m->lParam()));
        return true;
    }
    return QWidget::event(e);
}

void CTextProgressCtrl::onTimer(int id)
{
    if (id != kMarqueeTimer) return;
    const int pos = pos_;
    // The direction turns before the move, so the end position is shown for one tick: with a cap
    // of 120 the positions run 119, 120, 119.
    if (direction_ > 0 && pos >= cap()) direction_ = -1;
    else if (direction_ < 0 && pos <= min_)
        direction_ = 1;
    setPos(pos + direction_);
}

void CTextProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter);
}

void CTextProgressCtrl::paint(QPainter& target)
{
    // An empty range draws nothing.
    if (min_ >= max_) return;
    const QColor bar = resolved(barColor_, QPalette::Highlight), back = resolved(bkColor_, QPalette::Button);
    const QColor text = resolved(textColor_, QPalette::WindowText), barText = resolved(barTextColor_, QPalette::Base);
    // Its destructor copies the picture to the target, so the early returns below still show what
    // was drawn up to then.
    CMemDC2 memory(&target, rect(), back);
    QPainter& p = *memory.painter();
    p.setFont(font());

    // A flat sunken edge of two pixels: shadow outside, face inside.
    QRect r = rect();
    p.setPen(palette().color(QPalette::Dark));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Button));
    p.drawRect(r.adjusted(1, 1, -2, -2));
    r.adjust(2, 2, -2, -2);
    if (r.isEmpty()) return;

    const bool vertical = style_ & PBS_VERTICAL, marquee = style_ & PBS_MARQUEE;
    // In marquee mode f can exceed 1, for instance 120 / 100 = 1.2, which is why the marquee
    // branches cut the block at the edges of R.
    const double f = static_cast<double>(pos_ - min_) / static_cast<double>(max_ - min_);
    // Rectangles as left, top, right, bottom edges (right/bottom exclusive).
    struct Edges {
        int l, t, rr, b;
        bool on = true;
        // QRect takes inclusive corners, hence the 1 taken off the exclusive edges.
        QRect q() const { return QRect(QPoint(l, t), QPoint(rr - 1, b - 1)); }
    };
    const Edges R{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    // B is the bar, A the area ahead of it and T the area the marquee block leaves behind. T stays
    // off for a plain bar.
    Edges B = R, A = R, T = R;
    T.on = false;
    const int w = R.rr - R.l, h = R.b - R.t;
    if (marquee) {
        if (!vertical) {
            B.rr = R.l + static_cast<int>(std::trunc(w * f));
            // f places the leading edge and the block trails it by marqueeSize_ percent, rounded.
            // With R.l 0, w 200, size 20 and f 0.5, B runs from 60 to 100, T from 0 to 60 and A
            // from 100 to 200.
            B.l = B.rr - (w * marqueeSize_ + 50) / 100;
            if (B.l > R.l) {
                // The braces leave out on, so its default of true switches T back on.
                T = {R.l, R.t, B.l, R.b};
            } else {
                B.l = R.l;
            }
            if (B.rr < R.rr) A = {B.rr, R.t, R.rr, R.b};
            else {
                A.on = false;
                B.rr = R.rr;
            }
        } else {
            // The vertical block rises from the bottom, so T lies below it and A above.
            B.t = R.b - static_cast<int>(std::trunc(h * f));
            B.b = B.t + (h * marqueeSize_ + 50) / 100;
            if (B.b < R.b) {
                T = {R.l, B.b, R.rr, R.b};
            } else {
                B.b = R.b;
            }
            if (B.t > R.t) A = {R.l, R.t, R.rr, B.t};
            else {
                A.on = false;
                B.t = R.t;
            }
        }
        if (T.on) p.fillRect(T.q(), back);
    } else if (!vertical) {
        // Bar and remainder share this edge: with R.l 0, w 200 and f 0.25, B covers 0 to 50 and A
        // 50 to 200.
        B.rr = R.l + static_cast<int>(std::trunc(w * f));
        A.l = B.rr;
    } else {
        B.t = R.b - static_cast<int>(std::trunc(h * f));
        A.b = B.t;
    }
    if (B.rr > B.l && B.b > B.t) p.fillRect(B.q(), bar);
    if (A.on && A.rr > A.l && A.b > A.t) p.fillRect(A.q(), back);

    const QString label = shownText();
    if (label.isEmpty()) return;
    const QFontMetrics fm(p.font());
    const int tw = fm.horizontalAdvance(label), th = fm.height();
    auto drawClipped = [&](const Edges& clip, const QColor& colour) {
        if (!clip.on || clip.rr <= clip.l || clip.b <= clip.t) return;
        p.save();
        // Set before any rotation, so the clip stays in the control's own coordinates.
        p.setClipRect(clip.q().intersected(R.q()));
        p.setPen(colour);
        if (!vertical) {
            // Values of align_ other than 0 and 2 centre the text.
            const int x = align_ == 0 ? R.l + 2 : align_ == 2 ? R.rr - tw - 3
                                                              : R.l + (w - tw) / 2;
            const int y = R.t + (h - th) / 2;
            p.drawText(QPoint(x, y + fm.ascent()), label);
        } else {
            // The text runs upward from y, its top towards the left at x.
            const int y = align_ == 0 ? R.b - 3 : align_ == 2 ? R.t + tw + 2
                                                              : R.t + (h - tw) / 2 + tw;
            const int x = R.l + (w - th) / 2;
            p.translate(x, y);
            p.rotate(-90);
            p.drawText(QPoint(0, fm.ascent()), label);
        }
        p.restore();
    };
    // The same label at the same place is drawn for each area, so a letter cut by the bar's edge
    // shows both colours.
    drawClipped(T, text);
    drawClipped(B, barText);
    drawClipped(A, text);
}
