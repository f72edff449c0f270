// The map surrounds and pictures: the scale a frame shows its map at, the
// scale bar's round distance against known ground distances, and the XML of
// every element kind.
#include <gtest/gtest.h>

#include <sstream>

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QStringList>
#include <QPainter>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/carto/TextSymbol.h"
#include "engine/carto/Map.h"
#include "engine/display/Display.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/FrameScale.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/GroupElement.h"
#include "engine/elements/LegendElement.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/elements/NorthArrowElement.h"
#include "engine/elements/PictureElement.h"
#include "engine/elements/PointElements.h"
#include "engine/elements/ScaleBarElement.h"
#include "engine/elements/ScaleTextElement.h"
#include "engine/elements/TableElement.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "tests/engine/elements/RegisteredClasses.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

// A 100 by 100 millimetre frame showing `extent` of a map in the system of `code`.
ComPtr<MapFrameElement> frameOf(int32_t code, const WKSEnvelope& extent)
{
    // Stored elements name their classes, so these must be registered before anything is loaded
    // from XML. Calling this in each helper and test is harmless, because the registration sits in
    // a function-local static and runs once per process.
    registerElementTestClasses();
    auto map = kv::com::make<Map>();
    // The extent given below is read in this system: metres for a projected code such as 32633,
    // degrees for a geographic one such as 4326. The same numbers under another code would give a
    // different ground distance per millimetre.
    map->setSpatialReference(makeSpatialReferenceCodeFactory()->createSpatialReference(code).get());
    auto frame = kv::com::make<MapFrameElement>();
    frame->setGeometry(makeEnvelope(0, 0, 100, 100).get());
    // The local pointer to the map ends when this function returns, so the tests rely on the
    // frame's own reference to keep the map alive.
    frame->setMap(static_cast<IMap*>(map.get()));
    // Callers pass square extents to match the square frame, so width and height agree on one
    // scale and the expected values can be worked out from the width alone.
    frame->setMapExtent(extent);
    return frame;
}

// Makes a scale bar in a box of `width` by 10 page millimetres and binds it to the frame. Some
// callers pass a frame held by nothing but a temporary, so the bar has to keep what it measures
// usable after that temporary is gone.
ComPtr<ScaleBarElement> barOn(IMapElement* frame, double width)
{
    auto bar = kv::com::make<ScaleBarElement>();
    bar->setGeometry(makeEnvelope(0, 0, width, 10).get());
    bar->setMapFrame(frame);
    return bar;
}

// A white image showing page millimetres 0..100 on both axes (page y up),
// drawing under way until finish().
struct PageDrawing {
    // The display is already made when this body runs, by its member initialiser. The body must
    // fill the image, begin the painter and set the transformation before startDrawing, since
    // elements drawn afterwards place themselves through that transformation. With 400 pixels a
    // page millimetre is 4 pixels wide, with 100 pixels it is 1.
    explicit PageDrawing(int pixels) : image(pixels, pixels, QImage::Format_ARGB32_Premultiplied)
    {
        // A new QImage has undefined contents. The tests count whatever is not white as ink, so an
        // unfilled page would give random results.
        image.fill(Qt::white);
        painter.begin(&image);
        display->transformation()->setDeviceFrame(QRect(0, 0, pixels, pixels));
        display->transformation()->setVisibleBounds({0, 0, 100, 100});
        display->startDrawing(&painter, QRect(0, 0, pixels, pixels));
    }
    // Call this before reading the image. The display lets go of the painter first, then the
    // painter is ended, the reverse of the order in which they were started.
    void finish()
    {
        display->finishDrawing();
        painter.end();
    }
    // The image is declared before the painter so that it is destroyed after it. A QPainter must
    // not outlive the device it paints on, even when a test stops before finish().
    QImage image;
    QPainter painter;
    ComPtr<Display> display = kv::com::make<Display>();
};

// Encodes a plain red picture of w by h pixels in memory, without a file. The result is binary and
// may hold zero bytes, so it has to travel as a std::string with its length and never as a C
// string.
std::string pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Writes the element as a whole XML document and returns the text. Two elements count as equal in
// the round-trip test when these texts are equal, so the result shows just those settings that the
// element writes.
std::string saved(IUnknown* element)
{
    pugi::xml_document doc;
    cartoxml::saveChild(doc, "Element", element);
    std::ostringstream out;
    doc.save(out);
    return out.str();
}

}  // namespace

TEST(FrameScale, NiceNumbersRoundDown)
{
    // The nice numbers seen here are 1, 2, 2.5 and 5 times a power of ten: 7 goes down to 5, 12 to
    // 10 and 0.3 to 0.25. A value that is already nice stays as it is, and zero or a negative
    // value gives 0.
    const std::pair<double, double> cases[] = {{1, 1},     {1.99, 1},  {2.4, 2},  {2.5, 2.5}, {4.99, 2.5},
                                               {7, 5},     {12, 10},   {0.3, 0.25}, {0, 0},   {-3, 0}};
    for (auto [value, nice] : cases) EXPECT_DOUBLE_EQ(RoundDownToNiceNumber(value), nice) << value;
}

