// A map's element layers: made through the class registry once the element
// classes are registered, drawn after the layers, stored with the map (the
// tracking layer's graphics are temporary and never stored).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/Map.h"
#include "engine/display/Display.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;
using namespace kv::engine;

TEST(MapElementLayers, GraphicsFirstTrackingLastAndStoredWithoutTracking)
{
    registerCartoClasses();
    registerElementClasses();
    auto map = kv::com::make<Map>();
    IMapElements* elements = map.get();
    ASSERT_EQ(elements->layerCount(), 2);
    auto graphics = elements->layerAt(0).query<IGraphicsLayer>();
    ASSERT_TRUE(graphics);
    EXPECT_TRUE(elements->layerAt(1).query<ITrackingLayer>());
    EXPECT_FALSE(elements->layerAt(0).query<ITrackingLayer>());
    // Adding a layer already held does not add it twice.
    elements->addLayer(elements->layerAt(0).get());
    EXPECT_EQ(elements->layerCount(), 2);

    elements->layerAt(0)->setName("Notes");

    pugi::xml_document doc;
    map->Save(doc.append_child("Map"));
    EXPECT_EQ(std::distance(doc.child("Map").child("ElementLayers").children("ElementLayer").begin(),
                            doc.child("Map").child("ElementLayers").children("ElementLayer").end()),
              1)
        << "the tracking layer is not stored";
    auto back = kv::com::make<Map>();
    back->Load(doc.child("Map"));
    IMapElements* loaded = back.get();
    ASSERT_EQ(loaded->layerCount(), 2);
    EXPECT_EQ(loaded->layerAt(0)->name(), "Notes");
    EXPECT_TRUE(loaded->layerAt(0).query<IGraphicsLayer>());
    EXPECT_TRUE(loaded->layerAt(1).query<ITrackingLayer>());

    // Removing all leaves none; a stored map without element layers gets the
    // two made again.
    loaded->removeAllLayers();
    EXPECT_EQ(loaded->layerCount(), 0);
    EXPECT_THROW(loaded->drawElements(kv::com::make<Display>().get(), nullptr), kv::com::ComError)
        << "a display that is not drawing";
}
