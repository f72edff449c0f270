// The old page layout: its drawings read in every format, converted into
// page elements (graphics, texts, map surrounds, tables), and the page laid
// out through File > Import Kestrava Desktop 3.0 Project as stored.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "app/CMainFrame.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/ISymbol.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/carto/CartoXml.h"
#include "engine/carto/TextSymbol.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/elements/LegendElement.h"
#include "engine/elements/NorthArrowElement.h"
#include "engine/elements/PointElements.h"
#include "engine/elements/ScaleBarElement.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "layout/CLayoutView.h"
#include "layout/LayoutPageSetup.h"
#include "legacy/LegacyLayoutConversion.h"
#include "legacy/LegacyProjectReader.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/legacy/LegacyImportRun.h"
#include "tests/legacy/LegacyProjectWriter.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::legacy::LegacyDrawKind;
using kv::test::LegacyDrawSpec;
using kv::test::LegacyLayerSpec;
using kv::test::LegacyLayoutSpec;
using kv::test::LegacyProjectWriter;

namespace {

// The four numbers are left, top, right and bottom, with y growing upwards. The default box
// therefore reaches from x 20 to 80 and from y 40 to 60, and its top is the larger of the two y
// values.
LegacyDrawSpec layoutDrawing(const char* cls, std::array<double, 4> rect = {20, 60, 80, 40})
{
    LegacyDrawSpec d;
    d.cls = cls;
    d.rect = rect;
    return d;
}

// One drawing of every class, in the order of their kinds.
std::vector<LegacyDrawSpec> everyLayoutDrawing()
{
    std::vector<LegacyDrawSpec> all;
    // The order is part of the test: the place of a class in this list is cast to LegacyDrawKind
    // when the drawings are checked, so a class moved or inserted here shifts the kinds expected
    // after it.
    for (const char* cls : {"CDrawGroup", "CDrawRect", "CDrawPoly", "CDrawText", "CDrawRectText", "CDrawMark",
                            "CDrawOleObj", "CDrawNorth", "CDrawScale", "CDrawLegend", "CDrawView", "CDrawTable"}) {
        LegacyDrawSpec d = layoutDrawing(cls);
        // The name repeats the class, so a name read from the wrong place is seen at once, for
        // example "the CDrawRect" for the second drawing.
        d.name = QByteArray("the ") + cls;
        // Not zero, so that the rectangle's shape can be told from a value that was not read.
        d.shape = 1;
        d.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        all.push_back(d);
    }
    return all;
}

// Writes a whole project around the page, with an empty group and a default map view, because the
// page is read only as a part of a project. The bytes stay in memory, and the path handed over
// with them is just a name.
kv::legacy::LegacyReadResult readLayoutProject(const LegacyLayoutSpec& layout, int32_t format)
{
    return kv::legacy::readLegacyProject(
        LegacyProjectWriter::project(kv::test::legacyGroup("Layers"), format, {}, kv::test::LegacyMapViewSpec{}, layout),
        QStringLiteral("/p/a.kvp"));
}

// Sends one drawing through the writer and the reader, so that the tests convert what was read
// from bytes and not the values they set themselves.
kv::legacy::LegacyDrawObject readOneDrawing(const LegacyDrawSpec& d, int32_t format = 3008)
{
    LegacyLayoutSpec layout;
    layout.drawings = {d};
    const auto read = readLayoutProject(layout, format);
    if (!read.project || read.project->layout.drawings.size() != 1) {
        // The ASSERT macros can be used only in functions that return void. The failure is
        // recorded here instead, and a default drawing is returned so that the caller can go on.
        ADD_FAILURE() << "the drawing was not read: " << read.error.toStdString();
        return {};
    }
    return read.project->layout.drawings.front();
}

}  // namespace

// The drawings follow each other in one stream, so a value too many or too few in one of them
// moves the start of the next. Twelve drawings with the right kind, name and box in each format
// therefore show that the reader stopped exactly at the end of each.
TEST(LegacyLayout, EveryDrawingIsReadToItsEndInEveryFormat)
{
    // The format gates: names from 3003, page settings and the legend's last
    // six values from 3004, the map frame's middle values from 3007; before
    // 3003 a rectangle keeps the last of its two shape flags.
    for (int32_t format : {3002, 3003, 3004, 3006, 3007, 3008}) {
        LegacyLayoutSpec layout;
        layout.drawings = everyLayoutDrawing();
        // Set to 1 so that reading it back proves more than a default value would.
        layout.landscape = 1;
        const auto read = readLayoutProject(layout, format);
        ASSERT_TRUE(read.project) << format << ": " << read.error.toStdString();
        const auto& page = read.project->layout;
        // Reading by itself leaves nothing out, not even the embedded object. That one is named
        // later, when makeLegacyElement is asked to turn it into an element.
        EXPECT_TRUE(read.project->leftOut.isEmpty()) << format << ": " << read.project->leftOut.join('\n').toStdString();
        ASSERT_EQ(page.drawings.size(), 12u) << format;
        for (size_t i = 0; i < page.drawings.size(); ++i) {
            const auto& d = page.drawings[i];
            EXPECT_EQ(d.kind, static_cast<LegacyDrawKind>(i)) << format;
            // The expected name is put together from the kind just read. In format 3002 no name is
            // stored and it stays empty.
            EXPECT_EQ(d.name, format >= 3003 ? QStringLiteral("the ") + QLatin1String(kv::legacy::legacyDrawClassName(d.kind))
                                             : QString())
                << format;
            EXPECT_DOUBLE_EQ(d.rect.left, 20) << format;
            EXPECT_DOUBLE_EQ(d.rect.top, 60) << format;
        }
        // Index 1 is the rectangle. In format 3002 this is the second of the two flags stored, in
        // the later formats the only one.
        EXPECT_EQ(page.drawings[1].shape, 1) << format;
        // Index 9 is the legend. The flag tells whether its last six values were in the file, so
        // that the conversion can tell a stored zero from a value that was not there.
        EXPECT_EQ(page.drawings[9].legend.full, format >= 3004) << format;
        EXPECT_EQ(page.drawings[9].legend.title, QStringLiteral("Legend")) << format;
        EXPECT_EQ(page.drawings[10].view.frameName, QStringLiteral("Map")) << format;
        EXPECT_EQ(page.drawings[8].scale.frameName, QStringLiteral("Map")) << format;
        EXPECT_EQ(page.drawings[11].tablePath, QStringLiteral("")) << format;
        ASSERT_TRUE(page.page) << format;
        // Width is right less left and height is top less bottom, because y grows upwards on the
        // old page too: 210 by 297.
        EXPECT_DOUBLE_EQ(page.page->right - page.page->left, 210) << format;
        EXPECT_DOUBLE_EQ(page.page->top - page.page->bottom, 297) << format;
        EXPECT_EQ(page.landscape, 1) << format;
        EXPECT_EQ(page.settings.has_value(), format >= 3004) << format;
        if (page.settings) {
            EXPECT_EQ(page.settings->unit, 2);
            EXPECT_DOUBLE_EQ(page.settings->customWidth, 210);
        }
    }
    // A group of three members consumes its values and the list goes on.
    LegacyLayoutSpec two;
    two.drawings = {layoutDrawing("CDrawGroup"), layoutDrawing("CDrawOleObj"), layoutDrawing("CDrawOleObj"), layoutDrawing("CDrawRect")};
    const auto read = readLayoutProject(two, 3008);
    ASSERT_TRUE(read.project);
    // The drawings after the group stand in the same flat list as the group itself, so four are
    // written and four are read, and the rectangle is found at index 3.
    ASSERT_EQ(read.project->layout.drawings.size(), 4u);
    EXPECT_EQ(read.project->layout.drawings[3].kind, LegacyDrawKind::Rect);
}