TEST(ScaleBar, ProjectedMapShowsTheGroundDistanceOfItsLength)
{
    // UTM: 10 km across 100 mm, 100 m of ground per page millimetre.
    auto frame = frameOf(32633, {500000, 6000000, 510000, 6010000});
    // 10,000 m of ground across 100 mm of page is 100 m per millimetre. The lengths expected below
    // are distances in metres divided by this number.
    EXPECT_NEAR(GroundMetresPerPageUnit(frame.get()), 100, 1e-9);
    struct Case {
        int32_t units, divisions;
        double distance, length;  // in the units shown; page millimetres
        int32_t shown;
    };
    // An 80 mm box leaves 60 mm for the bar: 6 km of ground.
    const Case cases[] = {
        {kScaleBarUnitsAutomatic, 4, 4, 40, kScaleBarUnitsKilometres},
        {kScaleBarUnitsMetres, 3, 6000, 60, kScaleBarUnitsMetres},
        {kScaleBarUnitsMiles, 4, 2, 2 * 1609.344 / 100, kScaleBarUnitsMiles},
        {kScaleBarUnitsFeet, 5, 12500, 12500 * 0.3048 / 100, kScaleBarUnitsFeet},
    };
    // The distance is the ground the bar has room for, shared among the divisions, rounded down to
    // a nice number and multiplied back. In kilometres, 6 / 4 = 1.5 goes down to 1, giving 4 km
    // and 40 mm. In miles, 3.73 / 4 = 0.93 goes down to 0.5, giving 2 miles. In feet, 19,685 / 5 =
    // 3,937 goes down to 2,500, giving 12,500.
    for (const Case& c : cases) {
        auto bar = barOn(frame.get(), 80);
        bar->setUnits(c.units);
        bar->setDivisions(c.divisions);
        // With automatic units this is the unit the bar settled on, while for the other cases it
        // must be the one that was set. The distance that follows is in this unit, the length in
        // page millimetres.
        EXPECT_EQ(bar->shownUnits(), c.shown) << c.units;
        EXPECT_NEAR(bar->barDistance(), c.distance, 1e-9) << c.units;
        EXPECT_NEAR(bar->barLength(), c.length, 1e-9) << c.units;
    }
    // A short box on a large scale shows metres.
    auto small = barOn(frameOf(32633, {500000, 6000000, 500100, 6000100}).get(), 80);
    // The extent is 100 m across 100 mm, so the bar has about 60 m of room. Kilometres would give
    // a fraction of one, and the automatic choice falls to metres.
    EXPECT_EQ(small->shownUnits(), kScaleBarUnitsMetres);
    EXPECT_NEAR(small->barDistance() / small->barLength(), 1.0, 1e-9) << "one metre per millimetre";

    auto text = kv::com::make<ScaleTextElement>();
    text->setMapFrame(static_cast<IMapElement*>(frame.get()));
    // 100 m per millimetre is 100,000 mm of ground for each millimetre of page, hence a
    // denominator of 100,000.
    EXPECT_NEAR(text->scaleDenominator(), 100000, 1e-6);
    EXPECT_EQ(text->text(), "1:100,000");
}

TEST(ScaleBar, GeographicMapMeasuresAtTheFrameCentreLatitude)
{
    // One degree of longitude at 60 degrees north on WGS 84 is 55,799.98 m;
    // the frame shows one degree across 100 mm.
    auto frame = frameOf(4326, {10, 59.5, 11, 60.5});
    // The extent runs from 59.5 to 60.5 degrees north, so its centre lies at 60. Measuring at the
    // lower or upper edge instead would miss the tolerance, as a degree of longitude shrinks
    // towards the pole.
    EXPECT_NEAR(GroundMetresPerPageUnit(frame.get()), 557.9998, 0.001);
    auto bar = barOn(frame.get(), 80);
    EXPECT_EQ(bar->shownUnits(), kScaleBarUnitsKilometres);
    // 60 mm of room is about 33.5 km. Split over four divisions that is 8.4 km, which goes down to
    // 5, so the bar shows 20 km.
    EXPECT_NEAR(bar->barDistance(), 20, 1e-9);
    EXPECT_NEAR(bar->barLength(), 20000 / 557.9998, 1e-4);
    // At the equator a degree is 111,319.49 m: the same frame there shows a
    // shorter bar for a longer distance.
    auto equator = barOn(frameOf(4326, {10, -0.5, 11, 0.5}).get(), 80);
    // The same 60 mm holds about 66.8 km here, or 16.7 km for each of four divisions. That goes
    // down to 10, so the bar shows 40 km.
    EXPECT_NEAR(equator->barDistance(), 40, 1e-9);
    EXPECT_NEAR(equator->barLength(), 40000 / 1113.1949, 1e-3);
    // Unbound, a bar measures nothing and draws nothing.
    EXPECT_EQ(kv::com::make<ScaleBarElement>()->barDistance(), 0);
}

