/*
 * Replays a painter's calls through a second painter, out_, that is open on the target device.
 * updateState copies the painter's state into out_ but never gives it the clip, which is kept here
 * as a path in device coordinates. The draw methods compare the extent of a drawing on the device
 * with that path and then skip the drawing, pass it on or cut it. Cut shapes and texts become
 * filled device paths, and cut pictures become smaller images. QPainter reports changed state
 * before it draws, so the copies are current at each draw call.
 */
#include "engine/mapexport/ClippingPaintDevice.h"

#include <QPainterPathStroker>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "engine/mapexport/PaintEngineClip.h"

namespace kv::engine {

namespace {

// Brushes with patterns, gradients or textures keep their place on the page
// when they fill a path given in device coordinates.
QBrush inDevice(QBrush brush, const QTransform& transform)
{
    // The brush's own transform applies first and the painter's after it, the same order in which
    // the painter would have placed the pattern.
    if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush)
        brush.setTransform(brush.transform() * transform);
    return brush;
}

// How much the transform stretches lengths (on average over directions).
double lengthScale(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

}  // namespace

ClippingPaintEngine::ClippingPaintEngine(QPaintDevice* target) : QPaintEngine(AllFeatures), target_(target) {}

bool ClippingPaintEngine::begin(QPaintDevice*)
{
    // The engine lives as long as its device and may serve one painter after another, so nothing
    // of the previous one's state may remain. The clip above all would cut the new drawing.
    transform_ = QTransform();
    pen_ = QPen();
    brush_ = QBrush();
    clipEnabled_ = false;
    clip_.reset();
    return target_ && out_.begin(target_);
}

bool ClippingPaintEngine::end() { return out_.end(); }

QPaintEngine::Type ClippingPaintEngine::type() const
{
    // The drawing code sees the target's kind (vectors, not pixels).
    const QPaintEngine* engine = target_ ? target_->paintEngine() : nullptr;
    // User stands in as long as there is no target or the target has no paint engine.
    return engine ? engine->type() : User;
}

void ClippingPaintEngine::updateState(const QPaintEngineState& state)
{
    const DirtyFlags dirty = state.state();
    if (dirty & DirtyTransform) {
        transform_ = state.transform();
        out_.setTransform(transform_);
    }
    if (dirty & DirtyPen) {
        pen_ = state.pen();
        out_.setPen(pen_);
    }
    if (dirty & DirtyBrush) {
        brush_ = state.brush();
        out_.setBrush(brush_);
    }
    if (dirty & DirtyBrushOrigin) out_.setBrushOrigin(state.brushOrigin());
    if (dirty & DirtyFont) out_.setFont(state.font());
    if (dirty & DirtyBackground) out_.setBackground(state.backgroundBrush());
    if (dirty & DirtyBackgroundMode) out_.setBackgroundMode(state.backgroundMode());
    if (dirty & DirtyHints) {
        // setRenderHints only switches the hints it is given, so all are turned off first.
        // Otherwise a hint the painter has dropped would stay on in out_.
        out_.setRenderHints(QPainter::RenderHints(~0), false);
        out_.setRenderHints(state.renderHints(), true);
    }
    if (dirty & DirtyCompositionMode) out_.setCompositionMode(state.compositionMode());
    if (dirty & DirtyOpacity) out_.setOpacity(state.opacity());
    FollowClip(state, clip_, clipEnabled_);
}

// Reads clip_ without a check, so callers must have made sure that clipping() is true. The
// comparison of bounding boxes comes first because it is cheaper than testing the path itself.
ClippingPaintEngine::Seen ClippingPaintEngine::against(const QRectF& device) const
{
    if (!clip_->boundingRect().intersects(device) || !clip_->intersects(device)) return Seen::Outside;
    return clip_->contains(device) ? Seen::Inside : Seen::Cut;
}

void ClippingPaintEngine::fillDevice(const QPainterPath& device, QBrush brush)
{
    if (device.isEmpty()) return;
    out_.save();
    // The path is already in device coordinates and would be transformed twice otherwise. The save
    // and restore around it keep out_ in step with transform_, pen_ and brush_.
    out_.resetTransform();
    out_.setPen(Qt::NoPen);
    out_.setBrush(inDevice(std::move(brush), transform_));
    out_.drawPath(device);
    out_.restore();
}

void ClippingPaintEngine::drawShape(const QPainterPath& path, bool fill)
{
    const bool stroked = pen_.style() != Qt::NoPen;
    const bool filled = fill && brush_.style() != Qt::NoBrush;
    if (!stroked && !filled) return;
    if (clipping()) {
        const QPainterPath device = transform_.map(path);
        // Room for the pen (and its joins) around the shape, in device pixels.
        const double penWidth = std::max(1.0, pen_.widthF());
        // A pen 3 wide under a transform that doubles lengths gets 2 * 3 * 2 = 12 pixels of room
        // on each side; a cosmetic one gets 6, as the transform does not widen it. Width 0 counts
        // as 1, for Qt draws such a pen one pixel wide.
        const double penRoom = !stroked ? 0 : 2 * (pen_.isCosmetic() ? penWidth : penWidth * lengthScale(transform_));
        // The rectangle of the control points encloses the curves as well and is quicker to get
        // than their exact bounds. Being too large at worst sends a shape down the cutting way
        // without need.
        const QRectF reach = device.controlPointRect().adjusted(-penRoom, -penRoom, penRoom, penRoom);
        switch (against(reach)) {
        case Seen::Outside: return;
        case Seen::Inside: break;
        case Seen::Cut: {
            // The fill goes first so that the stroke lies on top of it, as in an ordinary drawing.
            if (filled) fillDevice(device.intersected(*clip_), brush_);
            if (stroked) {
                // The outline of the stroke becomes an area, which can be cut like any other and
                // is filled with the pen's brush. For a pen that is not cosmetic it is made before
                // the mapping, so an uneven scale distorts the line's width as it should.
                QPainterPathStroker stroker(pen_);
                if (pen_.widthF() <= 0) stroker.setWidth(1);
                // A cosmetic pen has its width on the device.
                const QPainterPath outline =
                    pen_.isCosmetic() ? stroker.createStroke(device) : transform_.map(stroker.createStroke(path));
                fillDevice(outline.intersected(*clip_), pen_.brush());
            }
            return;
        }
        }
    }
    if (fill) {
        out_.drawPath(path);
    } else {
        // An open polyline is not to be filled although a brush may be set, so the brush is taken
        // away for this one call.
        out_.save();
        out_.setBrush(Qt::NoBrush);
        out_.drawPath(path);
        out_.restore();
    }
}

void ClippingPaintEngine::drawPath(const QPainterPath& path) { drawShape(path, true); }

void ClippingPaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode)
{
    if (!points || count < 1) return;
    QPainterPath path;
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i) path.lineTo(points[i]);
    // A polyline stays open and unfilled; the other modes close the shape back to its first point.
    if (mode != PolylineMode) path.closeSubpath();
    drawShape(path, mode != PolylineMode);
}

void ClippingPaintEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                                    Qt::ImageConversionFlags flags)
{
    if (!clipping()) {
        out_.drawImage(r, image, sr, flags);
        return;
    }
    QPainterPath area;
    area.addRect(r);
    const QPainterPath device = transform_.map(area);
    // The bounding box of a rotated picture is larger than the picture, so one that lies inside
    // the clip may still take the cutting way.
    switch (against(device.boundingRect())) {
    case Seen::Outside: return;
    case Seen::Inside: out_.drawImage(r, image, sr, flags); return;
    case Seen::Cut: break;
    }
    // The part inside the clip, drawn into a picture of its device pixels
    // whose outside stays transparent.
    const QRect part = device.intersected(*clip_).boundingRect().toAlignedRect();
    if (part.isEmpty()) return;
    QImage cut(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (cut.isNull()) return;
    cut.fill(Qt::transparent);
    {
        // The block ends this painter before the image is used below.
        QPainter p(&cut);
        p.setRenderHints(out_.renderHints());
        // The order matters: after the shift the painter works in device coordinates, where the
        // clip belongs, and only then is the drawing's transform put in front. With the part
        // starting at (100, 50), the device point (120, 60) falls on pixel (20, 10).
        p.translate(-part.topLeft());
        p.setClipPath(*clip_);
        p.setTransform(transform_, true);
        p.drawImage(r, image, sr, flags);
    }
    out_.save();
    out_.resetTransform();
    out_.drawImage(part.topLeft(), cut);
    out_.restore();
}

void ClippingPaintEngine::drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr)
{
    if (!clipping()) {
        out_.drawPixmap(r, pixmap, sr);
        return;
    }
    // Under a clip a pixmap goes the way of an image, even when it lies wholly inside.
    drawImage(r, pixmap.toImage(), sr, Qt::AutoColor);
}

void ClippingPaintEngine::drawTextItem(const QPointF& p, const QTextItem& item)
{
    if (!clipping()) {
        out_.drawTextItem(p, item);
        return;
    }
    // The point p lies on the baseline, so the box starts one ascent above it. With p at (10, 50),
    // ascent 12, descent 3 and width 40 it starts at (10, 38) and is 15 high.
    const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
    switch (against(transform_.mapRect(box))) {
    case Seen::Outside: return;
    case Seen::Inside: out_.drawTextItem(p, item); return;
    case Seen::Cut: break;
    }
    // A text cut by the clip reaches the target as glyph outlines, no longer as text, and is
    // filled with the pen's brush because text takes the pen's colour.
    QPainterPath glyphs;
    glyphs.addText(p, item.font(), item.text());
    fillDevice(transform_.map(glyphs).intersected(*clip_), pen_.brush());
}

ClippingPaintDevice::ClippingPaintDevice(QPaintDevice* target)
    : target_(target), engine_(std::make_unique<ClippingPaintEngine>(target))
{
}

ClippingPaintDevice::~ClippingPaintDevice() = default;

// Answers with the target's own measures, so that a painter on this device gets the same size and
// resolution as on the target.
int ClippingPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return target_->width();
    case PdmHeight: return target_->height();
    case PdmWidthMM: return target_->widthMM();
    case PdmHeightMM: return target_->heightMM();
    case PdmNumColors: return target_->colorCount();
    case PdmDepth: return target_->depth();
    case PdmDpiX: return target_->logicalDpiX();
    case PdmDpiY: return target_->logicalDpiY();
    case PdmPhysicalDpiX: return target_->physicalDpiX();
    case PdmPhysicalDpiY: return target_->physicalDpiY();
    case PdmDevicePixelRatio: return int(target_->devicePixelRatio());
    // Carries the ratio as a scaled integer, so a ratio of 1.5 keeps its fraction, which the plain
    // case above cuts to 1.
    case PdmDevicePixelRatioScaled: return int(target_->devicePixelRatioF() * devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
    }
}

}  // namespace kv::engine