// The flag for a closed shape decides three things at once: the type of the geometry, whether the
// first point is repeated at its end, and which of the two stored symbols the element gets. Each
// case follows one drawing through all three.
TEST(LegacyLayout, PolygonsAndLinesAreMadeFromTheirFirstPart)
{
    LegacyDrawSpec spec = layoutDrawing("CDrawPoly");
    spec.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The fill and the line have different colours, so the colour of the finished element tells
    // which of them was used.
    spec.fill.colour = 0x0000FF;
    spec.line.colour = 0x00FF00;
    // The sizes follow from the WKB layout. A polygon takes 1 byte for the order, 4 for the type,
    // 4 for the number of rings, 4 for the number of points and 5 points of 16 bytes, the fourth
    // point being followed by the first again: 93. A line has no ring count and keeps its 4
    // points: 9 + 64 = 73. A flag of -1 counts as closed.
    const struct {
        int32_t closed;
        size_t bytes;
        uint32_t type;
        bool filled;
    } cases[] = {{1, 93, 3, true}, {0, 73, 2, false}, {-1, 93, 3, true}};
    for (const auto& c : cases) {
        spec.closed = c.closed;
        const auto d = readOneDrawing(spec);
        const std::vector<uint8_t> wkb = kv::legacy::legacyPolygonWkb(d.polygon);
        ASSERT_EQ(wkb.size(), c.bytes) << c.closed;
        // The leading 1 marks little-endian order, so the next byte is the low byte of the type
        // and can be compared alone.
        EXPECT_EQ(wkb[0], 1);
        EXPECT_EQ(wkb[1], c.type);
        QStringList leftOut;
        auto element = kv::legacy::makeLegacyElement(d, {}, leftOut);
        ASSERT_TRUE(element);
        auto shape = element.query<IGeometryElement>()->shape();
        ASSERT_TRUE(shape);
        EXPECT_DOUBLE_EQ(element->bounds().maxx, 10);
        // A closed shape is filled with the fill symbol, an open one drawn with the line symbol.
        auto fill = element->symbol().query<IFillSymbol>();
        auto line = element->symbol().query<ILineSymbol>();
        EXPECT_EQ(static_cast<bool>(fill), c.filled) << c.closed;
        EXPECT_EQ(static_cast<bool>(line), !c.filled) << c.closed;
        EXPECT_EQ(element->symbol()->color(), c.filled ? 0x0000FFu : 0x00FF00u) << c.closed;
    }
    // A polygon without a part makes no element, and the user is told.
    spec.noParts = true;
    // A new list, so that the count below holds only what this one conversion reports.
    QStringList leftOut;
    EXPECT_FALSE(kv::legacy::makeLegacyElement(readOneDrawing(spec), {}, leftOut));
    EXPECT_EQ(leftOut.size(), 1);
}

// Every element made from an old drawing reads back as the program stores
// it: an open ring is closed on its first point, a shape too small to draw
// is left out and named.
TEST(LegacyLayout, PolygonsAndLinesReadBackOrAreNamed)
{
    // A ring needs three different points and is kept with its first point repeated, so three open
    // points give 4 vertices, and four that are already closed stay 4. A line needs two points and
    // gains none.
    const struct {
        int32_t closed;
        std::vector<std::pair<double, double>> points;
        size_t vertices;  // 0: refused
    } cases[] = {
        {1, {{0, 0}, {10, 0}, {10, 10}}, 4},           // the old program's open ring
        {1, {{0, 0}, {10, 10}, {10, 0}}, 4},           // open, its last point level with the first
        {1, {{0, 0}, {10, 5}, {0, 10}}, 4},            // open, its last point straight above the first
        {1, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 4},   // already closed
        {1, {{0, 0}, {10, 0}}, 0},                     // two points fill nothing
        {1, {{0, 0}, {10, 0}, {0, 0}}, 0},             // closed on two points
        {0, {{0, 0}, {10, 0}}, 2},
        {0, {{5, 5}}, 0},
    };
    for (const auto& c : cases) {
        LegacyDrawSpec spec = layoutDrawing("CDrawPoly");
        spec.name = "Outline";
        spec.closed = c.closed;
        // The points go in as they are, open or closed. The closing is done by the conversion and
        // not by the writer.
        spec.points = c.points;
        QStringList leftOut;
        auto element = kv::legacy::makeLegacyElement(readOneDrawing(spec), {}, leftOut);
        if (c.vertices == 0) {
            EXPECT_FALSE(element) << c.points.size();
            ASSERT_EQ(leftOut.size(), 1);
            EXPECT_TRUE(leftOut[0].contains(QStringLiteral("\"Outline\""))) << leftOut[0].toStdString();
            // The message gives the number of points as stored. The ring closed on two points is
            // reported with 3, although only two of them differ.
            EXPECT_TRUE(leftOut[0].contains(QStringLiteral("%1 points are too few").arg(c.points.size())))
                << leftOut[0].toStdString();
            continue;
        }
        ASSERT_TRUE(element) << c.points.size();
        EXPECT_TRUE(leftOut.isEmpty());
        EXPECT_EQ(element.query<IGeometryElement>()->shape().query<IGeometryBuffer>()->buffer().vertexCount(), c.vertices);
        // Stored and read back as a page stores it.
        auto copy = kv::engine::cartoxml::copyThroughXml(element.get()).query<IMapElement>();
        // A shape that the program could store but not read again would be lost when the project
        // is next opened, so the copy must exist and keep its extent. Each accepted case reaches x
        // = 10, which lets one number serve them all.
        ASSERT_TRUE(copy);
        EXPECT_DOUBLE_EQ(copy->bounds().maxx, 10);
    }
}

TEST(LegacyLayout, RectanglesMarkersAndEmbeddedObjects)
{
    // Format 3002 keeps the second of the two shape flags (the writer puts 7 first).
    for (int32_t format : {3002, 3008})
        for (int16_t shape : {0, 1, 2}) {
            // Left 10, top 20, right 30, bottom 0: in the element's envelope this becomes minx 10
            // and maxy 20.
            LegacyDrawSpec spec = layoutDrawing("CDrawRect", {10, 20, 30, 0});
            spec.shape = shape;
            spec.fill.colour = 0x123456;
            const auto d = readOneDrawing(spec, format);
            // A reader that took the first flag in format 3002 would return 7 here.
            EXPECT_EQ(d.shape, shape) << format;
            QStringList leftOut;
            auto element = kv::legacy::makeLegacyElement(d, {}, leftOut);
            ASSERT_TRUE(element);
            // Zero is a rectangle and any other value an ellipse, so 1 and 2 must give the same
            // shape.
            EXPECT_EQ(element.query<IRectangleElement>()->shape(), shape != 0 ? kShapeEllipse : kShapeRectangle);
            EXPECT_EQ(element->symbol()->color(), 0x123456u);
            const WKSEnvelope b = element->bounds();
            EXPECT_DOUBLE_EQ(b.minx, 10);
            EXPECT_DOUBLE_EQ(b.maxy, 20);
        }
    // A marker stands in its box's centre.
    LegacyDrawSpec mark = layoutDrawing("CDrawMark", {10, 20, 30, 0});
    mark.marker.colour = 0xFF;
    QStringList leftOut;
    auto marker = kv::legacy::makeLegacyElement(readOneDrawing(mark), {}, leftOut);
    ASSERT_TRUE(marker);
    // The middle of the box: x is (10 + 30) / 2 = 20 and y is (20 + 0) / 2 = 10.
    EXPECT_DOUBLE_EQ(marker.query<IMarkerElement>()->position().x, 20);
    EXPECT_DOUBLE_EQ(marker.query<IMarkerElement>()->position().y, 10);
    // An embedded object is read and makes nothing; the user is told.
    EXPECT_FALSE(kv::legacy::makeLegacyElement(readOneDrawing(layoutDrawing("CDrawOleObj")), {}, leftOut));
    // The list was also handed to the marker's conversion above, so a count of one shows as well
    // that the marker left nothing out.
    EXPECT_EQ(leftOut.size(), 1);
}

