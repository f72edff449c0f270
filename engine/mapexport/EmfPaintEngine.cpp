/*
 * Writes metafile records for what a painter draws, as late as it can. updateState only copies the
 * transformation, pen, brush and clip; a draw call with something to paint then brings the clip up
 * to date through syncClip, selects the objects it needs and writes its own record. Shapes are
 * mapped to device pixels first and pass through drawDevicePath. The last pen, brush, font, fill
 * mode and text colour are remembered to spare repeated records, so that memory must follow the
 * saving and restoring of the device state that a clip brings.
 */
#include "engine/mapexport/EmfPaintEngine.h"

#include <QFontMetricsF>
#include <QPixmap>
#include <QTextItem>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mapexport/PaintEngineClip.h"

namespace kv::engine {

namespace {

// Record types.
enum : uint32_t {
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kMoveToEx = 27,
    kIntersectClipRect = 30,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSelectObject = 37,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kExtCreateFontIndirectW = 82,
    kExtTextOutW = 84,
    kExtCreatePen = 95,
};

// Pen style bits.
enum : uint32_t {
    kPsSolid = 0,
    kPsNull = 5,
    kPsUserStyle = 7,
    kPsEndcapRound = 0x000,
    kPsEndcapSquare = 0x100,
    kPsEndcapFlat = 0x200,
    kPsJoinRound = 0x0000,
    kPsJoinBevel = 0x1000,
    kPsJoinMiter = 0x2000,
    kPsGeometric = 0x10000,
};

enum : uint32_t { kBsSolid = 0, kBsNull = 1, kBsHatched = 2 };
constexpr uint32_t kTransparentBackground = 1;
constexpr uint32_t kAlignBaseline = 24;
constexpr uint32_t kAlternate = 1, kWinding = 2;
constexpr uint32_t kRgnAnd = 1;
constexpr uint32_t kCompatibleGraphics = 1;
constexpr uint32_t kDefaultCharset = 1;
// Stock objects selected before the program's own are deleted.
constexpr uint32_t kStockNullBrush = 0x80000005, kStockNullPen = 0x80000008, kStockSystemFont = 0x8000000D;

// The little-endian body of a record.
class Body {
public:
    Body& u32(uint32_t v)
    {
        const uint32_t le = qToLittleEndian(v);
        bytes_.append(reinterpret_cast<const char*>(&le), 4);
        return *this;
    }
    Body& i32(int32_t v) { return u32(uint32_t(v)); }
    Body& f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    Body& u8(uint8_t v)
    {
        bytes_.append(char(v));
        return *this;
    }
    // count UTF-16 units of text, zero-filled.
    Body& utf16(const QString& text, int count)
    {
        for (int i = 0; i < count; ++i) {
            const char16_t c = i < text.size() ? text.at(i).unicode() : 0;
            u8(uint8_t(c)).u8(uint8_t(c >> 8));
        }
        return *this;
    }
    // Counts from the start of the body, so it aligns a field within the record only while the
    // record's head is itself a multiple of 4 bytes.
    Body& pad4()
    {
        while (bytes_.size() % 4) bytes_.append('\0');
        return *this;
    }
    Body& rect(const QRect& r) { return i32(r.left()).i32(r.top()).i32(r.right()).i32(r.bottom()); }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Clamped before rounding, because a value outside the int32 range has no defined conversion;
// 2.0e9 lies just under the limit of 2147483647.
int32_t device(double v) { return int32_t(std::lround(std::clamp(v, -2.0e9, 2.0e9))); }

uint32_t colourRef(const QColor& c)
{
    const QColor rgb = c.toRgb();
    // Red sits in the lowest byte: (255, 128, 0) becomes 0x0080FF. Alpha is dropped, so callers
    // test for full transparency beforehand.
    return uint32_t(rgb.red()) | uint32_t(rgb.green()) << 8 | uint32_t(rgb.blue()) << 16;
}

// The colour a brush stands for in a metafile: its own, a gradient's first.
QColor brushColour(const QBrush& b)
{
    if (const QGradient* g = b.gradient(); g && !g->stops().isEmpty()) return g->stops().first().second;
    return b.color();
}

// Inclusive device bounds of a rectangle, grown by margin.
QRect inclusive(const QRectF& r, double margin = 0)
{
    // Rounds outwards so that no painted pixel falls outside: 10.4 to 20.2 with a margin of 0.5
    // becomes 9.9 to 20.7, then 9 to 21.
    const QRectF g = r.adjusted(-margin, -margin, margin, margin);
    return QRect(QPoint(device(std::floor(g.left())), device(std::floor(g.top()))),
                 QPoint(device(std::ceil(g.right())), device(std::ceil(g.bottom()))));
}

// True when the path is one rectangle along the axes.
bool isAxisRectangle(const QPainterPath& path)
{
    // A closed rectangle has five elements, the last back at the first corner; one left open has
    // four, and clipping closes it anyway.
    if (path.elementCount() < 4 || path.elementCount() > 5) return false;
    const QRectF b = path.boundingRect();
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo()) return false;
        const bool onX = std::abs(e.x - b.left()) < 1e-6 || std::abs(e.x - b.right()) < 1e-6;
        const bool onY = std::abs(e.y - b.top()) < 1e-6 || std::abs(e.y - b.bottom()) < 1e-6;
        if (!onX || !onY) return false;
    }
    return true;
}

}  // namespace

