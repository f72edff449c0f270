// The measure tools of the shown program's map view and the Measure window:
// results in the chosen units, sums, the units menu, features measured.
#include <gtest/gtest.h>

#include <cmath>

#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include "common/values/Units.h"
#include "engine/control/MeasureTools.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"
#include "windows/CDlgMeasure.h"
#include "windows/MeasureText.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Fixture for tests that drive the real map view and Measure window. SetUp starts the program and
// puts a metre-based map system in place; the helpers then send mouse events to the map widget,
// pick units from the menu and read the window's text. A measure tool has to be run before
// window() is used, which is why the tests assert it right after executing the command.
struct Measure : AppTest {
    kv::test::ShownProgram program;

    // The base set-up comes first, since the program starts within what it prepares. The map
    // system is set last because it needs the view of the running program.
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(program.start());
        useSystem(3857);
    }
    // Undoes SetUp in reverse: the document's modified flag is cleared while the document still
    // exists, then the program goes, and the base fixture is taken down last.
    void TearDown() override
    {
        program.doc->SetModifiedFlag(false);
        program.app.reset();
        AppTest::TearDown();
    }
    // The reference is set before the zoom because the extent is given in the units of that
    // system: metres for the default extent, degrees when a test passes code 4326.
    void useSystem(int code, WKSEnvelope extent = {-100000, -100000, 100000, 100000})
    {
        program.view->displayTransformation()->setSpatialReference(kv::engine::spatialReferenceFromCode(code).get());
        program.view->ZoomToExtent(extent, false);
    }
    CDlgMeasure* window() const { return CDlgMeasure::Find(program.view); }
    QWidget* map() const { return program.view->mapControl()->widget(); }
    // The position is in the map widget's own pixels; the global position is worked out from it.
    // Following Qt's rules, a move names no button as its cause, and a release reports no button
    // as still held, while a press or double click reports the button in both places.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent e(type, QPointF(at), map()->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseMove || type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
        QCoreApplication::sendEvent(map(), &e);
    }
    // Moves the cursor to the point before pressing, as a real mouse would, so the tool sees the
    // cursor arrive there first.
    void click(QPoint at)
    {
        mouse(QEvent::MouseMove, at);
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    }
    // Clicks the points, then ends with a double click on the last one.
    void measure(std::initializer_list<QPoint> points)
    {
        for (QPoint p : points) click(p);
        // The last point has already been clicked once by the loop, so the double click falls on
        // the same spot and adds no length. The list must not be empty, as its last element is
        // read without a check.
        mouse(QEvent::MouseButtonDblClick, *(points.end() - 1));
        mouse(QEvent::MouseButtonRelease, *(points.end() - 1));
    }
    // Map units per pixel are metres only when the map's system is in metres. The test without a
    // system reads the same value as feet.
    double metresPerPixel() const { return program.view->displayTransformation()->mapUnitsPerPixel(); }
    // Picks the item of a units sub-menu (its text) from Change Units; the
    // texts of the sub-menus' items come back, checked ones marked "*",
    // disabled sub-menus marked "-".
    QStringList chooseUnit(const QString& item)
    {
        QStringList seen;
        // Answers the menu in place of a user. The lambda holds references to the local list and
        // to the item, so it must be removed before this method returns. Each entry of the top
        // menu is expected to have a sub-menu. If no text equals the item, null goes back and
        // nothing is chosen, which lets a test just read the menu.
        UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* sub : menu.actions()) {
                seen << sub->text() + (sub->isEnabled() ? QString() : QStringLiteral(" -"));
                for (QAction* a : sub->menu()->actions()) {
                    if (a->isChecked()) seen << a->text() + QStringLiteral(" *");
                    if (a->text() == item) chosen = a;
                }
            }
            return chosen;
        });
        // The menu is answered within this call, so the list is filled when it returns. The check
        // marks are read before the choice takes effect and therefore show the units that were set
        // until now.
        window()->OnChangeUnits();
        UiSeam::setMenuResponder({});
        return seen;
    }
};