// Both text classes go through the same checks with each stored alignment. They differ only in
// where the text stands: a free text is anchored at a point of its box, a rectangle's text keeps
// the whole box.
TEST(LegacyLayout, TextsTakeTheirAlignmentFontColourAndCallout)
{
    const struct {
        int32_t stored;
        kv::legacy::LegacyTextAlign align;
    } alignments[] = {{1, kv::legacy::LegacyTextAlign::Left},
                      {2, kv::legacy::LegacyTextAlign::Right},
                      {0, kv::legacy::LegacyTextAlign::Centre},
                      {3, kv::legacy::LegacyTextAlign::Centre}};
    for (const auto& a : alignments) {
        EXPECT_EQ(kv::legacy::legacyTextAlignment(a.stored), a.align) << a.stored;
        for (const char* cls : {"CDrawText", "CDrawRectText"}) {
            LegacyDrawSpec spec = layoutDrawing(cls, {20, 60, 180, 40});
            spec.text = "Kestrava County";
            spec.alignment = a.stored;
            // The stored height is negative. 3 * -13 / 4 is -9.75, which is cut to -9 and gives a
            // size of 9, not the 10 that rounding would give.
            spec.height = -13;
            spec.weight = 700;
            spec.italic = 1;
            spec.colour = 0x0000C0;
            QStringList leftOut;
            auto element = kv::legacy::makeLegacyElement(readOneDrawing(spec), {}, leftOut);
            ASSERT_TRUE(element) << cls;
            auto text = element.query<ITextElement>();
            EXPECT_EQ(text->text(), "Kestrava County");
            auto symbol = element->symbol().query<ITextSymbol>();
            ASSERT_TRUE(symbol);
            EXPECT_EQ(symbol->color(), 0x0000C0u);
            EXPECT_DOUBLE_EQ(symbol->font().size, 9);  // |3 * -13 / 4|, truncated
            EXPECT_EQ(symbol->font().weight, 700);
            EXPECT_TRUE(symbol->font().italic);
            EXPECT_EQ(symbol->font().name, "Arial");
            // Free texts (mode 8) stand on their box's edge or middle as
            // aligned; texts of a rectangle (mode 9) are wrapped in it.
            auto layout = element.query<ITextLayout>();
            ASSERT_TRUE(layout);
            // The old and the new alignment are two enumerations with values of their own, so they
            // are matched by name here and not by number.
            const int32_t aligned = a.align == kv::legacy::LegacyTextAlign::Left    ? kTextAlignLeft
                                    : a.align == kv::legacy::LegacyTextAlign::Right ? kTextAlignRight
                                                                                    : kTextAlignCentre;
            EXPECT_EQ(layout->alignment(), aligned) << cls << a.stored;
            // The anchor is halfway up the box for both classes: (60 + 40) / 2 = 50.
            EXPECT_DOUBLE_EQ(text->anchor().y, 50);
            if (std::string(cls) == "CDrawRectText") {
                EXPECT_EQ(layout->textMode(), kTextInBox);
                const WKSEnvelope box = layout->textBox();
                // The old order left, top, right, bottom becomes minx, miny, maxx, maxy, so 60 and
                // 40 change places.
                EXPECT_EQ((std::array<double, 4>{box.minx, box.miny, box.maxx, box.maxy}), (std::array<double, 4>{20, 40, 180, 60}));
                // For a text in a box the anchor is the middle, (20 + 180) / 2 = 100, whatever the
                // alignment is.
                EXPECT_DOUBLE_EQ(text->anchor().x, 100);
            } else {
                EXPECT_EQ(layout->textMode(), kTextAtPoint);
                EXPECT_DOUBLE_EQ(text->anchor().x, aligned == kTextAlignLeft ? 20 : aligned == kTextAlignRight ? 180 : 100)
                    << a.stored;
            }
        }
    }

    // A weight past the heaviest (in its low 16 bits, as stored) keeps the
    // text, and the legend, in the heaviest type instead of losing them.
    for (const char* cls : {"CDrawText", "CDrawRectText", "CDrawLegend"})
        for (const auto& [stored, weight] : {std::pair{-1, 1000}, std::pair{0x10000 + 1200, 1000}, std::pair{0, 400}}) {
            LegacyDrawSpec spec = layoutDrawing(cls);
            // The low 16 bits of -1 are 65535 and those of 0x10000 + 1200 are 1200; both lie above
            // 1000 and become 1000. Zero stands for no weight given and becomes the normal 400.
            spec.weight = stored;
            QStringList leftOut;
            auto element = kv::legacy::makeLegacyElement(readOneDrawing(spec), {}, leftOut);
            ASSERT_TRUE(element) << cls << stored;
            // A legend has no text symbol of its own as its element symbol, so the weight is read
            // from the symbol of its title.
            auto symbol = std::string(cls) == "CDrawLegend" ? element.query<ILegendFormat>()->titleSymbol()
                                                            : element->symbol().query<ITextSymbol>();
            ASSERT_TRUE(symbol) << cls;
            EXPECT_EQ(symbol->font().weight, weight) << cls << stored;
        }

    // Callouts: the four values truncated toward zero; kind 2 is plain text.
    EXPECT_EQ(kv::legacy::legacyCalloutBox({5.9, 5.1, -5.9, 0}), (std::array<int32_t, 4>{5, 5, -5, 0}));
    // The edge cases of the truncation: -0.5 becomes 0, a number too large for 32 bits becomes the
    // largest one that fits, and NAN becomes 0. Converting such values with a plain cast would be
    // undefined in C++.
    EXPECT_EQ(kv::legacy::legacyCalloutBox({-0.5, 1e300, NAN, 99.99}), (std::array<int32_t, 4>{0, 2147483647, 0, 99}));
    for (int32_t kind : {1, 2}) {
        LegacyDrawSpec spec = layoutDrawing("CDrawText", {20, 60, 80, 40});
        spec.textKind = kind;
        spec.anchor = {5, 6, 0};
        spec.margins = {5.9, 5.1, -5.9, 0};
        spec.fill.colour = 0xFFFFCC;
        QStringList leftOut;
        auto element = kv::legacy::makeLegacyElement(readOneDrawing(spec), {}, leftOut);
        auto background = element.query<ITextBackground>();
        ASSERT_TRUE(background);
        EXPECT_EQ(background->backgroundKind(), kind == 1 ? kTextCallout : kTextPlain) << kind;
        // For plain text only the kind is checked; the leader, margins and fill below belong to a
        // callout.
        if (kind != 1) continue;
        EXPECT_DOUBLE_EQ(background->leaderPoint().x, 5);
        EXPECT_DOUBLE_EQ(background->leaderPoint().y, 6);
        // After truncation the third value is -5, and the margin takes it without its sign: 5.9,
        // 5.1, -5.9, 0 end as 5, 5, 5, 0.
        EXPECT_EQ(background->margins(), (TextMargins{5, 5, 5, 0}));
        EXPECT_EQ(background->backgroundSymbol()->color(), 0xFFFFCCu);
    }
}