// Distances that would touch are left out, but the zero and the end distance must remain. The end
// may then stand off the even step of the others, which is why the spacing check at the bottom
// stops before the last label and has nothing to compare when there are fewer than four.
TEST(ScaleBar, DistancesAreWrittenOnlyWhereTheyStandClearOfEachOther)
{
    // A box of the size Insert gives on an A4 page, drawn at four pixels per
    // millimetre; the map frame 100 mm across.
    struct Case {
        double denominator;
        bool everyDivision;  // at this scale each division's distance fits
    };
    const Case cases[] = {{100000, true}, {40000000, false}, {20000000, false}};
    for (const Case& c : cases) {
        // The denominator times 0.1 m of page is the ground across the frame: 100,000 gives 10,000
        // m, so 5,000 m on either side of the centre. The extent is built round a fixed centre so
        // that the scale is the one thing that changes.
        const double half = c.denominator * 0.1 / 2;  // 100 mm of ground, halved
        auto frame = frameOf(32633, {500000 - half, 6000000 - half, 500000 + half, 6000000 + half});
        auto bar = barOn(frame.get(), 60);
        PageDrawing page(400);
        // Whether labels fit depends on the measured size of their text, so they are asked for
        // while the display is drawing, between the start and finish() of the page.
        const auto labels = bar->distanceLabels(page.display.get());
        page.finish();

        ASSERT_GE(labels.size(), 2u) << c.denominator;
        const double step = bar->barDistance() / bar->divisions();
        QStringList texts;
        for (const auto& l : labels) texts << l.text;
        // Twelve significant digits hide the noise of floating point arithmetic, and taking the
        // default locale on both sides lets the test pass whatever decimal and group signs the
        // machine uses.
        EXPECT_EQ(labels.front().text, QLocale().toString(0.0, 'g', 12)) << c.denominator;
        EXPECT_EQ(labels.back().text, QLocale().toString(bar->barDistance(), 'g', 12)) << c.denominator;
        // The comparison is strict: a label's right edge has to lie left of the next one's left
        // edge, so labels that merely touch fail as well.
        for (size_t i = 1; i < labels.size(); ++i)
            EXPECT_LT(labels[i - 1].rect.right(), labels[i].rect.left())
                << c.denominator << ": " << texts.join(QLatin1Char('|')).toStdString();
        // Four divisions have five boundaries, counting both ends, so a bar with all its distances
        // written has one label more than it has divisions.
        if (c.everyDivision) {
            ASSERT_EQ(int(labels.size()), bar->divisions() + 1) << texts.join(QLatin1Char('|')).toStdString();
            for (int i = 0; i <= bar->divisions(); ++i)
                EXPECT_EQ(labels[size_t(i)].text, QLocale().toString(step * i, 'g', 12)) << i;
        }
        // Those before the end stand at an even step.
        for (size_t i = 2; i + 1 < labels.size(); ++i)
            EXPECT_NEAR(labels[i].rect.center().x() - labels[i - 1].rect.center().x(),
                        labels[1].rect.center().x() - labels[0].rect.center().x(), 0.5)
                << c.denominator << ": " << texts.join(QLatin1Char('|')).toStdString();
    }
}

