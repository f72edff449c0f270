/*
 * Draws a geometry with a fixed symbol and shows it briefly over a map window. FlashGeometry puts
 * a transparent child widget on the window; its paint event calls DrawFlashGeometry, which maps
 * the vertices to device coordinates and hands them to the symbol part by part. The flash is
 * synchronous: paint, wait, delete the overlay and repaint the window all happen before the call
 * returns.
 */
#include "common/geometry/FlashGeometry.h"

#include <QPaintEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <vector>

#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/display/Display.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;
using kv::engine::GeometryType;

namespace {

constexpr uint32_t kFlashColour = 0x00FF00;

// Returns a null pointer for a kind without a flash symbol, which DrawFlashGeometry takes as
// nothing to draw.
ComPtr<ISymbol> flashSymbolFor(GeometryType kind)
{
    switch (kind) {
    case GeometryType::Point: {
        auto marker = kv::com::make<kv::engine::CharacterMarkerSymbol>();
        marker->setSize(15);
        marker->setColor(kFlashColour);
        return ComPtr<ISymbol>(static_cast<ISymbol*>(marker.get()));
    }
    case GeometryType::LineString: {
        auto line = kv::com::make<kv::engine::SimpleLineSymbol>();
        line->setWidth(5);
        line->setColor(kFlashColour);
        return ComPtr<ISymbol>(static_cast<ISymbol*>(line.get()));
    }
    case GeometryType::Polygon: {
        auto outline = kv::com::make<kv::engine::SimpleLineSymbol>();
        outline->setColor(kFlashColour);
        auto fill = kv::com::make<kv::engine::SimpleFillSymbol>();
        fill->setStyle(0);
        fill->setColor(kFlashColour);
        fill->setOutline(static_cast<ILineSymbol*>(outline.get()));
        return ComPtr<ISymbol>(static_cast<ISymbol*>(fill.get()));
    }
    default:
        return {};
    }
}

// A see-through child over the map window that paints the flash once.
class FlashOverlay : public QWidget {
public:
    FlashOverlay(QWidget* window, IGeometry* geometry, IDisplayTransformation* transformation)
        : QWidget(window), geometry_(geometry), transformation_(transformation)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // The overlay covers the whole window from its origin, so device coordinates made for the
        // window fit the overlay unchanged.
        setGeometry(window->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        DrawFlashGeometry(&painter, geometry_.get(), transformation_.get());
    }

private:
    ComPtr<IGeometry> geometry_;
    ComPtr<IDisplayTransformation> transformation_;
};

}  // namespace

void DrawFlashGeometry(QPainter* painter, IGeometry* geometry, IDisplayTransformation* transformation)
{
    if (!painter || !geometry || !transformation) return;
    auto access = kv::com::query<IGeometryBuffer>(geometry);
    if (!access) return;
    const GeometryBuffer& g = access->buffer();
    // The test for an empty partType must come before front(), which is undefined on an empty
    // vector.
    if (g.isEmpty() || g.partType.empty()) return;
    ComPtr<ISymbol> symbol = flashSymbolFor(g.partType.front());
    if (!symbol) return;

    const QTransform toDevice = transformation->mapToDeviceTransform();
    std::vector<QPointF> points(g.vertexCount());
    // Vertex i has its x at xy[2 * i] and its y at xy[2 * i + 1]. The mapped array keeps the same
    // numbering, so path offsets from the buffer index it directly.
    for (size_t i = 0; i < points.size(); ++i) points[i] = toDevice.map(QPointF(g.xy[2 * i], g.xy[2 * i + 1]));
    std::vector<int32_t> counts;

    auto display = kv::com::make<kv::engine::Display>();
    display->setTransformation(transformation);
    display->startDrawing(painter, transformation->deviceFrame());
    // The symbol is set up only after drawing has started on the display, and is reset before
    // finishDrawing ends it.
    symbol->setupDraw(display.get());
    for (size_t part = 0; part < g.partCount(); ++part) {
        counts.clear();
        // Collects one vertex count per path. A part with paths over vertices 4 to 9 and 9 to 13,
        // ends excluded, gives counts 5 and 4, and its first point is points[4].
        for (uint32_t path = g.partBegin(part); path < g.partEnd(part); ++path)
            counts.push_back(static_cast<int32_t>(g.pathEnd(path) - g.pathBegin(path)));
        if (counts.empty()) continue;
        const QPointF* first = points.data() + g.pathBegin(g.partBegin(part));
        if (g.partType.front() == GeometryType::Point) {
            // Every point of the part is a marker of its own.
            const int32_t one = 1;
            // The offset runs on across the paths of the part, so it must not restart with each
            // count.
            size_t offset = 0;
            for (int32_t n : counts)
                for (int32_t k = 0; k < n; ++k) symbol->draw(first + offset++, &one, 1);
        } else {
            // All paths go out in one call, so the symbol gets a polygon's rings together rather
            // than as separate shapes.
            symbol->draw(first, counts.data(), static_cast<int32_t>(counts.size()));
        }
    }
    symbol->resetDraw();
    display->finishDrawing();
}

void FlashGeometry(IGeometry* geometry, IDisplay* display, int milliseconds)
{
    kv::com::checkPointer<IGeometry>(geometry, "No geometry to flash.");
    kv::com::checkPointer<IDisplay>(display, "No display to flash on.");
    auto screen = kv::com::query<IScreenDisplay>(display);
    if (!screen) throw kv::com::ComError(E_NOINTERFACE, IScreenDisplay::iid, "The display has no window to flash on.");
    QWidget* window = screen->window();
    ComPtr<IDisplayTransformation> transformation = display->transformation();
    // A screen display that has no window or no transformation is passed over quietly, unlike the
    // missing arguments above, which raise errors.
    if (!window || !transformation) return;

    // The window owns the overlay as its parent. QPointer turns null if the overlay is destroyed
    // early, and deleting null does nothing.
    QPointer<FlashOverlay> overlay = new FlashOverlay(window, geometry, transformation.get());
    overlay->show();
    // repaint paints at once. update would only queue a paint event, which could not be served
    // during the sleep below.
    overlay->repaint();
    // The shape stays for the time asked and goes before the caller moves on
    // (a flash of each feature in turn); no events are served meanwhile, so
    // nothing repaints the window under it.
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
    // Deleted directly and before the window is repainted; deleteLater would leave the overlay in
    // place until the event loop runs again.
    delete overlay.data();
    screen->repaintWindow();
}