EmfPaintEngine::EmfPaintEngine(MetafileWriter& out, int dpi)
    : QPaintEngine(QPaintEngine::AllFeatures), out_(out), dpi_(dpi > 0 ? dpi : 96)
{
}

void EmfPaintEngine::record(uint32_t type, const QByteArray& body)
{
    // After the first failure the remaining records are skipped and ok_ stays false, so callers
    // write whole sequences without checking each step.
    if (ok_) ok_ = out_.addRecord(type, body);
}

bool EmfPaintEngine::begin(QPaintDevice*)
{
    ok_ = out_.begin();
    // These two settings come before any saved state, so restoring the device for a new clip keeps
    // them. Transparent mode lets what lies beneath show through the gaps of hatches and dashes
    // and around text.
    record(kSetBkMode, Body().u32(kTransparentBackground).bytes());
    // Qt gives the position of text on its baseline, so the record's reference point must mean the
    // same.
    record(kSetTextAlign, Body().u32(kAlignBaseline).bytes());
    setActive(ok_);
    return ok_;
}

bool EmfPaintEngine::end()
{
    // -1 names the state saved last. It is restored first, so that the stock objects below are
    // selected in the outermost state.
    if (clipSaved_) record(kRestoreDc, Body().i32(-1).bytes());
    clipSaved_ = false;
    // An object should not be deleted while it is selected, so stock objects take the place of the
    // pen, brush and font before the delete records follow.
    record(kSelectObject, Body().u32(kStockNullPen).bytes());
    record(kSelectObject, Body().u32(kStockNullBrush).bytes());
    record(kSelectObject, Body().u32(kStockSystemFont).bytes());
    for (Selected* s : {&penObject_, &brushObject_, &fontObject_})
        if (s->slot) pendingDelete_.push_back(s->slot), s->slot = 0;
    for (uint32_t slot : pendingDelete_) record(kDeleteObject, Body().u32(slot).bytes());
    pendingDelete_.clear();
    // slots_ grows only when no slot is free, so its size is the largest number of objects alive
    // at once plus slot 0. It has to be handed over before finish closes the picture.
    out_.setHandles(uint32_t(slots_.size()));
    if (ok_) ok_ = out_.finish();
    setActive(false);
    return ok_;
}

// Hands out the lowest free slot, which keeps the handle table small: with 1, 2 and 3 taken and 2
// freed, the next object gets 2. The search starts at 1 because slot 0 is reserved.
uint32_t EmfPaintEngine::newSlot()
{
    for (size_t i = 1; i < slots_.size(); ++i)
        if (!slots_[i]) {
            slots_[i] = true;
            return uint32_t(i);
        }
    slots_.push_back(true);
    return uint32_t(slots_.size() - 1);
}

// The slot can be given out again right after this, so the object must no longer be selected,
// neither in the current state nor in a saved one.
void EmfPaintEngine::freeSlot(uint32_t slot)
{
    record(kDeleteObject, Body().u32(slot).bytes());
    slots_[slot] = false;
}