// Formats expected values with the same function that the window's text is compared against, so
// rounding and thousands separators agree. The format itself is checked with fixed strings in the
// MeasureText test.
QString number(double v) { return MeasureNumberText(v); }

}  // namespace

TEST_F(Measure, ALineMeasuredOnAProjectedMapShowsInTheChosenUnits)
{
    ASSERT_TRUE(program.enabled(ID_LINE_MEASUREMENT));
    ASSERT_TRUE(program.frame->router()->execute(ID_LINE_MEASUREMENT));
    ASSERT_TRUE(window());
    EXPECT_TRUE(window()->isVisible()) << "choosing a measure tool shows the window";
    EXPECT_TRUE(program.checked(ID_LINE_MEASUREMENT));

    // Expected lengths are built from the current scale rather than from fixed metres, so they
    // hold for whatever size the map widget has.
    const double m = metresPerPixel();
    click({100, 100});
    // The cursor draws the next segment: shown, not finished.
    mouse(QEvent::MouseMove, {160, 180});
    // From (100, 100) to (160, 180) is 60 pixels across and 80 down, so 100 pixels along the line.
    // With only one segment, Segment and Length are equal.
    EXPECT_EQ(window()->resultText(), QStringLiteral("Segment: ") + number(100 * m) + QStringLiteral(" Meters\r\nLength: ") +
                                          number(100 * m) + QStringLiteral(" Meters"));
    measure({{160, 180}, {160, 280}});
    // The second click fixes the first 100 pixels, and the third adds 100 straight down: the last
    // segment is 100 and the whole 200. The closing double click must not leave a last segment of
    // zero length.
    EXPECT_EQ(window()->resultText(), QStringLiteral("Segment: ") + number(100 * m) + QStringLiteral(" Meters\r\nLength: ") +
                                          number(200 * m) + QStringLiteral(" Meters"));

    // Another unit: the text stays until the next result, which is in nautical miles.
    const QStringList seen = chooseUnit(QStringLiteral("Nautical Miles"));
    EXPECT_TRUE(seen.contains(QStringLiteral("Meters *")));
    EXPECT_TRUE(seen.contains(QStringLiteral("Square Meters *")));
    EXPECT_TRUE(window()->resultText().contains(QStringLiteral(" Meters")));
    measure({{100, 100}, {100, 300}});
    // A finished line does not carry over: the new one counts its own 200 pixels only, not 400. At
    // 10 metres per pixel that would be 2000 / 1852, about 1.08 nautical miles.
    EXPECT_EQ(window()->resultText(), QStringLiteral("Segment: ") + number(200 * m / 1852) +
                                          QStringLiteral(" Nautical Miles\r\nLength: ") + number(200 * m / 1852) +
                                          QStringLiteral(" Nautical Miles"));
    EXPECT_EQ(window()->distanceUnit(), kUnitNauticalMiles);
}

TEST_F(Measure, OnAMapWithoutASystemTheDocumentsMapUnitsSayWhatALengthIs)
{
    program.view->displayTransformation()->setSpatialReference(nullptr);
    program.view->ZoomToExtent({-1000, -1000, 1000, 1000}, false);
    // Without a spatial reference nothing in the map tells the unit of its coordinates, so the
    // document's setting decides. Feet is used because a result in metres then differs from the
    // raw map distance.
    program.doc->SetActiveMapUnit(kUnitFeet);
    ASSERT_TRUE(program.frame->router()->execute(ID_LINE_MEASUREMENT));
    ASSERT_TRUE(window());
    chooseUnit(QStringLiteral("Meters"));
    const double feet = 200 * metresPerPixel();  // map units per pixel: feet here
    measure({{100, 100}, {100, 300}});
    // The raw distance is converted once, from feet to metres: at 5 feet per pixel, 200 pixels are
    // 1000 feet, shown as 304.8 metres.
    EXPECT_EQ(window()->resultText(), QStringLiteral("Segment: ") + number(feet * 0.3048) +
                                          QStringLiteral(" Meters\r\nLength: ") + number(feet * 0.3048) +
                                          QStringLiteral(" Meters"));
}

