/*
 * Ties two Qt scroll bars to the map's position, counted in device pixels. update() maps the edges
 * of the full extent to the device, stores position, page and maximum for each bar and sets the
 * widgets from them. A user's action reaches the callback given to create() as a scroll code.
 * scroll() turns such a code into a new map centre, starting from the stored numbers and not from
 * the widget, so update() has to come before it.
 */
#include "document/MapScrollBars.h"

#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/display/IDisplayTransformation.h"

namespace {
// A bar with nothing to scroll is disabled and its thumb fills the track, so
// that it never shows a stale position.
void switchOff(QScrollBar* bar, int page)
{
    bar->setRange(0, 0);
    // The page step stays at least 1, even for a client without width or height.
    bar->setPageStep(std::max(1, page));
    bar->setValue(0);
    bar->setEnabled(false);
}
}  // namespace

void MapScrollBars::create(QWidget& parent, ScrollAction onScroll)
{
    horizontal_ = new QScrollBar(Qt::Horizontal, &parent);
    vertical_ = new QScrollBar(Qt::Vertical, &parent);
    horizontal_->setObjectName(QStringLiteral("scrollbar101"));
    vertical_->setObjectName(QStringLiteral("scrollbar102"));
    sizeBox_ = new QWidget(&parent);
    sizeBox_->setObjectName(QStringLiteral("sizebox103"));
    sizeBox_->setAutoFillBackground(true);
    auto connectBar = [this, &parent, onScroll = std::move(onScroll)](QScrollBar* bar, bool vertical) {
        // The parent is the connection's context, so the handler ends with it. This object is
        // captured as a bare pointer and must live as long as the bars can signal.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, &parent, [this, bar, vertical, onScroll](int action) {
            if (updating_) return;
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
            // While actionTriggered is sent, Qt has already moved sliderPosition() but not yet
            // value().
            onScroll(vertical, code, bar->sliderPosition());
        });
    };
    connectBar(horizontal_, false);
    connectBar(vertical_, true);
}

void MapScrollBars::toggleShown()
{
    shown_ = !shown_;
    for (QWidget* w : {static_cast<QWidget*>(horizontal_), static_cast<QWidget*>(vertical_), sizeBox_})
        if (w) w->setVisible(shown_);
}

// The bars stop short of the corner, which the size box fills: a view of 800 by 600 with bars of
// 16 leaves 784 by 584.
QSize MapScrollBars::layout(QSize view, int barExtent)
{
    const int w = view.width(), h = view.height();
    if (!shown_ || !made()) return view;
    horizontal_->setGeometry(0, h - barExtent, w - barExtent, barExtent);
    vertical_->setGeometry(w - barExtent, 0, barExtent, h - barExtent);
    sizeBox_->setGeometry(w - barExtent, h - barExtent, barExtent, barExtent);
    return {w - barExtent, h - barExtent};
}

void MapScrollBars::off(const QWidget* client)
{
    if (!made()) return;
    updating_ = true;
    switchOff(horizontal_, client ? client->width() : 1);
    switchOff(vertical_, client ? client->height() : 1);
    updating_ = false;
}

void MapScrollBars::update(IDisplayTransformation& t, const WKSEnvelope& e, QSize client, bool fixedExtent)
{
    if (!made()) return;
    updating_ = true;
    const double mx = (e.minx + e.maxx) / 2, my = (e.miny + e.maxy) / 2;
    const QPointF top = t.mapToDevice(mx, e.maxy), bottom = t.mapToDevice(mx, e.miny);
    const QPointF left = t.mapToDevice(e.minx, my), right = t.mapToDevice(e.maxx, my);
    auto setBar = [&](QScrollBar* bar, int slot, double start, double end, int length) {
        // Clamping both ends to 1e9 either way keeps their difference within 2e9, which a 32-bit
        // int holds.
        const int first = int(std::lround(std::clamp(start, -1e9, 1e9)));
        const int maximum = int(std::lround(std::clamp(end, -1e9, 1e9))) - first;
        // An extent from -300 to 1200 in a client of 600 gives maximum 1500, page 600 and position
        // 300, and the bar runs from 0 to 901. One from 100 to 500 gives maximum 400 and page 401,
        // so the bar is switched off.
        int page = std::min(length, maximum + 1);
        int pos = std::min(-first, std::max(maximum, 0) - page + 1);
        // Stored before the bar may be switched off. The position is negative when the extent
        // starts inside the client.
        maximum_[slot] = maximum;
        page_[slot] = page;
        position_[slot] = pos;
        const bool on = page < std::max(maximum, 0) && !fixedExtent;
        if (!on) {
            switchOff(bar, length);
            return;
        }
        // The range goes first, because setValue() clamps to the range in force.
        bar->setRange(0, std::max(0, maximum - page + 1));
        bar->setPageStep(page);
        bar->setSingleStep(std::max(1, page / 2));
        bar->setValue(std::max(0, pos));
        bar->setEnabled(true);
    };
    setBar(vertical_, 1, top.y(), bottom.y(), client.height());
    setBar(horizontal_, 0, left.x(), right.x(), client.width());
    updating_ = false;
}

bool MapScrollBars::enabled(bool vertical) const
{
    QScrollBar* bar = vertical ? vertical_ : horizontal_;
    return bar && bar->isEnabled();
}

std::optional<MapScrollBars::Step> MapScrollBars::scroll(bool vertical, int code, int trackPos,
                                                         IDisplayTransformation* t, const WKSEnvelope& e,
                                                         const QWidget* client)
{
    const int slot = vertical ? 1 : 0;
    int pos = position_[slot];
    const int page = page_[slot], maximum = maximum_[slot];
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
    // With maximum 1500 and page 600, code 7 asks for 1499 and gets 901.
    pos = std::max(0, std::min(pos, maximum - page + 1));
    if (!t || e.isEmpty() || !client) return std::nullopt;
    const double mupp = t->mapUnitsPerPixel();
    WKSPoint centre = t->centre();
    // Half the client is added to reach the centre from its edge. At 2 map units per pixel,
    // position 900 and width 600 put the centre 2400 units right of minx. Map y grows upwards, so
    // the vertical case subtracts from maxy.
    if (vertical) centre.y = e.maxy - pos * mupp - (client->height() / 2) * mupp;
    else
        centre.x = e.minx + pos * mupp + (client->width() / 2) * mupp;
    position_[slot] = pos;
    return Step{centre, pos};
}
