/*
 * Turns the drawings of an old page layout into page elements and sets up the page they stand on.
 * applyLegacyLayout leads: it sets the page up, makes the drawings in their stored order, and ties
 * legends, arrows and scale bars to map frames once the frames exist. makeLegacyElement picks the
 * element for a drawing's kind, with small functions translating stored codes into today's
 * constants. Settings and drawings that are reported as lost become lines in leftOut, and a
 * drawing that throws does not stop the ones after it.
 */
#include "legacy/LegacyLayoutConversion.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "engine/carto/ISymbol.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/ITextLayout.h"
#include "engine/elements/LegendElement.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/elements/NorthArrowElement.h"
#include "engine/elements/PointElements.h"
#include "engine/elements/ScaleBarElement.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "layout/CLayoutView.h"
#include "layout/LayoutPageSetup.h"
#include "layout/PaperSizes.h"
#include "legacy/LegacySymbolConversion.h"
#include "platform/com/ComError.h"
#include "platform/com/Activation.h"
#include "platform/com/AsciiChars.h"

namespace kv::legacy {

namespace {

using kv::com::ComPtr;

// The cast is settled at compile time, so T has to derive from IMapElement; interfaces an element
// may lack are asked for with query instead.
template <class T>
ComPtr<IMapElement> asElement(const ComPtr<T>& element)
{
    return ComPtr<IMapElement>(static_cast<IMapElement*>(element.get()));
}

// What every element takes from the common record.
void setUpPageElement(IMapElement* element, const LegacyDrawObject& d)
{
    // Only the low 16 bits are taken over: 0x12345 becomes 0x2345.
    element->setFlags(static_cast<uint32_t>(d.flags) & 0xFFFF);
    element->setName(d.name.toStdString());
}

// The corners may be stored in either order, so each axis is sorted first: left 50 and right 10
// give a box from 10 to 50.
ComPtr<IEnvelope> boxOf(const LegacyRectangle& r)
{
    return kv::engine::makeEnvelope(std::min(r.left, r.right), std::min(r.bottom, r.top), std::max(r.left, r.right),
                                    std::max(r.bottom, r.top));
}

double centreX(const LegacyRectangle& r) { return (r.left + r.right) * 0.5; }
double centreY(const LegacyRectangle& r) { return (r.bottom + r.top) * 0.5; }

// "L6 106, L9 109" of the values that are not 0, with their names.
QString namedValues(const std::vector<std::pair<QString, int32_t>>& values)
{
    // The result is empty when every value is 0, which callers use to leave out the whole message.
    QStringList named;
    for (const auto& [name, value] : values)
        if (value != 0) named << QStringLiteral("%1 %2").arg(name).arg(value);
    return named.join(QStringLiteral(", "));
}

// Copies the bytes in the machine's own order. legacyPolygonWkb announces little-endian data, so
// the two agree on a little-endian machine.
void putUint32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void putDouble(std::vector<uint8_t>& out, double v)
{
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
}

// The drawing's kind and box decide how the text is placed: wrapped in a box or standing at one
// point. Callout settings come last and apply to free texts only, so a rectangle's text never gets
// a leader here.
ComPtr<IMapElement> makeText(const LegacyDrawObject& d)
{
    auto element = kv::com::make<kv::engine::TextElement>();
    setUpPageElement(static_cast<IMapElement*>(element.get()), d);
    const std::string text = d.text.text.toStdString();
    element->setText(text);
    element->setSymbol(makeLegacyTextSymbol(d.text.font).get());
    const LegacyRectangle& r = d.rect;
    const LegacyTextAlign align = legacyTextAlignment(d.text.alignment);
    element->setAlignment(align == LegacyTextAlign::Left    ? kTextAlignLeft
                          : align == LegacyTextAlign::Right ? kTextAlignRight
                                                            : kTextAlignCentre);
    const bool boxed = d.kind == LegacyDrawKind::RectText;
    // A rectangle without width or height has no room to wrap in, so its text is placed at a point
    // like a free one.
    if (boxed && std::abs(r.right - r.left) > 0 && std::abs(r.top - r.bottom) > 0) {
        // A text of a rectangle is wrapped in it.
        element->setTextBox({std::min(r.left, r.right), std::min(r.bottom, r.top), std::max(r.left, r.right), std::max(r.bottom, r.top)});
        element->setTextMode(kTextInBox);
    } else {
        // A free text stands on its box's edge or middle, as it is aligned.
        const double x = align == LegacyTextAlign::Left    ? std::min(r.left, r.right)
                         : align == LegacyTextAlign::Right ? std::max(r.left, r.right)
                                                           : centreX(r);
        // Only the horizontal place depends on the alignment. For a box from 10 to 50 the anchor
        // is at 10 for left, 50 for right and 30 for centre; vertically it is the middle each
        // time.
        element->setAnchor(x, centreY(r));
        element->setTextMode(kTextAtPoint);
    }
    if (d.kind == LegacyDrawKind::Text && d.text.textKind == 1) {
        // A callout: its box around the text, its leader to the anchor point.
        element->setBackgroundSymbol(makeLegacyFillSymbol(d.fill).get());
        element->setBackgroundKind(kTextCallout);
        element->setLeaderPoint(d.text.anchor.x, d.text.anchor.y);
        const std::array<int32_t, 4> box = legacyCalloutBox(d.text.margins);
        // The sign is dropped and the size capped at 99: a stored -5.5 is cut to -5 and becomes 5,
        // and 120 becomes 99. Converting to double before abs matters for the smallest int32,
        // whose positive counterpart does not fit an int32.
        const auto margin = [](int32_t v) { return std::min(99.0, std::abs(double(v))); };
        element->setMargins({margin(box[0]), margin(box[1]), margin(box[2]), margin(box[3])});
    }
    return asElement(element);
}

// Gives an empty pointer for a style outside 0 to 7, and the caller then places nothing. Otherwise
// the bar is filled from the record, and what it cannot take over is told in leftOut.
ComPtr<IMapElement> makeScaleBar(const LegacyDrawObject& d, const LegacyPageContext& context, QStringList& leftOut)
{
    const std::optional<LegacyScaleBarStyle> style = legacyScaleBarStyle(d.scale.style);
    if (!style) return {};
    auto bar = kv::com::make<kv::engine::ScaleBarElement>();
    setUpPageElement(static_cast<IMapElement*>(bar.get()), d);
    bar->setGeometry(boxOf(d.rect).get());
    bar->setSizeFactor(context.sizeFactor);
    bar->setStyle(legacyScaleBarLook(*style));
    // S1 divisions, S2 parts of the first one, S3 the step of the written
    // distances; a value the bar cannot draw leaves the bar's own choice.
    const LegacyDrawScale& s = d.scale;
    // A 0 counts as not set and passes without a message. A count such as 25 is outside 1 to 20,
    // so the bar keeps its own number and the message names both.
    if (s.s1 >= 1 && s.s1 <= 20) bar->setDivisions(s.s1);
    else if (s.s1 != 0)
        leftOut << QStringLiteral("The %1 divisions of the scale bar \"%2\": it shows %3").arg(s.s1).arg(d.name).arg(bar->divisions());
    // Unlike the divisions, 0 is a valid setting for these two and is passed on.
    if (s.s2 >= 0 && s.s2 <= 20) bar->setSubdivisions(s.s2);
    if (s.s3 >= 0 && s.s3 <= 20) bar->setLabelEvery(s.s3);
    bar->setUnitPlace(s.flag != 0 ? kScaleBarUnitBelowBar : kScaleBarUnitAfterBar);
    bar->setColor(uint32_t(s.colour));
    // Only the value belonging to the style's own family is looked at: style 4 is of kind A, so
    // valueA is named and valueB is ignored even when it holds a number.
    if (const QString values =
            namedValues({{QStringLiteral("U"), s.unitValue},
                         {style->kindA ? QStringLiteral("A") : QStringLiteral("B"), style->kindA ? s.valueA : s.valueB}});
        !values.isEmpty())
        leftOut << QStringLiteral("The scale bar \"%1\" of the page: its values %2 have no counterpart in a scale bar of "
                                  "this program")
                       .arg(d.name, values);
    switch (d.scale.units) {
    case 0: bar->setUnits(kScaleBarUnitsMetres); break;
    case 1: bar->setUnits(kScaleBarUnitsKilometres); break;
    case 2: bar->setUnits(kScaleBarUnitsFeet); break;
    case 3: bar->setUnits(kScaleBarUnitsMiles); break;
    case 4: bar->setUnits(kScaleBarUnitsNauticalMiles); break;
    default:
        // Codes other than 0 to 4 come here. They have no label either, so the message falls back
        // to the number, for example "code 7".
        bar->setUnits(kScaleBarUnitsAutomatic);
        leftOut << QStringLiteral("The units of the scale bar \"%1\" (%2): it shows metres or kilometres")
                       .arg(d.name, legacyScaleBarUnitLabel(d.scale.units).isEmpty()
                                        ? QStringLiteral("code %1").arg(legacyScaleBarUnitCode(d.scale.units), 0, 'f', 0)
                                        : legacyScaleBarUnitLabel(d.scale.units));
        break;
    }
    return asElement(bar);
}

}  // namespace

// Writes the first part of the shape as WKB: a polygon with one ring when the stored value is not
// 0, else a line. An empty result means there is nothing to draw, and makeLegacyElement tests for
// that before it creates an element.
std::vector<uint8_t> legacyPolygonWkb(const LegacyPolyPolygon& polygon)
{
    std::vector<uint8_t> wkb;
    if (polygon.parts.empty()) return wkb;
    std::vector<LegacyPoint> points = polygon.parts.front();
    const bool closed = polygon.value != 0;
    if (points.size() < (closed ? 3u : 2u)) return wkb;
    // A WKB ring must end on its first point. A triangle stored with 3 points gets a fourth here,
    // while a ring already closed is left alone.
    if (closed && (points.front().x != points.back().x || points.front().y != points.back().y))
        points.push_back(points.front());
    // Catches what the first count let through: three points whose last repeats the first are not
    // extended above and enclose no area.
    if (closed && points.size() < 4) return wkb;
    // The polygon header takes 13 bytes: 1 for the byte order and 4 each for type, ring count and
    // point count. Each point adds two doubles, so a closed triangle needs 13 + 16 * 4 = 77 bytes.
    // A line has no ring count and needs 4 fewer.
    wkb.reserve(13 + 16 * points.size());
    wkb.push_back(1);  // little-endian
    // In WKB 3 is a polygon and 2 a line string; only the polygon carries the ring count that
    // follows.
    putUint32(wkb, closed ? 3 : 2);
    if (closed) putUint32(wkb, 1);
    putUint32(wkb, static_cast<uint32_t>(points.size()));
    for (const LegacyPoint& p : points) {
        putDouble(wkb, p.x);
        putDouble(wkb, p.y);
    }
    return wkb;
}

// Builds one sentence about the frame settings that are lost, or returns an empty string when none
// is set. Options and properties of 0 count as not set, and the frame text counts only when it
// names a font.
QString legacyMapFrameLeftOut(const LegacyDrawObject& d)
{
    const LegacyDrawView& v = d.view;
    QStringList parts, options, properties;
    for (size_t i = 0; i < v.options.size(); ++i)
        if (v.options[i] != 0) options << QStringLiteral("V%1 %2").arg(i + 1).arg(v.options[i]);
    for (size_t i = 0; i < v.properties.size(); ++i)
        if (v.properties[i] != 0)
            properties << QStringLiteral("P%1 %2").arg(i + 1).arg(QString::number(v.properties[i], 'g', 15));
    if (!options.isEmpty()) parts << QStringLiteral("its options (%1)").arg(options.join(QStringLiteral(", ")));
    if (!properties.isEmpty()) parts << QStringLiteral("its properties (%1)").arg(properties.join(QStringLiteral(", ")));
    const LegacyTextSymbol& t = v.frameSymbol;
    if (!t.faceName.isEmpty())
        parts << QStringLiteral("its frame text (%1, height %2, colour %3)").arg(t.faceName).arg(t.height).arg(t.colour);
    if (parts.isEmpty()) return {};
    // Taking the last part off first lets the others be joined by commas and the last by "and". It
    // also settles the verb: if nothing remains there was one part and the sentence says "has",
    // otherwise "have".
    const QString last = parts.takeLast();
    const QString name = v.frameName.isEmpty() ? d.name : v.frameName;
    return QStringLiteral("The map frame \"%1\" of the page: %2 %3 no counterpart in a map frame of this program")
        .arg(name, parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last,
             parts.isEmpty() ? QStringLiteral("has") : QStringLiteral("have"));
}

// Any code besides 1 and 2, including 0 and negative ones, is centred.
LegacyTextAlign legacyTextAlignment(int32_t stored)
{
    if (stored == 1) return LegacyTextAlign::Left;
    if (stored == 2) return LegacyTextAlign::Right;
    return LegacyTextAlign::Centre;
}

std::array<int32_t, 4> legacyCalloutBox(const std::array<double, 4>& values)
{
    std::array<int32_t, 4> box{};
    for (size_t i = 0; i < 4; ++i) {
        const double v = std::trunc(values[i]);
        // Converting a double outside the int32 range is undefined in C++, so the value is clamped
        // first: 1e12 gives 2147483647. NaN and infinity give 0. The cut is towards zero, so -3.9
        // gives -3.
        box[i] = std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
    }
    return box;
}

// Splits the eight stored codes into two families of four, told apart by kindA, each with the
// variants 0, 1, 2 and 99. makeScaleBar uses the family to choose which stored value to report,
// and legacyScaleBarLook turns the pair into a look.
std::optional<LegacyScaleBarStyle> legacyScaleBarStyle(int32_t style)
{
    switch (style) {
    case 0: return LegacyScaleBarStyle{true, 0};
    case 1: return LegacyScaleBarStyle{false, 1};
    case 2: return LegacyScaleBarStyle{false, 0};
    case 3: return LegacyScaleBarStyle{false, 99};
    case 4: return LegacyScaleBarStyle{true, 2};
    case 5: return LegacyScaleBarStyle{true, 1};
    case 6: return LegacyScaleBarStyle{false, 2};
    case 7: return LegacyScaleBarStyle{true, 99};
    default: return std::nullopt;
    }
}

QString legacyScaleBarUnitLabel(int32_t units)
{
    switch (units) {
    case 0: return QStringLiteral("Meters");
    case 1: return QStringLiteral("Kilometers");
    case 2: return QStringLiteral("Feet");
    case 3: return QStringLiteral("Miles");
    case 4: return QStringLiteral("Nautical Miles");
    default: return {};
    }
}

// Going through uint32_t shows a negative code as the unsigned number with the same bits: -1 gives
// 4294967295. A double holds each of these exactly.
double legacyScaleBarUnitCode(int32_t units) { return static_cast<double>(static_cast<uint32_t>(units)); }

// Four looks of the old program's eight pairs are not told apart: variant 99 shares the default
// look of its family with variant 0 in kind A and with variant 1 in the other. Style code 5, which
// is {true, 1}, ends as the double alternating bar.
int32_t legacyScaleBarLook(const LegacyScaleBarStyle& style)
{
    if (style.kindA) {
        switch (style.variant) {
        case 1: return kScaleBarDoubleAlternating;
        case 2: return kScaleBarHollow;
        default: return kScaleBarAlternating;
        }
    }
    switch (style.variant) {
    case 0: return kScaleBarLine;
    case 2: return kScaleBarCrossedLine;
    default: return kScaleBarSingle;
    }
}

// Starts from the defaults of LegendFormat and replaces a size only when the stored one is in
// range, so a damaged value leaves a legend that can still be drawn.
LegendFormat legacyLegendFormat(const LegacyDrawLegend& legend)
{
    const std::array<int32_t, 11>& v = legend.values;
    LegendFormat f;
    // L1 and L10 are flags kept in 16 bits.
    f.titleShown = (v[0] & 0xFFFF) != 0;
    // An alignment outside 0 to 2 becomes 0 instead of keeping the default.
    f.titleAlign = v[1] >= 0 && v[1] <= 2 ? v[1] : 0;
    // Swatch sizes and the gap in points; one the legend cannot draw keeps its default.
    if (v[2] >= 1 && v[2] <= kLegendMaxPatch) f.patchWidth = v[2];
    if (v[3] >= 1 && v[3] <= kLegendMaxPatch) f.patchHeight = v[3];
    if (v[4] >= 0 && v[4] <= kLegendMaxGap) f.rowGap = v[4];
    // Before L10 was stored the old legend named its layers.
    if (legend.full) f.layerNamesShown = (v[9] & 0xFFFF) != 0;
    return f;
}

// Makes the element for one drawing but does not add it to the page; the caller does. An empty
// result is not always a loss: groups and tables are handled elsewhere and give no message, while
// an embedded object or a shape with too few points also leaves a line in leftOut.
ComPtr<IMapElement> makeLegacyElement(const LegacyDrawObject& d, const LegacyPageContext& context, QStringList& leftOut)
{
    switch (d.kind) {
    case LegacyDrawKind::Group:
        // Its members are drawings of the same list, made by themselves.
        return {};
    case LegacyDrawKind::Ole:
        leftOut << QStringLiteral("An embedded object of the page%1: embedded objects of the old program cannot be shown")
                       .arg(d.name.isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(d.name));
        return {};
    case LegacyDrawKind::Table:
        // Made by the page from its layer (applyLegacyLayout).
        return {};
    case LegacyDrawKind::Rect: {
        auto element = kv::com::make<kv::engine::RectangleElement>();
        setUpPageElement(static_cast<IMapElement*>(element.get()), d);
        element->setGeometry(boxOf(d.rect).get());
        element->setShape(d.shape != 0 ? kShapeEllipse : kShapeRectangle);
        element->setSymbol(makeLegacyFillSymbol(d.fill).get());
        return asElement(element);
    }
    case LegacyDrawKind::Poly: {
        const std::vector<uint8_t> wkb = legacyPolygonWkb(d.polygon);
        if (wkb.empty()) {
            // The count is taken again from the stored points, because the empty WKB does not say
            // whether there were none or just too few, and the two get different messages.
            const size_t points = d.polygon.parts.empty() ? 0 : d.polygon.parts.front().size();
            const QString named = d.name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(d.name);
            if (points == 0)
                leftOut << QStringLiteral("A line or polygon%1 of the page without points").arg(named);
            else
                leftOut << QStringLiteral("The %1%2 of the page: %3 points are too few to draw it")
                               .arg(d.polygon.value != 0 ? QStringLiteral("polygon") : QStringLiteral("line"), named)
                               .arg(points);
            return {};
        }
        auto element = kv::com::make<kv::engine::GeometryElement>();
        setUpPageElement(static_cast<IMapElement*>(element.get()), d);
        element->setShape(kv::engine::makeGeometryFactory()->createFromWkb(wkb.data(), wkb.size(), nullptr).get());
        // A closed shape is filled, an open one drawn with the line symbol.
        if (d.polygon.value != 0)
            element->setSymbol(makeLegacyFillSymbol(d.fill).get());
        else
            element->setSymbol(makeLegacyLineSymbol(d.line).get());
        return asElement(element);
    }
    case LegacyDrawKind::Mark: {
        auto element = kv::com::make<kv::engine::MarkerElement>();
        setUpPageElement(static_cast<IMapElement*>(element.get()), d);
        element->setSymbol(makeLegacyPointSymbol(d.marker).get());
        // A marker has a position and no box of its own, so it goes to the middle of the old one.
        element->setPosition(centreX(d.rect), centreY(d.rect));
        return asElement(element);
    }
    case LegacyDrawKind::Text:
    case LegacyDrawKind::RectText:
        return makeText(d);
    case LegacyDrawKind::North: {
        auto arrow = kv::com::make<kv::engine::NorthArrowElement>();
        setUpPageElement(static_cast<IMapElement*>(arrow.get()), d);
        arrow->setGeometry(boxOf(d.rect).get());
        // The old arrow was a character of a font, turned by its angle; a
        // project older than fonts for arrows shows the program's arrow.
        if (!d.north.fontName.isEmpty()) {
            auto marker = kv::com::createInstance<ICharacterMarkerSymbol>(kv::engine::CLSID_CharacterMarkerSymbol);
            marker->setFontName(d.north.fontName.toStdString());
            // The character is kept in the low 16 bits; the rest of the stored number is masked
            // off.
            marker->setCharacterIndex(d.north.character & 0xFFFF);
            marker->setColor(uint32_t(d.north.colour));
            // An angle that is NaN or infinite is replaced by 0, so the arrow is drawn unturned.
            marker->setAngle(std::isfinite(d.north.angle) ? d.north.angle : 0);
            arrow->setMarker(marker.query<IMarkerSymbol>().get());
        }
        // As tall as the old box was wide (points from millimetres).
        const double width = std::abs(d.rect.right - d.rect.left);
        // An inch is 72 points or 25.4 millimetres, so a box 20 wide gives about 56.7 points. A
        // box without width leaves the arrow's own size.
        if (width > 0) arrow->setSize(width * 72.0 / 25.4);
        return asElement(arrow);
    }
    case LegacyDrawKind::Scale:
        return makeScaleBar(d, context, leftOut);
    case LegacyDrawKind::Legend: {
        auto legend = kv::com::make<kv::engine::LegendElement>();
        setUpPageElement(static_cast<IMapElement*>(legend.get()), d);
        legend->setGeometry(boxOf(d.rect).get());
        // The old legend stood on its fill symbol.
        legend->setSymbol(makeLegacyFillSymbol(d.fill).get());
        legend->setTitle(d.legend.title.toStdString());
        // The factor comes from the page the legend will stand on: applyLegacyLayout measures it
        // before it makes any element.
        legend->setSizeFactor(context.sizeFactor);
        legend->setFormat(legacyLegendFormat(d.legend));
        legend->setTitleSymbol(makeLegacyTextSymbol(d.legend.titleSymbol).get());
        legend->setItemSymbol(makeLegacyTextSymbol(d.legend.itemSymbol).get());
        // L6 to L9 and L11: settings of the old legend whose meaning is not known.
        const std::array<int32_t, 11>& v = d.legend.values;
        // The values are named only for a legend stored in full. The labels count from 1 and the
        // array from 0, so L6 is v[5].
        if (const QString values = namedValues({{QStringLiteral("L6"), v[5]}, {QStringLiteral("L7"), v[6]},
                                                {QStringLiteral("L8"), v[7]}, {QStringLiteral("L9"), v[8]},
                                                {QStringLiteral("L11"), v[10]}});
            d.legend.full && !values.isEmpty())
            leftOut << QStringLiteral("The legend \"%1\" of the page: its values %2 have no counterpart in a legend of this "
                                      "program")
                           .arg(d.name, values);
        return asElement(legend);
    }
    case LegacyDrawKind::View: {
        auto frame = kv::com::make<kv::engine::MapFrameElement>();
        setUpPageElement(static_cast<IMapElement*>(frame.get()), d);
        frame->setGeometry(boxOf(d.rect).get());
        frame->setSymbol(makeLegacyLineSymbol(d.line).get());
        // Every old frame shows the one map of the import.
        frame->setMap(context.map.get());
        frame->setMapId(context.mapId);
        // Without a known extent the frame is left with whatever it has by itself.
        if (context.mapExtent) frame->setMapExtent(*context.mapExtent);
        // A frame here is its box, border and map: the old frame's own
        // settings have nowhere to go, and the user hears each of them.
        if (const QString told = legacyMapFrameLeftOut(d); !told.isEmpty()) leftOut << told;
        return asElement(frame);
    }
    }
    return {};
}

namespace {

// The imported layer whose table is the old table's file, compared ignoring
// case as the old program's file system did: a layer's own data, or the
// table beside it of the same name (a shape file's attributes).
ComPtr<IMapLayer> tableLayerFor(const QString& tablePath, const std::vector<ComPtr<IMapLayer>>& layers)
{
    const std::string wanted = tablePath.toStdString();
    for (const ComPtr<IMapLayer>& layer : layers) {
        auto status = layer.query<ILayerStatus>();
        // A layer that does not report a data source cannot be matched and is passed over.
        if (!status || status->dataSource().empty()) continue;
        const QString source = QString::fromStdString(status->dataSource());
        const QFileInfo info(source);
        // Only the last suffix is replaced: "/data/Towns.shp" gives "/data/Towns.dbf", and
        // "a.b.shp" gives "a.b.dbf". The first layer in the list that matches wins.
        const QString table = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".dbf");
        if (kv::com::asciiEqualsNoCase(source.toStdString(), wanted) || kv::com::asciiEqualsNoCase(table.toStdString(), wanted))
            return layer;
    }
    return {};
}

}  // namespace