// Checks the small conversion functions for themselves first, then whole scale bars made with
// them, so that a failure shows whether the table or its use is at fault.
TEST(LegacyLayout, ScaleBarStylesAndUnits)
{
    const struct {
        // An old style number stands for a pair of kind and variant. The eight pairs all differ,
        // so no two styles are merged at this stage; some come to share a look only when the
        // element is made.
        int32_t style;
        bool kindA;
        int32_t variant;
    } styles[] = {{0, true, 0}, {1, false, 1}, {2, false, 0}, {3, false, 99},
                  {4, true, 2}, {5, true, 1},  {6, false, 2}, {7, true, 99}};
    for (const auto& s : styles) {
        const auto style = kv::legacy::legacyScaleBarStyle(s.style);
        ASSERT_TRUE(style) << s.style;
        EXPECT_EQ(style->kindA, s.kindA) << s.style;
        EXPECT_EQ(style->variant, s.variant) << s.style;
    }
    // The valid styles are 0 to 7. The numbers just outside give no style at all rather than the
    // nearest one.
    EXPECT_FALSE(kv::legacy::legacyScaleBarStyle(8));
    EXPECT_FALSE(kv::legacy::legacyScaleBarStyle(-1));

    // A stored -1 is taken as an unsigned 32-bit number, which makes the code 4294967295. Like 7
    // it has no label, and the bar falls back to choosing its unit automatically.
    const struct {
        int32_t units;
        const char* label;
        double code;
        int32_t shown;  // what the bar shows
    } units[] = {{0, "Meters", 0, kScaleBarUnitsMetres},        {1, "Kilometers", 1, kScaleBarUnitsKilometres},
                 {2, "Feet", 2, kScaleBarUnitsFeet},            {3, "Miles", 3, kScaleBarUnitsMiles},
                 {4, "Nautical Miles", 4, kScaleBarUnitsNauticalMiles}, {7, "", 7, kScaleBarUnitsAutomatic},
                 {-1, "", 4294967295.0, kScaleBarUnitsAutomatic}};
    for (const auto& u : units) {
        EXPECT_EQ(kv::legacy::legacyScaleBarUnitLabel(u.units), QLatin1String(u.label)) << u.units;
        EXPECT_EQ(kv::legacy::legacyScaleBarUnitCode(u.units), u.code) << u.units;
        LegacyDrawSpec spec = layoutDrawing("CDrawScale");
        spec.units = u.units;
        // The style is held fixed while the units change, so each pass must also give the same
        // plain line.
        spec.style = 2;
        QStringList leftOut;
        auto element = kv::legacy::makeLegacyElement(readOneDrawing(spec), {}, leftOut);
        ASSERT_TRUE(element);
        auto bar = element.query<IScaleBarElement>();
        EXPECT_EQ(bar->units(), u.shown) << u.units;
        EXPECT_EQ(bar->style(), kScaleBarLine);
        // Units the bar cannot show are named to the user (beside the
        // values without a counterpart, named always).
        EXPECT_EQ(leftOut.filter(QStringLiteral("The units of the scale bar")).size(),
                  u.shown == kScaleBarUnitsAutomatic ? 1 : 0)
            << u.units;
    }

    // Each old style draws in a look of its own kind and variant.
    const int32_t looks[] = {kScaleBarAlternating, kScaleBarSingle, kScaleBarLine,   kScaleBarSingle,
                             kScaleBarHollow,      kScaleBarDoubleAlternating, kScaleBarCrossedLine, kScaleBarAlternating};
    // The eight styles give six looks: 0 and 7 are both alternating, 1 and 3 are both single.
    // Styles 3 and 7 are the ones with variant 99, and each takes a look that another style of its
    // kind has too.
    for (int32_t style = 0; style < 8; ++style) {
        LegacyDrawSpec spec = layoutDrawing("CDrawScale");
        spec.style = style;
        QStringList leftOut;
        auto bar = kv::legacy::makeLegacyElement(readOneDrawing(spec), {}, leftOut).query<IScaleBarElement>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->style(), looks[style]) << style;
    }

    // S1 divisions, S2 parts of the first, S3 the step of the distances, the
    // flag the unit's name under the bar, and the bar's colour; values the
    // bar cannot draw leave its own choice, and odd divisions are named.
    const struct {
        // The second row shows values that draw nothing extra, the third and fourth those out of
        // range. Divisions of 0 and of 40 both become 4, but only 40 is reported. 21 or -1 for the
        // subdivisions or the label step becomes 0, and any flag other than 0, here 7, puts the
        // unit below the bar.
        int32_t s1, s2, s3, flag;
        uint32_t colour;
        int32_t divisions, subdivisions, every, place;
        bool told;
    } values[] = {{5, 2, 1, 1, 0x0000FF, 5, 2, 1, kScaleBarUnitBelowBar, false},
                  {3, 0, 0, 0, 0x00AA00, 3, 0, 0, kScaleBarUnitAfterBar, false},
                  {0, 21, 21, 7, 0, 4, 0, 0, kScaleBarUnitBelowBar, false},
                  {40, -1, -1, 0, 0, 4, 0, 0, kScaleBarUnitAfterBar, true}};
    for (const auto& v : values) {
        LegacyDrawSpec spec = layoutDrawing("CDrawScale");
        spec.divisions = v.s1;
        spec.subdivisions = v.s2;
        spec.labelStep = v.s3;
        spec.scaleFlag = v.flag;
        spec.colour = v.colour;
        QStringList leftOut;
        auto bar = kv::legacy::makeLegacyElement(readOneDrawing(spec), {}, leftOut).query<IScaleBarElement>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->divisions(), v.divisions) << v.s1;
        EXPECT_EQ(bar->subdivisions(), v.subdivisions) << v.s2;
        EXPECT_EQ(bar->labelEvery(), v.every) << v.s3;
        EXPECT_EQ(bar->unitPlace(), v.place) << v.flag;
        EXPECT_EQ(bar->color(), v.colour);
        // Other lines about the scale bar may be in the list as well, so only those about its
        // divisions are counted.
        EXPECT_EQ(leftOut.filter(QStringLiteral("divisions of the scale bar")).size(), v.told ? 1 : 0)
            << leftOut.join(QLatin1Char('|')).toStdString();
    }
}