TEST_F(Measure, AreasAddUpWithShowSumAndClearResultsStartsAgain)
{
    ASSERT_TRUE(program.enabled(ID_AREA_MEASUREMENT));
    ASSERT_TRUE(program.frame->router()->execute(ID_AREA_MEASUREMENT));
    ASSERT_TRUE(window());
    window()->button(IDC_MEASURE_SHOW_SUM)->click();
    EXPECT_TRUE(window()->showSum());
    chooseUnit(QStringLiteral("Hectares"));

    const double m = metresPerPixel();
    // Each shape is a right triangle with two legs of 100 pixels, so its perimeter is (2 + √2)
    // times the leg. The area here is that of the full square, in hectares: one triangle has half
    // of it, and the two together have all of it. At 10 metres per pixel a triangle is 50 hectares
    // and the sum 100.
    const double side = 100 * m, area = side * side / 1e4, perimeter = (2 + std::sqrt(2.0)) * side;
    measure({{100, 100}, {200, 100}, {200, 200}});
    measure({{300, 100}, {400, 100}, {400, 200}});
    const QString text = window()->resultText();
    // The leading line break ties the match to the line of the single result; without it the text
    // would also be found inside "Sum Area: ".
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nArea: ") + number(area / 2) + QStringLiteral(" Hectares"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sum Perimeter: ") + number(2 * perimeter) + QStringLiteral(" Meters"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Sum Area: ") + number(area) + QStringLiteral(" Hectares"))) << text.toStdString();

    // Clear Results empties the text, the sums and the measurement in progress.
    click({100, 100});
    // Clicked while a measurement has one point, so the button has to drop that point as well as
    // the finished results. The mouse move further down would otherwise draw a segment from it.
    window()->button(IDC_MEASURE_CLEAR)->click();
    EXPECT_TRUE(window()->resultText().isEmpty());
    EXPECT_EQ(window()->areaSum(), 0);
    mouse(QEvent::MouseMove, {300, 300});
    EXPECT_TRUE(window()->resultText().isEmpty()) << "the cleared measurement does not go on";

    // A change of the active map frame ends the measurement and hides the window.
    kv::framework::sendMessage(window(), kv::framework::WM_KV_ACTIVE_MAP_CHANGED);
    EXPECT_FALSE(window()->isVisible());
}

TEST_F(Measure, OnAMapInDecimalDegreesAreasHaveNoUnitAndLinesAreGeodesic)
{
    useSystem(4326, {-2, -2, 2, 2});
    EXPECT_FALSE(program.enabled(ID_AREA_MEASUREMENT));
    EXPECT_TRUE(program.enabled(ID_LINE_MEASUREMENT));
    EXPECT_TRUE(program.enabled(ID_FEATURE_MEASUREMENT));
    ASSERT_TRUE(program.frame->router()->execute(ID_LINE_MEASUREMENT));
    ASSERT_TRUE(window());
    // Called only to read the menu: the area sub-menu has to come back marked as disabled.
    EXPECT_TRUE(chooseUnit(QString()).contains(QStringLiteral("&Area Unit -")));
    EXPECT_EQ(window()->areaUnit(), kAreaUnknown);

    // Along a meridian a degree of latitude is about 110.6 km near the equator.
    auto t = program.view->displayTransformation();
    const QPointF a = t->mapToDevice(0, 0);
    // Device y grows downwards, so subtracting 200 pixels goes north, and keeping x keeps the line
    // on one meridian. Both ends are whole pixels, because mouse positions are.
    const QPoint from = a.toPoint(), to = QPoint(from.x(), from.y() - 200);
    measure({from, to});
    const WKSPoint p = t->deviceToMap(from.x(), from.y()), q = t->deviceToMap(to.x(), to.y());
    // The ends are turned back from the rounded pixels to degrees, so the expected length belongs
    // to the points really clicked. A planar result would be a small number of degrees; the
    // geodesic one is about 110,574 metres for each degree, and the check allows 0.1 percent for
    // the approximation.
    const double metres = (q.y - p.y) * 110574.0;
    const QString text = window()->resultText();
    // Takes the number between "Length: " and the next space and drops the thousands separators,
    // so "Length: 123,456.7 Meters" becomes 123456.7. The C locale reads the point as the decimal
    // sign.
    const double shown = QLocale::c().toDouble(text.section(QStringLiteral("Length: "), 1).section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(',')));
    EXPECT_NEAR(shown, metres, metres * 1e-3) << text.toStdString();

    // A feature's area shows without a unit.
    std::vector<WKSPoint> ring{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    program.frame->router()->execute(ID_FEATURE_MEASUREMENT);
    window()->ShowFeatureMeasure(kv::engine::makePath(ring, true, kv::engine::spatialReferenceFromCode(4326).get()).get());
    EXPECT_TRUE(window()->resultText().contains(QStringLiteral(" Unknown Units"))) << window()->resultText().toStdString();
}

