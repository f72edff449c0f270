/*
 * Exercises a graphics layer and its elements: adding, selecting, arranging, grouping, storing as
 * XML, drawing and copying. The fixture puts three rectangles into a new layer in the order a, b,
 * c, and many of the expected numbers follow from their boxes. Arranging and grouping work on the
 * layer's current selection, so a test selects first and then calls them. Storing goes through
 * Save and Load on an XML node, and a Load that fails must leave the layer's content alone.
 * drawCopy() gives a separate layer that stays as it was while the first one is edited.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/display/Display.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/ElementBatch.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/GroupElement.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/elements/PointElements.h"
#include "engine/geometry/Geometries.h"
#include "engine/persist/SettingsText.h"
#include "tests/engine/carto/CartoTestSupport.h"
#include "tests/engine/elements/RegisteredClasses.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

// The box is given as its lower left and upper right corners, with y running up.
ComPtr<IMapElement> rect(double x0, double y0, double x1, double y1, const char* name = "")
{
    auto r = kv::com::make<RectangleElement>();
    r->setBox({x0, y0, x1, y1});
    r->setName(name);
    return ComPtr<IMapElement>(r);
}

void expectBounds(IMapElement* e, double x0, double y0, double x1, double y1)
{
    const WKSEnvelope b = e->bounds();
    EXPECT_NEAR(b.minx, x0, 1e-9);
    EXPECT_NEAR(b.miny, y0, 1e-9);
    EXPECT_NEAR(b.maxx, x1, 1e-9);
    EXPECT_NEAR(b.maxy, y1, 1e-9);
}

// The boxes are 10 × 10, 4 × 20 and 10 × 4 and lie apart from each other, so a wrong size or side
// in an operation shows in the expected bounds.
class ElementsTest : public ::testing::Test {
protected:
    // Some tests call this again between cases. It replaces the layer and the elements, which
    // undoes earlier moves and leaves nothing selected.
    void SetUp() override
    {
        registerElementTestClasses();
        layer = kv::com::make<GraphicsLayer>();
        // The order of adding is the stacking order, from the bottom up.
        a = rect(0, 0, 10, 10, "a");
        b = rect(20, 5, 24, 25, "b");
        c = rect(40, 0, 50, 4, "c");
        layer->add(a.get());
        layer->add(b.get());
        layer->add(c.get());
    }
    ComPtr<GraphicsLayer> layer;
    ComPtr<IMapElement> a, b, c;
};

}  // namespace

TEST_F(ElementsTest, ManyElementsAddedInABatchAreToldOnceAndKeepOrderAndSelection)
{
    layer->removeAll();  // without the fixture's three
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(layer->FindConnectionPoint(_IGraphicsLayerEditTaskEvents::iid, point.put()), S_OK);
    auto sink = kv::com::make<kv::test::EventLog<_IGraphicsLayerEditTaskEvents>>();
    // Counts how often one event was received.
    auto told = [&](DISPID id) { return std::count_if(sink->calls.begin(), sink->calls.end(), [&](const auto& c) { return c.first == id; }); };
    uint32_t cookie = 0;
    // The cookie stands for this subscription and is needed to end it at the bottom of the test.
    ASSERT_EQ(point->Advise(static_cast<_IGraphicsLayerEditTaskEvents*>(sink.get()), &cookie), S_OK);

    // Large on purpose of scale: if each of the 40000 add calls searched the list from its start,
    // that alone would take some 400 million comparisons.
    constexpr int n = 20000;
    std::vector<ComPtr<IMapElement>> made;
    for (int i = 0; i < n; ++i) {
        auto marker = kv::com::make<MarkerElement>();
        marker->setPosition(i, -i);
        // The vector keeps its own references, so elements deleted from the layer stay alive and
        // can be compared and added again.
        made.emplace_back(static_cast<IMapElement*>(marker.get()));
    }
    {
        // Batches nest. The inner one ends on each pass and must stay silent; the events go out
        // when this outer one is destroyed at the end of the block.
        const ElementBatch outer(static_cast<IGraphicsLayer*>(layer.get()));
        for (int i = 0; i < n; ++i) {
            const ElementBatch inner(static_cast<IGraphicsLayer*>(layer.get()));
            layer->add(made[i].get());
            layer->add(made[i].get());  // held already: not twice
            // Odd positions are selected, which makes n / 2 of them, in rising order.
            if (i % 2 == 1) layer->select(made[i].get());
        }
        EXPECT_TRUE(sink->calls.empty()) << "nothing told before the outermost batch ends";
    }
    // One event of each kind, although 20000 elements were added and 10000 selected.
    EXPECT_EQ(told(kDispIdElementEdited), 1);
    EXPECT_EQ(told(kDispIdElementSelectionChanged), 1);
    ASSERT_EQ(layer->count(), n);
    ASSERT_EQ(layer->selectedCount(), n / 2);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(layer->element(i).get(), made[i].get()) << i;
        ASSERT_EQ(layer->isSelected(made[i].get()), i % 2 == 1) << i;
    }
    EXPECT_EQ(layer->selected(0).get(), made[1].get()) << "the selection keeps the order it was made in";
    EXPECT_EQ(layer->indexOf(made[n - 1].get()), n - 1);

    // Deleting the selected half leaves the others in order, and forgets the deleted.
    EXPECT_EQ(layer->deleteSelected(), n / 2);
    ASSERT_EQ(layer->count(), n / 2);
    // With the odd ones gone, position i holds made[2 * i]: position 1 has made[2], position 2 has
    // made[4].
    for (int i = 0; i < n / 2; ++i) ASSERT_EQ(layer->element(i).get(), made[2 * i].get()) << i;
    EXPECT_EQ(layer->indexOf(made[1].get()), -1);
    // An element must be in the layer to be selected, and a deleted one no longer is.
    EXPECT_THROW(layer->select(made[1].get()), kv::com::ComError);
    layer->add(made[1].get());
    // It returns at the end of the list and not in its former place: the n / 2 elements left fill
    // positions 0 to n / 2 - 1.
    EXPECT_EQ(layer->indexOf(made[1].get()), n / 2) << "a deleted element can come back";
    EXPECT_TRUE(layer->remove(made[0].get()));
    // Removing an element that is no longer held reports false and does not throw.
    EXPECT_FALSE(layer->remove(made[0].get()));
    point->Unadvise(cookie);
}

TEST_F(ElementsTest, HitTestsBodyHandlesAndMisses)
{
    // The cases test a, the box 0..10 by 0..10. A handle is reported as kHitHandle plus its index,
    // where the top left is 0 and the right middle 3.
    struct Case {
        double x, y, tol;
        bool selected;
        int32_t expected;
    } cases[] = {
        {5, 5, 0, false, kHitBody},          // inside
        {10.5, 5, 1, false, kHitBody},       // on the edge within tolerance
        {11.5, 5, 1, false, kHitMiss},       // outside the tolerance
        {0, 10, 0.5, true, kHitHandle},      // top-left handle of a selected element
        {10, 5, 0.5, true, kHitHandle + 3},  // right middle handle
        {0, 10, 0.5, false, kHitBody},       // handles only when selected
    };
    for (const Case& k : cases)
        EXPECT_EQ(a->hitTest(k.x, k.y, k.tol, k.selected), k.expected) << k.x << "," << k.y;

    auto ellipse = kv::com::make<RectangleElement>();
    ellipse->setShape(kShapeEllipse);
    ellipse->setBox({0, 0, 10, 10});
    EXPECT_EQ(ellipse->hitTest(5, 5, 0, false), kHitBody);
    // The place is 6.36 from the centre (5,5), while the radius is 5.
    EXPECT_EQ(ellipse->hitTest(0.5, 0.5, 0, false), kHitMiss) << "the corner lies outside the ellipse";

    auto line = kv::com::make<GeometryElement>();
    GeometryBuffer buf;
    // The buffer is filled in a fixed order: type, part, vertices, end of the path, finish. The
    // element gets it when it is complete.
    buf.type = GeometryType::LineString;
    buf.startPart(GeometryType::LineString);
    buf.addVertex(0, 0);
    buf.addVertex(10, 10);
    buf.endPath();
    buf.finish();
    line->setBuffer(buf);
    // The place is 0.35 from the diagonal, within the tolerance of 1; (8,2) below is 4.24 away.
    EXPECT_EQ(line->hitTest(5, 5.5, 1, false), kHitBody);
    EXPECT_EQ(line->hitTest(8, 2, 1, false), kHitMiss) << "inside the bounds but far from the line";
}

TEST_F(ElementsTest, AlignDistributeAndSameSize)
{
    // Alignment goes by the joint bounds of the selection, here 0..50 by 0..25. The middle is
    // therefore y = 12.5, and b, 20 high, ends at 2.5..22.5. Distributing leaves 50 - 24 = 26 for
    // two gaps of 13, so b starts at 10 + 13 = 23. Same size keeps the top: c has its top at 4 and
    // becomes 10 high, which puts its bottom at -6.
    struct Case {
        const char* what;
        std::function<bool(IElementSelection*)> op;
        WKSEnvelope a, b, c;
    } cases[] = {
        {"left", [](IElementSelection* s) { return s->align(kAlignLeft); }, {0, 0, 10, 10}, {0, 5, 4, 25}, {0, 0, 10, 4}},
        {"right", [](IElementSelection* s) { return s->align(kAlignRight); }, {40, 0, 50, 10}, {46, 5, 50, 25}, {40, 0, 50, 4}},
        {"top", [](IElementSelection* s) { return s->align(kAlignTop); }, {0, 15, 10, 25}, {20, 5, 24, 25}, {40, 21, 50, 25}},
        {"middle", [](IElementSelection* s) { return s->align(kAlignMiddle); }, {0, 7.5, 10, 17.5}, {20, 2.5, 24, 22.5}, {40, 10.5, 50, 14.5}},
        // Span 0..50 holds widths 10+4+10: gaps of 13.
        {"across", [](IElementSelection* s) { return s->distribute(0); }, {0, 0, 10, 10}, {23, 5, 27, 25}, {40, 0, 50, 4}},
        // Same size as the first selected (a), top-left corners stay.
        {"size", [](IElementSelection* s) { return s->sameSize(2); }, {0, 0, 10, 10}, {20, 15, 30, 25}, {40, -6, 50, 4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The case before has moved the elements, so each one begins with a new set.
        SetUp();
        // The order of selecting matters: a comes first and is the model for the same size.
        for (auto& e : {a, b, c}) layer->select(e.get());
        ASSERT_TRUE(k.op(layer.get()));
        expectBounds(a.get(), k.a.minx, k.a.miny, k.a.maxx, k.a.maxy);
        expectBounds(b.get(), k.b.minx, k.b.miny, k.b.maxx, k.b.maxy);
        expectBounds(c.get(), k.c.minx, k.c.miny, k.c.maxx, k.c.maxy);
    }
    SetUp();
    layer->select(a.get());
    EXPECT_FALSE(layer->align(kAlignLeft)) << "one element has nothing to align with";
}

TEST_F(ElementsTest, OrderMovesOnlySelectedElements)
{
    // Joins the names from the bottom element to the top one, so "bac" means that a has moved up
    // one place.
    auto names = [&] {
        std::string s;
        for (int32_t i = 0; i < layer->count(); ++i) s += layer->element(i)->name();
        return s;
    };
    // Selected elements keep their order among themselves. Moving "ab" forward in "abc" gives
    // "cab": both pass c and neither passes the other. An element already on top, such as c, stays
    // where it is.
    struct Case {
        int32_t mode;
        const char* selected;
        const char* expected;
    } cases[] = {
        {kOrderForward, "a", "bac"},
        {kOrderForward, "c", "abc"},
        {kOrderBackward, "c", "acb"},
        {kOrderToFront, "ab", "cab"},
        {kOrderToBack, "bc", "bca"},
        {kOrderForward, "ab", "cab"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.selected) + " mode " + std::to_string(k.mode));
        SetUp();
        // The string names the elements to select, one letter each, in the order of selecting.
        for (const char* p = k.selected; *p; ++p) layer->select((*p == 'a' ? a : *p == 'b' ? b
                                                                                           : c)
                                                                    .get());
        // True is expected even where the order does not change, as for c moved forward from the
        // top.
        EXPECT_TRUE(layer->order(k.mode));
        EXPECT_EQ(names(), k.expected);
    }
}

TEST_F(ElementsTest, RotateFlipGroupUngroup)
{
    layer->select(a.get());
    layer->select(c.get());
    // Selection bounds 0..50 x 0..10, centre (25, 5).
    ASSERT_TRUE(layer->flip(0));
    // Mirrored about x = 25, so x becomes 50 - x: 0..10 turns into 40..50 and the heights stay.
    expectBounds(a.get(), 40, 0, 50, 10);
    expectBounds(c.get(), 0, 0, 10, 4);
    // A place (x, y) goes to (30 - y, x - 20). The box of c, 0..10 by 0..4 after the flip, becomes
    // 26..30 by -20..-10.
    ASSERT_TRUE(layer->rotate(90));  // counter-clockwise about (25, 5)
    expectBounds(a.get(), 20, 20, 30, 30);
    expectBounds(c.get(), 26, -20, 30, -10);

    // Grouping starts from the original boxes again, not from the flipped and rotated ones.
    SetUp();
    layer->select(a.get());
    layer->select(c.get());
    ASSERT_TRUE(layer->group());
    // Two of the three elements are now inside one group, which leaves b and the group.
    ASSERT_EQ(layer->count(), 2);
    EXPECT_EQ(layer->element(0)->name(), "b");
    auto g = layer->element(1).query<IMapGroupElement>();
    ASSERT_TRUE(g) << "the group takes the place of the top-most member";
    EXPECT_EQ(g->memberCount(), 2);
    EXPECT_EQ(layer->selectedCount(), 1);
    // The group's bounds enclose its members: a reaches up to 10, c across to 50.
    expectBounds(layer->element(1).get(), 0, 0, 50, 10);
    ASSERT_TRUE(layer->ungroup());
    EXPECT_EQ(layer->count(), 3);
    // The freed members are selected, so the second ungroup below runs on plain rectangles and
    // reports false.
    EXPECT_EQ(layer->selectedCount(), 2);
    EXPECT_FALSE(layer->ungroup()) << "no group left";
}

TEST_F(ElementsTest, XmlRoundTripKeepsElementsAndOrder)
{
    auto text = kv::com::make<TextElement>();
    // The ampersand and the angle brackets have to be escaped in the XML and come back unchanged.
    text->setText("Olinda & <Recife>");
    text->setAnchor(3.5, -7.25);
    auto marker = kv::com::make<MarkerElement>();
    marker->setPosition(1, 2);
    auto fill = kv::com::make<SimpleFillSymbol>();
    fill->setColor(0x112233);
    a->setSymbol(fill.get());
    layer->add(text.get());
    layer->add(marker.get());
    // The group is made after text and marker were added, so it lands below them, in the place of
    // c, and not at the end.
    layer->select(b.get());
    layer->select(c.get());
    ASSERT_TRUE(layer->group());

    pugi::xml_document doc;
    auto node = doc.append_child("Layer");
    layer->Save(node);
    auto loaded = kv::com::make<GraphicsLayer>();
    loaded->Load(node);
    ASSERT_EQ(loaded->count(), layer->count());
    for (int32_t i = 0; i < layer->count(); ++i) {
        // Two sides of each box are compared, one in x and one in y, enough to notice elements in
        // the wrong order.
        const WKSEnvelope x = layer->element(i)->bounds(), y = loaded->element(i)->bounds();
        EXPECT_NEAR(x.minx, y.minx, 1e-9);
        EXPECT_NEAR(x.maxy, y.maxy, 1e-9);
    }
    // The symbol is stored inside its element, so its colour has to survive as well.
    EXPECT_EQ(loaded->element(0)->symbol()->color(), 0x112233u);
    // a, the group (in the place of its top-most member), text, marker.
    auto t = loaded->element(2).query<ITextElement>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text(), "Olinda & <Recife>");
    EXPECT_DOUBLE_EQ(t->anchor().y, -7.25);
    auto g = loaded->element(1).query<IMapGroupElement>();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->memberCount(), 2);
}

TEST_F(ElementsTest, AnElementStoredWithoutASymbolLoadsWithoutOne)
{
    // Both kinds start with a symbol of their own: what is stored decides.
    struct Case {
        const char* what;
        // A function and not an element, because each pass needs new ones, both to store and to
        // load into.
        std::function<ComPtr<IMapElement>()> make;
    };
    const Case cases[] = {
        {"rectangle", [] { return rect(0, 0, 10, 10); }},
        {"map frame",
         [] {
             auto f = kv::com::make<MapFrameElement>();
             f->setGeometry(makeEnvelope(0, 0, 10, 10).get());
             return ComPtr<IMapElement>(static_cast<IMapElement*>(f.get()));
         }},
    };
    for (const Case& c : cases) {
        for (const bool withSymbol : {false, true}) {
            auto stored = c.make();
            ASSERT_TRUE(stored->symbol()) << c.what;
            // Takes away the symbol the element was created with, so that the stored XML contains
            // none.
            if (!withSymbol) stored->setSymbol(nullptr);
            pugi::xml_document doc;
            stored.query<IPersistXML>()->Save(doc.append_child("Element"));
            // This element already has a symbol when Load runs. If Load merely skipped a missing
            // one, the default would stay and the check below would fail.
            auto loaded = c.make();
            loaded.query<IPersistXML>()->Load(doc.first_child());
            EXPECT_EQ(static_cast<bool>(loaded->symbol()), withSymbol) << c.what;
            // A copy goes through the same XML.
            auto copy = stored.query<IObjectCopy>()->Copy().query<IMapElement>();
            ASSERT_TRUE(copy) << c.what;
            EXPECT_EQ(static_cast<bool>(copy->symbol()), withSymbol) << c.what << " copied";
        }
    }
}

// Runs a fill on a polygon and a line symbol on a line through storing, copying and the drawing's
// copy, and compares the colours at each stage.
TEST_F(ElementsTest, ALineOrPolygonElementKeepsItsSymbolWhenStoredCopiedAndDrawn)
{
    // A new element is a line until its shape is read: the stored shape's kind
    // decides which symbols suit it.
    struct Case {
        GeometryType type;
        ComPtr<ISymbol> symbol;
    };
    auto fill = kv::com::make<SimpleFillSymbol>();
    fill->setColor(0x336699);
    auto line = kv::com::make<SimpleLineSymbol>();
    line->setColor(0x993366);
    const Case cases[] = {{GeometryType::Polygon, ComPtr<ISymbol>(static_cast<ISymbol*>(fill.get()))},
                          {GeometryType::LineString, ComPtr<ISymbol>(static_cast<ISymbol*>(line.get()))}};
    for (const Case& c : cases) {
        const bool area = c.type == GeometryType::Polygon;
        SCOPED_TRACE(area ? "polygon" : "line");
        GeometryBuffer buf;
        buf.type = c.type;
        buf.startPart(c.type);
        // The last vertex repeats the first. That closes the polygon's ring; for the line it is
        // simply a path that returns to its start.
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 0.0}}) buf.addVertex(x, y);
        buf.endPath();
        buf.finish();
        auto element = kv::com::make<GeometryElement>();
        // The shape goes in before the symbol: a new element counts as a line, and a fill suits it
        // only once it holds a polygon.
        element->setBuffer(buf);
        element->setSymbol(c.symbol.get());

        pugi::xml_document doc;
        element->Save(doc.append_child("Element"));
        auto loaded = kv::com::make<GeometryElement>();
        // Load meets the same question of order, as it also starts from a line: the stored fill
        // must be judged by the stored shape.
        ASSERT_NO_THROW(loaded->Load(doc.first_child()));
        EXPECT_EQ(loaded->isArea(), area);
        ASSERT_TRUE(loaded->symbol());
        EXPECT_EQ(loaded->symbol()->color(), c.symbol->color());

        auto copy = element->Copy().query<IMapElement>();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->symbol()->color(), c.symbol->color());

        // The drawing takes a copy of every element: none is left out.
        auto graphics = kv::com::make<GraphicsLayer>();
        graphics->add(static_cast<IMapElement*>(element.get()));
        // The copy is asked for its layer interface, and no transformation is passed because
        // nothing is painted here.
        auto drawn = kv::com::query<IGraphicsLayer>(graphics->drawCopy(nullptr));
        ASSERT_TRUE(drawn);
        ASSERT_EQ(drawn->count(), 1);
        // The count alone would not reveal an entry that is null, so the element itself is checked
        // before use.
        ASSERT_TRUE(drawn->element(0));
        EXPECT_EQ(drawn->element(0)->symbol()->color(), c.symbol->color());
    }
}

TEST_F(ElementsTest, BrokenXmlIsRefusedAndChangesNothing)
{
    // In turn: a class id that is not registered, an outline with three numbers, a path with a
    // letter among its numbers, and an anchor that is not a number. All four are well-formed XML,
    // so the refusal has to come from the layer.
    const char* broken[] = {
        R"(<L><Elements><Element clsid="{00000000-0000-0000-0000-000000000001}"/></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.RectangleElement" shape="0"><Outline>1 2 3</Outline></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.GeometryElement" type="2"><Part><Path>0 0 x 1</Path></Part></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.TextElement" x="nan" y="1"/></Elements></L>)",
    };
    for (const char* xml : broken) {
        SCOPED_TRACE(xml);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml));
        EXPECT_THROW(layer->Load(doc.first_child()), kv::com::ComError);
        // The fixture's three elements are still there, so Load may replace the content only after
        // everything has been read.
        EXPECT_EQ(layer->count(), 3);
    }
}

TEST_F(ElementsTest, NestedGroupsLoadToALimitThenFailClearly)
{
    // Writes the opening tags for all levels and then the closing ones, which gives groups nested
    // one in the other with nothing in the innermost.
    auto nested = [](int levels) {
        std::string text = "<L><Elements>";
        for (int i = 0; i < levels; ++i) text += R"(<Element clsid="KvMapElements.GroupElement"><Members>)";
        for (int i = 0; i < levels; ++i) text += "</Members></Element>";
        return text + "</Elements></L>";
    };
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(nested(100).c_str()));
    auto loaded = kv::com::make<GraphicsLayer>();
    loaded->Load(doc.first_child());
    // The hundred groups are one element at the top level.
    EXPECT_EQ(loaded->count(), 1);
    ASSERT_TRUE(doc.load_string(nested(20000).c_str()));
    // Reading goes down level by level, so depth has to be limited: too many levels must end in an
    // error the caller can catch. The limit lies somewhere between 100 and 20000; this test does
    // not fix it further.
    EXPECT_THROW(layer->Load(doc.first_child()), kv::com::ComError);
    EXPECT_EQ(layer->count(), 3);
}

TEST_F(ElementsTest, DrawsElementsAndHandles)
{
    QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    auto display = kv::com::make<Display>();
    // One pixel is one map unit, and device y is 100 minus map y.
    display->transformation()->setDeviceFrame(QRect(0, 0, 100, 100));
    display->transformation()->setVisibleBounds({0, 0, 100, 100});
    auto fill = kv::com::make<SimpleFillSymbol>();
    fill->setColor(0x0000FF);  // red
    a->setSymbol(fill.get());
    // Of the three, c alone is selected, so the handle looked for below can belong to no other
    // element.
    layer->select(c.get());
    QPainter p(&img);
    display->startDrawing(&p, QRect(0, 0, 100, 100));
    layer->draw(display.get(), nullptr);
    display->finishDrawing();
    // The painter must let go of the image before its pixels are read.
    p.end();
    // Device (5, 95) is map (5, 5), the middle of a.
    EXPECT_EQ(img.pixelColor(5, 95).red(), 255);
    EXPECT_LT(img.pixelColor(5, 95).green(), 30) << "the rectangle's fill is drawn";
    // The top-left handle of c: a 6-pixel box around device (40, 96).
    const QColor edge = img.pixelColor(37, 96);
    EXPECT_GT(edge.blue(), 150);
    EXPECT_LT(edge.red(), 60) << "a handle of the selected element";
}

TEST_F(ElementsTest, TextsAndMarkersKnowTheirMapSizeBeforeTheyAreDrawnOnADisplay)
{
    // A display of 200 pixels over 2 map units, twice the usual resolution.
    auto display = kv::com::make<Display>();
    auto t = display->transformation();
    t->setDeviceFrame(QRect(0, 0, 200, 200));
    // With 200 pixels over 2 units, a pixel covers 0.01 map units.
    t->setVisibleBounds({0, 0, 2, 2});
    t->setResolution(192);
    auto text = kv::com::make<TextElement>();
    text->setText("Tarn");
    text->setAnchor(1, 1);
    auto marker = kv::com::make<MarkerElement>();
    marker->setPosition(0.5, 0.5);
    auto group = kv::com::make<GroupElement>();
    // The marker reaches the layer only as a member of the group, so the scale has to be passed on
    // through the group.
    group->addMember(ComPtr<IMapElement>(marker).get());

    // Drawn: the size it really has on that display.
    auto drawnText = kv::com::make<TextElement>();
    drawnText->setText("Tarn");
    drawnText->setAnchor(1, 1);
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    display->startDrawing(&p, QRect(0, 0, 200, 200));
    drawnText->draw(display.get(), nullptr);
    display->finishDrawing();
    p.end();
    const WKSEnvelope drawn = drawnText->bounds();
    ASSERT_LT(drawn.maxx - drawn.minx, 2) << "a word is narrower than the map";

    // The layer's draw copies tell the elements the scale (the group's member too),
    // and an element added after a drawing takes it at once.
    layer->add(ComPtr<IMapElement>(group).get());
    EXPECT_GT(text->bounds().maxx - text->bounds().minx, 2) << "not told yet: pixels taken as map units";
    // Called for its effect on the layer's own elements, so the returned copy is dropped. The
    // layer also keeps the scale for elements that are added later.
    layer->drawCopy(t.get());
    // The text was not in the layer during the call above, so it can learn the scale only from
    // being added.
    layer->add(ComPtr<IMapElement>(text).get());
    const WKSEnvelope told = text->bounds();
    EXPECT_NEAR(told.minx, drawn.minx, 1e-9);
    EXPECT_NEAR(told.maxx, drawn.maxx, 1e-9);
    EXPECT_NEAR(told.maxy, drawn.maxy, 1e-9);
    // The marker's size in points at 192 dpi, 0.01 map units a pixel.
    const WKSEnvelope m = marker->bounds();
    // Points become pixels by 192 / 72 and pixels become map units by 0.01: a size of 6 would give
    // 16 pixels, or 0.16 units.
    EXPECT_NEAR(m.maxx - m.minx, marker->symbol().query<IMarkerSymbol>()->size() * 192.0 / 72.0 * 0.01, 1e-9);
}

TEST_F(ElementsTest, ADrawCopyHoldsTheElementsAsTheyWereWhileTheyChangeAfter)
{
    // Markers of every kind of symbol setting, one with a symbol that copies
    // through XML, beside the rectangles of the fixture.
    struct Case {
        int32_t style;
        uint32_t color, outline;
        double size, angle, outlineWidth;
    };
    // The values include no colour for the fill and for the outline, fractions, a negative angle
    // and an outline width of 0, so that a setting lost or replaced by a default in the copy
    // shows.
    const Case cases[] = {{kMarkerCircle, 0x0000FF, kNoColor, 6, 0, 0.4},
                          {kMarkerSquare, 0x123456, 0xABCDEF, 12.5, 33.3, 2},
                          {kMarkerDiamond, kNoColor, 0x00FF00, 0.1, -90, 0}};
    std::vector<ComPtr<IMapElement>> markers;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto symbol = kv::com::make<SimpleMarkerSymbol>();
        symbol->setStyle(c.style);
        symbol->setColor(c.color);
        symbol->setOutlineColor(c.outline);
        symbol->setSize(c.size);
        symbol->setAngle(c.angle);
        symbol->setOutlineWidth(c.outlineWidth);
        auto marker = kv::com::make<MarkerElement>();
        marker->setSymbol(symbol.get());
        // The small addend gives the position digits that would be lost if the copy went through
        // shortened numbers.
        marker->setPosition(0.1 * static_cast<double>(i) + 1e-7, -3.3);
        marker->setName("marker " + std::to_string(i));
        marker->setFlags(static_cast<uint32_t>(i));
        markers.emplace_back(static_cast<IMapElement*>(marker.get()));
    }
    auto character = kv::com::make<MarkerElement>();
    auto glyph = kv::com::make<CharacterMarkerSymbol>();
    glyph->setCharacterIndex(0x41);
    character->setSymbol(glyph.get());
    // The layer's order becomes the three rectangles, the three simple markers and this one, at
    // indexes 0 to 6.
    markers.emplace_back(static_cast<IMapElement*>(character.get()));
    for (auto& m : markers) layer->add(m.get());
    layer->select(b.get());
    layer->select(markers[1].get());

    // The settings of each element are taken as text before the copy is made. Comparing texts
    // later covers the element's stored settings at once.
    kv::persist::SettingsText text;
    std::vector<std::string> taken;
    for (int32_t i = 0; i < layer->count(); ++i) taken.push_back(text.of(layer->element(i).get()));

    auto copy = kv::com::query<IGraphicsLayer>(layer->drawCopy(nullptr));
    // The copy carries a selection of its own, which is checked apart from the layer's.
    auto copySelection = copy.query<IElementSelection>();
    ASSERT_TRUE(copy && copySelection);
    ASSERT_EQ(copy->count(), layer->count());
    // Compares the copy with the texts taken at the start and not with the layer, so it can be
    // used again after the layer has changed.
    auto sameAsTaken = [&](const char* when) {
        for (int32_t i = 0; i < copy->count(); ++i) {
            EXPECT_EQ(text.of(copy->element(i).get()), taken[static_cast<size_t>(i)]) << when << ", element " << i;
        }
    };
    sameAsTaken("copied");
    for (int32_t i = 0; i < copy->count(); ++i) {
        EXPECT_FALSE(kv::com::sameObject(copy->element(i).get(), layer->element(i).get())) << i;
        // A symbol is an object of its own: if the copy held the same one, a change of its size or
        // colour would appear in both.
        EXPECT_NE(copy->element(i)->symbol().get(), layer->element(i)->symbol().get()) << "a symbol shared, element " << i;
    }
    ASSERT_EQ(copySelection->selectedCount(), 2);
    // The selection has to refer to the copy's own elements, in the same order: b is at index 1,
    // and markers[1] at 3 + 1 = 4.
    EXPECT_EQ(copySelection->selected(0).get(), copy->element(1).get());
    EXPECT_EQ(copySelection->selected(1).get(), copy->element(4).get());

    // The elements change in every way an edit changes them; the copy does not.
    for (int32_t i = 0; i < layer->count(); ++i) {
        auto e = layer->element(i);
        e->applyTransform(QTransform::fromTranslate(5, 5));
        e->setName("moved");
        // The symbol is changed in place, without setSymbol, which is the kind of edit that would
        // reach a shared symbol. Rectangles have no marker symbol and skip this step.
        if (auto ms = e->symbol().query<IMarkerSymbol>()) {
            ms->setSize(40);
            ms->setColor(0x010203);
        }
    }
    // Clearing the layer's selection must leave the two selected elements of the copy as they are.
    layer->clearSelection();
    sameAsTaken("after the edit");
    EXPECT_EQ(copySelection->selectedCount(), 2);
}