TEST(LegacyLayout, NorthArrowsTakeTheirCharacterAndLegendsTheirFormat)
{
    // From format 3003 the arrow is a font's character in a colour, turned
    // by its angle, as tall as the box is wide; before that the program's own.
    for (int32_t format : {3002, 3003}) {
        // The box is 60 - 20 = 40 millimetres wide. A point is 1/72 inch and an inch is 25.4
        // millimetres, so the arrow's size is 40 * 72 / 25.4, about 113.4 points.
        LegacyDrawSpec spec = layoutDrawing("CDrawNorth", {20, 60, 60, 20});
        spec.face = "DejaVu Sans";
        spec.character = 0x10041;  // only the low 16 bits are a character
        spec.colour = 0x0000C0;
        spec.angle = 12.5;
        QStringList leftOut;
        auto element = kv::legacy::makeLegacyElement(readOneDrawing(spec, format), {}, leftOut);
        auto arrow = element.query<INorthArrowElement>();
        ASSERT_TRUE(arrow) << format;
        EXPECT_NEAR(element.query<IMarkerSize>()->size(), 40 * 72 / 25.4, 1e-9) << format;
        // Format 3002 stores no character for the arrow. The marker stays null, which leaves the
        // drawing to the element itself, while the size from the box is set all the same.
        if (format < 3003) {
            EXPECT_FALSE(arrow->marker());
            continue;
        }
        auto character = arrow->marker().query<ICharacterMarkerSymbol>();
        ASSERT_TRUE(character);
        EXPECT_EQ(character->fontName(), "DejaVu Sans");
        // 0x10041 without its upper half is 0x41.
        EXPECT_EQ(character->characterIndex(), 0x41);
        EXPECT_EQ(character->color(), 0x0000C0u);
        EXPECT_DOUBLE_EQ(character->angle(), 12.5);
        EXPECT_NEAR(character->size(), 40 * 72 / 25.4, 1e-9);
    }

    // L1 the title shown, L2 its place, L3 and L4 the swatch, L5 the gap, L10
    // the layers named (stored from 3004; before, they are named); the title
    // and row symbols with their type and colour.
    const struct {
        int32_t format;
        std::array<int32_t, 11> stored;
        // The expected values stand in the order of LegendFormat and not in the stored one: title
        // shown, title place, layer names shown, swatch width, swatch height, row gap. The layer
        // names, third here, come from L10.
        LegendFormat expected;
    } legends[] = {
        {3008, {1, 1, 24, 10, 2, 0, 0, 0, 0, 1, 0}, {true, 1, true, 24, 10, 2}},
        {3008, {0x10000, 2, 0, 500, -3, 0, 0, 0, 0, 0x10000, 0}, {false, 2, false, 20, 8.8, 0}},
        {3008, {1, 9, 12, 6, 0, 0, 0, 0, 0, 0, 0}, {true, 0, false, 12, 6, 0}},
        {3003, {1, 0, 12, 6, 1, 0, 0, 0, 0, 0, 0}, {true, 0, true, 12, 6, 1}},
    };
    // In the second row 0x10000 counts as off for L1 and L10, since its low 16 bits are zero. A
    // width of 0 and a height of 500 fall back to 20 and 8.8, and a gap of -3 becomes 0. In the
    // third row place 9 becomes 0. In the last row L10 is 0 too, but format 3003 does not store
    // it, so the names are shown.
    for (const auto& l : legends) {
        LegacyDrawSpec spec = layoutDrawing("CDrawLegend");
        spec.legendValues = l.stored;
        spec.colour = 0x00AA00;
        spec.fill.colour = 0xFFEEDD;
        spec.face = "DejaVu Serif";
        QStringList leftOut;
        auto element = kv::legacy::makeLegacyElement(readOneDrawing(spec, l.format), {}, leftOut);
        auto format = element.query<ILegendFormat>();
        ASSERT_TRUE(format);
        const LegendFormat f = format->format();
        EXPECT_EQ(f.titleShown, l.expected.titleShown) << l.stored[0];
        EXPECT_EQ(f.titleAlign, l.expected.titleAlign) << l.stored[1];
        EXPECT_EQ(f.layerNamesShown, l.expected.layerNamesShown) << l.format;
        EXPECT_DOUBLE_EQ(f.patchWidth, l.expected.patchWidth) << l.stored[2];
        EXPECT_DOUBLE_EQ(f.patchHeight, l.expected.patchHeight) << l.stored[3];
        EXPECT_DOUBLE_EQ(f.rowGap, l.expected.rowGap) << l.stored[4];
        ASSERT_TRUE(format->titleSymbol() && format->itemSymbol());
        EXPECT_EQ(format->titleSymbol()->color(), 0x00AA00u);
        EXPECT_EQ(format->titleSymbol()->font().name, "DejaVu Serif");
        // The height is not set in this test; the drawing's default of -16 gives 3 * -16 / 4 = -12
        // and so a size of 12.
        EXPECT_DOUBLE_EQ(format->titleSymbol()->font().size, 12);  // |3 * -16 / 4|
        EXPECT_DOUBLE_EQ(format->itemSymbol()->font().size, 9);
        // Only the title takes the stored colour. The rows stay black and are set smaller, 9
        // against 12.
        EXPECT_EQ(format->itemSymbol()->color(), 0u);
        // The legend stands on its old fill.
        ASSERT_TRUE(element->symbol().query<IFillSymbol>());
        EXPECT_EQ(element->symbol()->color(), 0xFFEEDDu);
    }
}

namespace {

// Returns the path when the file was written in full, and an empty string when it could not be
// opened or took fewer bytes than given. The caller has to test for the empty string.
QString writeLayoutFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

// The target's folder is made first, because QFile::copy does not make it. The copy also fails if
// the target already exists.
bool copyLayoutSample(const char* name, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(QString::fromStdString(kv::test::samplePath(name)), to);
}

// The counties beside the project, and a page of the old program around them.
QByteArray countiesPageProject(const LegacyLayoutSpec& layout, int32_t format = 3008)
{
    // The stored path leads from proj/ up and into data/, which is where LegacyPageImport::run
    // puts the sample files. If either place is changed, the layer no longer finds its data.
    LegacyLayerSpec counties;
    counties.code = 4;
    counties.name = "Counties";
    counties.path = "..\\data\\nc.shp";
    counties.feature.firstDisplay = "NAME";
    counties.feature.secondDisplay = {};
    return LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {counties}), format, {},
                                        kv::test::LegacyMapViewSpec{-84, 37, -75, 33}, layout);
}

// One import with all that must stay alive while its result is looked at. The folder is declared
// first and so destroyed last, after the program that reads from it. The page belongs to the
// program and is not deleted here. It is null until run() has found it, so elements() may be
// called only after run() has returned true.
struct LegacyPageImport {
    QTemporaryDir dir;
    kv::test::ShownProgram program;
    std::vector<QString> messages;
    CLayoutView* page = nullptr;

    // The order matters: the data files and the project must be on the disk and the program
    // started before the import, and the layout view is asked for only after it. False means that
    // a step failed; the test then stops before it uses the page.
    bool run(const QByteArray& project)
    {
        for (const char* ext : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"})
            if (!copyLayoutSample(ext, dir.filePath(QStringLiteral("data/") + QLatin1String(ext)))) return false;
        const QString path = writeLayoutFile(dir.filePath(QStringLiteral("proj/page.kvp")), project);
        if (path.isEmpty() || !program.start()) return false;
        messages = kv::test::importLegacyThroughCommand(program, path);
        program.frame->OnLayoutView();
        // The cast gives null if the view is of another class, and the next line turns that into a
        // failed run.
        page = qobject_cast<CLayoutView*>(program.frame->layoutView());
        if (!page) return false;
        // The page gets a fixed size, and the events waiting because of it are handled before
        // anything is painted.
        page->resize(800, 600);
        QCoreApplication::processEvents();
        // A painting as the screen gets it.
        QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
        // Declared after the image, the painter is destroyed before it, as QPainter requires of
        // the device it paints on. The picture itself is not examined.
        QPainter p(&image);
        page->DrawPage(p);
        return true;
    }
    // The elements come in the order of the graphics layer, and the tests rely on that order when
    // they use an index. Without a graphics layer the list is empty.
    std::vector<ComPtr<IMapElement>> elements() const
    {
        std::vector<ComPtr<IMapElement>> out;
        auto layer = page->graphicsLayer();
        for (int32_t i = 0; layer && i < layer->count(); ++i) out.push_back(layer->element(i));
        return out;
    }
    // Joins all messages into one text, so that a test can look for words without knowing which
    // message carries them.
    QString told() const
    {
        QString all;
        for (const QString& m : messages) all += m + QLatin1Char('\n');
        return all;
    }
};

}  // namespace

