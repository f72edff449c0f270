// The rulers' guides on the page: drawn across the view, kept with the page,
// and snapped to by the Select Graphics tool.
#include <QPainter>
#include <cmath>

#include "app/PlaceholderViews.h"
#include "engine/elements/IElements.h"
#include "layout/CLayoutView.h"

namespace {

// How near (in pixels) a dragged edge must come to a guide to land on it.
constexpr double kSnapPixels = 5;
constexpr QRgb kGuideColour = 0x00C000;

// Both rulers of the view's splitter draw again.
void updateRulers(QWidget* view)
{
    if (auto* splitter = qobject_cast<kv::app::RulerSplitter*>(view->parentWidget()))
        for (QWidget* ruler : {splitter->pane(0, 1), splitter->pane(1, 0)})
            if (ruler) ruler->update();
}

}  // namespace

void CLayoutView::guidesChanged()
{
    update();
    updateRulers(this);
    markModified();
}

void CLayoutView::DrawGuides(QPainter& painter)
{
    if (!pageSetUp()) return;
    const QRect sheet = GetPageDeviceRect();
    // The rulers follow the sheet when it moved or changed size.
    if (sheet != rulerSheet_) {
        rulerSheet_ = sheet;
        updateRulers(this);
    }
    if (!showRulers || guides_.empty()) return;
    const double pageWidth = page_.right - page_.left;
    if (!(pageWidth > 0)) return;
    const double k = (sheet.right() - sheet.left()) / pageWidth;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(kGuideColour), 1, Qt::DotLine));
    for (double g : guides_.horizontal) {
        const int x = sheet.left() + int(std::lround(g * k));
        painter.drawLine(x, 0, x, height());
    }
    for (double g : guides_.vertical) {
        const int y = sheet.bottom() - int(std::lround(g * k));
        painter.drawLine(0, y, width(), y);
    }
    painter.restore();
}

QPointF CLayoutView::SnapDragToGuides(const WKSEnvelope& start, int handle, double dx, double dy) const
{
    if (!showRulers || guides_.empty() || start.isEmpty()) return {dx, dy};
    std::vector<double> xs, ys;
    switch (handle - kHitHandle) {
    case 0: xs = {start.minx}; ys = {start.maxy}; break;
    case 1: ys = {start.maxy}; break;
    case 2: xs = {start.maxx}; ys = {start.maxy}; break;
    case 3: xs = {start.maxx}; break;
    case 4: xs = {start.maxx}; ys = {start.miny}; break;
    case 5: ys = {start.miny}; break;
    case 6: xs = {start.minx}; ys = {start.miny}; break;
    case 7: xs = {start.minx}; break;
    default:
        // A moved box lands with either side on a guide.
        xs = {start.minx, start.maxx};
        ys = {start.miny, start.maxy};
        break;
    }
    const double tolerance = DeviceToPageDistance(kSnapPixels);
    return {kv::layout::SnapOffset(guides_.horizontal, xs, dx, tolerance),
            kv::layout::SnapOffset(guides_.vertical, ys, dy, tolerance)};
}