// Makes an object and selects it, unless the one in use was made from the same bytes. made leaves
// out the slot number, which is put in front here; otherwise equal objects in different slots
// would never compare equal.
void EmfPaintEngine::select(Selected& current, uint32_t createType, const QByteArray& made)
{
    if (current.slot && current.made == made) return;
    // The new object gets its slot while the old one still holds its own, since the old one may be
    // deleted only after the new one has replaced it. With pens alone, slots 1 and 2 would take
    // turns.
    const uint32_t slot = newSlot();
    QByteArray body = Body().u32(slot).bytes();
    body += made;
    record(createType, body);
    record(kSelectObject, Body().u32(slot).bytes());
    // The object a saved state selected lives until that state is restored.
    if (current.slot) {
        if (clipSaved_)
            pendingDelete_.push_back(current.slot);
        else
            freeSlot(current.slot);
    }
    current = {slot, made};
}

// The determinant is the factor for areas, so its root is a mean factor for lengths: scaling by 2
// and 8 gives 16, hence 4. A turn gives 1, and the absolute value covers mirrored drawings.
double EmfPaintEngine::lengthScale() const { return std::sqrt(std::abs(xform_.determinant())); }

// Describes the pen in device pixels, because paths are written already transformed and the reader
// applies no scale of its own. The finished body goes to select, which decides whether a new
// object is needed.
void EmfPaintEngine::selectPen()
{
    uint32_t style = kPsGeometric;
    const bool none = pen_.style() == Qt::NoPen || pen_.color().alpha() == 0;
    // Cosmetic pens are as wide in pixels whatever the transformation.
    const double width = pen_.isCosmetic() ? std::max(1.0, pen_.widthF())
                                           : std::max(1.0, pen_.widthF() * lengthScale());
    std::vector<uint32_t> dashes;
    if (none) {
        style |= kPsNull;
    } else if (pen_.style() == Qt::SolidLine) {
        style |= kPsSolid;
    } else {
        // A pattern of 4 on and 2 off with a pen 3 pixels wide is written as 12 and 6. Each length
        // is held to at least 1, so a short dash or gap does not round to nothing.
        style |= kPsUserStyle;
        // Dashes are counted in pen widths.
        for (qreal d : pen_.dashPattern()) dashes.push_back(uint32_t(std::max<long>(1, std::lround(d * width))));
    }
    switch (pen_.capStyle()) {
    case Qt::FlatCap: style |= kPsEndcapFlat; break;
    case Qt::SquareCap: style |= kPsEndcapSquare; break;
    default: style |= kPsEndcapRound; break;
    }
    switch (pen_.joinStyle()) {
    case Qt::BevelJoin: style |= kPsJoinBevel; break;
    case Qt::MiterJoin:
    case Qt::SvgMiterJoin: style |= kPsJoinMiter; break;
    default: style |= kPsJoinRound; break;
    }
    Body b;
    b.u32(0).u32(0).u32(0).u32(0);  // no pattern bitmap
    b.u32(style).u32(uint32_t(std::lround(width))).u32(kBsSolid).u32(colourRef(pen_.color())).u32(0);
    b.u32(uint32_t(dashes.size()));
    for (uint32_t d : dashes) b.u32(d);
    // Readers expect room for one entry even when there is none.
    if (dashes.empty()) b.u32(0);
    select(penObject_, kExtCreatePen, b.bytes());
}

void EmfPaintEngine::selectBrush()
{
    uint32_t style = kBsSolid, hatch = 0;
    switch (brush_.style()) {
    case Qt::NoBrush: style = kBsNull; break;
    case Qt::HorPattern: style = kBsHatched, hatch = 0; break;
    case Qt::VerPattern: style = kBsHatched, hatch = 1; break;
    case Qt::FDiagPattern: style = kBsHatched, hatch = 2; break;
    case Qt::BDiagPattern: style = kBsHatched, hatch = 3; break;
    case Qt::CrossPattern: style = kBsHatched, hatch = 4; break;
    case Qt::DiagCrossPattern: style = kBsHatched, hatch = 5; break;
    // Dense patterns, gradients and textures have no counterpart here and become a solid fill in
    // the colour brushColour returns.
    default: break;
    }
    select(brushObject_, kCreateBrushIndirect, Body().u32(style).u32(colourRef(brushColour(brush_))).u32(hatch).bytes());
}

