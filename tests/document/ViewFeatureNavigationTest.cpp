// The map view's steps for showing one feature: a point or shape given in
// another coordinate system lands where it belongs on the map.
#include <gtest/gtest.h>

#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/geometry/Geometries.h"
#include "tests/document/DocumentFixtures.h"

using kv::com::ComPtr;
using ViewFeatureNavigation = kv::test::ShownViewFixture;

TEST_F(ViewFeatureNavigation, PanToAPointOfAnotherSystemCentresTheMapOnItsPlace)
{
    ComPtr<IDisplayTransformation> t = view->displayTransformation();
    ASSERT_TRUE(t);
    auto mercator = kv::engine::spatialReferenceFromCode(3857);
    auto geographic = kv::engine::spatialReferenceFromCode(4326);
    ASSERT_TRUE(mercator && geographic);
    t->setSpatialReference(mercator.get());
    view->PanToPoint(kv::engine::makePoint(10, 0, geographic.get()).get());
    EXPECT_NEAR(t->centre().x, 1113194.9, 1.0);
    EXPECT_NEAR(t->centre().y, 0.0, 1.0);
    // The shape to flash or zoom to is projected the same way; one without a
    // system is taken as it is.
    ComPtr<IGeometry> shown = view->InActiveMapSystem(kv::engine::makePoint(-10, 0, geographic.get()).get());
    ASSERT_TRUE(shown.query<IPoint>());
    EXPECT_NEAR(shown.query<IPoint>()->x(), -1113194.9, 1.0);
    EXPECT_DOUBLE_EQ(view->InActiveMapSystem(kv::engine::makePoint(5, 6).get()).query<IPoint>()->x(), 5);
    // A flash of an empty shape draws nothing and returns.
    view->FlashFeatureShape(kv::engine::makeEnvelope().get(), 10);
}