TEST(SurroundElements, EveryElementKindComesBackFromXml)
{
    registerElementTestClasses();
    auto frame = frameOf(32633, {500000, 6000000, 510000, 6010000});
    // The id is set before the surrounds are bound in the loop below, because the bound scale bar
    // is later expected to give back 7 after a trip through XML.
    frame->setMapId(7);
    auto legend = kv::com::make<LegendElement>();
    // The ampersand and angle brackets have to be escaped when written and restored when read.
    // Without that the XML would not parse or the title would come back changed.
    legend->setTitle("Key & <notes>");
    auto arrow = kv::com::make<NorthArrowElement>();
    arrow->setSize(30);
    auto bar = kv::com::make<ScaleBarElement>();
    bar->setStyle(kScaleBarLine);
    bar->setUnits(kScaleBarUnitsMiles);
    bar->setDivisions(3);
    auto scaleText = kv::com::make<ScaleTextElement>();
    auto picture = kv::com::make<PictureElement>();
    picture->setPicture(pngBytes(4, 2));
    auto svg = kv::com::make<PictureElement>();
    // No format is passed with the data; the picture has to recognise it from the content, and the
    // copy must report "svg" further down.
    svg->setPicture(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10"/></svg>)");
    auto rectangle = kv::com::make<RectangleElement>();
    rectangle->setBox({1, 2, 3, 4});
    rectangle->setShape(kShapeEllipse);
    auto line = kv::com::make<GeometryElement>();
    line->setShape(makePath({{0, 0}, {5, 5}, {9, 1}}, false).get());
    auto text = kv::com::make<TextElement>();
    text->setText("Title");
    // A text wrapped in its box, kept to the box's right edge.
    auto boxed = kv::com::make<TextElement>();
    boxed->setText("Two words");
    boxed->setTextBox({5, 6, 45, 16});
    boxed->setTextMode(kTextInBox);
    boxed->setAlignment(kTextAlignRight);
    // A north arrow of a font's character, and a scale bar and a legend in
    // settings of their own.
    auto arrowMarker = kv::com::make<CharacterMarkerSymbol>();
    arrowMarker->setFontName("DejaVu Sans");
    arrowMarker->setCharacterIndex(0x2191);
    // Colours keep red in the lowest byte, so 0x0000FF is pure red. The drawing tests further down
    // rely on the same order.
    arrowMarker->setColor(0x0000FF);
    arrowMarker->setAngle(15);
    auto fontArrow = kv::com::make<NorthArrowElement>();
    fontArrow->setMarker(static_cast<ICharacterMarkerSymbol*>(arrowMarker.get()));
    // The size is set on the arrow after it has its marker, and it must reach the marker: the
    // copy's character is expected to be 40 in size although the marker itself was never given
    // one.
    fontArrow->setSize(40);
    auto styledBar = kv::com::make<ScaleBarElement>();
    styledBar->setStyle(kScaleBarDoubleAlternating);
    styledBar->setUnits(kScaleBarUnitsNauticalMiles);
    styledBar->setSubdivisions(4);
    styledBar->setLabelEvery(2);
    styledBar->setUnitPlace(kScaleBarUnitBelowBar);
    styledBar->setColor(0x336699);
    auto styledLegend = kv::com::make<LegendElement>();
    // The values are given in the order of the struct's fields, so reordering those fields would
    // silently change what is tested. The same constant is compared as a whole with the loaded
    // format.
    const LegendFormat format{false, 2, false, 30, 12, 3};
    styledLegend->setFormat(format);
    auto titleSymbol = kv::com::make<TextSymbol>();
    titleSymbol->setColor(0x0000AA);
    TextFont titleFont;
    titleFont.name = "DejaVu Serif";
    titleFont.size = 14;
    titleFont.weight = 700;
    titleSymbol->setFont(titleFont);
    styledLegend->setTitleSymbol(static_cast<ITextSymbol*>(titleSymbol.get()));
    // A symbol left at its defaults. Its properties are not compared one by one; the check is that
    // the item symbol is present after loading.
    styledLegend->setItemSymbol(static_cast<ITextSymbol*>(kv::com::make<TextSymbol>().get()));
    auto marker = kv::com::make<MarkerElement>();
    marker->setPosition(4, 5);
    auto group = kv::com::make<GroupElement>();
    // The new text is held by a temporary alone, so the group must keep its own reference for the
    // member to be there when the group is saved.
    group->addMember(static_cast<IMapElement*>(kv::com::make<TextElement>().get()));
    auto table = kv::com::make<TableElement>();
    // Column names, column widths, then the rows. An empty cell is included because it must come
    // back as an empty cell and not shift its neighbour "0.5" to the left.
    table->setTable({"NAME", "POP & <notes>"}, {120, 60}, {{"Lyon", "513275"}, {"", "0.5"}});
    table->setSizeFactor(1.25);

    std::vector<ComPtr<IMapElement>> all = {static_cast<IMapElement*>(frame.get()), static_cast<IMapElement*>(legend.get()),
                                            static_cast<IMapElement*>(arrow.get()), static_cast<IMapElement*>(bar.get()),
                                            static_cast<IMapElement*>(scaleText.get()), static_cast<IMapElement*>(picture.get()),
                                            static_cast<IMapElement*>(svg.get()), static_cast<IMapElement*>(rectangle.get()),
                                            static_cast<IMapElement*>(line.get()), static_cast<IMapElement*>(text.get()),
                                            static_cast<IMapElement*>(marker.get()), static_cast<IMapElement*>(group.get()),
                                            static_cast<IMapElement*>(table.get()), static_cast<IMapElement*>(boxed.get()),
                                            static_cast<IMapElement*>(fontArrow.get()), static_cast<IMapElement*>(styledBar.get()),
                                            static_cast<IMapElement*>(styledLegend.get())};
    int n = 0;
    for (const auto& e : all) {
        // An element without this interface gives an empty pointer and is skipped, so one loop can
        // serve the whole mixed list.
        if (auto s = e.query<IMapSurround>()) {
            s->setMapFrame(static_cast<IMapElement*>(frame.get()));
            s->setSizeFactor(1.5);
        }
        // These kinds need a box with some width before they can be stored and read again. Each is
        // moved right by its place in the list, so the legend at place 1 spans x 11 to 41 and a
        // mix-up of two boxes would show. The other kinds keep the geometry they were given above.
        if (e.query<IMapSurround>() || e.query<IPictureElement>() || e.query<ITableElement>())
            e->setGeometry(makeEnvelope(10 + n, 20, 40 + n, 35).get());
        ++n;
    }
    // Saves, loads and saves again. Equal texts prove that nothing written is lost or altered on
    // loading, but a setting that is never written would pass unnoticed, which is why single
    // settings are read back afterwards.
    for (const auto& e : all) {
        const std::string first = saved(e.get());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(first.c_str()));
        // The class of the new element comes from the XML, through the registered classes, and not
        // from this test. An unregistered class would leave nothing to compare, hence the
        // assertion that follows.
        auto back = cartoxml::loadChildAs<IMapElement>(doc, "Element");
        ASSERT_TRUE(back) << first;
        EXPECT_EQ(saved(back.get()), first);
        const WKSEnvelope a = e->bounds(), b = back->bounds();
        EXPECT_NEAR(a.minx, b.minx, 1e-9) << first;
        EXPECT_NEAR(a.maxy, b.maxy, 1e-9) << first;
    }
    // Settings that the XML alone would not show are back too.
    auto copy = cartoxml::copyThroughXml(static_cast<IMapElement*>(bar.get()));
    EXPECT_EQ(copy.query<IScaleBarElement>()->style(), kScaleBarLine);
    EXPECT_EQ(copy.query<IMapFrameBinding>()->mapId(), 7) << "the frame's map id, for binding after a load";
    EXPECT_DOUBLE_EQ(copy.query<IMapSurround>()->sizeFactor(), 1.5);
    EXPECT_EQ(cartoxml::copyThroughXml(static_cast<IMapElement*>(svg.get())).query<IPictureElement>()->pictureFormat(), "svg");
    auto tableCopy = cartoxml::copyThroughXml(static_cast<IMapElement*>(table.get())).query<ITableElement>();
    ASSERT_TRUE(tableCopy);
    // Row -1 is the heading row, so this reads the second column's name. Data rows count from 0.
    EXPECT_EQ(tableCopy->cell(-1, 1), "POP & <notes>");
    EXPECT_EQ(tableCopy->cell(0, 0), "Lyon");
    EXPECT_EQ(tableCopy->cell(1, 0), "");
    EXPECT_DOUBLE_EQ(tableCopy->columnWidth(0), 120);
    // The natural size is that of the picture data, 4 by 2 pixels, and not that of the box the
    // element was given in the loop.
    EXPECT_EQ(cartoxml::copyThroughXml(static_cast<IMapElement*>(picture.get())).query<IPictureElement>()->naturalSize(),
              QSizeF(4, 2));

    auto boxedCopy = cartoxml::copyThroughXml(static_cast<IMapElement*>(boxed.get())).query<ITextLayout>();
    ASSERT_TRUE(boxedCopy);
    EXPECT_EQ(boxedCopy->textMode(), kTextInBox);
    EXPECT_EQ(boxedCopy->alignment(), kTextAlignRight);
    EXPECT_DOUBLE_EQ(boxedCopy->textBox().minx, 5);
    EXPECT_DOUBLE_EQ(boxedCopy->textBox().maxy, 16);
    // This text was never given a mode, so the copy must come back standing at a point, with no
    // box made up on loading.
    EXPECT_EQ(cartoxml::copyThroughXml(static_cast<IMapElement*>(text.get())).query<ITextLayout>()->textMode(), kTextAtPoint);
    auto arrowCopy = cartoxml::copyThroughXml(static_cast<IMapElement*>(fontArrow.get())).query<INorthArrowElement>();
    // Both are asserted before use, since the lines below go through the marker and a null pointer
    // would crash the whole test program instead of failing one test.
    ASSERT_TRUE(arrowCopy && arrowCopy->marker());
    auto characterCopy = arrowCopy->marker().query<ICharacterMarkerSymbol>();
    ASSERT_TRUE(characterCopy);
    EXPECT_EQ(characterCopy->fontName(), "DejaVu Sans");
    EXPECT_EQ(characterCopy->characterIndex(), 0x2191);
    EXPECT_EQ(characterCopy->color(), 0x0000FFu);
    EXPECT_DOUBLE_EQ(characterCopy->angle(), 15);
    // The 40 was set on the arrow, not on the marker, so this shows that the size was passed on
    // and then stored.
    EXPECT_DOUBLE_EQ(characterCopy->size(), 40);
    auto barCopy = cartoxml::copyThroughXml(static_cast<IMapElement*>(styledBar.get())).query<IScaleBarElement>();
    EXPECT_EQ(barCopy->style(), kScaleBarDoubleAlternating);
    EXPECT_EQ(barCopy->units(), kScaleBarUnitsNauticalMiles);
    EXPECT_EQ(barCopy->subdivisions(), 4);
    EXPECT_EQ(barCopy->labelEvery(), 2);
    EXPECT_EQ(barCopy->unitPlace(), kScaleBarUnitBelowBar);
    EXPECT_EQ(barCopy->color(), 0x336699u);
    auto legendCopy = cartoxml::copyThroughXml(static_cast<IMapElement*>(styledLegend.get())).query<ILegendFormat>();
    ASSERT_TRUE(legendCopy);
    EXPECT_EQ(legendCopy->format(), format);
    ASSERT_TRUE(legendCopy->titleSymbol() && legendCopy->itemSymbol());
    EXPECT_EQ(legendCopy->titleSymbol()->font().name, "DejaVu Serif");
    EXPECT_EQ(legendCopy->titleSymbol()->font().weight, 700);
    EXPECT_EQ(legendCopy->titleSymbol()->color(), 0x0000AAu);
}

