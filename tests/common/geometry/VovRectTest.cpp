/*
 * Checks scaling, normalising and moving a rectangle of doubles, its test for zero, and its
 * conversion to an envelope geometry and back.
 */
#include <gtest/gtest.h>

#include "common/geometry/VovRect.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"

TEST(VovRect, ScaleKeepsCentreAndNormalises)
{
    // The fields are left, top, right, bottom, zoom. Around the centre (5, 5) the half size grows
    // from 5 to 10, giving -5 to 15, and top becomes the larger y.
    CKvVovRect r{0, 0, 10, 10, 0};  // top below bottom
    ScaleDoubleRect(2, r);
    EXPECT_DOUBLE_EQ(r.left, -5);
    EXPECT_DOUBLE_EQ(r.top, 15);
    EXPECT_DOUBLE_EQ(r.right, 15);
    EXPECT_DOUBLE_EQ(r.bottom, -5);

    CKvVovRect n{4, 1, 2, 3, 7};
    NormalizeDoubleRect(n);
    EXPECT_EQ(n.left, 2);
    EXPECT_EQ(n.right, 4);
    EXPECT_EQ(n.top, 3);
    EXPECT_EQ(n.bottom, 1);
    EXPECT_EQ(n.zoom, 7);

    OffsetDoubleRect(1, -2, n);
    EXPECT_EQ(n.left, 3);
    EXPECT_EQ(n.top, 1);
}

TEST(VovRect, ZeroIgnoresZoom)
{
    EXPECT_TRUE(IsDoubleRectZero(CKvVovRect{0, 0, 0, 0, 3}));
    // The comparison with zero is exact, without a tolerance.
    EXPECT_FALSE(IsDoubleRectZero(CKvVovRect{0, 0, 0, 1e-300, 0}));
}

TEST(VovRect, EnvelopeRoundTripKeepsOrder)
{
    CKvVovRect r{1, 9, 5, 2, 4};
    auto g = MakeEnvelopeGeometry(r);
    auto env = g.query<IEnvelope>();
    ASSERT_TRUE(env);
    EXPECT_EQ(env->xMin(), 1);
    EXPECT_EQ(env->yMax(), 9);
    EXPECT_EQ(env->xMax(), 5);
    EXPECT_EQ(env->yMin(), 2);
    CKvVovRect back;
    // Preset so that the 0 below shows that reading resets the zoom.
    back.zoom = 8;
    ReadEnvelope(back, env);
    EXPECT_EQ(back.left, 1);
    EXPECT_EQ(back.top, 9);
    EXPECT_EQ(back.right, 5);
    EXPECT_EQ(back.bottom, 2);
    EXPECT_EQ(back.zoom, 0);
    EXPECT_THROW(ReadEnvelope(back, nullptr), kv::com::ComError);
}