void EmfPaintEngine::selectFont(const QFont& font, double pixels, int escapement)
{
    Body b;
    b.i32(-std::max(1, int(std::lround(pixels))));  // negative: the character height
    // The zero is the character width, left to the reader to match to the height. The angle is
    // given twice, for the line of text and for the characters, so that both turn together.
    b.i32(0).i32(escapement).i32(escapement).i32(std::clamp(int(font.weight()), 1, 1000));
    b.u8(font.italic()).u8(font.underline()).u8(font.strikeOut()).u8(kDefaultCharset);
    b.u8(0).u8(0).u8(0).u8(0);  // precisions, quality, pitch and family: the reader's defaults
    // Cutting at 31 units leaves the last of the 32 zero, which ends the name.
    b.utf16(font.family().left(31), 32);
    // The rest of the panose form: full name, style, version, style size,
    // match, reserved, vendor, culture, panose and its padding.
    b.utf16(QString(), 64).utf16(QString(), 32);
    // 24 and 12 bytes complete a body of fixed size: 28 for numbers and flags, 64 for the family,
    // 192 for the two empty names and 36 here make 320.
    for (int i = 0; i < 6; ++i) b.u32(0);
    for (int i = 0; i < 12; ++i) b.u8(0);
    select(fontObject_, kExtCreateFontIndirectW, b.bytes());
}

void EmfPaintEngine::setFillRule(Qt::FillRule rule)
{
    const int mode = rule == Qt::WindingFill ? kWinding : kAlternate;
    // fillMode_ is 0 at the start and after a restore, which equals neither mode, so the next call
    // writes its record.
    if (mode == fillMode_) return;
    record(kSetPolyFillMode, Body().u32(uint32_t(mode)).bytes());
    fillMode_ = mode;
}

void EmfPaintEngine::updateState(const QPaintEngineState& state)
{
    const DirtyFlags dirty = state.state();
    if (dirty & DirtyTransform) xform_ = state.transform();
    if (dirty & DirtyPen) pen_ = state.pen();
    if (dirty & DirtyBrush) brush_ = state.brush();
    // The clip is only marked here. Several changes between two drawings then cost one update,
    // made by syncClip.
    if (FollowClip(state, clip_, clipEnabled_)) clipDirty_ = true;
}

// Brings the device's clip in line with the painter's. Clip records can only narrow what is there,
// so a changed clip means going back to the state saved before the old one, and saving again
// before the new one is set. Must run before a draw call selects objects or starts its path.
void EmfPaintEngine::syncClip()
{
    if (!clipDirty_) return;
    clipDirty_ = false;
    if (clipSaved_) {
        record(kRestoreDc, Body().i32(-1).bytes());
        clipSaved_ = false;
        // The restored state selects its own objects and fill mode.
        for (Selected* s : {&penObject_, &brushObject_, &fontObject_})
            if (s->slot) record(kSelectObject, Body().u32(s->slot).bytes());
        // The restore may have brought back objects replaced since the save. They can go only now
        // that the current ones are selected again.
        for (uint32_t slot : pendingDelete_) freeSlot(slot);
        pendingDelete_.clear();
        fillMode_ = 0;
        // No colour value is negative, so the next text writes its colour again.
        textColour_ = -1;
    }
    if (!clipEnabled_ || !clip_) return;
    record(kSaveDc, {});
    clipSaved_ = true;
    // An empty path has bounds without area, so intersecting with them hides all drawing, as an
    // empty clip should.
    if (clip_->isEmpty() || isAxisRectangle(*clip_)) {
        const QRectF r = clip_->boundingRect();
        record(kIntersectClipRect, Body()
                                       .i32(device(r.left()))
                                       .i32(device(r.top()))
                                       .i32(device(r.right()))
                                       .i32(device(r.bottom()))
                                       .bytes());
        return;
    }
    // The fill mode decides which parts of the path count as inside the clip, so it is set before
    // the path is selected. It belongs to the saved state and is forgotten on restore.
    setFillRule(clip_->fillRule());
    putPath(*clip_);
    record(kSelectClipPath, Body().u32(kRgnAnd).bytes());
}