TEST(SurroundElements, BadStoredSettingsAndPicturesAreRefused)
{
    registerElementTestClasses();
    // Each entry is well-formed XML with an element that must not load: a number outside its
    // range, a box or column without width, picture content that cannot be taken, or a row with
    // more cells than there are columns. A new stored setting with limits belongs here too.
    const char* broken[] = {
        R"(<L><Elements><Element clsid="KvMapElements.ScaleBarElement" style="9"><Box>0 0 10 10</Box></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.ScaleBarElement" divisions="0"><Box>0 0 10 10</Box></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.LegendElement" sizeFactor="-1"><Box>0 0 10 10</Box></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.NorthArrowElement"><Box>0 0 0 10</Box></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.ScaleBarElement" subdivisions="21"><Box>0 0 10 10</Box></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.ScaleBarElement" labelEvery="-1"><Box>0 0 10 10</Box></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.ScaleBarElement" unitPlace="1"><Box>0 0 10 10</Box></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.LegendElement" patchWidth="0"><Box>0 0 10 10</Box></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.LegendElement" titleAlign="3"><Box>0 0 10 10</Box></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.TextElement" mode="7"><Text>A</Text></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.TextElement" mode="9" boxMinX="5" boxMaxX="5" boxMaxY="3"><Text>A</Text></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.TextElement" align="4"><Text>A</Text></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.PictureElement"><Box>0 0 10 10</Box><Picture>!!notbase64</Picture></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.PictureElement"><Box>0 0 10 10</Box><Picture>aGVsbG8=</Picture></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.TableElement"><Box>0 0 10 10</Box><Columns><Column width="0">A</Column></Columns></Element></Elements></L>)",
        R"(<L><Elements><Element clsid="KvMapElements.TableElement"><Box>0 0 10 10</Box><Columns><Column width="5">A</Column></Columns><Rows><Row><C>1</C><C>2</C></Row></Rows></Element></Elements></L>)",
    };
    auto layer = kv::com::make<GraphicsLayer>();
    // The layer starts with one element so that a failed load can be told from one that emptied
    // the layer or left half of the new content behind.
    layer->add(static_cast<IMapElement*>(kv::com::make<TextElement>().get()));
    for (const char* xml : broken) {
        SCOPED_TRACE(xml);
        pugi::xml_document doc;
        // The document must parse, otherwise the exception expected next would say nothing about
        // the element's settings.
        ASSERT_TRUE(doc.load_string(xml));
        EXPECT_THROW(layer->Load(doc.first_child()), kv::com::ComError);
        // Loading is all or nothing: after each refusal the layer still holds the one element it
        // had before. The same layer is used for the whole list, so a leftover from one case would
        // also upset the next.
        EXPECT_EQ(layer->count(), 1);
    }
    auto picture = kv::com::make<PictureElement>();
    // Data that is no known picture is refused when it is set, not when it is drawn, and the
    // element stays without a picture and without a format.
    EXPECT_THROW(picture->setPicture("GIF89a not a picture we take"), kv::com::ComError);
    EXPECT_EQ(picture->pictureFormat(), "");
}