TEST_F(Measure, FeaturesPolygonsAfterLinesClearAndPointsShowTheirCoordinates)
{
    ASSERT_TRUE(program.frame->router()->execute(ID_FEATURE_MEASUREMENT));
    CDlgMeasure* w = window();
    ASSERT_TRUE(w);
    w->button(IDC_MEASURE_SHOW_SUM)->click();
    // Kept in a variable for the whole test, since the calls below hand on only its raw pointer.
    auto sr = kv::engine::spatialReferenceFromCode(3857);
    // The segment (0, 0) to (300, 400) is 500 metres long. With the 100 metres of the next line
    // the sum is 600, while the first part of the text shows only the latest feature.
    w->ShowFeatureMeasure(kv::engine::makePath({{0, 0}, {300, 400}}, false, sr.get()).get());
    w->ShowFeatureMeasure(kv::engine::makePath({{0, 0}, {0, 100}}, false, sr.get()).get());
    EXPECT_EQ(w->resultText(), QStringLiteral("Length: 100 Meters\r\n\r\nSum Length: 600 Meters\r\n"));
    // A point keeps the sums; a polygon after lines clears them.
    w->ShowFeatureMeasure(kv::engine::makePoint(12.5, -3, sr.get()).get());
    EXPECT_EQ(w->resultText(), QStringLiteral("X: 12.5 Meters\r\nY: -3 Meters"));
    EXPECT_EQ(w->lengthSum(), 600);
    // A rectangle of 2000 by 1000 given by four corners: the closing side counts, so the perimeter
    // is 6,000. Its sums equal its own values, which shows that the 600 metres of lines are gone.
    w->ShowFeatureMeasure(kv::engine::makePath({{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}}, true, sr.get()).get());
    EXPECT_EQ(w->resultText(), QStringLiteral("Perimeter: 6,000 Meters\r\nArea: 2,000,000 Square Meters\r\n\r\n"
                                              "Sum Perimeter: 6,000 Meters\r\nSum Area: 2,000,000 Square Meters"));
    EXPECT_EQ(w->measuredKind(), 3);
}

TEST_F(Measure, FeaturesOfSeveralPartsAndHoles)
{
    ASSERT_TRUE(program.frame->router()->execute(ID_FEATURE_MEASUREMENT));
    CDlgMeasure* w = window();
    ASSERT_TRUE(w);
    auto sr = kv::engine::spatialReferenceFromCode(3857);
    auto factory = kv::engine::makeGeometryFactory();
    const std::pair<const char*, QString> cases[] = {
        // Only the first point of a multipoint.
        {"MULTIPOINT ((7 8), (9 10))", QStringLiteral("X: 7 Meters\r\nY: 8 Meters")},
        // A hole takes from the area and adds its ring to the perimeter.
        {"POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0), (10 10, 30 10, 30 30, 10 30, 10 10))",
         QStringLiteral("Perimeter: 480 Meters\r\nArea: 9,600 Square Meters\r\n")},
        // The parts of a multipolygon add up.
        {"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((20 0, 40 0, 40 20, 20 20, 20 0)))",
         QStringLiteral("Perimeter: 120 Meters\r\nArea: 500 Square Meters\r\n")},
        {"MULTILINESTRING ((0 0, 0 30), (0 0, 40 0))", QStringLiteral("Length: 70 Meters\r\n")},
    };
    for (const auto& [wkt, expected] : cases) {
        w->ShowFeatureMeasure(factory->createFromWkt(wkt, sr.get()).get());
        EXPECT_EQ(w->resultText(), expected) << wkt;
    }
}

