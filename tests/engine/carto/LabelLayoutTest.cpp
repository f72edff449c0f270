// Where labels go: around points, along and beside lines, inside areas, notes
// where they are kept, and only within the labels' own scale range; the
// settings survive a copy through the stored form.
#include <gtest/gtest.h>

#include <cmath>

#include "CartoTestSupport.h"
#include "engine/carto/CartoXml.h"
#include "engine/carto/LabelLayout.h"
#include "engine/carto/LabelPlacements.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/carto/Labels.h"
#include "engine/carto/Map.h"
#include "engine/display/Display.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {
// Labels of a fixed 40 x 10 size are placed on small hand-made shapes, and the resulting centre,
// angle or covered rectangle is compared with figures worked out from the geometry. Each shape is
// built here as a single part, then goes through Placing, which joins a LabelLayout to a placer
// that remembers the space already taken. The last two tests leave that helper aside: one draws a
// real map and counts dark pixels, the other copies label settings through their stored form.
// Coordinates in the placing tests are device units, with y growing downwards.
GeometryBuffer shape(GeometryType type, std::initializer_list<QPointF> points)
{
    GeometryBuffer g;
    g.type = type;
    g.startPart(type);
    for (const QPointF& p : points) g.addVertex(p.x(), p.y());
    g.endPath();
    g.finish();
    return g;
}

// Space taken by one label stays taken for the next call on the same Placing. Tests that need an
// empty frame make a new one, and tests about collisions reuse one.
struct Placing {
    ComPtr<ScreenDisplay> display = kv::com::make<ScreenDisplay>();
    ComPtr<OccupancyLabelPlacer> placer = kv::com::make<OccupancyLabelPlacer>(1);
    Placing()
    {
        // The frame is set before the placer is bound to the display; labels near its edge are
        // judged against these 400 x 400 units.
        display->transformation()->setDeviceFrame(QRect(0, 0, 400, 400));
        placer->bind(display.get());
    }
    // Places a 40 x 10 label on g (device units) with the placement.
    bool place(IUnknown* placement, const GeometryBuffer& g, LabelSpot& spot, bool asStored = false)
    {
        // The layout is made afresh for each label, so what is remembered between calls lives in
        // the placer alone.
        LabelLayout layout(placement, 1.0, asStored);
        // The identity transform makes the shape's own coordinates the device coordinates.
        return layout.place(g, QTransform(), QSizeF(40, 10), placer.get(), spot);
    }
};
}  // namespace

TEST(LabelLayout, PointLabelsSitAtTheChosenPositionAroundThePoint)
{
    struct Case {
        int32_t position;
        QPointF centre;  // of a 40 x 10 label at (200, 200), 2 units away
    };
    // The centre moves by half the label plus the offset: 20 + 2 across and 5 + 2 up or down. Top
    // right of (200, 200) is therefore (222, 193), while plain top moves only in y and left only
    // in x. The centre position ignores the offset.
    const Case cases[] = {
        {kPointLabelTopRight, {222, 193}},
        {kPointLabelTop, {200, 193}},
        {kPointLabelLeft, {178, 200}},
        {kPointLabelCentre, {200, 200}},
        {kPointLabelBottomLeft, {178, 207}},
    };
    for (const Case& c : cases) {
        // A new frame per case, or the label of the case before would occupy the space around the
        // same point.
        Placing p;
        auto placement = kv::com::make<PointLabelPlacement>();
        placement->setPosition(c.position);
        placement->setOffset(2);
        LabelSpot spot;
        ASSERT_TRUE(p.place(static_cast<IPointLabelPlacement*>(placement.get()), shape(GeometryType::Point, {{200, 200}}), spot));
        EXPECT_NEAR(spot.centre.x(), c.centre.x(), 1e-9) << c.position;
        EXPECT_NEAR(spot.centre.y(), c.centre.y(), 1e-9) << c.position;
        EXPECT_EQ(spot.angle, 0);
    }
    auto bad = kv::com::make<PointLabelPlacement>();
    EXPECT_THROW(bad->setPosition(9), kv::com::ComError);
    EXPECT_THROW(bad->setOffset(-1), kv::com::ComError);
}