TEST(SurroundElements, DrawInsideTheirBoxes)
{
    auto frame = frameOf(32633, {500000, 6000000, 510000, 6010000});
    auto bar = barOn(frame.get(), 80);
    auto arrow = kv::com::make<NorthArrowElement>();
    arrow->setGeometry(makeEnvelope(0, 20, 40, 60).get());
    auto picture = kv::com::make<PictureElement>();
    picture->setPicture(pngBytes(4, 4));
    picture->setGeometry(makeEnvelope(50, 20, 90, 60).get());
    // One pixel per millimetre, page y up.
    PageDrawing page(100);
    for (IMapElement* e : {static_cast<IMapElement*>(bar.get()), static_cast<IMapElement*>(arrow.get()),
                           static_cast<IMapElement*>(picture.get())})
        e->draw(page.display.get(), nullptr);
    page.finish();
    const QImage& image = page.image;
    // Counts the pixels darker than a grey of 100. Qt weighs pure red at 87, so the red picture
    // counts as dark too and the last check catches it if it spills over to the right.
    auto dark = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) < 100;
        return n;
    };
    EXPECT_GT(dark(QRect(0, 90, 80, 10)), 20) << "the bar in its box (page y 0..10)";
    EXPECT_GT(dark(QRect(0, 40, 40, 40)), 30) << "the arrow in its box";
    // The picture's box spans x 50 to 90 and page y 20 to 60. Its centre (70, 40) is pixel (70,
    // 60) at one pixel per millimetre.
    EXPECT_EQ(image.pixelColor(70, 60), QColor(Qt::red)) << "the picture stretched over its box";
    // The widest box ends at x 90. Starting at 92 leaves room for an edge that is smoothed over a
    // pixel.
    EXPECT_EQ(dark(QRect(92, 0, 8, 100)), 0) << "nothing right of the boxes";
}

