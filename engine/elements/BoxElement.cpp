/*
 * Checks upright boxes, converts them to and from text, and maps them to the device. Text is
 * written with the lower corner first but read with any two opposite corners.
 */
#include "engine/elements/BoxElement.h"

#include <algorithm>

namespace kv::engine::elements {

// Zero width or height is refused, and so are infinite sides, which the comparisons alone would
// let through.
bool usableBox(const WKSEnvelope& e)
{
    return !e.isEmpty() && std::isfinite(e.minx) && std::isfinite(e.miny) && std::isfinite(e.maxx) &&
           std::isfinite(e.maxy) && e.maxx > e.minx && e.maxy > e.miny;
}

WKSEnvelope boxFromText(const char* text, const char* what)
{
    const std::vector<double> v = pointsFromText(text);
    if (v.size() != 4) cartoxml::fail(std::string("An element's ") + what + " needs two corners.");
    // The corners are put in order: "10 0 0 5" becomes 0 0 10 5.
    const WKSEnvelope e{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    if (!usableBox(e)) cartoxml::fail(std::string("An element's ") + what + " is empty.");
    return e;
}

std::string boxToText(const WKSEnvelope& e)
{
    const double xy[4] = {e.minx, e.miny, e.maxx, e.maxy};
    return pointsToText(xy, 2);
}

QRectF deviceBox(IDisplay* display, const WKSEnvelope& box)
{
    auto t = display->transformation();
    // Map y runs up and device y down, so the map's upper left corner is the rectangle's top left.
    return QRectF(t->mapToDevice(box.minx, box.maxy), t->mapToDevice(box.maxx, box.miny)).normalized();
}

void fillBox(IDisplay* display, ISymbol* fill, const WKSEnvelope& box)
{
    auto t = display->transformation();
    // The fifth point repeats the first to close the ring. fill must not be null; drawBackground
    // checks that before calling.
    const QPointF ring[5] = {t->mapToDevice(box.minx, box.miny), t->mapToDevice(box.minx, box.maxy),
                             t->mapToDevice(box.maxx, box.maxy), t->mapToDevice(box.maxx, box.miny),
                             t->mapToDevice(box.minx, box.miny)};
    const int32_t count = 5;
    fill->setupDraw(display);
    fill->draw(ring, &count, 1);
    fill->resetDraw();
}

}  // namespace kv::engine::elements