TEST_F(Measure, ClickingAFeatureMeasuresItsShape)
{
    addSampleLayer(program.frame, "world.shp");
    // South America on a Web Mercator map of the world's countries.
    useSystem(3857, {-9000000, -4000000, -3000000, 1500000});
    ASSERT_TRUE(program.frame->router()->execute(ID_FEATURE_MEASUREMENT));
    auto t = program.view->displayTransformation();
    const QPoint brazil = t->mapToDevice(-5700000, -1100000).toPoint();  // Web Mercator of 51 W, 10 S
    click(brazil);
    const QString text = window()->resultText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Perimeter: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Square Meters"))) << text.toStdString();
    EXPECT_EQ(window()->measuredKind(), 3);

    // With Snap to Features a click a few pixels beside a vertex of that
    // country measures from the vertex itself.
    auto sr = t->spatialReference();
    // Looks up the shape at the place of the clicked pixel, converted back to map coordinates, so
    // that it is the country the click measured and not a neighbour.
    auto shape = kv::engine::FeatureShapeNear(program.view->GetActiveMap().get(), sr.get(), t->deviceToMap(brazil.x(), brazil.y()), 1);
    ASSERT_TRUE(shape);
    kv::engine::GeometryBuffer buffer;
    // The shape is projected into the map's system first, because its vertices are compared with
    // map positions below. The buffer stores x and y in turn, so its first two numbers are the
    // first vertex.
    ASSERT_TRUE(kv::engine::geometryToBuffer(shape->project(sr.get()).get(), buffer));
    const WKSPoint vertex{buffer.xy[0], buffer.xy[1]};
    ASSERT_TRUE(program.frame->router()->execute(ID_LINE_MEASUREMENT));
    window()->button(IDC_MEASURE_SNAP)->click();
    // Three pixels right and two down is about 3.6 pixels from the vertex: near enough to snap,
    // yet far enough for the raw click to differ from it.
    const QPoint beside = t->mapToDevice(vertex.x, vertex.y).toPoint() + QPoint(3, 2);
    click(beside);
    auto* line = dynamic_cast<kv::engine::MeasurePathTool*>(program.view->builtInTool(ID_LINE_MEASUREMENT).query<IKvCommand>().get());
    ASSERT_TRUE(line);
    ASSERT_EQ(line->points().size(), 1u);
    // That vertex, or one still nearer to the click.
    const WKSPoint clicked = t->deviceToMap(beside.x(), beside.y()), snapped = line->points()[0];
    const double reach = std::hypot(vertex.x - clicked.x, vertex.y - clicked.y);
    // The border may have another vertex closer to the click, so the test does not ask for the
    // chosen vertex itself, only for a point no farther away. The small addend covers rounding,
    // and the next check proves that the point moved at all.
    EXPECT_LE(std::hypot(snapped.x - clicked.x, snapped.y - clicked.y), reach + 1e-9);
    EXPECT_TRUE(snapped.x != clicked.x || snapped.y != clicked.y);
    // The button toggles a setting that is held outside the window, so a second click puts it back
    // to off.
    window()->button(IDC_MEASURE_SNAP)->click();
}

