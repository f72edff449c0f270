#include "engine/elements/ScaleBarElement.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

namespace kv::engine {

namespace {

// The share of the box the bar may take; the rest holds the unit's name.
constexpr double kBarShare = 0.75;

double metresOf(int32_t units)
{
    switch (units) {
    case kScaleBarUnitsKilometres: return 1000.0;
    case kScaleBarUnitsFeet: return 0.3048;
    case kScaleBarUnitsMiles: return 1609.344;
    default: return 1.0;
    }
}

QString unitName(int32_t units)
{
    switch (units) {
    case kScaleBarUnitsKilometres: return QStringLiteral("Kilometers");
    case kScaleBarUnitsFeet: return QStringLiteral("Feet");
    case kScaleBarUnitsMiles: return QStringLiteral("Miles");
    default: return QStringLiteral("Meters");
    }
}

// A distance as the labels show it, in the user's locale.
QString distanceLabel(double distance) { return QLocale().toString(distance, 'g', 12); }

bool validStyle(int32_t s) { return s >= kScaleBarAlternating && s <= kScaleBarLine; }
bool validUnits(int32_t u) { return u >= kScaleBarUnitsAutomatic && u <= kScaleBarUnitsMiles; }
bool validDivisions(int32_t d) { return d >= 1 && d <= 20; }

}  // namespace

void ScaleBarElement::setStyle(int32_t style)
{
    if (!validStyle(style)) throw kv::com::ComError(E_INVALIDARG, IScaleBarElement::iid, "No such scale-bar style.");
    style_ = style;
    dirty_ = true;
}

void ScaleBarElement::setUnits(int32_t units)
{
    if (!validUnits(units)) throw kv::com::ComError(E_INVALIDARG, IScaleBarElement::iid, "No such scale-bar unit.");
    units_ = units;
    dirty_ = true;
}

void ScaleBarElement::setDivisions(int32_t count)
{
    if (!validDivisions(count))
        throw kv::com::ComError(E_INVALIDARG, IScaleBarElement::iid, "A scale bar has 1 to 20 divisions.");
    divisions_ = count;
    dirty_ = true;
}

ScaleBarElement::Measure ScaleBarElement::measureIn(double room)
{
    Measure m;
    const double perUnit = groundMetresPerPageUnit();
    if (!(perUnit > 0) || !(room > 0)) return m;
    m.units = units_;
    if (m.units == kScaleBarUnitsAutomatic)
        m.units = (box_.maxx - box_.minx) * kBarShare * perUnit >= 1000 ? kScaleBarUnitsKilometres : kScaleBarUnitsMetres;
    const double unitMetres = metresOf(m.units);
    const double division = RoundDownToNiceNumber(room * perUnit / unitMetres / divisions_);
    m.distance = division * divisions_;
    m.length = m.distance * unitMetres / perUnit;
    return m;
}

double ScaleBarElement::typeSize() const
{
    // Labels of 8 points; the type shrinks with a low box.
    return std::min(pointsToPage(8), (box_.maxy - box_.miny) * 0.45);
}

double ScaleBarElement::labelledWidth(const Measure& m) const
{
    // Measured large and scaled down to the type size, with room for the
    // hinting of small type.
    constexpr double kMeasurePixels = 100;
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(int(kMeasurePixels));
    const QFontMetricsF fm(font);
    const double toPage = typeSize() / kMeasurePixels * 1.05;
    const double step = m.distance / divisions_;
    const double first = fm.horizontalAdvance(distanceLabel(0)) * toPage;
    const double last = fm.horizontalAdvance(distanceLabel(step * divisions_)) * toPage;
    return first / 2 + m.length + last / 2 + typeSize() / 2 + fm.horizontalAdvance(unitName(m.units)) * toPage;
}

ScaleBarElement::Measure ScaleBarElement::measure()
{
    // The bar takes at most its share of the box; the distances and the
    // unit's name must fit beside it, so a long name or distance shortens it.
    const double width = box_.maxx - box_.minx;
    double room = width * kBarShare;
    Measure m = measureIn(room);
    for (int tries = 0; tries < 8 && m.length > 0; ++tries) {
        const double over = labelledWidth(m) - width;
        if (over <= 0) break;
        room = m.length - over;
        m = measureIn(room);
    }
    return m;
}

bool ScaleBarElement::layOut(IDisplay* display, Layout& out)
{
    out.m = measure();
    out.device = elements::deviceBox(display, box_);
    const QRectF& device = out.device;
    if (out.m.length <= 0 || device.width() < 4 || device.height() < 4) return false;
    const double pixelsPerUnit = device.width() / (box_.maxx - box_.minx);
    // Labels on top, the bar below them.
    out.fontPx = typeSize() * pixelsPerUnit;
    out.font = QFont(QStringLiteral("Sans Serif"));
    out.font.setPixelSize(std::max(1, int(out.fontPx)));
    const QFontMetricsF fm(out.font);
    const double step = out.m.distance / divisions_;
    auto label = [&](int i) { return distanceLabel(step * i); };
    const double x0 = device.left() + fm.horizontalAdvance(label(0)) / 2;
    const double length = out.m.length * pixelsPerUnit;
    const double labelBottom = device.top() + fm.height();
    const double barHeight = std::max(2.0, std::min(device.bottom() - labelBottom - 2, out.fontPx * 0.8));
    out.bar = QRectF(x0, labelBottom + 2, length, barHeight);
    out.part = length / divisions_;

    // Distances at the ends, and at the divisions between while they stand
    // clear of each other: every division, else every second, third and so
    // on, so the written ones stay evenly spaced. A long bar of many
    // divisions keeps to its ends.
    const auto rectOf = [&](int i, const QString& text) {
        const double w = fm.horizontalAdvance(text);
        return QRectF(out.bar.left() + i * out.part - w / 2, device.top(), w, fm.height());
    };
    const double gap = fm.horizontalAdvance(QLatin1Char(' '));
    const QString endText = label(divisions_);
    const QRectF endRect = rectOf(divisions_, endText);
    out.labels.clear();
    for (int every = divisions_ <= 5 ? 1 : divisions_; every <= divisions_; ++every) {
        out.labels.clear();
        bool clear = true;
        for (int i = every; i < divisions_ && clear; i += every) {
            DistanceLabel l{label(i), rectOf(i, label(i))};
            // Short of the end by less than a step, the last one gives way
            // to the end; a step that lands on the end must clear it.
            if (l.rect.right() + gap > endRect.left()) {
                clear = i + every > divisions_;
                break;
            }
            const double previousRight = out.labels.empty() ? rectOf(0, label(0)).right() : out.labels.back().rect.right();
            clear = l.rect.left() >= previousRight + gap;
            out.labels.push_back(std::move(l));
        }
        if (clear) break;
    }
    // The start's zero, unless even that would run into the end.
    if (rectOf(0, label(0)).right() + gap <= (out.labels.empty() ? endRect.left() : out.labels.front().rect.left()))
        out.labels.insert(out.labels.begin(), DistanceLabel{label(0), rectOf(0, label(0))});
    out.labels.push_back(DistanceLabel{endText, endRect});
    return true;
}

std::vector<ScaleBarElement::DistanceLabel> ScaleBarElement::distanceLabels(IDisplay* display)
{
    Layout layout;
    return display && layOut(display, layout) ? layout.labels : std::vector<DistanceLabel>{};
}

void ScaleBarElement::draw(IDisplay* display, ICancelTracker*)
{
    QPainter* painter = display ? display->painter() : nullptr;
    if (!painter) return;
    drawBackground(display);
    Layout layout;
    if (!layOut(display, layout)) return;
    const QRectF& bar = layout.bar;
    const QRectF& device = layout.device;
    const double part = layout.part;
    const double pixelsPerUnit = device.width() / (box_.maxx - box_.minx);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setFont(layout.font);
    const QFontMetricsF fm(layout.font);
    const double pen = std::max(1.0, pointsToPage(0.5) * pixelsPerUnit);
    painter->setPen(QPen(Qt::black, pen));
    switch (style_) {
    case kScaleBarAlternating:
        for (int i = 0; i < divisions_; ++i) {
            painter->setBrush(i % 2 == 0 ? Qt::black : Qt::white);
            painter->drawRect(QRectF(bar.left() + i * part, bar.top(), part, bar.height()));
        }
        break;
    case kScaleBarSingle:
        painter->setBrush(Qt::black);
        painter->drawRect(QRectF(bar.left(), bar.top() + bar.height() / 4, bar.width(), bar.height() / 2));
        for (int i = 0; i <= divisions_; ++i)
            painter->drawLine(QPointF(bar.left() + i * part, bar.top()), QPointF(bar.left() + i * part, bar.bottom()));
        break;
    default:
        painter->drawLine(QPointF(bar.left(), bar.bottom()), QPointF(bar.right(), bar.bottom()));
        for (int i = 0; i <= divisions_; ++i)
            painter->drawLine(QPointF(bar.left() + i * part, bar.top()), QPointF(bar.left() + i * part, bar.bottom()));
        break;
    }
    for (const DistanceLabel& l : layout.labels) painter->drawText(l.rect, Qt::AlignCenter, l.text);
    const double unitLeft = bar.right() + layout.labels.back().rect.width() / 2 + layout.fontPx / 2;
    if (unitLeft < device.right())
        painter->drawText(QRectF(unitLeft, bar.top() - fm.height() / 2, device.right() - unitLeft, fm.height() * 2),
                          Qt::AlignLeft | Qt::AlignVCenter, unitName(layout.m.units));
    painter->restore();
}

void ScaleBarElement::saveSurround(pugi::xml_node e)
{
    e.append_attribute("style") = style_;
    e.append_attribute("units") = units_;
    e.append_attribute("divisions") = divisions_;
}

void ScaleBarElement::loadSurround(pugi::xml_node e)
{
    const int32_t style = cartoxml::readInt(e, "style", kScaleBarAlternating);
    const int32_t units = cartoxml::readInt(e, "units", kScaleBarUnitsAutomatic);
    const int32_t divisions = cartoxml::readInt(e, "divisions", 4);
    if (!validStyle(style) || !validUnits(units) || !validDivisions(divisions))
        cartoxml::fail("A scale bar's style, units or divisions are out of range.");
    style_ = style;
    units_ = units;
    divisions_ = divisions;
}

}  // namespace kv::engine