// Writes a path in device pixels between begin and end records. Neighbouring segments of one kind
// share a record: three lines, a curve and two lines give three records, each going on from where
// the one before ended.
void EmfPaintEngine::putPath(const QPainterPath& path)
{
    record(kBeginPath, {});
    std::vector<QPoint> run;
    uint32_t runType = 0;
    auto flush = [&] {
        if (run.empty()) return;
        // A QRect includes its last pixel, so a point counts as a square of 1 by 1; an empty
        // rectangle would be ignored when united with others.
        QRect bounds(run.front(), QSize(1, 1));
        for (const QPoint& p : run) bounds |= QRect(p, QSize(1, 1));
        Body b;
        b.rect(bounds).u32(uint32_t(run.size()));
        for (const QPoint& p : run) b.i32(p.x()).i32(p.y());
        record(runType, b.bytes());
        run.clear();
    };
    QPointF start;
    int segments = 0;
    QPointF last;
    auto closeIfClosed = [&] {
        flush();
        // Closing makes the corner at the start a join instead of two line ends. The flush above
        // comes first, so that the figure's points are written before it is closed.
        if (segments > 1 && last == start) record(kCloseFigure, {});
    };
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPoint p(device(e.x), device(e.y));
        if (e.isMoveTo()) {
            closeIfClosed();
            start = last = e;
            segments = 0;
            record(kMoveToEx, Body().i32(p.x()).i32(p.y()).bytes());
        } else if (e.isLineTo()) {
            // flush writes under the current runType, so it has to come before the type changes.
            // On an empty run it does nothing, which covers the first segment.
            if (runType != kPolylineTo) flush();
            runType = kPolylineTo;
            run.push_back(p);
            last = e;
            ++segments;
        } else if (e.isCurveTo() && i + 2 < n) {
            if (runType != kPolyBezierTo) flush();
            runType = kPolyBezierTo;
            // Qt stores a curve as three elements: the first control point, the second and the
            // end. With the curve at element 4, elements 4 to 6 are read and the loop goes on at
            // 7.
            const QPainterPath::Element c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
            run.push_back(p);
            run.emplace_back(device(c2.x), device(c2.y));
            run.emplace_back(device(to.x), device(to.y));
            last = to;
            ++segments;
            i += 2;
        }
    }
    closeIfClosed();
    record(kEndPath, {});
}

void EmfPaintEngine::drawDevicePath(const QPainterPath& path, bool fill)
{
    const bool stroke = pen_.style() != Qt::NoPen && pen_.color().alpha() != 0;
    fill = fill && brush_.style() != Qt::NoBrush && brushColour(brush_).alpha() != 0;
    if ((!stroke && !fill) || path.isEmpty()) return;
    // The clip comes first: it may write a path of its own, which must not mix with this one, and
    // may change the fill mode and the selected objects.
    syncClip();
    if (fill) {
        selectBrush();
        setFillRule(path.fillRule());
    }
    if (stroke) selectPen();
    putPath(path);
    const double margin = stroke ? std::max(1.0, pen_.widthF() * lengthScale()) / 2 : 0;
    const QRect bounds = inclusive(path.boundingRect(), margin);
    // The record type says what is painted, so a pen or brush left selected from an earlier shape
    // has no effect when this shape does not use it.
    record(stroke && fill ? kStrokeAndFillPath : fill ? kFillPath : kStrokePath, Body().rect(bounds).bytes());
}

void EmfPaintEngine::drawPath(const QPainterPath& path) { drawDevicePath(xform_.map(path), true); }

void EmfPaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode)
{
    if (count < 2) return;
    QPainterPath path;
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i) path.lineTo(points[i]);
    // Closed shapes get the line back to the first point; a polyline stays open and is not filled.
    if (mode != PolylineMode) path.closeSubpath();
    drawDevicePath(xform_.map(path), mode != PolylineMode);
}