// The order of the steps matters. The page gets its size and direction before its scale is
// measured for the elements, all drawings are made before any is tied to a frame, and the check
// for frames that went comes after the view has bound the layout. Without a view nothing is done.
void applyLegacyLayout(const LegacyLayoutView& layout, CLayoutView* view, const LegacyPageContext& context,
                       QStringList& leftOut)
{
    if (!view) return;
    if (layout.settings) {
        // This is a reference, so each assignment below changes the set-up itself. It must be
        // filled before FitPageToPaper is called on the view.
        kv::layout::LayoutPageSetup& setup = kv::layout::layoutPageSetup();
        setup.UseCustomPage = layout.settings->customPage != 0;
        // A paper or unit the program does not know keeps the set-up's own,
        // and the user hears of it.
        const int32_t paper = layout.settings->paperSize, unit = layout.settings->unit;
        if (paper >= 0 && paper < kv::layout::kStandardPaperCount) setup.Size = paper;
        else leftOut << QStringLiteral("The paper size %1 of the old page: the page set-up keeps %2")
                            .arg(paper).arg(kv::layout::StandardPaperName(setup.Size));
        setup.customWidth = layout.settings->customWidth;
        setup.customHeight = layout.settings->customHeight;
        if (unit >= 0 && unit <= 2) setup.Unit = unit;
        else leftOut << QStringLiteral("The page unit %1 of the old page: the page set-up keeps its unit").arg(unit);
        setup.customOrientation = layout.settings->landscape != 0 ? 1 : 0;
        setup.ShowPrinterMargin = layout.settings->printerMargin != 0;
    }
    if (layout.page) {
        // The page's y axis points up, so the height is top minus bottom. A rectangle of 0, 0,
        // 210, 297 gives 210 by 297; one without a positive width and height is refused and
        // reported.
        const double width = layout.page->right - layout.page->left;
        const double height = layout.page->top - layout.page->bottom;
        if (width > 0 && height > 0) view->setOwnPageSize(width, height);
        else leftOut << QStringLiteral("The size of the old page (%1 by %2): the page keeps its size").arg(width).arg(height);
    }
    view->setLandscape(layout.landscape != 0);
    view->FitPageToPaper();
    // The view may not have a graphics layer yet; it has to be there before the pointer is taken
    // below, which is used until the end without another check.
    if (!view->graphicsLayer()) view->OnInitialUpdate();
    IGraphicsLayer* page = view->graphicsLayer().get();

    LegacyPageContext here = context;
    // Set on a copy, since the caller's context is const; it is read after the page has been
    // fitted.
    here.sizeFactor = view->GetPageScaleToA4();
    // Pairs each drawing with its element for the binding and the final check. The plain pointers
    // stay valid because layout.drawings is not changed meanwhile, and the ComPtr keeps an element
    // alive even if the page drops it.
    std::vector<std::pair<const LegacyDrawObject*, ComPtr<IMapElement>>> made;
    for (const LegacyDrawObject& d : layout.drawings) {
        // One try for each drawing, so a failure costs that drawing and a line in leftOut while
        // the rest of the page is still made.
        try {
            if (d.kind == LegacyDrawKind::Table) {
                auto layer = tableLayerFor(d.tablePath, context.layers);
                const int32_t before = page->count();
                // The new table is fetched below as the page's last element, so exactly one must
                // have been added: with 4 before there must be 5 now, and the table is at index 4.
                if (!layer || !view->AddTableToLayout(layer.get(), nullptr, 1 << 20, {}) || page->count() != before + 1) {
                    leftOut << QStringLiteral("The table \"%1\" of the page: no imported layer reads it").arg(d.tablePath);
                    continue;
                }
                auto table = page->element(page->count() - 1);
                // The table then takes the place of the old one.
                table->setGeometry(boxOf(d.rect).get());
                made.emplace_back(&d, table);
                continue;
            }
            if (auto element = makeLegacyElement(d, here, leftOut)) {
                page->add(element.get());
                made.emplace_back(&d, element);
            }
        } catch (const std::exception& e) {
            leftOut << QStringLiteral("A drawing of the page (%1): %2")
                           .arg(QString::fromLatin1(legacyDrawClassName(d.kind)), QString::fromStdString(kv::com::errorText(e)));
        }
    }

    // Legends and north arrows follow the first map frame, a scale bar the
    // frame of its old frame's name.
    ComPtr<IMapElement> firstFrame;
    // Taken in the stored order of the drawings, not by size or name.
    for (const auto& [d, e] : made)
        if (d->kind == LegacyDrawKind::View) {
            firstFrame = e;
            break;
        }
    // A second pass is needed because a legend or scale bar may be stored before the frame it
    // belongs to.
    for (const auto& [d, e] : made) {
        auto surround = e.query<IMapSurround>();
        if (!surround) continue;
        // A scale bar whose frame's name matches no frame stays unbound.
        ComPtr<IMapElement> frame = d->kind == LegacyDrawKind::Scale ? ComPtr<IMapElement>() : firstFrame;
        // Names are compared exactly, including case, and the first frame that fits is taken.
        if (d->kind == LegacyDrawKind::Scale)
            for (const auto& [v, f] : made)
                if (v->kind == LegacyDrawKind::View && v->view.frameName == d->scale.frameName) {
                    frame = f;
                    break;
                }
        if (frame) {
            surround->setMapFrame(frame.get());
        } else if (d->kind != LegacyDrawKind::Scale) {
            // Legends and north arrows showed the map itself: without an old
            // frame they follow the frame the page makes for the map.
            if (auto binding = e.query<IMapFrameBinding>()) binding->setMapId(context.mapId);
        }
    }
    // Called after the frames are set above, so that it finds the ties already made.
    view->BindLayoutAfterLoad();
    // The page keeps one frame per map, its largest; every old frame showed
    // the import's one map, so the others went and the user hears of them.
    for (const auto& [d, e] : made) {
        if (d->kind != LegacyDrawKind::View) continue;
        bool kept = false;
        // Compares the objects themselves, as names need not be unique. Since made still holds
        // each element, the address of a dropped frame cannot have been reused by another one.
        for (int32_t i = 0; !kept && i < page->count(); ++i) kept = page->element(i).get() == e.get();
        if (!kept)
            leftOut << QStringLiteral("The map frame \"%1\" of the page: the map is shown in one frame, the largest of the old page")
                           .arg(d->view.frameName.isEmpty() ? d->name : d->view.frameName);
    }
}

}  // namespace kv::legacy