TEST(PictureElement, RotateAndFlipTurnAndMirrorThePictureAndItIsStored)
{
    registerElementTestClasses();
    // Four coloured quarters: red, blue over green, yellow.
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, y < 4 ? (x < 4 ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) : (x < 4 ? qRgb(0, 255, 0) : qRgb(255, 255, 0)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QColor r(255, 0, 0), b(0, 0, 255), g(0, 255, 0), y(255, 255, 0);

    // The quarters on the screen: top left, top right, bottom left, bottom right.
    auto quarters = [](IMapElement* e) {
        // Draws the element on a page reaching 20 mm beyond its box on each side, then reads one
        // pixel in the middle of each quarter. The box is asked of the element after the commands,
        // so the sampling follows it if they changed it.
        QImage out(200, 200, QImage::Format_RGB32);
        out.fill(Qt::white);
        auto display = kv::com::make<Display>();
        display->transformation()->setDeviceFrame(QRect(0, 0, 200, 200));
        display->transformation()->setVisibleBounds({-20, -20, 40, 40});
        QPainter p(&out);
        display->startDrawing(&p, QRect(0, 0, 200, 200));
        e->draw(display.get(), nullptr);
        display->finishDrawing();
        p.end();
        const WKSEnvelope box = e->bounds();
        // Turns fractions of the box into a pixel, with fy counted down from the top because page
        // y runs up. For the box 0 to 20, (0.25, 0.25) is page point (5, 15), or pixel (83, 83).
        // Quarter points stay clear of the seams, where smoothing could blend colours.
        auto at = [&](double fx, double fy) {
            const QPointF d = display->transformation()->mapToDevice(box.minx + fx * (box.maxx - box.minx),
                                                                      box.maxy - fy * (box.maxy - box.miny));
            return out.pixelColor(d.toPoint());
        };
        return std::vector<QColor>{at(0.25, 0.25), at(0.75, 0.25), at(0.25, 0.75), at(0.75, 0.75)};
    };
    struct Case {
        const char* what;
        std::vector<int> commands;  // 0 flip horizontally, 1 vertically, 90 turn left, 270 turn right
        std::vector<QColor> seen;
    };
    // A right turn brings the bottom left quarter to the top left: red, blue over green, yellow
    // becomes green, red over yellow, blue. Mirroring that gives red, green over blue, yellow. The
    // order matters: mirrored first and then turned right, it would be yellow, blue over green,
    // red.
    const Case cases[] = {
        {"as it is", {}, {r, b, g, y}},
        {"turned right", {270}, {g, r, y, b}},
        {"turned left", {90}, {b, y, r, g}},
        {"flipped horizontally", {0}, {b, r, y, g}},
        {"flipped vertically", {1}, {g, y, r, b}},
        {"turned right, then flipped horizontally", {270, 0}, {r, g, b, y}},
        {"turned right twice", {270, 270}, {y, g, b, r}},
    };
    for (const Case& c : cases) {
        // A new picture for each case, since turns and mirrors add up on the element and would
        // carry over into the next one.
        auto picture = kv::com::make<PictureElement>();
        picture->setPicture(bytes.toStdString());
        picture->setGeometry(makeEnvelope(0, 0, 20, 20).get());
        auto layer = kv::com::make<GraphicsLayer>();
        layer->add(static_cast<IMapElement*>(picture.get()));
        // The layer's flip and rotate take no element; they work on what is selected, so the
        // picture has to be in the layer and selected first.
        layer->select(static_cast<IMapElement*>(picture.get()));
        for (int command : c.commands) {
            // Commands 0 and 1 go to flip as its direction, while larger ones are passed to rotate
            // as degrees. Both must report success, or the colours would be compared for a command
            // that did nothing.
            if (command <= 1) ASSERT_TRUE(layer->flip(command)) << c.what;
            else ASSERT_TRUE(layer->rotate(command)) << c.what;
        }
        EXPECT_EQ(quarters(static_cast<IMapElement*>(picture.get())), c.seen) << c.what;
        // Saved and read back, it is drawn the same.
        pugi::xml_document doc;
        // The picture writes into and reads from the node itself, so this covers the stored turn
        // without the layer or the class registry in between.
        picture->Save(doc.append_child("Element"));
        auto loaded = kv::com::make<PictureElement>();
        loaded->Load(doc.first_child());
        EXPECT_EQ(quarters(static_cast<IMapElement*>(loaded.get())), c.seen) << c.what << " reopened";
    }

    // A stored turn that is no quarter turn or mirror is refused.
    for (const char* turn : {"2 0 0 1", "1 1 0 1", "0 0 0 0", "1 0 0"}) {
        pugi::xml_document doc;
        auto e = doc.append_child("Element");
        // Four numbers are expected, made up of a quarter turn, a mirror or both. The first value
        // stretches, the second shears, the third flattens everything to a point and the last is
        // one number short.
        e.append_attribute("turn") = turn;
        // The box is valid, so the turn is the one thing left that can cause the exception.
        e.append_child("Box").text().set("0 0 10 10");
        auto picture = kv::com::make<PictureElement>();
        EXPECT_THROW(picture->Load(e), kv::com::ComError) << turn;
    }
}

namespace {

// The ink of an image: its bounding rectangle and how much of it is of a colour.
struct Ink {
    // Stays a null rectangle when nothing was drawn, and its height is then 0.
    QRect bounds;
    int red = 0, black = 0;
};

Ink inkOf(const QImage& image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Nearly white pixels count as paper, so the faintest smoothing at an edge does not
            // widen the bounds.
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) continue;
            ink.bounds |= QRect(x, y, 1, 1);
            // The condition adds 1 or 0. A half-tone from smoothing, such as pink, widens the
            // bounds but counts as neither red nor black, so a red shape with soft edges still has
            // a black count of 0.
            ink.red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            ink.black += c.red() < 90 && c.green() < 90 && c.blue() < 90;
        }
    return ink;
}