TEST_F(Measure, EveryUnitOfTheUnitsMenuShowsTheResultConvertedAndNamed)
{
    // On a projected map the tools give metres and square metres.
    ASSERT_TRUE(program.frame->router()->execute(ID_AREA_MEASUREMENT));
    ASSERT_TRUE(window());
    // Given straight to the window in metres and square metres, without mouse events, so the
    // results do not depend on the map's scale.
    const double segment = 1500, perimeter = 5000, area = 1.5e6;
    struct Unit {
        const char* name;
        double size;  // metres or square metres in one unit
    };
    // Each value is divided by the unit's size: 5000 metres are 5 kilometres. A decimal degree
    // counts as one degree along the equator of a sphere of radius 6378137 metres, about
    // 111,319.49 metres, so 1500 metres are about 0.0135 degrees.
    const Unit distances[] = {
        {"Millimeters", 0.001}, {"Centimeters", 0.01},   {"Decimeters", 0.1},     {"Meters", 1},
        {"Kilometers", 1000},   {"Inches", 0.0254},      {"Feet", 0.3048},        {"Yards", 0.9144},
        {"Nautical Miles", 1852}, {"Miles", 1609.344}, {"Decimal Degrees", 6378137.0 * M_PI / 180},
    };
    for (const Unit& u : distances) {
        const QString name = QString::fromLatin1(u.name);
        chooseUnit(name);
        window()->ShowMeasureResult(segment, perimeter, area);
        // Compares only the beginning of the text, up to the perimeter line, as the area line has
        // a unit of its own.
        EXPECT_TRUE(window()->resultText().startsWith(QStringLiteral("Segment: ") + number(segment / u.size) + QLatin1Char(' ') +
                                                      name + QStringLiteral("\r\nPerimeter: ") + number(perimeter / u.size) +
                                                      QLatin1Char(' ') + name + QStringLiteral("\r\n")))
            << window()->resultText().toStdString();
    }
    // A ping is 400/121, about 3.306 square metres, and 1,500,000 square metres are 150 hectares.
    // The distance unit keeps the last choice of the loop above, so only the end of the text is
    // compared.
    const Unit areas[] = {
        {"Square Meters", 1},        {"Ping", 400.0 / 121},          {"Ares", 100},
        {"Hectares", 1e4},           {"Square Kilometers", 1e6},     {"Square Feet", 0.09290304},
        {"Square Yards", 0.83612736}, {"Acres", 4046.8564224},       {"Square Miles", 2589988.110336},
    };
    for (const Unit& u : areas) {
        const QString name = QString::fromLatin1(u.name);
        chooseUnit(name);
        window()->ShowMeasureResult(segment, perimeter, area);
        EXPECT_TRUE(window()->resultText().endsWith(QStringLiteral("\r\nArea: ") + number(area / u.size) + QLatin1Char(' ') + name))
            << window()->resultText().toStdString();
    }
}

