// The map view's steps for showing one feature or place: projecting its shape
// into the active map's system, centring the map on a point, flashing the
// shape or a point, and where the moved map is shown.
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "common/geometry/FlashGeometry.h"
#include "document/CKestrava3View.h"
#include "document/IPageLayout.h"
#include "document/IDocumentFrame.h"
#include "engine/display/IDisplayTransformation.h"

using kv::com::ComPtr;

ComPtr<IGeometry> CKestrava3View::InActiveMapSystem(IGeometry* geometry)
{
    if (!geometry) return {};
    ComPtr<IGeometry> shown(geometry);
    if (auto t = displayTransformation())
        if (auto sr = t->spatialReference(); sr && geometry->spatialReference()) shown = geometry->project(sr.get());
    return shown;
}

void CKestrava3View::PanToPoint(IPoint* point)
{
    ComPtr<IGeometry> shown = InActiveMapSystem(point);
    auto p = shown.query<IPoint>();
    if (!p || p->isEmpty()) return;
    PanToPoint(p->x(), p->y());
}

void CKestrava3View::FlashFeatureShape(IGeometry* geometry, int milliseconds)
{
    ComPtr<IGeometry> shown = InActiveMapSystem(geometry);
    ComPtr<IDisplay> display = GetDisplay();
    if (!shown || shown->isEmpty() || !display) return;
    FlashGeometry(shown.get(), display.get(), milliseconds);
}

bool CKestrava3View::layoutShown() { return documentFrame().layoutViewActive(); }

void CKestrava3View::RedrawLocated()
{
    if (layoutShown()) pageLayout().updateLayoutMapFrame(GetActiveMap().get());
    else
        RefreshActiveView(0);
}

std::array<QLine, 4> CKestrava3View::FlashLocationLines(const QRect& client, QPoint p, int step)
{
    const auto part = [step](int from, int to) { return from + (to - from) * step / 10; };
    return {QLine(p.x(), client.top(), p.x(), part(client.top(), p.y())),
            QLine(p.x(), client.bottom(), p.x(), part(client.bottom(), p.y())),
            QLine(client.left(), p.y(), part(client.left(), p.x()), p.y()),
            QLine(client.right(), p.y(), part(client.right(), p.x()), p.y())};
}

namespace {

// A see-through child over the map window: the map's picture stays beneath,
// each repaint shows only the lines of the current step.
class FlashLinesOverlay : public QWidget {
public:
    explicit FlashLinesOverlay(QWidget* window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
    }
    std::array<QLine, 4> lines{};

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour 0x800000 of a Windows colour value: dark blue.
        painter.setPen(QPen(QColor(0, 0, 0x80), 1));
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
};

}  // namespace

int CKestrava3View::FlashLocation(IGeometry* point)
{
    ComPtr<IGeometry> shown = InActiveMapSystem(point);
    auto p = shown.query<IPoint>();
    auto t = mapControlTransformation();
    QWidget* window = mapCtrl_ ? mapCtrl_->widget() : nullptr;
    if (!p || p->isEmpty() || !t || !window) return 0;
    const QPoint device = t->mapToDevice(p->x(), p->y()).toPoint();
    const QRect client = window->rect();
    if (!client.contains(device)) return 0;
    if (!window->isVisible()) return 1;
    QPointer<FlashLinesOverlay> overlay = new FlashLinesOverlay(window);
    overlay->show();
    // A flash of a quarter second, drawn and waited for here: the caller goes
    // on once the user has seen where the point is (nothing else should
    // paint or run in between, so no events are served).
    for (int step = 1; step <= 10 && overlay; ++step) {
        overlay->lines = FlashLocationLines(client, device, step);
        overlay->repaint();
        QThread::msleep(10);
    }
    if (overlay) QThread::msleep(150);
    delete overlay.data();
    window->update();
    return 1;
}
