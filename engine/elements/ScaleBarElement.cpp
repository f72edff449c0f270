/*
 * Draws a scale bar whose divisions are round ground distances, and answers questions about its
 * size without a display. Work starts in measure(), which picks a distance in page units that fits
 * the box together with its writing. layOut() turns that into device pixels and chooses the
 * labels, and draw() and distanceLabels() both go through it, so reported labels match the painted
 * ones. Nothing computed is kept between calls: each call derives it again from the settings, the
 * box and the map frame's scale. Setters and loadSurround() apply the same range checks before any
 * setting changes.
 */
#include "engine/elements/ScaleBarElement.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include "engine/display/Display.h"

namespace kv::engine {

namespace {

// The share of the box the bar may take; the rest holds the unit's name.
constexpr double kBarShare = 0.75;

// The default answers for metres and also for the automatic setting, which has no length of its
// own. measureIn() therefore settles automatic into a real unit before it calls this.
double metresOf(int32_t units)
{
    switch (units) {
    case kScaleBarUnitsKilometres: return 1000.0;
    case kScaleBarUnitsFeet: return 0.3048;
    case kScaleBarUnitsMiles: return 1609.344;
    case kScaleBarUnitsNauticalMiles: return 1852.0;
    default: return 1.0;
    }
}

// Keep these cases in step with metresOf(): a unit added there alone would be measured rightly but
// named "Meters". The names are fixed English, while the numbers follow the user's locale.
QString unitName(int32_t units)
{
    switch (units) {
    case kScaleBarUnitsKilometres: return QStringLiteral("Kilometers");
    case kScaleBarUnitsFeet: return QStringLiteral("Feet");
    case kScaleBarUnitsMiles: return QStringLiteral("Miles");
    case kScaleBarUnitsNauticalMiles: return QStringLiteral("Nautical Miles");
    default: return QStringLiteral("Meters");
    }
}

// A distance as the labels show it, in the user's locale.
QString distanceLabel(double distance) { return QLocale().toString(distance, 'g', 12); }

// These checks serve both the setters and loadSurround(), so a stored page can hold just what a
// caller may set. The style check accepts everything between its two constants; a style in that
// range without a case in draw() is painted by the default one.
bool validStyle(int32_t s) { return s >= kScaleBarAlternating && s <= kScaleBarCrossedLine; }
bool validUnits(int32_t u) { return u >= kScaleBarUnitsAutomatic && u <= kScaleBarUnitsNauticalMiles; }
bool validDivisions(int32_t d) { return d >= 1 && d <= 20; }
// 0 and 1 both leave the first division whole, since draw() splits it only from 2 upwards.
bool validSubdivisions(int32_t d) { return d >= 0 && d <= 20; }
// 0 leaves the step to layOut(); any other value is a step in divisions.
bool validLabelEvery(int32_t n) { return n >= 0 && n <= 20; }
bool validUnitPlace(int32_t p) { return p == kScaleBarUnitAfterBar || p == kScaleBarUnitBelowBar; }

}  // namespace

void ScaleBarElement::setStyle(int32_t style)
{
    // The check comes first, so a refused value leaves both the setting and dirty_ as they were.
    // The other checked setters keep the same order.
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

void ScaleBarElement::setSubdivisions(int32_t count)
{
    if (!validSubdivisions(count))
        throw kv::com::ComError(E_INVALIDARG, IScaleBarElement::iid, "A division is split into at most 20 parts.");
    subdivisions_ = count;
    dirty_ = true;
}

void ScaleBarElement::setLabelEvery(int32_t every)
{
    if (!validLabelEvery(every))
        throw kv::com::ComError(E_INVALIDARG, IScaleBarElement::iid, "Distances are written every 1 to 20 divisions, or 0.");
    labelEvery_ = every;
    dirty_ = true;
}

void ScaleBarElement::setUnitPlace(int32_t place)
{
    if (!validUnitPlace(place)) throw kv::com::ComError(E_INVALIDARG, IScaleBarElement::iid, "No such place for the unit's name.");
    unitPlace_ = place;
    dirty_ = true;
}

void ScaleBarElement::setColor(uint32_t colorref)
{
    // Only the low 24 bits are colour; a high byte is dropped rather than refused, so 0xFF102030
    // is stored as 0x102030.
    color_ = colorref & 0xFFFFFF;
    dirty_ = true;
}

ScaleBarElement::Measure ScaleBarElement::measureIn(double room)
{
    Measure m;
    const double perUnit = groundMetresPerPageUnit();
    // Written as negations so that NaN is caught along with zero and negative values. The Measure
    // returned then has length 0 and metres as its unit, whatever units_ says; callers take length
    // 0 to mean that there is no bar.
    if (!(perUnit > 0) || !(room > 0)) return m;
    m.units = units_;
    // The choice rests on the whole box and not on room, so the unit stays the same while
    // measure() retries with less room. A box 100 mm wide at 25 m to the millimetre gives 100 *
    // 0.75 * 25 = 1875 m, hence kilometres; at 10 m it gives 750 m, hence metres.
    if (m.units == kScaleBarUnitsAutomatic)
        m.units = (box_.maxx - box_.minx) * kBarShare * perUnit >= 1000 ? kScaleBarUnitsKilometres : kScaleBarUnitsMetres;
    const double unitMetres = metresOf(m.units);
    // The single division is rounded, not the whole bar, so that each label is a multiple of a
    // round step. With 75 mm of room at 25 m to the millimetre and 4 divisions, 1.875 km / 4 =
    // 0.46875 km goes in. Were that rounded to 0.4, the distance would be 1.6 km and the length
    // 1600 / 25 = 64 mm.
    const double division = RoundDownToNiceNumber(room * perUnit / unitMetres / divisions_);
    m.distance = division * divisions_;
    m.length = m.distance * unitMetres / perUnit;
    return m;
}

// At size factor 1, 8 points are about 2.82 mm, so the 0.45 share takes over in boxes lower than
// about 6.3 mm: one 4 mm high gets type of 1.8 mm.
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
    // The first and last distances are centred on the bar's ends, so half of each sticks out. This
    // sum has to mirror layOut(), which starts the bar half a zero's width in, and draw(), which
    // puts the unit's name half a type size after the last distance.
    const double ends = first / 2 + m.length + last / 2;
    if (unitPlace_ == kScaleBarUnitBelowBar) return std::max(ends, fm.horizontalAdvance(unitName(m.units)) * toPage);
    return ends + typeSize() / 2 + fm.horizontalAdvance(unitName(m.units)) * toPage;
}

ScaleBarElement::Measure ScaleBarElement::measure()
{
    // The bar takes at most its share of the box; the distances and the
    // unit's name must fit beside it, so a long name or distance shortens it.
    const double width = box_.maxx - box_.minx;
    double room = width * kBarShare;
    Measure m = measureIn(room);
    // Each pass takes the excess off the bar's length and rounds down again. If a 64 mm bar needs
    // 106 mm with its writing in a 100 mm box, the next room is 64 - 6 = 58 mm. A room of zero or
    // less yields length 0, which ends the loop; the count bounds the passes, because shorter bars
    // also change the width of the labels.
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
    // No scale to draw at, or a box under 4 pixels either way. out is only partly filled then, so
    // callers must not use it after false.
    if (out.m.length <= 0 || device.width() < 4 || device.height() < 4) return false;
    const double pixelsPerUnit = device.width() / (box_.maxx - box_.minx);
    // Labels on top, the bar below them.
    out.fontPx = typeSize() * pixelsPerUnit;
    out.font = QFont(QStringLiteral("Sans Serif"));
    // The cast cuts off the fraction and could reach 0, which is no valid pixel size for a QFont;
    // hence the floor of 1.
    out.font.setPixelSize(std::max(1, int(out.fontPx)));
    const QFontMetricsF fm(out.font);
    const double step = out.m.distance / divisions_;
    // Multiplying from zero avoids adding up rounding errors, and the 12 digits of distanceLabel()
    // hide what is left: 0.1 * 3 is not exactly 0.3 in binary but is written as 0.3.
    auto label = [&](int i) { return distanceLabel(step * i); };
    const double x0 = device.left() + fm.horizontalAdvance(label(0)) / 2;
    const double length = out.m.length * pixelsPerUnit;
    const double labelBottom = device.top() + fm.height();
    // The unit's name under the bar takes a line of its own.
    const double below = unitPlace_ == kScaleBarUnitBelowBar ? fm.height() : 0;
    // The bar takes the height left under the labels, less a 2 pixel gap and the unit's line, but
    // no more than 0.8 of the type size. In a crowded box the remainder can be negative, so 2
    // pixels is the least.
    const double barHeight = std::max(2.0, std::min(device.bottom() - labelBottom - 2 - below, out.fontPx * 0.8));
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
    // A step the user chose is kept, clear or not.
    const int firstEvery = labelEvery_ > 0 ? labelEvery_ : divisions_ <= 5 ? 1 : divisions_;
    const int lastEvery = labelEvery_ > 0 ? labelEvery_ : divisions_;
    // With no step set, up to 5 divisions try 1, 2, 3 and so on; at a step equal to divisions_ the
    // inner loop has nothing to place, so the search ends with the two ends alone. From 6
    // divisions on it starts there. A step set by the user gets a single pass.
    for (int every = firstEvery; every <= lastEvery; ++every) {
        out.labels.clear();
        bool clear = true;
        for (int i = every; i < divisions_ && clear; i += every) {
            DistanceLabel l{label(i), rectOf(i, label(i))};
            // Short of the end by less than a step, the last one gives way
            // to the end; a step that lands on the end must clear it.
            if (l.rect.right() + gap > endRect.left()) {
                // With 5 divisions at every second, 4 may be left out because 4 + 2 passes 5. With
                // 4 divisions, 2 + 2 lands on the end, so a crowded 2 rejects the step.
                clear = i + every > divisions_;
                break;
            }
            // The zero joins the list only after this loop, so the first label is measured against
            // the zero's rectangle directly.
            const double previousRight = out.labels.empty() ? rectOf(0, label(0)).right() : out.labels.back().rect.right();
            clear = l.rect.left() >= previousRight + gap;
            out.labels.push_back(std::move(l));
        }
        if (clear) break;
    }
    // The start's zero, unless even that would run into the end.
    if (rectOf(0, label(0)).right() + gap <= (out.labels.empty() ? endRect.left() : out.labels.front().rect.left()))
        out.labels.insert(out.labels.begin(), DistanceLabel{label(0), rectOf(0, label(0))});
    // The end is written whatever else gave way, and stays last: draw() reads labels.back() to
    // place the unit's name.
    out.labels.push_back(DistanceLabel{endText, endRect});
    return true;
}

std::vector<ScaleBarElement::DistanceLabel> ScaleBarElement::distanceLabels(IDisplay* display)
{
    Layout layout;
    // A null display and a bar that cannot be laid out both give an empty list.
    return display && layOut(display, layout) ? layout.labels : std::vector<DistanceLabel>{};
}

void ScaleBarElement::draw(IDisplay* display, ICancelTracker*)
{
    QPainter* painter = display ? display->painter() : nullptr;
    if (!painter) return;
    // The background is painted before the layout is known, so it shows even when there is no bar
    // to draw.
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
    const QColor ink = colorFromRef(color_);
    painter->setPen(QPen(ink, pen));
    // The parts of the bar: the first division split into its subdivisions.
    std::vector<QRectF> parts;
    // With 4 divisions and 2 subdivisions there are 5 parts: two half-width ones, then three whole
    // divisions. The styles below depend on this left-to-right order.
    const int32_t firstParts = subdivisions_ > 1 ? subdivisions_ : 1;
    for (int i = 0; i < firstParts; ++i)
        parts.emplace_back(bar.left() + i * part / firstParts, bar.top(), part / firstParts, bar.height());
    for (int i = 1; i < divisions_; ++i) parts.emplace_back(bar.left() + i * part, bar.top(), part, bar.height());
    const auto tick = [&](double x, double top, double bottom) { painter->drawLine(QPointF(x, top), QPointF(x, bottom)); };
    switch (style_) {
    case kScaleBarAlternating:
    // Both styles outline every part with the pen; hollow fills them all white, alternating inks
    // the even ones, beginning with the first part.
    case kScaleBarHollow:
        for (size_t i = 0; i < parts.size(); ++i) {
            painter->setBrush(style_ == kScaleBarAlternating && i % 2 == 0 ? QBrush(ink) : QBrush(Qt::white));
            painter->drawRect(parts[i]);
        }
        break;
    case kScaleBarDoubleAlternating:
        for (size_t i = 0; i < parts.size(); ++i) {
            const QRectF& r = parts[i];
            const double half = r.height() / 2;
            painter->setBrush(i % 2 == 0 ? QBrush(ink) : QBrush(Qt::white));
            painter->drawRect(QRectF(r.left(), r.top(), r.width(), half));
            // The lower half takes the opposite fill, giving a chequered bar two rows high.
            painter->setBrush(i % 2 == 0 ? QBrush(Qt::white) : QBrush(ink));
            painter->drawRect(QRectF(r.left(), r.top() + half, r.width(), half));
        }
        break;
    case kScaleBarSingle:
        painter->setBrush(ink);
        painter->drawRect(QRectF(bar.left(), bar.top() + bar.height() / 4, bar.width(), bar.height() / 2));
        for (const QRectF& r : parts) tick(r.left(), r.top(), r.bottom());
        // The parts tick only their left edges, so the bar's right end needs a tick of its own.
        tick(bar.right(), bar.top(), bar.bottom());
        break;
    case kScaleBarCrossedLine: {
        const double middle = bar.center().y();
        painter->drawLine(QPointF(bar.left(), middle), QPointF(bar.right(), middle));
        for (const QRectF& r : parts) tick(r.left(), r.top(), r.bottom());
        tick(bar.right(), bar.top(), bar.bottom());
        break;
    }
    default:
        painter->drawLine(QPointF(bar.left(), bar.bottom()), QPointF(bar.right(), bar.bottom()));
        // Subdivision ticks are half as tall as the divisions'.
        for (size_t i = 0; i < parts.size(); ++i) {
            // Part 0 and those from firstParts on begin a division. With 4 subdivisions, parts 1
            // to 3 get the short ticks and part 4 opens the second division.
            const bool division = i == 0 || i >= size_t(firstParts);
            tick(parts[i].left(), division ? bar.top() : bar.center().y(), bar.bottom());
        }
        tick(bar.right(), bar.top(), bar.bottom());
        break;
    }
    for (const DistanceLabel& l : layout.labels) painter->drawText(l.rect, Qt::AlignCenter, l.text);
    if (unitPlace_ == kScaleBarUnitBelowBar) {
        // Centred under the bar, as wide as it needs.
        painter->drawText(QRectF(bar.center().x() - device.width(), bar.bottom() + 1, 2 * device.width(), fm.height()),
                          Qt::AlignHCenter | Qt::AlignTop, unitName(layout.m.units));
    } else {
        // The last distance is centred on the bar's end, so the name starts beyond its right half
        // plus half a type size. It is left out if that point lies past the box.
        const double unitLeft = bar.right() + layout.labels.back().rect.width() / 2 + layout.fontPx / 2;
        if (unitLeft < device.right())
            painter->drawText(QRectF(unitLeft, bar.top() - fm.height() / 2, device.right() - unitLeft, fm.height() * 2),
                              Qt::AlignLeft | Qt::AlignVCenter, unitName(layout.m.units));
    }
    painter->restore();
}

void ScaleBarElement::saveSurround(pugi::xml_node e)
{
    e.append_attribute("style") = style_;
    e.append_attribute("units") = units_;
    e.append_attribute("divisions") = divisions_;
    e.append_attribute("subdivisions") = subdivisions_;
    e.append_attribute("labelEvery") = labelEvery_;
    e.append_attribute("unitPlace") = unitPlace_;
    cartoxml::writeColor(e, "color", color_);
}

void ScaleBarElement::loadSurround(pugi::xml_node e)
{
    // These fallbacks equal the member initialisers in the class, so a missing attribute gives the
    // same setting as a new element; change both together.
    const int32_t style = cartoxml::readInt(e, "style", kScaleBarAlternating);
    const int32_t units = cartoxml::readInt(e, "units", kScaleBarUnitsAutomatic);
    const int32_t divisions = cartoxml::readInt(e, "divisions", 4);
    if (!validStyle(style) || !validUnits(units) || !validDivisions(divisions))
        cartoxml::fail("A scale bar's style, units or divisions are out of range.");
    // Pages saved before these settings existed read as they were drawn then.
    const int32_t subdivisions = cartoxml::readInt(e, "subdivisions", 0);
    const int32_t labelEvery = cartoxml::readInt(e, "labelEvery", 0);
    const int32_t unitPlace = cartoxml::readInt(e, "unitPlace", kScaleBarUnitAfterBar);
    if (!validSubdivisions(subdivisions) || !validLabelEvery(labelEvery) || !validUnitPlace(unitPlace))
        cartoxml::fail("A scale bar's subdivisions, label step or unit place are out of range.");
    // Members are assigned only after both groups of values have passed their checks.
    subdivisions_ = subdivisions;
    labelEvery_ = labelEvery;
    unitPlace_ = unitPlace;
    color_ = cartoxml::readColor(e, "color", 0) & 0xFFFFFF;
    style_ = style;
    units_ = units;
    divisions_ = divisions;
}

}  // namespace kv::engine