TEST(LegacyImport, TheOldPageIsLaidOutWithItsMapFrameAndSurrounds)
{
    LegacyLayoutSpec layout;
    // The frame's name is what ties the drawings together: a scale bar carries the name of the
    // frame it measures, not its place in the list.
    LegacyDrawSpec frame = layoutDrawing("CDrawView", {15, 280, 195, 100});
    frame.frameName = "Main";
    LegacyDrawSpec title = layoutDrawing("CDrawText", {15, 295, 195, 283});
    title.text = "North Carolina";
    LegacyDrawSpec legend = layoutDrawing("CDrawLegend", {15, 95, 80, 20});
    legend.title = "Counties";
    LegacyDrawSpec bar = layoutDrawing("CDrawScale", {90, 40, 190, 25});
    bar.frameName = "Main";
    bar.units = 1;
    LegacyDrawSpec stray = layoutDrawing("CDrawScale", {90, 20, 190, 10});
    // No frame on this page has this name, so the bar must be made without a frame instead of
    // being given to the only one there is.
    stray.frameName = "Elsewhere";
    LegacyDrawSpec arrow = layoutDrawing("CDrawNorth", {160, 95, 190, 60});
    LegacyDrawSpec table = layoutDrawing("CDrawTable", {90, 90, 150, 45});
    table.tablePath = "..\\DATA\\NC.DBF";  // the disk has data/nc.dbf
    layout.drawings = {frame, title, legend, bar, stray, arrow, layoutDrawing("CDrawOleObj"), table};
    LegacyPageImport import;
    ASSERT_TRUE(import.run(countiesPageProject(layout)));

    // The page as stored: 210 by 297 millimetres, upright, in millimetres.
    const CKvVovRect sheet = import.page->pageRect();
    EXPECT_DOUBLE_EQ(sheet.right - sheet.left, 210);
    EXPECT_DOUBLE_EQ(sheet.top - sheet.bottom, 297);
    EXPECT_FALSE(import.page->landscape());
    EXPECT_EQ(kv::layout::layoutPageSetup().Unit, 2);

    const auto elements = import.elements();
    // Eight drawings give seven elements, because the embedded object makes none. The indexes up
    // to the arrow at 5 are those of the list above, while the table moves up from 7 to 6.
    ASSERT_EQ(elements.size(), 7u) << import.told().toStdString();
    auto mapFrame = elements[0].query<IMapFrameElement>();
    ASSERT_TRUE(mapFrame);
    auto* doc = qobject_cast<CKestrava3Doc*>(import.program.app->document());
    // The pointers are compared, so the frame must show the very map that the document has active
    // and not a copy of it. Both sides are asked for the same interface first, since one object
    // can have different addresses for different interfaces.
    EXPECT_EQ(mapFrame->map().query<IMap>().get(), doc->mapView()->GetActiveMap().get());
    EXPECT_DOUBLE_EQ(elements[0]->bounds().minx, 15);
    EXPECT_DOUBLE_EQ(elements[0]->bounds().maxy, 280);
    EXPECT_EQ(elements[1].query<ITextElement>()->text(), "North Carolina");
    EXPECT_EQ(elements[2].query<ILegendElement>()->title(), "Counties");
    // The legend names no frame in its drawing, yet it is tied to the page's map frame.
    EXPECT_EQ(elements[2].query<IMapSurround>()->mapFrame().get(), elements[0].get());
    // The scale bar of the frame's name follows it; the other stays unbound.
    EXPECT_EQ(elements[3].query<IMapSurround>()->mapFrame().get(), elements[0].get());
    EXPECT_EQ(elements[3].query<IScaleBarElement>()->units(), kScaleBarUnitsKilometres);
    EXPECT_FALSE(elements[4].query<IMapSurround>()->mapFrame());
    EXPECT_TRUE(elements[5].query<INorthArrowElement>());
    // The table found its layer although its path is spelled in other letters.
    auto rows = elements[6].query<ITableElement>();
    ASSERT_TRUE(rows);
    // One row for each of North Carolina's 100 counties, which shows that the table reads the
    // layer's data and is not just an empty grid.
    EXPECT_EQ(rows->rowCount(), 100);
    EXPECT_DOUBLE_EQ(elements[6]->bounds().minx, 90);
    // The embedded object is named as left out.
    EXPECT_TRUE(import.told().contains(QStringLiteral("embedded object"))) << import.told().toStdString();
}

TEST(LegacyImport, AnOldMapFrameThePageCannotKeepIsNamedAndItsScaleBarFollowsTheKeptFrame)
{
    // Both old frames show the one imported map; the page keeps one frame
    // per map, the larger, and the user is told which old frame went.
    const auto ofFrame = [](const char* cls, std::array<double, 4> rect, const char* frameName) {
        LegacyDrawSpec d = layoutDrawing(cls, rect);
        d.frameName = frameName;
        return d;
    };
    LegacyLayoutSpec layout;
    // The first frame covers 180 by 180 millimetres, the second 55 by 45, so "Main" is the one
    // kept. The scale bar names the other one on purpose.
    layout.drawings = {ofFrame("CDrawView", {15, 280, 195, 100}, "Main"), ofFrame("CDrawView", {140, 95, 195, 50}, "Inset"),
                       ofFrame("CDrawScale", {20, 40, 120, 25}, "Inset")};
    LegacyPageImport import;
    ASSERT_TRUE(import.run(countiesPageProject(layout)));
    const auto elements = import.elements();
    // Three drawings give two elements: the kept frame and the scale bar.
    ASSERT_EQ(elements.size(), 2u) << import.told().toStdString();
    ASSERT_TRUE(elements[0].query<IMapFrameElement>());
    EXPECT_DOUBLE_EQ(elements[0]->bounds().minx, 15);
    // The bar's own frame is gone, and it has been handed on to the frame that stayed, which shows
    // the same map.
    EXPECT_EQ(elements[1].query<IMapSurround>()->mapFrame().get(), elements[0].get());
    EXPECT_TRUE(import.told().contains(QStringLiteral("\"Inset\" of the page: the map is shown in one frame")))
        << import.told().toStdString();
    // The frame that was kept must not be reported as well.
    EXPECT_FALSE(import.told().contains(QStringLiteral("\"Main\" of the page: the map is shown in one frame")))
        << import.told().toStdString();
}

TEST(LegacyImport, ALegendOnAPageWithoutAnOldMapFrameShowsTheImportedMap)
{
    // The old legend showed the active map whatever frames the page had.
    LegacyLayoutSpec layout;
    LegacyDrawSpec legend = layoutDrawing("CDrawLegend", {15, 95, 80, 20});
    legend.title = "Counties";
    layout.drawings = {legend, layoutDrawing("CDrawNorth", {160, 95, 190, 60})};
    LegacyPageImport import;
    ASSERT_TRUE(import.run(countiesPageProject(layout)));
    const auto elements = import.elements();
    // Two drawings give three elements. The added frame comes last, so the drawings from the file
    // keep the indexes 0 and 1.
    ASSERT_EQ(elements.size(), 3u) << import.told().toStdString();
    ASSERT_TRUE(elements[2].query<IMapFrameElement>());  // made beside the sheet for the map
    auto* doc = qobject_cast<CKestrava3Doc*>(import.program.app->document());
    EXPECT_EQ(elements[2].query<IMapFrameElement>()->map().query<IMap>().get(), doc->mapView()->GetActiveMap().get());
    // The legend and the arrow come before the frame in the list, so they can be tied to it only
    // once it has been made.
    for (int i : {0, 1}) EXPECT_EQ(elements[i].query<IMapSurround>()->mapFrame().get(), elements[2].get()) << i;
}

TEST(LegacyImport, APageRecordThatBreaksOffKeepsWhatWasReadAndTheImportGoesOn)
{
    LegacyLayoutSpec layout;
    LegacyDrawSpec bad = layoutDrawing("CDrawScale");
    // Styles run from 0 to 7, so the reader cannot go on from this drawing. It stands third of
    // four, with good drawings on both sides, to show which of them survive.
    bad.style = 9;
    layout.drawings = {layoutDrawing("CDrawView"), layoutDrawing("CDrawText"), bad, layoutDrawing("CDrawLegend")};
    LegacyPageImport import;
    ASSERT_TRUE(import.run(countiesPageProject(layout)));
    auto* doc = qobject_cast<CKestrava3Doc*>(import.program.app->document());
    // The layers are stored apart from the page, and the county layer is there in spite of the
    // damage.
    EXPECT_EQ(doc->mapView()->GetActiveMap().query<ILayerGroup>()->count(), 1);
    const auto elements = import.elements();
    // The two drawings before the bad one are kept. The legend after it is lost although it is
    // intact, because its start in the stream is not known.
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_TRUE(elements[0].query<IMapFrameElement>());
    EXPECT_TRUE(elements[1].query<ITextElement>());
    // The user is told both which part broke off and on what value.
    EXPECT_TRUE(import.told().contains(QStringLiteral("The page layout"))) << import.told().toStdString();
    EXPECT_TRUE(import.told().contains(QStringLiteral("style 9"))) << import.told().toStdString();
}