// The ink of one element drawn on a page of 4 pixels per millimetre.
Ink drawnInk(IMapElement* element)
{
    // A fresh page for each call, so the ink measured belongs to this element alone and two calls
    // can be compared with each other.
    PageDrawing page(400);
    element->draw(page.display.get(), nullptr);
    page.finish();
    return inkOf(page.image);
}

}  // namespace

TEST(SurroundElements, OldPageSettingsChangeHowTheyDraw)
{
    registerElementTestClasses();
    // A scale bar drawn in its colour, its unit's name after or under it.
    auto frame = frameOf(32633, {500000, 6000000, 510000, 6010000});
    auto bar = barOn(frame.get(), 80);
    // Replaces the 10 mm high box from barOn with one of 20 mm, which leaves room for the unit's
    // name under the bar.
    bar->setGeometry(makeEnvelope(0, 0, 80, 20).get());
    bar->setColor(0x0000FF);
    const Ink after = drawnInk(static_cast<IMapElement*>(bar.get()));
    EXPECT_GT(after.red, 100);
    EXPECT_EQ(after.black, 0) << "nothing of the bar in black";
    bar->setUnitPlace(kScaleBarUnitBelowBar);
    const Ink below = drawnInk(static_cast<IMapElement*>(bar.get()));
    // Rows count downwards, so a larger bottom means lower on the page. The name has to reach more
    // than 4 pixels, or 1 mm, further down than before.
    EXPECT_GT(below.bounds.bottom(), after.bounds.bottom() + 4) << "the unit's name under the bar";

    // A north arrow of a font's character, in the character's colour.
    auto arrow = kv::com::make<NorthArrowElement>();
    arrow->setGeometry(makeEnvelope(30, 30, 70, 70).get());
    // Measured before a marker is set: the arrow draws itself in black, which makes the missing
    // black below proof that the character has taken its place.
    EXPECT_GT(drawnInk(static_cast<IMapElement*>(arrow.get())).black, 100) << "the program's arrow";
    auto character = kv::com::make<CharacterMarkerSymbol>();
    character->setFontName("DejaVu Sans");
    character->setCharacterIndex('N');
    character->setColor(0x0000FF);
    arrow->setMarker(static_cast<ICharacterMarkerSymbol*>(character.get()));
    arrow->setSize(60);
    const Ink letter = drawnInk(static_cast<IMapElement*>(arrow.get()));
    EXPECT_GT(letter.red, 100);
    EXPECT_EQ(letter.black, 0);
    // The box from 30 to 70 mm is 160 pixels wide and starts at pixel 120 on both axes. The centre
    // of the ink is tested, not its whole extent, because a character's size is set apart from the
    // box.
    EXPECT_TRUE(QRect(120, 120, 160, 160).contains(letter.bounds.center())) << "on the box's centre";

    // A text in a box is wrapped to the box's width and kept to its edge.
    auto text = kv::com::make<TextElement>();
    TextFont font;
    font.name = "DejaVu Sans";
    font.size = 12;
    text->setFont(font);
    text->setTextBox({10, 40, 60, 90});
    text->setTextMode(kTextInBox);
    text->setText("Kestrava");
    // The height of a single word that fits on one line, measured in the same font before the long
    // text is set. It is the yardstick for the wrapped text, so the font can change without new
    // numbers here.
    const int oneLine = drawnInk(static_cast<IMapElement*>(text.get())).bounds.height();
    text->setText("North Kestrava and the south of the county, with its rivers");
    // From the text box at 4 pixels per millimetre: left 10 × 4 = 40, top (100 − 90) × 4 = 40, and
    // 50 × 4 = 200 for both sides.
    const QRect box(40, 40, 200, 200);  // device pixels of the box
    for (int32_t align : {kTextAlignLeft, kTextAlignRight}) {
        text->setAlignment(align);
        const Ink ink = drawnInk(static_cast<IMapElement*>(text.get()));
        EXPECT_TRUE(box.contains(ink.bounds)) << align;
        EXPECT_GT(ink.bounds.height(), 2 * oneLine) << "three lines or more: " << align;
        EXPECT_LT(ink.bounds.top(), box.top() + 10) << "from the box's top: " << align;
        // Wrapped lines differ in length, so it is enough that the longest comes within 6 pixels,
        // or 1.5 mm, of the edge the text is aligned to.
        if (align == kTextAlignLeft) EXPECT_LT(ink.bounds.left(), box.left() + 6);
        else EXPECT_GT(ink.bounds.right(), box.right() - 6);
    }
    // A text at a point stands on it by its alignment.
    auto atPoint = kv::com::make<TextElement>();
    atPoint->setFont(font);
    atPoint->setText("Kestrava");
    // Page x 50 is pixel 200. Left aligned, the ink starts there; right aligned, it ends there.
    // The 4 pixels allowed cover the small space that letters keep at their sides.
    atPoint->setAnchor(50, 50);
    atPoint->setAlignment(kTextAlignLeft);
    EXPECT_NEAR(drawnInk(static_cast<IMapElement*>(atPoint.get())).bounds.left(), 200, 4);
    atPoint->setAlignment(kTextAlignRight);
    EXPECT_NEAR(drawnInk(static_cast<IMapElement*>(atPoint.get())).bounds.right(), 200, 4);
}
