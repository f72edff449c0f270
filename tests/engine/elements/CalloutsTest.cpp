// Callout texts: the rounded outline, the three looks as drawn, and the type
// and per-side margins kept in the stored element (older elements with one
// margin load with it on every side).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FillSymbols.h"
#include "engine/display/Display.h"
#include "engine/elements/CalloutOutline.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/PointElements.h"
#include "platform/com/NumberChars.h"
#include "tests/engine/elements/RegisteredClasses.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

class Callouts : public ::testing::Test {
protected:
    void SetUp() override { registerElementTestClasses(); }

    // Builds a callout whose leader point lies on its anchor; a test that wants to see the leader
    // line moves that point away.
    static ComPtr<TextElement> callout(int32_t type, const TextMargins& margins)
    {
        auto text = kv::com::make<TextElement>();
        text->setText("Weir");
        text->setAnchor(100, 100);
        text->setBackgroundKind(kTextCallout);
        text->setCalloutType(type);
        text->setMargins(margins);
        text->setLeaderPoint(100, 100);
        auto fill = kv::com::make<SimpleFillSymbol>();
        // Red sits in the lowest byte of the colour value.
        fill->setColor(0x0000FF);  // red
        text->setBackgroundSymbol(ComPtr<IFillSymbol>(fill).get());
        return text;
    }

    // The document belongs to the caller, so the stored nodes can still be examined after the
    // layer has been read back.
    static ComPtr<GraphicsLayer> roundTrip(IMapElement* element, pugi::xml_document& doc)
    {
        auto layer = kv::com::make<GraphicsLayer>();
        layer->add(element);
        auto node = doc.append_child("Layer");
        layer->Save(node);
        auto loaded = kv::com::make<GraphicsLayer>();
        loaded->Load(node);
        return loaded;
    }
};

// A display of 200 × 200 pixels over map units 0..200 at 72 dpi: a point is a pixel.
struct Canvas {
    Canvas() : image(200, 200, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::white);
        display = kv::com::make<Display>();
        display->transformation()->setDeviceFrame(QRect(0, 0, 200, 200));
        display->transformation()->setVisibleBounds({0, 0, 200, 200});
        display->transformation()->setResolution(72);
    }
    // The painter lives for this one call, which lets the image be read as soon as draw returns.
    // Drawing has to be finished on the display before the painter goes.
    void draw(IMapElement* e)
    {
        QPainter p(&image);
        display->startDrawing(&p, QRect(0, 0, 200, 200));
        e->draw(display.get(), nullptr);
        display->finishDrawing();
    }
    // Map y runs up, device y down.
    QColor at(double x, double y) const { return image.pixelColor(int(x), int(200 - y)); }
    // The limits leave room for a red pixel blended slightly with its neighbours.
    bool redAt(double x, double y) const
    {
        const QColor c = at(x, y);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
    QImage image;
    ComPtr<Display> display;
};

}  // namespace