TEST(LegacyImport, AnOldPagesPaperAndUnitTheProgramDoesNotKnowAreNamedAndTheSetUpKeepsItsOwn)
{
    // Each case starts from size 3 and unit 1. Paper 42 and unit 7 are both unknown, so both stay
    // and both are named. Paper -1 is refused but unit 0 is taken. Paper 5 is taken but unit -2 is
    // refused. One bad value must not carry the other with it.
    const struct {
        int32_t paper, unit;
        int size, shownUnit;
        bool paperTold, unitTold;
    } cases[] = {{42, 7, 3, 1, true, true}, {-1, 0, 3, 0, true, false}, {5, -2, 5, 1, false, true}};
    for (const auto& c : cases) {
        // The page setup is shared by the whole process and outlives each import, so it is set
        // anew for each case. Otherwise the size 5 or the unit 0 of one case could be taken for
        // the result of another.
        kv::layout::layoutPageSetup() = {};
        kv::layout::layoutPageSetup().Size = 3;
        kv::layout::layoutPageSetup().Unit = 1;
        LegacyLayoutSpec layout;
        layout.paperSize = c.paper;
        layout.unit = c.unit;
        layout.drawings = {layoutDrawing("CDrawRect")};
        LegacyPageImport import;
        ASSERT_TRUE(import.run(countiesPageProject(layout)));
        EXPECT_EQ(kv::layout::layoutPageSetup().Size, c.size) << c.paper;
        EXPECT_EQ(kv::layout::layoutPageSetup().Unit, c.shownUnit) << c.unit;
        EXPECT_EQ(import.told().contains(QStringLiteral("paper size %1").arg(c.paper)), c.paperTold) << import.told().toStdString();
        EXPECT_EQ(import.told().contains(QStringLiteral("page unit %1").arg(c.unit)), c.unitTold) << import.told().toStdString();
        // The page itself is laid out as stored.
        EXPECT_EQ(import.elements().size(), 2u);
    }
    // Puts the shared setup back, so that tests run later in the same process do not start from
    // these values.
    kv::layout::layoutPageSetup() = {};
}

// Imports a page with eight kinds of drawing and renders it, then empties the page, builds the
// same content directly from the program's own elements and renders again. The two pictures must
// be equal to the last pixel, so each default that the import fills in has to be written out in
// the second half.
TEST(LegacyImport, TheImportedPageDrawsAsThePageBuiltByHand)
{
    LegacyLayoutSpec layout;
    LegacyDrawSpec box = layoutDrawing("CDrawRect", {20, 280, 190, 200});
    box.fill.colour = 0x3366CC;
    box.fill.outline.width = 2;
    LegacyDrawSpec ring = layoutDrawing("CDrawPoly");
    // The four points are not closed here; the hand-made polygon below has to repeat the first one
    // itself.
    ring.points = {{30, 150}, {100, 150}, {100, 190}, {30, 190}};
    ring.fill.colour = 0x00AA00;
    LegacyDrawSpec path = layoutDrawing("CDrawPoly");
    path.closed = 0;
    path.points = {{120, 150}, {180, 190}};
    path.line.colour = 0x0000FF;
    path.line.width = 3;
    LegacyDrawSpec words = layoutDrawing("CDrawRectText", {20, 120, 190, 100});
    words.text = "Kestrava County, wrapped in the box of its rectangle";
    words.colour = 0xAA0000;
    words.alignment = 1;
    // The map surrounds with their old settings, following the old frame.
    LegacyDrawSpec view = layoutDrawing("CDrawView", {20, 95, 120, 45});
    view.frameName = "Main";
    LegacyDrawSpec legend = layoutDrawing("CDrawLegend", {125, 95, 190, 45});
    legend.title = "Counties";
    legend.face = "DejaVu Serif";
    legend.colour = 0x0000C0;
    // L1, L2, L3, L4, L5 and L10 are used: title shown at place 1, a swatch of 24 by 12, a gap of
    // 2 and the layer names shown. The same values come back in the call of setFormat below, in
    // another order.
    legend.legendValues = {1, 1, 24, 12, 2, 0, 0, 0, 0, 1, 0};
    legend.fill.colour = 0xFFEEDD;
    LegacyDrawSpec bar = layoutDrawing("CDrawScale", {20, 40, 120, 20});
    bar.frameName = "Main";
    bar.style = 5;
    bar.units = 1;
    bar.divisions = 4;
    bar.subdivisions = 2;
    bar.labelStep = 2;
    bar.scaleFlag = 1;
    bar.colour = 0x880000;
    LegacyDrawSpec arrow = layoutDrawing("CDrawNorth", {150, 40, 170, 20});
    arrow.face = "DejaVu Sans";
    arrow.character = 'N';
    arrow.colour = 0x008800;
    arrow.angle = 10;
    layout.drawings = {box, ring, path, words, view, legend, bar, arrow};
    LegacyPageImport import;
    ASSERT_TRUE(import.run(countiesPageProject(layout)));
    const auto elements = import.elements();
    ASSERT_EQ(elements.size(), 8u) << import.told().toStdString();
    // This reference keeps the frame alive when the page is emptied. The same frame is then added
    // again, so the map inside it cannot be a cause of differences.
    const ComPtr<IMapElement> frame = elements[4];
    ASSERT_TRUE(frame.query<IMapFrameElement>());
    const QImage imported = import.page->RenderPageImage(50);
    ASSERT_FALSE(imported.isNull());
    // And as File > Export Map writes the page to a PNG file.
    const QString importedPng = import.dir.filePath(QStringLiteral("imported.png"));
    // The file has to be written now, while the imported elements are still on the page.
    ASSERT_TRUE(import.program.frame->ExportMap(true, importedPng, 50, false, 24, -1, 90, false));
    // The page shows the rectangle's blue (stored as 0x00BBGGRR).
    const auto blueOf = [](const QImage& image) {
        // 0x3366CC holds blue 0x33, green 0x66 and red 0xCC. A QImage pixel has red in the highest
        // place, so the same colour is compared as 0xCC6633, with the alpha byte masked away.
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) blue += (image.pixel(x, y) & 0xFFFFFF) == 0xCC6633;
        return blue;
    };
    // Guards the comparison below: two blank pages would be equal too, so the imported one must
    // first be shown to have the rectangle on it.
    EXPECT_GT(blueOf(imported), 1000);

    // The same page by hand.
    auto layer = import.page->graphicsLayer();
    layer->removeAll();
    const auto outlined = [](uint32_t colour, double width, bool filled) {
        // The calls in this test pass true for filled, so the outline is black and the colour goes
        // to the fill alone.
        auto line = kv::com::make<kv::engine::SimpleLineSymbol>();
        line->setColor(filled ? 0 : colour);
        line->setWidth(width);
        auto fill = kv::com::make<kv::engine::SimpleFillSymbol>();
        fill->setColor(colour);
        fill->setOutline(line.get());
        return fill;
    };
    auto rect = kv::com::make<kv::engine::RectangleElement>();
    // makeEnvelope takes minx, miny, maxx, maxy, so the old box 20, 280, 190, 200 is written as
    // 20, 200, 190, 280.
    rect->setGeometry(kv::engine::makeEnvelope(20, 200, 190, 280).get());
    rect->setSymbol(static_cast<ISimpleFillSymbol*>(outlined(0x3366CC, 2, true).get()));
    // Elements are added in the order of the old drawings, because a later one is painted over an
    // earlier one where they meet.
    layer->add(rect.get());
    const auto geometry = [](const char* wkt) { return kv::engine::makeGeometryFactory()->createFromWkt(wkt, nullptr); };
    auto polygon = kv::com::make<kv::engine::GeometryElement>();
    // WKT wants a closed ring, so 30 150 stands at both ends: five points for the four stored
    // ones.
    polygon->setShape(geometry("POLYGON ((30 150, 100 150, 100 190, 30 190, 30 150))").get());
    polygon->setSymbol(static_cast<ISimpleFillSymbol*>(outlined(0x00AA00, 1, true).get()));
    layer->add(polygon.get());
    auto line = kv::com::make<kv::engine::GeometryElement>();
    line->setShape(geometry("LINESTRING (120 150, 180 190)").get());
    auto pen = kv::com::make<kv::engine::SimpleLineSymbol>();
    pen->setColor(0x0000FF);
    pen->setWidth(3);
    line->setSymbol(static_cast<ISimpleLineSymbol*>(pen.get()));
    layer->add(line.get());
    auto text = kv::com::make<kv::engine::TextElement>();
    text->setText("Kestrava County, wrapped in the box of its rectangle");
    TextFont font;
    font.name = "Arial";
    // The old text keeps its default height of -16, and 3 * 16 / 4 gives 12.
    font.size = 12;
    text->setFont(font);
    text->symbol()->setColor(0xAA0000);
    text->setTextBox({20, 100, 190, 120});
    text->setTextMode(kTextInBox);
    text->setAlignment(kTextAlignLeft);
    layer->add(text.get());
    // The frame goes back to its old place, fifth in the list, before the legend, scale bar and
    // arrow that are tied to it.
    layer->add(frame.get());
    // Read from the page instead of being assumed, and given to both the legend and the scale bar,
    // whose sizes depend on it.
    const double sizeFactor = import.page->GetPageScaleToA4();
    const auto typeOf = [](const char* name, double size, uint32_t colour) {
        auto symbol = kv::com::make<kv::engine::TextSymbol>();
        TextFont f;
        f.name = name;
        f.size = size;
        symbol->setFont(f);
        symbol->setColor(colour);
        return symbol;
    };
    auto key = kv::com::make<kv::engine::LegendElement>();
    key->setGeometry(kv::engine::makeEnvelope(125, 45, 190, 95).get());
    key->setSymbol(static_cast<ISimpleFillSymbol*>(outlined(0xFFEEDD, 1, true).get()));
    key->setTitle("Counties");
    key->setSizeFactor(sizeFactor);
    key->setFormat({true, 1, true, 24, 12, 2});
    // The title has size 12 and the stored colour, the rows below it size 9 and black, which is
    // what the conversion makes of a legend with the default height.
    key->setTitleSymbol(static_cast<ITextSymbol*>(typeOf("DejaVu Serif", 12, 0x0000C0).get()));
    key->setItemSymbol(static_cast<ITextSymbol*>(typeOf("DejaVu Serif", 9, 0).get()));
    key->setMapFrame(frame.get());
    layer->add(key.get());
    auto scale = kv::com::make<kv::engine::ScaleBarElement>();
    scale->setGeometry(kv::engine::makeEnvelope(20, 20, 120, 40).get());
    scale->setSizeFactor(sizeFactor);
    // The look that old style 5 is drawn in.
    scale->setStyle(kScaleBarDoubleAlternating);
    scale->setUnits(kScaleBarUnitsKilometres);
    scale->setDivisions(4);
    scale->setSubdivisions(2);
    scale->setLabelEvery(2);
    scale->setUnitPlace(kScaleBarUnitBelowBar);
    scale->setColor(0x880000);
    scale->setMapFrame(frame.get());
    layer->add(scale.get());
    auto north = kv::com::make<kv::engine::NorthArrowElement>();
    north->setGeometry(kv::engine::makeEnvelope(150, 20, 170, 40).get());
    auto letter = kv::com::make<kv::engine::CharacterMarkerSymbol>();
    letter->setFontName("DejaVu Sans");
    letter->setCharacterIndex('N');
    letter->setColor(0x008800);
    letter->setAngle(10);
    north->setMarker(static_cast<ICharacterMarkerSymbol*>(letter.get()));
    // The arrow is as tall as its box is wide: 170 - 150 = 20 millimetres, turned into points.
    north->setSize(20 * 72 / 25.4);
    north->setMapFrame(frame.get());
    layer->add(north.get());
    const QImage byHand = import.page->RenderPageImage(50);
    // Checked first, so that a difference in size is reported as such and not as a difference in
    // content.
    ASSERT_EQ(byHand.size(), imported.size());
    EXPECT_TRUE(byHand == imported);
    const QString byHandPng = import.dir.filePath(QStringLiteral("by-hand.png"));
    // The arguments must be the same as in the first export, or the files would differ for reasons
    // that have nothing to do with the import.
    ASSERT_TRUE(import.program.frame->ExportMap(true, byHandPng, 50, false, 24, -1, 90, false));
    const QImage importedFile(importedPng), byHandFile(byHandPng);
    // An image that cannot be loaded is null, and two null images compare equal. This check and
    // the count of coloured pixels keep a failed export from passing.
    ASSERT_FALSE(importedFile.isNull());
    EXPECT_GT(blueOf(importedFile), 1000);
    ASSERT_EQ(importedFile.size(), byHandFile.size());
    EXPECT_TRUE(importedFile == byHandFile);
}

