#include "tools/GeoprocessingTipPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <iterator>
#include <utility>

namespace {

// Drawn in a frame of 240 x 84 units, scaled to the control.
constexpr double kTipWidth = 240;
constexpr double kTipHeight = 84;

struct TipStyle {
    QColor fill, line;
};
const TipStyle kTipInput{QColor(0x9e, 0xca, 0xe1), QColor(0x31, 0x82, 0xbd)};
const TipStyle kTipOther{QColor(0xfd, 0xd0, 0xa2), QColor(0xe6, 0x55, 0x0d)};
const TipStyle kTipResult{QColor(0xa1, 0xd9, 0x9b), QColor(0x31, 0xa3, 0x54)};
const TipStyle kTipSecond{QColor(0xda, 0xda, 0xeb), QColor(0x75, 0x6b, 0xb1)};

void tipShape(QPainter& p, const QPainterPath& path, const TipStyle& style)
{
    p.setPen(QPen(style.line, 1.5));
    p.setBrush(style.fill);
    p.drawPath(path);
}

QPainterPath tipRect(double x, double y, double w, double h)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

QPainterPath tipEllipse(double cx, double cy, double r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// The arrow between the two panels.
void tipArrow(QPainter& p)
{
    p.setPen(QPen(Qt::darkGray, 2));
    p.drawLine(QPointF(108, 42), QPointF(130, 42));
    p.setBrush(Qt::darkGray);
    p.drawPolygon(QPolygonF({QPointF(132, 42), QPointF(124, 37), QPointF(124, 47)}));
}

// Dissolve: four parcels, two of each value, become one shape per value.
void tipDissolve(QPainter& p)
{
    tipShape(p, tipRect(10, 12, 40, 30), kTipInput);
    tipShape(p, tipRect(50, 12, 40, 30), kTipInput);
    tipShape(p, tipRect(10, 42, 40, 30), kTipSecond);
    tipShape(p, tipRect(50, 42, 40, 30), kTipSecond);
    tipShape(p, tipRect(145, 12, 80, 30), kTipInput);
    tipShape(p, tipRect(145, 42, 80, 30), kTipSecond);
}

// Merge: the features of two layers side by side in one layer.
void tipMerge(QPainter& p)
{
    const QPainterPath a = tipRect(10, 10, 34, 26).united(tipRect(28, 24, 24, 22));
    const QPainterPath b = tipEllipse(72, 56, 17);
    tipShape(p, a, kTipInput);
    tipShape(p, b, kTipOther);
    // One layer: both in the result's colour, inside one frame.
    p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(140, 6, 92, 72));
    tipShape(p, a.translated(135, 0), kTipResult);
    tipShape(p, b.translated(135, 0), kTipResult);
}

// Clip: of lines and a parcel, only what lies inside the clip shape stays.
void tipClip(QPainter& p)
{
    const QPainterPath clip = tipEllipse(52, 42, 30);
    QPainterPath input = tipRect(8, 20, 50, 24);
    QPainterPath lines;
    lines.moveTo(6, 70);
    lines.cubicTo(40, 40, 60, 80, 100, 20);
    tipShape(p, input, kTipInput);
    p.setPen(QPen(kTipInput.line, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lines);
    p.setPen(QPen(kTipOther.line, 1.5, Qt::DashLine));
    p.drawPath(clip);

    const QPointF shift(135, 0);
    tipShape(p, input.intersected(clip).translated(shift), kTipResult);
    p.save();
    p.setClipPath(clip.translated(shift));
    p.setPen(QPen(kTipResult.line, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lines.translated(shift));
    p.restore();
    p.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip.translated(shift));
}

// The input square and the overlay circle of intersect and union, drawn on
// the left.
std::pair<QPainterPath, QPainterPath> tipOverlapping(QPainter& p)
{
    std::pair<QPainterPath, QPainterPath> ab{tipRect(12, 14, 52, 52), tipEllipse(68, 44, 27)};
    tipShape(p, ab.first, kTipInput);
    tipShape(p, ab.second, kTipOther);
    return ab;
}

// Intersect: only where the input and the overlay meet.
void tipIntersect(QPainter& p)
{
    const auto [a, b] = tipOverlapping(p);
    const QPointF shift(135, 0);
    p.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(a.translated(shift));
    p.drawPath(b.translated(shift));
    tipShape(p, a.intersected(b).translated(shift), kTipResult);
}

// Union: the whole extent of both, cut where they overlap into three pieces.
void tipUnion(QPainter& p)
{
    const auto [a, b] = tipOverlapping(p);
    const QPointF shift(135, 0);
    tipShape(p, a.subtracted(b).translated(shift), kTipInput);
    tipShape(p, b.subtracted(a).translated(shift), kTipOther);
    tipShape(p, a.intersected(b).translated(shift), kTipResult);
}

}  // namespace

void PaintGeoprocessingTip(QPainter& painter, const QRectF& rect, int operation)
{
    using Draw = void (*)(QPainter&);
    constexpr Draw kDraw[] = {&tipDissolve, &tipMerge, &tipClip, &tipIntersect, &tipUnion};
    if (operation < 0 || operation >= static_cast<int>(std::size(kDraw)) || rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / kTipWidth, rect.height() / kTipHeight);
    kDraw[operation](painter);
    tipArrow(painter);
    painter.restore();
}

CGeoprocessingTipPicture::CGeoprocessingTipPicture(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CGeoprocessingTipPicture::setTipOperation(int operation)
{
    if (operation == operation_) return;
    operation_ = operation;
    update();
}

void CGeoprocessingTipPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintGeoprocessingTip(painter, QRectF(rect()), operation_);
}