TEST(LabelLayout, LabelsPlacedAsStoredOverlapEachOtherAndOthersKeepClearOfThem)
{
    Placing p;
    auto centred = kv::com::make<PointLabelPlacement>();
    centred->setPosition(kPointLabelCentre);
    centred->setOffset(0);
    // A plain pointer that owns nothing: centred must live as long as it is used.
    IUnknown* placement = static_cast<IPointLabelPlacement*>(centred.get());
    // Notes 10 units apart, each over the last, and one reaching out of the frame.
    for (const QPointF& at : {QPointF(100, 100), QPointF(110, 102), QPointF(120, 104), QPointF(395, 100)}) {
        LabelSpot spot;
        // The notes are 40 wide but 10 apart, so each covers much of the one before. The last
        // spans x from 375 to 415, past the frame's edge at 400, and must still be placed without
        // being moved.
        ASSERT_TRUE(p.place(placement, shape(GeometryType::Point, {at}), spot, true)) << at.x();
        EXPECT_EQ(spot.centre, at) << "where it is kept";
    }
    // An ordinary label on the notes' space finds it taken; beside it, it fits.
    LabelSpot spot;
    // This label would cover 110 to 150 by 95 to 105, and the note at (120, 104) covers 100 to 140
    // by 99 to 109. Notes ignore the space others take but do claim their own.
    EXPECT_FALSE(p.place(placement, shape(GeometryType::Point, {{130, 100}}), spot));
    EXPECT_TRUE(p.place(placement, shape(GeometryType::Point, {{200, 200}}), spot));
}

TEST(LabelLayout, LineLabelsFollowTheLineOnAboveOrBelowIt)
{
    // A line rising to the right on the screen (device y grows downwards).
    const GeometryBuffer rising = shape(GeometryType::LineString, {{100, 300}, {300, 100}});
    struct Case {
        bool along;
        int32_t position;
        double angle;
        QPointF centre;
    };
    // About 3.54. The normal of a 45 degree line splits the 5 units equally between x and y, so
    // above the line means up and to the left, at about (196.46, 196.46). A label that does not
    // follow the line moves straight up instead, to y = 195.
    const double s = std::sqrt(0.5) * 5;  // half the label height along the line's normal
    const Case cases[] = {
        {true, kLineLabelOn, 45, {200, 200}},
        {true, kLineLabelAbove, 45, {200 - s, 200 - s}},
        {true, kLineLabelBelow, 45, {200 + s, 200 + s}},
        {false, kLineLabelAbove, 0, {200, 195}},
        {false, kLineLabelOn, 0, {200, 200}},
    };
    for (const Case& c : cases) {
        Placing p;
        auto placement = kv::com::make<LineLabelPlacement>();
        placement->setAlongLine(c.along);
        placement->setPosition(c.position);
        // With no gap, the distance from the line is exactly half the label's height.
        placement->setOffset(0);
        LabelSpot spot;
        ASSERT_TRUE(p.place(static_cast<ILineLabelPlacement*>(placement.get()), rising, spot));
        EXPECT_NEAR(spot.angle, c.angle, 1e-9) << c.along << c.position;
        EXPECT_NEAR(spot.centre.x(), c.centre.x(), 1e-9) << c.along << c.position;
        EXPECT_NEAR(spot.centre.y(), c.centre.y(), 1e-9) << c.along << c.position;
    }
    // Drawn right to left, the text still stands upright.
    Placing p;
    auto placement = kv::com::make<LineLabelPlacement>();
    LabelSpot spot;
    // The same line with its ends swapped: following its direction literally would turn the text
    // upside down, so the angle must come out as 45 and not 225.
    ASSERT_TRUE(p.place(static_cast<ILineLabelPlacement*>(placement.get()), shape(GeometryType::LineString, {{300, 100}, {100, 300}}), spot));
    EXPECT_NEAR(spot.angle, 45, 1e-9);
}

TEST(LabelLayout, AreaLabelsStayInsideTheArea)
{
    // A U-shaped area whose centroid lies in the notch, outside the area.
    const GeometryBuffer u = shape(GeometryType::Polygon,
                                   {{100, 100}, {140, 100}, {140, 260}, {260, 260}, {260, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}});
    // Both pointers refer to one object, so later changes through placement are seen by the calls
    // that pass area.
    auto placement = kv::com::make<PolygonLabelPlacement>();
    auto* area = static_cast<IPolygonLabelPlacement*>(placement.get());
    Placing p;
    LabelSpot spot;
    ASSERT_TRUE(p.place(area, u, spot));
    // The centroid is near (200, 218), and the notch reaches down to y = 260. Only the label's
    // centre is checked here; its ends may still cross the edge.
    EXPECT_FALSE(QRectF(140, 100, 120, 160).contains(spot.centre)) << "in the area, not in its notch";
    // Wholly inside, the label goes where the area is wide enough: its bottom bar.
    placement->setAlwaysInside(true);
    Placing whole;
    ASSERT_TRUE(whole.place(area, u, spot));
    const QRectF covered = LabelLayout::coveredRect(spot, QSizeF(40, 10));
    // The arms are 40 wide, no more than the label itself, while the bottom bar is 200 wide and
    // runs from y = 260 to 300.
    EXPECT_GE(covered.top(), 260);
    EXPECT_LE(covered.bottom(), 300);
    // Too small for the label: drawn anyway unless it must be wholly inside.
    const GeometryBuffer small = shape(GeometryType::Polygon, {{110, 110}, {130, 110}, {130, 130}, {110, 130}, {110, 110}});
    // The square is 20 units across, half the label's width, so no position can hold the whole
    // label.
    placement->setAlwaysInside(false);
    Placing q;
    EXPECT_TRUE(q.place(area, small, spot));
    placement->setAlwaysInside(true);
    Placing r;
    EXPECT_FALSE(r.place(area, small, spot));
    // A second label on the same spot moves to another stretch of the area.
    const GeometryBuffer square = shape(GeometryType::Polygon, {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}});
    Placing twice;
    LabelSpot first, second;
    ASSERT_TRUE(twice.place(area, square, first));
    // Uses the same Placing as the first label, whose space is therefore still taken; the
    // placement has to find another position and not give up.
    ASSERT_TRUE(twice.place(area, square, second));
    EXPECT_FALSE(LabelLayout::coveredRect(first, QSizeF(40, 10)).intersects(LabelLayout::coveredRect(second, QSizeF(40, 10))));
}