// Damages a page holding each class of drawing, byte by byte and cut by cut. The test mostly asks
// that reading comes to an end with a clear answer: either a project or an error.
TEST(LegacyLayout, DamagedPagesAreReadOrRefusedWithoutACrash)
{
    LegacyLayoutSpec layout;
    layout.drawings = everyLayoutDrawing();
    const QByteArray whole =
        LegacyProjectWriter::project(kv::test::legacyGroup("Layers"), 3008, {}, kv::test::LegacyMapViewSpec{}, layout);
    // The undamaged project has to be readable, or the results below would say nothing about the
    // damage.
    ASSERT_TRUE(kv::legacy::readLegacyProject(whole, "/p/x.kvp").project);
    // The table's reserved block (512 zero bytes) is passed over by its
    // length, unread: a byte changed or a cut inside it is the same damage as
    // at the bytes at its edges, which stand for the rest.
    const qsizetype reserved = whole.indexOf(QByteArray(512, '\0'));
    // indexOf gives -1 when the block is not found, and the range below would then lie at the
    // start of the file.
    ASSERT_GT(reserved, 0);
    // Leaves out the 510 bytes between the first and the last of the block. Those two, at reserved
    // and reserved + 511, are still tried.
    const auto insideReserved = [&](qsizetype i) { return i > reserved && i < reserved + 511; };
    // Every byte changed in turn, and every cut: the layers are kept, and the
    // page keeps no more drawings than it holds. A byte that already holds the
    // value leaves the whole project, read once above.
    for (qsizetype i = 0; i < whole.size(); ++i)
        for (char value : {'\x00', '\x7F', '\xFF'}) {
            if (whole[i] == value || insideReserved(i)) continue;
            QByteArray changed = whole;
            changed[i] = value;
            const auto read = kv::legacy::readLegacyProject(changed, "/p/x.kvp");
            // Exactly one of the two must be there: a project without an error text, or an error
            // text without a project.
            EXPECT_NE(read.project.has_value(), !read.error.isEmpty());
            // Twelve drawings were written. A damaged count must not make the reader invent more.
            if (read.project) EXPECT_LE(read.project->layout.drawings.size(), 12u) << i;
        }
    // Goes back from the end in steps of one byte, down to 3999 bytes missing. These cuts fall
    // behind the layers, so the project itself must still be read each time.
    for (qsizetype n = whole.size() - 1; n > whole.size() - 4000; --n) {
        if (insideReserved(n)) continue;
        const auto read = kv::legacy::readLegacyProject(whole.left(n), "/p/x.kvp");
        ASSERT_TRUE(read.project) << n;
        // Whatever the cut took away has to be reported, even when it is a single byte at the end.
        EXPECT_FALSE(read.project->leftOut.isEmpty()) << n;
    }
}