TEST_F(Measure, SumsStayRightWhenTheUnitsChangeBetweenResults)
{
    ASSERT_TRUE(program.frame->router()->execute(ID_LINE_MEASUREMENT));
    ASSERT_TRUE(window());
    window()->button(IDC_MEASURE_SHOW_SUM)->click();
    window()->ShowMeasureResult(1000, 1000, 0);
    EXPECT_TRUE(window()->resultText().endsWith(QStringLiteral("Sum Length: 1,000 Meters"))) << window()->resultText().toStdString();
    // A kilometre more, shown in kilometres: two kilometres in all.
    chooseUnit(QStringLiteral("Kilometers"));
    window()->ShowMeasureResult(400, 1000, 0);
    // Both lines are 1000 metres, shown in different units. Adding up the displayed numbers would
    // give 1,000 + 1; the right sum is 2 kilometres. The segment of 400 metres becomes 0.4.
    EXPECT_EQ(window()->resultText(), QStringLiteral("Segment: 0.4 Kilometers\r\nLength: 1 Kilometers\r\nSum Length: 2 Kilometers"));

    // Areas alike, and features too.
    ASSERT_TRUE(program.frame->router()->execute(ID_AREA_MEASUREMENT));
    // Clears the line results and then sets both units again, since the distance unit is still
    // kilometres from the part before.
    window()->OnClearResults();
    chooseUnit(QStringLiteral("Meters"));
    chooseUnit(QStringLiteral("Square Meters"));
    window()->ShowMeasureResult(100, 400, 10000);
    chooseUnit(QStringLiteral("Hectares"));
    window()->ShowMeasureResult(100, 400, 10000);
    // Two areas of 10,000 square metres make 2 hectares, though the first was shown in square
    // metres. The distance unit was not changed between them, so the perimeters add up as 400 +
    // 400 metres.
    EXPECT_TRUE(window()->resultText().endsWith(QStringLiteral("Sum Perimeter: 800 Meters\r\nSum Area: 2 Hectares")))
        << window()->resultText().toStdString();
    ASSERT_TRUE(program.frame->router()->execute(ID_FEATURE_MEASUREMENT));
    auto sr = kv::engine::spatialReferenceFromCode(3857);
    chooseUnit(QStringLiteral("Meters"));
    window()->ShowFeatureMeasure(kv::engine::makePath({{0, 0}, {0, 500}}, false, sr.get()).get());
    chooseUnit(QStringLiteral("Kilometers"));
    window()->ShowFeatureMeasure(kv::engine::makePath({{0, 0}, {0, 1500}}, false, sr.get()).get());
    // 500 + 1500 metres make 2 kilometres. The 800 metres of perimeters measured before must not
    // be in it, or the sum would be 2.8.
    EXPECT_TRUE(window()->resultText().endsWith(QStringLiteral("Sum Length: 2 Kilometers\r\n"))) << window()->resultText().toStdString();
}

TEST_F(Measure, TheToolsToolbarsDropDownOffersTheThreeMeasurementsAndPutsTheChosenOneOnItsFace)
{
    QToolButton* button = nullptr;
    // Finds the button through the object name of its menu, which carries the menu's resource id,
    // because the button's own action changes with the chosen tool.
    for (auto* b : program.frame->findChildren<QToolButton*>())
        if (b->menu() && b->menu()->objectName() == QStringLiteral("toolMenu%1").arg(IDR_MEASURE_TOOLS_MENU)) button = b;
    ASSERT_TRUE(button) << "the Line Measurement button has its drop-down";
    QMenu* menu = button->menu();
    // Finds a menu entry by its command id rather than its text or position, and gives null when
    // the menu has no such command.
    auto item = [menu](int id) -> QAction* {
        for (QAction* a : menu->actions())
            if (kv::framework::CommandRouter::commandId(a) == id) return a;
        return nullptr;
    };
    for (int id : {ID_LINE_MEASUREMENT, ID_AREA_MEASUREMENT, ID_FEATURE_MEASUREMENT}) ASSERT_TRUE(item(id)) << id;

    // On a map in decimal degrees the area cannot be measured.
    useSystem(4326, {-2, -2, 2, 2});
    // Emitted by hand so that the entries update their enabled state for the current map without
    // the menu being opened. It is needed again after each change of the system.
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(item(ID_AREA_MEASUREMENT)->isEnabled());
    EXPECT_TRUE(item(ID_LINE_MEASUREMENT)->isEnabled());
    EXPECT_TRUE(item(ID_FEATURE_MEASUREMENT)->isEnabled());

    // On a projected map it can: chosen from the menu, it is the current tool,
    // the Measure window shows, and the button shows it.
    useSystem(3857);
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(item(ID_AREA_MEASUREMENT)->isEnabled());
    item(ID_AREA_MEASUREMENT)->trigger();
    EXPECT_EQ(mapViewSettings().currentToolId, ID_AREA_MEASUREMENT);
    EXPECT_TRUE(program.checked(ID_AREA_MEASUREMENT));
    ASSERT_TRUE(window());
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(button->defaultAction(), item(ID_AREA_MEASUREMENT));
    // The button runs the tool on its face.
    ASSERT_TRUE(program.frame->router()->execute(ID_PAN));
    button->click();
    EXPECT_EQ(mapViewSettings().currentToolId, ID_AREA_MEASUREMENT);
}