void EmfPaintEngine::drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr)
{
    drawImage(r, pixmap.toImage(), sr, Qt::AutoColor);
}

void EmfPaintEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags)
{
    if (image.isNull() || r.isEmpty()) return;
    syncClip();
    // The source is widened to whole pixels and cut to the image, so the copy holds no pixels from
    // beyond its edges.
    const QRect from = sr.toAlignedRect() & image.rect();
    const QImage part = from == image.rect() ? image : image.copy(from);
    // Turned pictures keep their place and size along the axes.
    const QRectF to = xform_.mapRect(r);
    // Both corners belong to a QRect, hence the - 1: from 10 to 15 the picture covers columns 10
    // to 14, and one starting at 15 does not overlap it. A picture that rounds to no pixels is
    // left out without an error.
    const QRect dest(QPoint(device(to.left()), device(to.top())), QPoint(device(to.right()) - 1, device(to.bottom()) - 1));
    if (ok_ && !dest.isEmpty()) ok_ = out_.addImage(dest, part, part.height());
}

void EmfPaintEngine::drawTextItem(const QPointF& p, const QTextItem& item)
{
    const QString text = item.text();
    if (text.isEmpty() || pen_.style() == Qt::NoPen || pen_.color().alpha() == 0) return;
    syncClip();
    const QFont font = item.font();
    const double scale = lengthScale();
    // pixelSize is -1 for a font given in points: 12 points at 96 dpi are 16 pixels, before the
    // transformation's scale.
    const double pixels = (font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi_ / 72.0) * scale;
    // Turned text turns its baseline: tenths of a degree anticlockwise.
    const double degrees = std::atan2(xform_.m12(), xform_.m11()) * 180 / M_PI;
    // Device y runs downwards, so a positive angle turns clockwise and the sign is swapped: 30
    // degrees clockwise gives -300, then 3300.
    int escapement = int(std::lround(-degrees * 10)) % 3600;
    if (escapement < 0) escapement += 3600;
    selectFont(font, pixels, escapement);
    const uint32_t colour = colourRef(pen_.color());
    if (textColour_ != int64_t(colour)) {
        record(kSetTextColor, Body().u32(colour).bytes());
        textColour_ = colour;
    }
    // Each character's advance, from the widths of the growing text so that
    // kerning and rounding never add up along the line.
    const QFontMetricsF metrics(font);
    std::vector<int32_t> dx(size_t(text.size()), 0);
    double before = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) continue;  // the pair's advance goes on its second half
        const double after = metrics.horizontalAdvance(text.left(i + 1)) * scale;
        // The difference of rounded totals: ends at 5.4, 10.8 and 16.2 round to 5, 11 and 16,
        // giving advances of 5, 6 and 5. Rounding each 5.4 by itself would add up to 15.
        dx[size_t(i)] = int32_t(std::lround(after) - std::lround(before));
        before = after;
    }
    const QPointF at = xform_.map(p);
    // before is already scaled, and mapRect scales again, so it is divided back to the painter's
    // units. The floor of 1e-9 avoids dividing by zero under a collapsed transformation.
    const QRect bounds =
        inclusive(xform_.mapRect(QRectF(p.x(), p.y() - metrics.ascent(), before / std::max(scale, 1e-9), metrics.height())));
    const uint32_t chars = uint32_t(text.size());
    // Offsets count from the start of the record: its 8-byte head and 68 bytes of fields make 76.
    // Five characters take 10 bytes, padded to 12, so the advances start at 88; pad4 below must
    // add the same padding.
    const uint32_t stringAt = 76, stringBytes = (chars * 2 + 3) & ~3u;
    Body b;
    b.rect(bounds).u32(kCompatibleGraphics).f32(0).f32(0);
    b.i32(device(at.x())).i32(device(at.y())).u32(chars).u32(stringAt).u32(0).rect(bounds).u32(stringAt + stringBytes);
    b.utf16(text, int(chars)).pad4();
    // One advance for each UTF-16 unit, as the character count promises; the first half of a
    // surrogate pair keeps its 0.
    for (int32_t d : dx) b.i32(d);
    record(kExtTextOutW, b.bytes());
}

}  // namespace kv::engine
