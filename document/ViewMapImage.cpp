// The map as an image on the clipboard, the mask of the active frame as a
// device path, the direction arrows drawn over the map, and the report of a
// changed area to automation clients.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "document/CKestrava3View.h"
#include "document/IAutomationEvents.h"
#include "engine/carto/IMap.h"
#include "engine/elements/OutputDrawing.h"
#include "engine/display/IDisplay.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/carto/ISymbol.h"
#include "engine/geometry/Geometries.h"

using kv::com::ComPtr;

namespace {

// Rounds half away from zero.
int roundAway(double v) { return int(v >= 0 ? v + 0.5 : v - 0.5); }

double reduced(double degrees)
{
    if (degrees >= 360) return degrees - 360;
    if (degrees < 0) return degrees + 360;
    return degrees;
}

}  // namespace

QPainterPath CKestrava3View::CreateMaskRegion()
{
    // Odd-even filling: a ring inside another cuts a hole, as the mask's rings are meant.
    QPainterPath region;
    region.setFillRule(Qt::OddEvenFill);
    CMapFrameData* f = activeFrame_;
    auto t = mapControlTransformation();
    if (!f || !t || f->MaskPoints.empty()) return region;
    size_t at = 0;
    for (int32_t n : f->MaskPointCounts) {
        if (n < 0 || at + size_t(n) > f->MaskPoints.size()) break;
        // Rings of two points or fewer enclose nothing; their points are still passed over.
        if (n > 2) {
            QPolygonF ring;
            for (size_t i = at; i < at + size_t(n); ++i) ring << t->mapToDevice(f->MaskPoints[i].x, f->MaskPoints[i].y);
            region.addPolygon(ring);
            region.closeSubpath();
        }
        at += size_t(n);
    }
    return region;
}

void CKestrava3View::DrawMapBackground(QPainter& painter, IMap* map, const QSize& size)
{
    auto properties = kv::com::query<IMapProperties>(map);
    auto fill = properties ? properties->background() : ComPtr<IFillSymbol>();
    if (!fill || !controlDisplay_) return;
    controlDisplay_->startDrawing(&painter, QRect());
    const QPointF ring[5] = {QPointF(0, 0), QPointF(size.width(), 0), QPointF(size.width(), size.height()),
                             QPointF(0, size.height()), QPointF(0, 0)};
    const int32_t five = 5;
    fill->setupDraw(controlDisplay_.get());
    fill->draw(ring, &five, 1);
    fill->resetDraw();
    controlDisplay_->finishDrawing();
}

QImage CKestrava3View::RenderMapImage()
{
    QWidget* w = mapCtrl_ ? mapCtrl_->widget() : nullptr;
    auto map = GetActiveMap();
    if (!w || !map || !controlDisplay_ || w->width() <= 0 || w->height() <= 0) return {};
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawMapBackground(painter, map.get(), image.size());
    const QPainterPath mask = CreateMaskRegion();
    if (!mask.isEmpty()) painter.setClipPath(mask);
    controlDisplay_->startDrawing(&painter, image.rect());
    kv::engine::DrawMapForOutput(map.get(), controlDisplay_.get(), nullptr);
    controlDisplay_->finishDrawing();
    return image;
}

void CKestrava3View::OnCopyToClipboard()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage image = RenderMapImage();
    // The image goes on the clipboard as an image, which other programs take as a bitmap or as PNG.
    if (!image.isNull()) QGuiApplication::clipboard()->setImage(image);
    QGuiApplication::restoreOverrideCursor();
}

void CKestrava3View::AddDirectionArrow(int x, int y, double angle)
{
    constexpr double kRadians = 0.017453292519943295;
    const double b = reduced(angle + 90);
    const double left = reduced(b + 90), right = reduced(b - 90);
    auto at = [&](double degrees, double length) {
        return QPoint(x + roundAway(length * std::cos(degrees * kRadians)),
                      y + roundAway(-length * std::sin(degrees * kRadians)));
    };
    arrows_.push_back({at(b, 20), at(left, 5), at(right, 5)});
}

void CKestrava3View::DrawDirectionArrows(QPainter& painter) const
{
    if (arrows_.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::black);
    for (const auto& arrow : arrows_) painter.drawPolygon(arrow.data(), int(arrow.size()));
    painter.restore();
}

void CKestrava3View::FireDirtyArea(IGeometry* geometry)
{
    if (!geometry) return;
    ComPtr<IEnvelope> area;
    auto point = kv::com::query<IPoint>(geometry);
    auto t = mapControlTransformation();
    if (point && t) {
        // A point is a box of 3 pixels each way around it at the present scale.
        const QPointF p = t->mapToDevice(point->x(), point->y());
        const WKSPoint a = t->deviceToMap(p.x() - 3, p.y() - 3), b = t->deviceToMap(p.x() + 3, p.y() + 3);
        area = kv::engine::makeEnvelope(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y),
                                        t->spatialReference().get());
    } else {
        area = geometry->envelope();
    }
    if (area) automationEvents().fireDirtyArea(area.get());
}