TEST_F(Measure, TheButtonsShowPicturesAndNameThemselvesInTheirTips)
{
    ASSERT_TRUE(program.frame->router()->execute(ID_LINE_MEASUREMENT));
    ASSERT_TRUE(window());
    const std::pair<int, const char*> buttons[] = {{IDC_MEASURE_SHOW_SUM, "Show Sum"},
                                                   {IDC_MEASURE_UNITS, "Change Units"},
                                                   {IDC_MEASURE_SNAP, "Snap to Features"},
                                                   {IDC_MEASURE_CLEAR, "Clear Results"}};
    for (const auto& [id, tip] : buttons) {
        QToolButton* b = window()->button(id);
        ASSERT_TRUE(b) << tip;
        // An icon without a picture gives a null pixmap, so this tells a button with an image from
        // an empty one.
        EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << tip;
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(tip));
    }
}

// Needs no running program, as these functions work on plain values. It covers the edges: a unit
// number outside the known ones gets the unknown name, a value too small for the shown decimals
// becomes 0 without a minus sign, and grouping works for negative numbers too.
TEST(MeasureText, AreaUnitNamesAndNumbers)
{
    EXPECT_EQ(GetAreaUnitName(kAreaHectares), QStringLiteral("Hectares"));
    EXPECT_EQ(GetAreaUnitName(kAreaUnknown), QStringLiteral("Unknown Units"));
    EXPECT_EQ(GetAreaUnitName(10), QStringLiteral("Unknown Units"));
    EXPECT_EQ(MeasureNumberText(1234567.5), QStringLiteral("1,234,567.5"));
    EXPECT_EQ(MeasureNumberText(0.0000004), QStringLiteral("0"));
    EXPECT_EQ(MeasureNumberText(-0.0000004), QStringLiteral("0"));
    EXPECT_EQ(MeasureNumberText(-1234567.25), QStringLiteral("-1,234,567.25"));
    EXPECT_EQ(DistanceUnitOfMenuId(ID_MEASURE_UNIT_NAUTICAL_MILES), kUnitNauticalMiles);
    EXPECT_EQ(DistanceUnitOfMenuId(ID_MEASURE_UNIT_POINTS), kUnitPoints);
}

TEST_F(Measure, SnapToFeaturesAndTheSnappingToleranceReachTheThreeTools)
{
    ASSERT_TRUE(program.frame->router()->execute(ID_LINE_MEASUREMENT));
    ASSERT_TRUE(window());
    // Asks the view for the tool on each call and reaches it through the interface that the three
    // tools share. The result is null if a tool lacks that interface, hence the assertion before
    // its use.
    auto tool = [this](int id) { return program.view->builtInTool(id).query<IMeasureTool>(); };
    // Snapping starts off, so the first click turns it on and the second off. After each one the
    // stored setting, the button and the three tools must agree, including the tools that are not
    // current.
    for (bool on : {true, false}) {
        window()->button(IDC_MEASURE_SNAP)->click();
        EXPECT_EQ(mapViewSettings().measureSnapping, on);
        EXPECT_EQ(window()->button(IDC_MEASURE_SNAP)->isChecked(), on);
        for (int id : {ID_LINE_MEASUREMENT, ID_AREA_MEASUREMENT, ID_FEATURE_MEASUREMENT}) {
            ASSERT_TRUE(tool(id)) << id;
            EXPECT_EQ(tool(id)->snapToFeatures(), on) << id;
        }
    }
    // The tolerance is set once on the view and must arrive in all three tools, although only the
    // line tool has been run.
    program.view->ApplySnapToleranceToMeasureTools(3);
    for (int id : {ID_LINE_MEASUREMENT, ID_AREA_MEASUREMENT, ID_FEATURE_MEASUREMENT}) EXPECT_EQ(tool(id)->snapTolerance(), 3) << id;
}