TEST_F(Callouts, TheRoundedOutlineCutsEachCornerAt30And60Degrees)
{
    struct Case {
        double l, t, r, b;
        std::vector<QPointF> points;
    };
    // A ring starts on the left side beside the top corner, passes the top, right and bottom sides
    // and repeats its first point at the end. With radius 5 the inner corner points lie 5 × (1 -
    // sin 30°) = 2.5 and 5 × (1 - cos 30°) = 0.67 from the sides, rounded to 3 and 1. Both radii
    // are an eighth of the box's shorter side: 40 / 8 and 20 / 8.
    const Case cases[] = {
        // Radius 5: offsets 5, 1 and 3.
        {0, 0, 80, 40, {{0, 5}, {1, 3}, {3, 1}, {5, 0}, {75, 0}, {77, 1}, {79, 3}, {80, 5}, {80, 35}, {79, 37}, {77, 39}, {75, 40}, {5, 40}, {3, 39}, {1, 37}, {0, 35}, {0, 5}}},
        // Radius 2.5: halves round up (3 and 1), 0.33 down (0).
        {10, 10, 30, 30, {{10, 13}, {10, 11}, {11, 10}, {13, 10}, {27, 10}, {29, 10}, {30, 11}, {30, 13}, {30, 27}, {30, 29}, {29, 30}, {27, 30}, {13, 30}, {11, 30}, {10, 29}, {10, 27}, {10, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        QPointF ring[kRoundedCalloutPoints];
        ASSERT_EQ(BuildRoundedCalloutOutline(c.l, c.t, c.r, c.b, ring), kRoundedCalloutPoints);
        // The loop indexes c.points without a check, so a case has to list as many points as the
        // constant says.
        for (int i = 0; i < kRoundedCalloutPoints; ++i) EXPECT_EQ(ring[i], c.points[i]) << i;
    }
}

TEST_F(Callouts, EachTypeDrawsItsOwnShape)
{
    // Wide margins make a box of about 90 pixels: a rounded corner cuts about 11.
    const TextMargins wide{40, 40, 40, 40};
    // The text's size depends on the font, so the box is measured on a drawn rectangle callout and
    // then used to place the samples for all three types.
    WKSEnvelope box{};
    {
        Canvas probe;
        auto e = callout(kCalloutRectangle, wide);
        probe.draw(ComPtr<IMapElement>(e).get());
        box = e->bounds();
    }
    // The samples below sit at fixed distances from the sides and mean something only in a box
    // this large.
    ASSERT_GT(box.maxx - box.minx, 80);
    struct Case {
        int32_t type;
        bool cornerFilled, insideFilled;
    };
    for (const Case& c : {Case{kCalloutRectangle, true, true}, Case{kCalloutRounded, false, true}, Case{kCalloutLeader, false, false}}) {
        SCOPED_TRACE(c.type);
        Canvas canvas;
        canvas.draw(ComPtr<IMapElement>(callout(c.type, wide)).get());
        // Two pixels in from the top and left sides. With a corner radius of about 11 this place
        // is 9 × 1.41 = 12.7 from the arc's centre, hence outside the rounded shape but inside the
        // plain rectangle.
        EXPECT_EQ(canvas.redAt(box.minx + 2, box.maxy - 2), c.cornerFilled);
        // Ten pixels in at half height is within the margin of 40, so no letter can cover the
        // sample.
        EXPECT_EQ(canvas.redAt(box.minx + 10, (box.miny + box.maxy) / 2), c.insideFilled);
    }

    // The leader type: a line from the box's side to the point, no box.
    auto leader = callout(kCalloutLeader, wide);
    // Far from the box, so that the midpoint of the line lies on otherwise empty background.
    leader->setLeaderPoint(10, 10);
    Canvas canvas;
    canvas.draw(ComPtr<IMapElement>(leader).get());
    // The line leaves the left side a quarter of the box's height above its bottom.
    const double sx = box.minx, sy = box.miny + (box.maxy - box.miny) / 4;
    // A thin line may fall on a neighbouring pixel after rounding, so the nine pixels around the
    // midpoint are searched for a dark one.
    bool lineDrawn = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (canvas.at((sx + 10) / 2 + dx, (sy + 10) / 2 + dy).lightness() < 128) lineDrawn = true;
    EXPECT_TRUE(lineDrawn) << "the leader line halfway to the point";
    EXPECT_FALSE(canvas.redAt(box.minx + 10, (box.miny + box.maxy) / 2));
}

TEST_F(Callouts, TypeAndMarginsAreKeptWhenStored)
{
    struct Case {
        int32_t type;
        TextMargins margins;
        bool oneMargin;  // stored as the single margin older readers know
    };
    // The uneven margins differ from side to side where it matters: a mix-up of two sides in
    // saving or loading would show. Zero and 99 are accepted here, while -1 and 100 are refused
    // further down.
    for (const Case& c : {Case{kCalloutRectangle, {6, 6, 6, 6}, true}, Case{kCalloutRounded, {2, 7.5, 11, 3}, false},
                          Case{kCalloutLeader, {0, 99, 0, 12}, false}}) {
        SCOPED_TRACE(c.type);
        pugi::xml_document doc;
        auto loaded = roundTrip(ComPtr<IMapElement>(callout(c.type, c.margins)).get(), doc);
        auto back = loaded->element(0).query<ITextBackground>();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->backgroundKind(), kTextCallout);
        EXPECT_EQ(back->calloutType(), c.type);
        EXPECT_EQ(back->margins(), c.margins);
        // The element lies some levels below the layer node, so it is found by its background
        // attribute. The document holds one element, which makes the first match the right one.
        const pugi::xml_node stored = doc.first_child().find_node([](pugi::xml_node n) { return bool(n.attribute("background")); });
        ASSERT_TRUE(stored);
        // The sides are written separately when they differ. The single margin is written in both
        // forms and carries the left value.
        EXPECT_EQ(bool(stored.attribute("marginTop")), !c.oneMargin);
        EXPECT_EQ(kv::com::doubleFromChars(stored.attribute("margin").as_string()), c.margins.left);
    }
}

TEST_F(Callouts, AnOlderElementWithOneMarginLoadsItOnEverySideAsABox)
{
    pugi::xml_document doc;
    // Neither a callout type nor margins for single sides are given: the type falls back to the
    // rectangle, and 6.5 has to reach all four sides.
    ASSERT_TRUE(doc.load_string(R"(<L><Elements><Element clsid="KvMapElements.TextElement" x="1" y="2" background="3" margin="6.5" leaderX="0" leaderY="0"><Text>Ford</Text></Element></Elements></L>)"));
    auto layer = kv::com::make<GraphicsLayer>();
    layer->Load(doc.first_child());
    auto back = layer->element(0).query<ITextBackground>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->calloutType(), kCalloutRectangle);
    EXPECT_EQ(back->margins(), (TextMargins{6.5, 6.5, 6.5, 6.5}));
}

TEST_F(Callouts, UnknownTypesAndMarginsOutOfRangeAreRefused)
{
    // One bad value in each: a type beyond the known ones, a top margin of 100 beside a valid
    // single margin, and a negative left margin.
    const char* broken[] = {
        R"(<L><Elements><Element clsid="KvMapElements.TextElement" x="1" y="2" background="3" calloutType="3"/></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.TextElement" x="1" y="2" background="3" margin="4" marginTop="100"/></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.TextElement" x="1" y="2" background="3" marginLeft="-1"/></Elements></L>)",
    };
    for (const char* xml : broken) {
        SCOPED_TRACE(xml);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml));
        auto layer = kv::com::make<GraphicsLayer>();
        EXPECT_THROW(layer->Load(doc.first_child()), kv::com::ComError);
        // The element that failed must not be left behind in the layer.
        EXPECT_EQ(layer->count(), 0);
    }
    auto text = kv::com::make<TextElement>();
    EXPECT_THROW(text->setCalloutType(-1), kv::com::ComError);
    // The bad side comes last, after three valid ones, so the values have to be checked before the
    // first is stored.
    EXPECT_THROW(text->setMargins({1, 2, 3, 100}), kv::com::ComError);
    EXPECT_EQ(text->margins(), TextMargins{}) << "a refused margin changes nothing";
}
