/*
 * Puts the layer in a new map of its own and returns the picture left by one redraw of a display
 * framed to the extent.
 */
#include "tests/legacy/LegacyDrawing.h"

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IMap.h"
#include "engine/display/ScreenDisplay.h"
#include "platform/com/Activation.h"

namespace kv::test {

QImage drawLegacyLayer(IMapLayer* layer, const WKSEnvelope& extent, QSize size)
{
    auto map = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    map.query<ILayerGroup>()->add(layer);
    auto display = kv::com::make<kv::engine::ScreenDisplay>();
    auto t = display->transformation();
    t->setDeviceFrame(QRect(QPoint(0, 0), size));
    t->setVisibleBounds(extent);
    auto draw = map.query<IMapDraw>();
    // The handler holds draw by reference, so redraw must come before this function returns.
    display->setDrawHandler([&](IDisplay* d, ICancelTracker* tr) { draw->drawLayers(d, tr); });
    display->redraw(nullptr);
    // One fixed format lets callers compare two pictures with ==.
    return display->picture().convertToFormat(QImage::Format_RGB32);
}

}  // namespace kv::test