TEST(LabelLayout, LabelsOwnScaleRangeDecidesWhetherTheyDraw)
{
    kv::test::registerClassesOnce();
    auto map = kv::com::make<Map>();
    // White markers stay out of the dark pixel count, which leaves the label text to be measured.
    auto cities = kv::test::featureLayer("naturalearth_cities.shp", kv::test::squareMarker(0xFFFFFF, 0).get());
    auto props = cities->labels()->properties();
    props->setEnabled(true);
    props->setFieldName("name");
    map->add(cities.get());
    const WKSEnvelope europe{-10, 35, 30, 60};
    // Draws the map again on each call, so it shows the settings as they are at that moment.
    auto dark = [&] {
        const QImage img = kv::test::drawMap(map.get(), 400, 250, europe);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    ASSERT_GT(dark(), 100);
    // Until this is off, the labels follow the layer's range and not the limits set below.
    props->setUsesLayerScaleRange(false);
    props->setMaximumScale(1000);  // the map is shown far smaller than 1:1,000
    EXPECT_EQ(dark(), 0);
    // Zero lifts the limit, so that the minimum is tested by itself.
    props->setMaximumScale(0);
    props->setMinimumScale(1000);
    // Limits are scale denominators. This map's is far above 1,000, so it breaks a maximum of
    // 1,000 but satisfies a minimum of 1,000.
    EXPECT_GT(dark(), 100);
    EXPECT_THROW(props->setMinimumScale(-5), kv::com::ComError);
}

TEST(LabelLayout, PlacementAndScaleRangeSurviveTheStoredForm)
{
    kv::test::registerClassesOnce();
    auto props = kv::com::make<LabelProperties>();
    auto line = kv::com::make<LineLabelPlacement>();
    line->setAlongLine(false);
    line->setPosition(kLineLabelBelow);
    line->setOffset(3.5);
    props->setPlacement(static_cast<ILineLabelPlacement*>(line.get()));
    props->setUsesLayerScaleRange(false);
    props->setMinimumScale(5000);
    props->setMaximumScale(2e6);
    // The order is angle, font, size, colour, as the checks on the copy show; four different
    // entries would reveal a swap.
    props->setStyleFields({"Angle", "", "FontSize", "Color"});
    auto copy = cartoxml::copyAs<ILabelProperties>(static_cast<ILabelProperties*>(props.get()));
    ASSERT_TRUE(copy);
    const LabelStyleFields style = copy->styleFields();
    EXPECT_EQ(style.angle, "Angle");
    EXPECT_EQ(style.font, "");
    EXPECT_EQ(style.size, "FontSize");
    EXPECT_EQ(style.color, "Color");
    EXPECT_FALSE(copy->usesLayerScaleRange());
    EXPECT_EQ(copy->minimumScale(), 5000);
    EXPECT_EQ(copy->maximumScale(), 2e6);
    EXPECT_FALSE(copy->placeAsStored()) << "labels are placed where they fit unless told";
    props->setPlaceAsStored(true);
    // Needs a new copy: the first was taken before the flag was set and does not follow later
    // changes.
    EXPECT_TRUE(cartoxml::copyAs<ILabelProperties>(static_cast<ILabelProperties*>(props.get()))->placeAsStored());
    // The copy must bring back the same kind of placement, not just any; a wrong kind would fail
    // this query before its settings are read.
    auto placed = copy->placement().query<ILineLabelPlacement>();
    ASSERT_TRUE(placed);
    EXPECT_FALSE(placed->alongLine());
    EXPECT_EQ(placed->position(), kLineLabelBelow);
    EXPECT_EQ(placed->offset(), 3.5);
    for (int32_t kind : {1, 2, 3}) EXPECT_TRUE(makeLabelPlacement(kind)) << kind;
    // Kind 0 stands for no placement and gives null, so callers must check the result.
    EXPECT_FALSE(makeLabelPlacement(0));
}
