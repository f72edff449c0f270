/*
 * Gives text and markers placed at a map point their drawing, bounds, transformation and XML form.
 * Positions are kept in map units and symbol sizes in points, so drawing or setDisplayScale has to
 * supply the map units per pixel and pixels per point that bounds() uses to join the two. A text
 * stands either at its anchor, sized by its font, or in a map box that wraps and clips its lines.
 * Its size in pixels is cached by drawing, and -1 means it has to be measured again. Changes made
 * through the setters set dirty_, while drawing and display scales do not, as neither is saved.
 */
#include "engine/elements/PointElements.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include "engine/carto/MarkerSymbols.h"
#include "engine/carto/TextSymbol.h"
#include "engine/elements/BoxElement.h"
#include "engine/elements/CalloutOutline.h"
#include "engine/geometry/Geometries.h"

namespace kv::engine {

namespace {

// Reduces a geometry to the centre of its extent: a point gives itself, a line from (0, 0) to (10,
// 4) gives (5, 2). A null or empty geometry throws with the caller's interface id.
WKSPoint pointOf(IGeometry* g, const IID& iid)
{
    if (!g || g->isEmpty()) throw kv::com::ComError(E_INVALIDARG, iid, "An element needs a geometry.");
    const WKSEnvelope e = g->extent2D();
    return {(e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2};
}

// Bounds are inclusive, and NaN is refused because both comparisons fail for it.
bool validMargin(double points) { return points >= 0 && points <= 99; }
bool validTextMode(int32_t m) { return m == kTextAtPoint || m == kTextInBox; }
// A range test, so it relies on the alignment constants being consecutive, with left the lowest
// and right the highest.
bool validAlignment(int32_t a) { return a >= kTextAlignLeft && a <= kTextAlignRight; }
// A usable box has finite sides and a width and height above zero. The all-zero box of a new text
// therefore counts as no box, which setTextMode relies on.
bool validTextBox(const WKSEnvelope& b)
{
    return std::isfinite(b.minx) && std::isfinite(b.miny) && std::isfinite(b.maxx) && std::isfinite(b.maxy) && b.maxx > b.minx &&
           b.maxy > b.miny;
}

// The text's lines, each paragraph broken between words so that no line is
// wider than width (a word wider than that keeps a line of its own).
std::vector<std::string> wrapLines(ITextSymbol* symbol, const std::string& text, double width)
{
    // When width fits "one two" but not "one two three", the text "one two three" followed by a
    // newline gives "one two", "three" and an empty line.
    std::vector<std::string> lines;
    size_t start = 0;
    // The test is <= and not <, so an empty text and the empty paragraph after a final newline
    // still yield a line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line;
        size_t at = start;
        while (at < end) {
            size_t space = text.find(' ', at);
            // The search may find a space in a later paragraph, so the word is cut at this
            // paragraph's end.
            if (space == std::string::npos || space > end) space = end;
            const std::string word = text.substr(at, space - at);
            const std::string longer = line.empty() ? word : line + ' ' + word;
            // An empty line takes its word whatever the width, so a word that is too wide is
            // placed rather than pushed on for ever.
            if (!line.empty() && symbol->measureText(longer).width() > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            // Steps over the space, which is dropped where the line breaks and put back by the
            // join above where it does not.
            at = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Infinity or NaN would spread from the position into bounds and the saved XML, so the point
// setters call this before they change a field.
void checkFinite(double x, double y, const IID& iid)
{
    if (!std::isfinite(x) || !std::isfinite(y)) throw kv::com::ComError(E_INVALIDARG, iid, "Coordinates must be finite.");
}

}  // namespace

// ---- TextElement ----

TextElement::TextElement() { symbol_ = kv::com::make<TextSymbol>(); }

// The geometry is the anchor alone, also for a text in a box; the box is reached through
// textBox().
kv::com::ComPtr<IGeometry> TextElement::geometry() { return makePoint(anchor_.x, anchor_.y); }

// Goes through setAnchor, so a text's box moves along and the coordinates are checked there.
void TextElement::setGeometry(IGeometry* g)
{
    const WKSPoint p = pointOf(g, IMapElement::iid);
    setAnchor(p.x, p.y);
}

// In box mode the stored box is the answer, without the background's margins. Otherwise the pixel
// size is turned into map units at the last known display scale, so the result changes with the
// scale. A callout is widened in both modes to take in its leader point.
WKSEnvelope TextElement::bounds()
{
    if (mode_ == kTextInBox) {
        WKSEnvelope b = textBox_;
        if (background_ == kTextCallout) {
            b.minx = std::min(b.minx, leader_.x);
            b.miny = std::min(b.miny, leader_.y);
            b.maxx = std::max(b.maxx, leader_.x);
            b.maxy = std::max(b.maxy, leader_.y);
        }
        return b;
    }
    // A size from the last drawing is preferred, as it was measured by the symbol that draws the
    // text.
    double w = widthPx_, h = heightPx_;
    if (w < 0) {
        // Not drawn at this size yet: the font's own measure at the display's resolution.
        const TextFont f = font();
        QFontMetricsF fm(qfontOf(f, f.size * pointsToPixels_));
        w = fm.horizontalAdvance(QString::fromStdString(text_));
        h = fm.height();
    }
    // The box in device pixels around the anchor (y down), then in map units
    // (y up), turned with the text.
    QRectF box = background_ == kTextPlain ? QRectF(-w / 2, -h / 2, w, h) : backgroundBox(w, h);
    // Shifted before the turn below, so that an aligned text swings around its anchor and not
    // around its own centre, as in draw().
    box.translate(alignShift(w), 0);
    if (background_ == kTextEllipse) {
        const QPointF c = box.center();
        // Same radii as in backgroundRing, so the bounds enclose the whole ellipse and not just
        // the box inside it.
        const double rx = box.width() / 2 * M_SQRT2, ry = box.height() / 2 * M_SQRT2;
        box = QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
    }
    // QTransform applies the last call first: pixels are scaled and flipped to y up, turned, then
    // moved to the anchor. A plain left-aligned text of 60 by 15 pixels at (100, 50) with 2 map
    // units per pixel covers x 100 to 220 and y 35 to 65.
    QTransform toMap;
    toMap.translate(anchor_.x, anchor_.y);
    if (auto ts = symbol_.query<ITextSymbol>(); ts && ts->angle() != 0) toMap.rotate(ts->angle());
    toMap.scale(mapPerPixel_, -mapPerPixel_);
    const QRectF m = toMap.mapRect(box);
    // In map units y runs up, but mapRect still calls the smallest y top, so top() is miny here.
    WKSEnvelope b{m.left(), m.top(), m.right(), m.bottom()};
    if (background_ == kTextCallout) {
        b.minx = std::min(b.minx, leader_.x);
        b.miny = std::min(b.miny, leader_.y);
        b.maxx = std::max(b.maxx, leader_.x);
        b.maxy = std::max(b.maxy, leader_.y);
    }
    return b;
}

// Margins are in points, the size in pixels. A text of 60 by 15 with margins of 3 points at 4/3
// pixels per point gives x -34 to 34 and y -11.5 to 11.5. With unequal margins the centre of the
// box is no longer (0, 0).
QRectF TextElement::backgroundBox(double width, double height) const
{
    const double k = pointsToPixels_;
    const double l = -width / 2 - margins_.left * k, r = width / 2 + margins_.right * k;
    const double t = -height / 2 - margins_.top * k, b = height / 2 + margins_.bottom * k;
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// A left-aligned line begins at the anchor, so its centre lies half its width further along; a
// right-aligned one ends there. Centred text needs no shift.
double TextElement::alignShift(double width) const
{
    switch (alignment_) {
    case kTextAlignLeft: return width / 2;
    case kTextAlignRight: return -width / 2;
    default: return 0;
    }
}

// Records the display's scale first, since the background, the leader's arrowhead and later calls
// of bounds() use it. Does nothing without a display, a painter or a text symbol.
void TextElement::draw(IDisplay* display, ICancelTracker*)
{
    auto ts = symbol_.query<ITextSymbol>();
    if (!display || !display->painter() || !ts) return;
    auto t = display->transformation();
    mapPerPixel_ = t->mapUnitsPerPixel();
    pointsToPixels_ = display->pointsToPixels();
    if (mode_ == kTextInBox) {
        drawInBox(display, ts.get());
        return;
    }
    // The symbol is set up before it measures, so the size belongs to this display.
    ts->setupDraw(display);
    const QSizeF size = ts->measureText(text_);
    widthPx_ = size.width();
    heightPx_ = size.height();
    // The line's centre, shifted along the turned text from the anchor.
    QTransform turn;
    // Device y runs down, so the angle is negated to turn the shift the same way as the text.
    turn.rotate(-ts->angle());
    const QPointF centre = t->mapToDevice(anchor_.x, anchor_.y) + turn.map(QPointF(alignShift(widthPx_), 0));
    if (background_ != kTextPlain && backgroundSymbol_) {
        // The text symbol is released while the background symbol uses the painter and set up
        // again afterwards, so the two setups do not nest. The background comes first to lie under
        // the text.
        ts->resetDraw();
        drawBackground(display, centre, widthPx_, heightPx_, ts->angle());
        ts->setupDraw(display);
    }
    ts->drawText(centre, text_);
    ts->resetDraw();
}

// Lines run from the top of the box downwards at a fixed step, and whatever reaches beyond the box
// is clipped.
void TextElement::drawInBox(IDisplay* display, ITextSymbol* ts)
{
    const QRectF device = elements::deviceBox(display, textBox_);
    // A box under one pixel in either direction has no room for text and is skipped, background
    // included.
    if (device.width() < 1 || device.height() < 1) return;
    widthPx_ = device.width();
    heightPx_ = device.height();
    // Drawn before the clip is set, otherwise its margins and leader outside the box would be cut
    // off.
    if (background_ != kTextPlain && backgroundSymbol_) {
        // The background's margins stand around the box.
        drawBackground(display, device.center(), device.width(), device.height(), 0);
    }
    QPainter* painter = display->painter();
    painter->save();
    // Intersecting keeps a clip already set on the painter in force; save and restore bring it
    // back afterwards.
    painter->setClipRect(device, Qt::IntersectClip);
    ts->setupDraw(display);
    // Measured on a sample with a capital and a descender, so the spacing does not depend on what
    // a line holds and empty lines take the same height.
    const double lineHeight = ts->measureText("Xg").height();
    double y = device.top() + lineHeight / 2;
    for (const std::string& line : wrapLines(ts, text_, device.width())) {
        // Stops at the first line whose top is below the box. A line that is partly inside is
        // still drawn and clipped.
        if (y - lineHeight / 2 > device.bottom()) break;
        const double w = ts->measureText(line).width();
        const double x = alignment_ == kTextAlignLeft    ? device.left() + w / 2
                         : alignment_ == kTextAlignRight ? device.right() - w / 2
                                                         : device.center().x();
        ts->drawText(QPointF(x, y), line);
        y += lineHeight;
    }
    ts->resetDraw();
    painter->restore();
}

// Builds the outline around the origin, then turns and moves it to c. The caller's vector is
// refilled, so its storage can be reused from one drawing to the next.
void TextElement::backgroundRing(const QPointF& c, double width, double height, double angle, std::vector<QPointF>& ring) const
{
    constexpr int kEllipseSteps = 48;
    const QRectF box = backgroundBox(width, height);
    ring.clear();
    if (background_ == kTextEllipse) {
        // The ellipse through the corners of the box.
        const QPointF m = box.center();
        // A factor of the square root of 2 puts the corners on the ellipse: half the width over rx
        // is 1/√2, likewise for the height, and the two squares add up to 1.
        const double rx = box.width() / 2 * M_SQRT2, ry = box.height() / 2 * M_SQRT2;
        for (int i = 0; i < kEllipseSteps; ++i) {
            const double a = 2 * M_PI * i / kEllipseSteps;
            ring.emplace_back(m.x() + rx * std::cos(a), m.y() + ry * std::sin(a));
        }
        // Repeats the first point to close the ring, giving 49 points for 48 steps.
        ring.push_back(ring.front());
    } else if (background_ == kTextCallout && calloutType_ == kCalloutRounded) {
        // Makes room for the outline first, then cuts the ring to the number of points the builder
        // returned.
        ring.resize(kRoundedCalloutPoints);
        ring.resize(BuildRoundedCalloutOutline(box.left(), box.top(), box.right(), box.bottom(), ring.data()));
    } else {
        ring = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft(), box.topLeft()};
    }
    // Device y runs down: a counter-clockwise text turns the other way here.
    QTransform turn;
    turn.translate(c.x(), c.y());
    turn.rotate(-angle);
    // Margins are already in the ring, so unequal ones turn with the text around its centre c.
    for (QPointF& p : ring) p = turn.map(p);
}

// The callers check that backgroundSymbol_ is set; it is used here without a test. The leader type
// draws just its line and returns before the symbol is set up.
void TextElement::drawBackground(IDisplay* display, const QPointF& centre, double width, double height, double angle)
{
    const QPointF tip = display->transformation()->mapToDevice(leader_.x, leader_.y);
    if (background_ == kTextCallout && calloutType_ == kCalloutLeader) {
        drawLeaderLine(display, centre, tip, width, height, angle);
        return;
    }
    backgroundSymbol_->setupDraw(display);
    if (background_ == kTextCallout) {
        // The leader: a wedge from under the box to the point, drawn first so
        // that the box covers its base.
        const QPointF d = tip - centre;
        const double len = std::hypot(d.x(), d.y());
        // Guards the division by len, and leaves out a wedge too short to see when the leader
        // point lies at the text's centre.
        if (len > 1) {
            // This is half the wedge's width at its base. A text of 100 by 20 pixels gives 6, so
            // the wedge starts 12 pixels wide; tiny texts get at least 2 to each side.
            const double base = std::max(2.0, std::min(width, height) * 0.3);
            const QPointF across(-d.y() / len * base, d.x() / len * base);
            const QPointF wedge[] = {centre + across, tip, centre - across, centre + across};
            const int32_t n = 4;
            backgroundSymbol_->draw(wedge, &n, 1);
        }
    }
    backgroundRing(centre, width, height, angle, ring_);
    const auto count = static_cast<int32_t>(ring_.size());
    backgroundSymbol_->draw(ring_.data(), &count, 1);
    backgroundSymbol_->resetDraw();
}

void TextElement::drawLeaderLine(IDisplay* display, const QPointF& centre, const QPointF& tip, double width, double height, double angle)
{
    // Drawn with the background's outline; a background without one has no
    // line to show.
    auto line = backgroundSymbol_->outline();
    if (!line) return;
    // The line leaves the side of the box that faces the point, a quarter of
    // the box's height above its bottom.
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(-angle);
    const QRectF box = backgroundBox(width, height);
    // The leader point is taken back into the unturned frame of the box, where left and right can
    // be told by comparing x.
    const QPointF local = turn.inverted().map(tip);
    const QPointF start = turn.map(QPointF(local.x() < box.center().x() ? box.left() : box.right(), box.bottom() - box.height() / 4));
    const QPointF d = tip - start;
    const double len = std::hypot(d.x(), d.y());
    // Too short a line has no clear direction for its arrowhead, and a length of zero would divide
    // by zero.
    if (len < 1) return;
    // An open arrowhead of 9 points at the tip.
    const double size = 9 * pointsToPixels_ / 2;
    const QPointF back = -d / len * size, across(-d.y() / len * size / 2, d.x() / len * size / 2);
    const QPointF parts[] = {start, tip, tip + back + across, tip, tip + back - across};
    // Two parts share the array: the first two points are the line, the other three the arrowhead,
    // bent at the tip.
    const int32_t counts[] = {2, 3};
    line->setupDraw(display);
    line->draw(parts, counts, 2);
    line->resetDraw();
}

// Moves the anchor, box and leader point and turns the symbol. The font size stays as it is, so
// scaling spreads texts apart without enlarging them; a box does change its size.
void TextElement::applyTransform(const QTransform& t)
{
    const QPointF p = t.map(QPointF(anchor_.x, anchor_.y));
    anchor_ = {p.x(), p.y()};
    if (mode_ == kTextInBox) {
        // The box stays upright around its turned corners.
        const QRectF b = t.mapRect(QRectF(QPointF(textBox_.minx, textBox_.miny), QPointF(textBox_.maxx, textBox_.maxy)).normalized());
        textBox_ = {b.left(), b.top(), b.right(), b.bottom()};
        // Replaces the mapped anchor with the centre of the upright box, the relation that
        // setTextBox keeps too.
        anchor_ = {b.center().x(), b.center().y()};
    }
    const QPointF l = t.map(QPointF(leader_.x, leader_.y));
    leader_ = {l.x(), l.y()};
    const double rot = elements::rotationOf(t);
    // The small threshold leaves the symbol alone when the transformation has no turn beyond
    // rounding error.
    if (auto ts = symbol_.query<ITextSymbol>(); ts && std::abs(rot) > 1e-9) {
        // Brings the angle into 0 to 360: 350 turned by 20 gives 10, and 10 turned by -30 gives
        // -20, then 340.
        double a = std::fmod(ts->angle() + rot, 360.0);
        if (a < 0) a += 360;
        ts->setAngle(a);
    }
    dirty_ = true;
}

// The cached size belongs to the old text, so it is dropped and bounds() measures afresh until the
// next drawing.
void TextElement::setText(const std::string& text)
{
    text_ = text;
    widthPx_ = heightPx_ = -1;
    dirty_ = true;
}

// The leader point is left where it is, so a callout that is moved keeps pointing at the same
// place.
void TextElement::setAnchor(double x, double y)
{
    checkFinite(x, y, ITextElement::iid);
    // A text in a box moves with its box.
    const double dx = x - anchor_.x, dy = y - anchor_.y;
    textBox_ = {textBox_.minx + dx, textBox_.miny + dy, textBox_.maxx + dx, textBox_.maxy + dy};
    anchor_ = {x, y};
    dirty_ = true;
}

void TextElement::setTextMode(int32_t mode)
{
    if (!validTextMode(mode)) throw kv::com::ComError(E_INVALIDARG, ITextLayout::iid, "Unknown text mode.");
    // Must run before mode_ changes: in box mode bounds() would hand back the very box that is not
    // valid. A valid box is kept as it is.
    if (mode == kTextInBox && !validTextBox(textBox_)) {
        // A text put into a box without one gets the box it takes now.
        const WKSEnvelope b = bounds();
        // A plain empty text has no width and so no usable bounds; at (10, 20) it gets the box
        // from (9, 19) to (11, 21).
        textBox_ = validTextBox(b) ? b : WKSEnvelope{anchor_.x - 1, anchor_.y - 1, anchor_.x + 1, anchor_.y + 1};
        anchor_ = {(textBox_.minx + textBox_.maxx) / 2, (textBox_.miny + textBox_.maxy) / 2};
    }
    mode_ = mode;
    dirty_ = true;
}

void TextElement::setAlignment(int32_t alignment)
{
    if (!validAlignment(alignment)) throw kv::com::ComError(E_INVALIDARG, ITextLayout::iid, "Unknown text alignment.");
    alignment_ = alignment;
    dirty_ = true;
}

// Sets the anchor to the box's centre as well, so that setAnchor can later move the box by the
// anchor's own shift.
void TextElement::setTextBox(const WKSEnvelope& box)
{
    if (!validTextBox(box)) throw kv::com::ComError(E_INVALIDARG, ITextLayout::iid, "A text's box must be finite and not empty.");
    textBox_ = box;
    anchor_ = {(box.minx + box.maxx) / 2, (box.miny + box.maxy) / 2};
    dirty_ = true;
}

// Falls back to a default font when the symbol is missing or is no text symbol.
TextFont TextElement::font()
{
    auto ts = symbol_.query<ITextSymbol>();
    return ts ? ts->font() : TextFont{};
}

void TextElement::setFont(const TextFont& font)
{
    auto ts = symbol_.query<ITextSymbol>();
    // Without a text symbol there is nothing to hold the font, so a new one is made and becomes
    // the element's symbol.
    if (!ts) {
        ts = kv::com::make<TextSymbol>().query<ITextSymbol>();
        symbol_ = ts;
    }
    ts->setFont(font);
    widthPx_ = heightPx_ = -1;
    dirty_ = true;
}

void TextElement::setDisplayScale(double mapUnitsPerPixel, double pointsToPixels)
{
    // Written as !(x > 0) so that NaN is refused too. A bad scale is ignored without an error and
    // the last good one stays.
    if (!(mapUnitsPerPixel > 0) || !(pointsToPixels > 0) || !std::isfinite(mapUnitsPerPixel) || !std::isfinite(pointsToPixels))
        return;
    mapPerPixel_ = mapUnitsPerPixel;
    // Another resolution sets the font at another pixel size: measured afresh.
    if (pointsToPixels != pointsToPixels_) widthPx_ = heightPx_ = -1;
    pointsToPixels_ = pointsToPixels;
}

// A range test, so the kinds must stay consecutive from plain to callout.
void TextElement::setBackgroundKind(int32_t kind)
{
    if (kind < kTextPlain || kind > kTextCallout) throw kv::com::ComError(E_INVALIDARG, ITextBackground::iid, "Unknown text background.");
    background_ = kind;
    dirty_ = true;
}

void TextElement::setBackgroundSymbol(IFillSymbol* symbol)
{
    backgroundSymbol_ = symbol;
    dirty_ = true;
}

void TextElement::setLeaderPoint(double x, double y)
{
    checkFinite(x, y, ITextBackground::iid);
    leader_ = {x, y};
    dirty_ = true;
}

void TextElement::setCalloutType(int32_t type)
{
    if (type < kCalloutRectangle || type > kCalloutLeader) throw kv::com::ComError(E_INVALIDARG, ITextBackground::iid, "Unknown callout type.");
    calloutType_ = type;
    dirty_ = true;
}

void TextElement::setMargins(const TextMargins& m)
{
    // The four sides are checked before margins_ is set, so a refused call changes nothing.
    for (double v : {m.left, m.top, m.right, m.bottom})
        if (!validMargin(v)) throw kv::com::ComError(E_INVALIDARG, ITextBackground::iid, "A margin must be 0 to 99 points.");
    margins_ = m;
    dirty_ = true;
}

void TextElement::setMargin(double points) { setMargins({points, points, points, points}); }

bool TextElement::acceptsSymbol(ISymbol* s) { return elements::symbolIs(s, ITextSymbol::iid); }

// Tests the upright bounds, so a point next to a slanted text can still hit it, as can one between
// a callout and its leader point.
bool TextElement::hitShape(double x, double y, double tol) { return elements::contains(bounds(), x, y, tol); }

// Writes what differs from the defaults that loadProps assumes: centred alignment and the at-point
// mode are left out, and the box is written just in box mode.
void TextElement::saveProps(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "x", anchor_.x);
    cartoxml::writeDouble(e, "y", anchor_.y);
    e.append_child("Text").text().set(text_.c_str());
    if (alignment_ != kTextAlignCentre) e.append_attribute("align") = alignment_;
    if (mode_ == kTextInBox) {
        e.append_attribute("mode") = mode_;
        cartoxml::writeDouble(e, "boxMinX", textBox_.minx);
        cartoxml::writeDouble(e, "boxMinY", textBox_.miny);
        cartoxml::writeDouble(e, "boxMaxX", textBox_.maxx);
        cartoxml::writeDouble(e, "boxMaxY", textBox_.maxy);
    }
    // A plain text stores no margins, leader point or background symbol, so these return to their
    // defaults after a save and load.
    if (background_ == kTextPlain) return;
    e.append_attribute("background") = background_;
    if (background_ == kTextCallout && calloutType_ != kCalloutRectangle) e.append_attribute("calloutType") = calloutType_;
    // One margin for all sides as before; the sides only when they differ.
    cartoxml::writeDouble(e, "margin", margins_.left);
    if (margins_ != TextMargins{margins_.left, margins_.left, margins_.left, margins_.left}) {
        cartoxml::writeDouble(e, "marginLeft", margins_.left);
        cartoxml::writeDouble(e, "marginTop", margins_.top);
        cartoxml::writeDouble(e, "marginRight", margins_.right);
        cartoxml::writeDouble(e, "marginBottom", margins_.bottom);
    }
    cartoxml::writeDouble(e, "leaderX", leader_.x);
    cartoxml::writeDouble(e, "leaderY", leader_.y);
    if (backgroundSymbol_) cartoxml::saveChild(e, "Background", backgroundSymbol_.get());
}

// Reads and checks the values into locals and sets the fields at the end, so data that is refused
// leaves the element as it was.
void TextElement::loadProps(pugi::xml_node e)
{
    const double x = cartoxml::readDouble(e, "x", 0), y = cartoxml::readDouble(e, "y", 0);
    if (!std::isfinite(x) || !std::isfinite(y)) cartoxml::fail("A text element's position must be finite.");
    const int32_t background = cartoxml::readInt(e, "background", kTextPlain);
    if (background < kTextPlain || background > kTextCallout) cartoxml::fail("A text element's background is of no known kind.");
    const int32_t calloutType = cartoxml::readInt(e, "calloutType", kCalloutRectangle);
    if (calloutType < kCalloutRectangle || calloutType > kCalloutLeader) cartoxml::fail("A callout is of no known type.");
    // The common margin, 4 points if missing, stands in for a side that is not stored: margin 6
    // with marginTop 2 gives 6, 2, 6, 6.
    const double margin = cartoxml::readDouble(e, "margin", 4);
    const TextMargins margins{cartoxml::readDouble(e, "marginLeft", margin), cartoxml::readDouble(e, "marginTop", margin),
                              cartoxml::readDouble(e, "marginRight", margin), cartoxml::readDouble(e, "marginBottom", margin)};
    for (double v : {margins.left, margins.top, margins.right, margins.bottom})
        if (!validMargin(v)) cartoxml::fail("A text element's margin must be 0 to 99 points.");
    // Without a stored leader point it falls on the anchor.
    const double lx = cartoxml::readDouble(e, "leaderX", x), ly = cartoxml::readDouble(e, "leaderY", y);
    if (!std::isfinite(lx) || !std::isfinite(ly)) cartoxml::fail("A callout's leader point must be finite.");
    auto backgroundSymbol = cartoxml::loadChildAs<IFillSymbol>(e, "Background");
    // Texts stored before modes and alignment stand centred on their point.
    const int32_t mode = cartoxml::readInt(e, "mode", kTextAtPoint);
    const int32_t alignment = cartoxml::readInt(e, "align", kTextAlignCentre);
    if (!validTextMode(mode) || !validAlignment(alignment)) cartoxml::fail("A text element's mode or alignment is of no known kind.");
    WKSEnvelope box{0, 0, 0, 0};
    if (mode == kTextInBox) {
        box = {cartoxml::readDouble(e, "boxMinX", 0), cartoxml::readDouble(e, "boxMinY", 0), cartoxml::readDouble(e, "boxMaxX", 0),
               cartoxml::readDouble(e, "boxMaxY", 0)};
        if (!validTextBox(box)) cartoxml::fail("A text element's box must be finite and not empty.");
    }
    mode_ = mode;
    alignment_ = alignment;
    textBox_ = box;
    anchor_ = {x, y};
    // A missing Text child gives an empty text, not the "Text" a new element starts with.
    text_ = e.child("Text").text().get();
    background_ = background;
    calloutType_ = calloutType;
    margins_ = margins;
    leader_ = {lx, ly};
    backgroundSymbol_ = backgroundSymbol;
    // The cached size was that of the former text and symbol.
    widthPx_ = heightPx_ = -1;
}

// ---- MarkerElement ----

MarkerElement::MarkerElement() { symbol_ = kv::com::make<SimpleMarkerSymbol>(); }

kv::com::ComPtr<IGeometry> MarkerElement::geometry() { return makePoint(position_.x, position_.y); }

void MarkerElement::setGeometry(IGeometry* g)
{
    const WKSPoint p = pointOf(g, IMapElement::iid);
    setPosition(p.x, p.y);
}

// A square around the position, its side the symbol's size taken from points to pixels to map
// units. Size 8 at 4/3 pixels per point and 1 map unit per pixel reaches about 5.33 to each side;
// 8 also stands in when there is no marker symbol.
WKSEnvelope MarkerElement::bounds()
{
    auto ms = symbol_.query<IMarkerSymbol>();
    const double size = ms ? ms->size() : 8;
    const double half = size * pointsToPixels_ * mapPerPixel_ / 2;
    return {position_.x - half, position_.y - half, position_.x + half, position_.y + half};
}

// Notes the display's scale for bounds(), then draws the symbol as one part with a single point.
void MarkerElement::draw(IDisplay* display, ICancelTracker*)
{
    if (!display || !display->painter() || !symbol_) return;
    auto t = display->transformation();
    mapPerPixel_ = t->mapUnitsPerPixel();
    pointsToPixels_ = display->pointsToPixels();
    const QPointF d = t->mapToDevice(position_.x, position_.y);
    const int32_t one = 1;
    symbol_->setupDraw(display);
    symbol_->draw(&d, &one, 1);
    symbol_->resetDraw();
}

// Moves the position and adds the transformation's turn to the symbol's angle; the symbol's size
// is not scaled.
void MarkerElement::applyTransform(const QTransform& t)
{
    const QPointF p = t.map(QPointF(position_.x, position_.y));
    position_ = {p.x(), p.y()};
    const double rot = elements::rotationOf(t);
    if (auto ms = symbol_.query<IMarkerSymbol>(); ms && std::abs(rot) > 1e-9) ms->setAngle(std::fmod(ms->angle() + rot, 360.0));
    dirty_ = true;
}

void MarkerElement::setPosition(double x, double y)
{
    checkFinite(x, y, IMarkerElement::iid);
    position_ = {x, y};
    dirty_ = true;
}

// Lets bounds() be right for a display before the marker is drawn on it. Scales that are not
// positive and finite are ignored.
void MarkerElement::setDisplayScale(double mapUnitsPerPixel, double pointsToPixels)
{
    if (!(mapUnitsPerPixel > 0) || !(pointsToPixels > 0) || !std::isfinite(mapUnitsPerPixel) || !std::isfinite(pointsToPixels))
        return;
    mapPerPixel_ = mapUnitsPerPixel;
    pointsToPixels_ = pointsToPixels;
}

// A field added to this class must be copied here too, or copies lose it. The display scale goes
// along so that a copy has the right bounds before its first drawing. Returns null when the common
// part cannot be copied.
kv::com::ComPtr<IUnknown> MarkerElement::Copy()
{
    auto c = kv::com::make<MarkerElement>();
    if (!copyCommonTo(*c)) return {};
    c->position_ = position_;
    c->mapPerPixel_ = mapPerPixel_;
    c->pointsToPixels_ = pointsToPixels_;
    return kv::com::ComPtr<IUnknown>(c->identity());
}

bool MarkerElement::acceptsSymbol(ISymbol* s) { return elements::symbolIs(s, IMarkerSymbol::iid); }

bool MarkerElement::hitShape(double x, double y, double tol) { return elements::contains(bounds(), x, y, tol); }

void MarkerElement::saveProps(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "x", position_.x);
    cartoxml::writeDouble(e, "y", position_.y);
}

// The position is checked before it is set, so a refused one leaves the marker where it was.
void MarkerElement::loadProps(pugi::xml_node e)
{
    const double x = cartoxml::readDouble(e, "x", 0), y = cartoxml::readDouble(e, "y", 0);
    if (!std::isfinite(x) || !std::isfinite(y)) cartoxml::fail("A marker element's position must be finite.");
    position_ = {x, y};
}

}  // namespace kv::engine
