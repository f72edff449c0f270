// The page's rulers and guides: the ruler marks for each unit and zoom, the
// guide rules (add, move, delete, remove all, stored text), the guides drawn
// on the page, snapping of dragged elements, and guides kept with the
// document without piling up from one document to the next.
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "app/CMainFrame.h"
#include "app/PlaceholderViews.h"
#include "layout/CRulerView.h"
#include "layout/LayoutPageSetup.h"
#include "layout/PageGuides.h"
#include "layout/RulerScale.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::layout::RulerScale;
using kv::layout::RulerTick;
using kv::test::LayoutProgram;
using namespace kv::ids;

namespace {

// Collects the ticks whose length is 0, which is how the scale marks a whole unit. Offsets and
// labels are appended in the same pass, so entry n of one belongs to entry n of the other.
std::vector<int> unitOffsets(const RulerScale& s, std::vector<int>* labels = nullptr)
{
    std::vector<int> out;
    for (const RulerTick& t : s.ticks)
        if (t.length == 0) {
            out.push_back(t.offset);
            if (labels) labels->push_back(t.label);
        }
    return out;
}

// Picks ticks by their exact pixel length, so the caller has to know which length stands for
// halves or tenths in the unit under test.
std::vector<int> shortTicks(const RulerScale& s, int length)
{
    std::vector<int> out;
    for (const RulerTick& t : s.ticks)
        if (t.length == length) out.push_back(t.offset);
    return out;
}

}  // namespace

TEST(RulerScale, MarksFollowTheUnitAndTheZoom)
{
    const double screen = 96 / 25.4;  // pixels per millimetre at 100 % on a 96-dpi screen
    struct Case {
        const char* what;
        int extent;
        // Pixels per millimetre with the zoom already multiplied in. The zoom below is passed
        // separately, so a 40 % case has to set both.
        double k;
        // 0 is inches, 1 centimetres and 2 millimetres, the same codes that the page setup's Unit
        // takes in the tip test further down.
        int unit;
        double zoom;
        int step;
        // Rounded from the exact position, not summed from rounded steps: a centimetre is 37.795
        // pixels, so the marks fall at 37.8, 75.6 and 113.4 and are expected at 38, 76 and 113. At
        // 40 % two centimetres are 30.24 pixels, giving 30, 60 and 91.
        std::vector<int> units;   // offsets of the unit ticks
        // A 0 stands for a unit tick drawn without a number, as in the case where a centimetre is
        // just 5 pixels wide.
        std::vector<int> labels;  // their labels
        bool halves;              // half ticks drawn
        int halfLength;
        bool tenths;
    };
    const Case cases[] = {
        {"centimetres at 100 %", 200, screen, 1, 100, 1, {38, 76, 113, 151, 189}, {1, 2, 3, 4, 5}, true, 2, false},
        {"millimetre pages count centimetres", 120, screen, 2, 100, 1, {38, 76, 113}, {1, 2, 3}, true, 2, false},
        {"inches at 100 %", 300, screen, 0, 100, 1, {96, 192, 288}, {1, 2, 3}, true, 4, true},
        {"40 %: every second centimetre", 100, screen * 0.4, 1, 40, 2, {30, 60, 91}, {2, 4, 6}, false, 0, false},
        {"20 %: every fifth centimetre", 100, screen * 0.2, 1, 20, 5, {38, 76}, {5, 10}, false, 0, false},
        {"units too narrow for labels", 30, 0.5, 1, 100, 1, {5, 10, 15, 20, 25}, {0, 0, 0, 0, 0}, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RulerScale s = kv::layout::ComputeRulerScale(c.extent, c.k, c.unit, c.zoom);
        EXPECT_EQ(s.labelStep, c.step);
        // Sparse depends on the zoom argument and not on the pixel width: the 5-pixel units at
        // zoom 100 are not sparse, while the 40 % and 20 % cases are.
        EXPECT_EQ(s.sparse, c.zoom <= 50);
        std::vector<int> labels;
        EXPECT_EQ(unitOffsets(s, &labels), c.units);
        EXPECT_EQ(labels, c.labels);
        // When the case expects no halves both sides are false whatever the ticks are; the line
        // after it then checks that no 4-pixel tick exists.
        EXPECT_EQ(!shortTicks(s, c.halfLength).empty() && c.halves, c.halves);
        if (!c.halves) EXPECT_TRUE(shortTicks(s, 4).empty());
        // Tenth ticks: two-pixel ticks that are not halves of a unit.
        bool tenth = false;
        // The remainder within a unit is compared with half a unit, allowing one pixel for
        // rounding. On the centimetre ruler a half falls at 18.9 and is drawn at 19, a difference
        // of 0.1, so it is no tenth. On the inch ruler the tick at 10 is 38 pixels from the half
        // at 48 and counts as one.
        for (const RulerTick& t : s.ticks)
            if (t.length == 2 && std::abs(std::fmod(t.offset, s.unitPixels) - s.unitPixels / 2) > 1) tenth = true;
        EXPECT_EQ(tenth, c.tenths);
    }
    // An inch ruler: tenths between the units, none where a half or a unit falls.
    const RulerScale inch = kv::layout::ComputeRulerScale(100, screen, 0, 100);
    // A tenth of an inch is 9.6 pixels: 9.6, 19.2, 28.8 and 38.4 round to 10, 19, 29 and 38. The
    // fifth tenth, at 48, is missing here because the 4-pixel half tick takes its place.
    EXPECT_EQ(shortTicks(inch, 2), (std::vector<int>{10, 19, 29, 38, 58, 67, 77, 86}));
    EXPECT_EQ(shortTicks(inch, 4), (std::vector<int>{48}));
    // The sheet's edge itself carries no mark, and a ruler without a sheet none.
    for (const RulerTick& t : inch.ticks) EXPECT_GT(t.offset, 0);
    EXPECT_TRUE(kv::layout::ComputeRulerScale(0, screen, 1, 100).ticks.empty());
    EXPECT_TRUE(kv::layout::ComputeRulerScale(500, 0, 1, 100).ticks.empty());
}

TEST(PageGuides, StoredTextAndAddingRules)
{
    std::vector<double> g;
    EXPECT_TRUE(kv::layout::AddGuide(g, 25.4));
    EXPECT_TRUE(kv::layout::AddGuide(g, 100));
    EXPECT_FALSE(kv::layout::AddGuide(g, 25.4)) << "an exact copy is not kept";
    // The text keeps the order in which guides were added, with six decimals and a comma between
    // entries but none at the end.
    EXPECT_EQ(kv::layout::GuidePosText(g), "25.400000,100.000000");
    EXPECT_EQ(kv::layout::GuidePosText({}), "");

    struct Case {
        const char* text;
        std::vector<double> guides;
    };
    // Each comma-separated field yields one guide, so an empty or non-numeric field becomes 0 and
    // a trailing comma adds another 0. Leading blanks and trailing letters are ignored and
    // exponents are read. Text that is empty altogether gives no guides rather than a single 0.
    const Case cases[] = {
        {"25.400000,100.000000", {25.4, 100}},
        {"10.5,,20", {10.5, 0, 20}},
        {"", {}},
        {"abc,7", {0, 7}},
        {" 3.5mm,1e2", {3.5, 100}},
        {"12,", {12, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(kv::layout::ParseGuidePos(c.text), c.guides) << c.text;
}

TEST(PageGuides, SnappingTakesTheNearestEdgeWithinTheTolerance)
{
    const std::vector<double> guides{50, 120};
    const double edges[] = {10, 40};  // a box from 10 to 40 millimetres
    struct Case {
        // The offset is how far the box has been dragged; the result is the offset to use instead,
        // not the position of a guide.
        double offset, tolerance, expected;
    };
    // Worked through for the first row: 10 + 38.5 = 48.5 lies 1.5 short of 50, so the offset grows
    // to 40. With offset 35 the edges are at 45 and 75, the nearer one 5 away and out of reach. In
    // the last row every guide is in reach, but the right edge at 119.5 is just 0.5 from 120, so
    // it wins and gives 80.
    const Case cases[] = {
        {38.5, 2, 40},   // the left edge lands on 50
        {11.5, 2, 10},   // the right edge lands on 50
        {35, 2, 35},     // nothing within reach
        {79, 2, 80},     // the right edge on 120
        {79.5, 50, 80},  // the nearest of several candidates within reach
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(kv::layout::SnapOffset(guides, edges, c.offset, c.tolerance), c.expected) << c.offset;
    EXPECT_DOUBLE_EQ(kv::layout::SnapOffset({}, edges, 7, 5), 7);
}

namespace {

// Fixture that finds both rulers in the frame's splitter and gives pixel helpers measured from the
// sheet's edge. The tests can then click at a distance without knowing where the sheet lies in the
// window.
struct Rulers : LayoutProgram {
    CRulerView* top = nullptr;
    CRulerView* left = nullptr;

    void SetUp() override
    {
        LayoutProgram::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would go on to use a program that was not set up.
        if (HasFatalFailure()) return;
        // The unit lives in shared page setup and one test changes it, so each test starts again
        // from millimetres.
        kv::layout::layoutPageSetup().Unit = 2;
        auto* splitter = program.frame->splitter(0);
        ASSERT_TRUE(splitter);
        // The cast gives null if the pane holds another kind of widget, which the assertion below
        // turns into a clear failure.
        top = qobject_cast<CRulerView*>(splitter->pane(0, 1));
        left = qobject_cast<CRulerView*>(splitter->pane(1, 0));
        ASSERT_TRUE(top && left) << "the rulers take their places in the splitter";
        ASSERT_TRUE(top->horizontal());
        ASSERT_FALSE(left->horizontal());
        splitter->resize(900, 700);
        splitter->RecalcLayout();
        paintPage();
        // activeRect() is the origin for onTop and onLeft, so the tests need it brought up to date
        // after the resize and painting above.
        ASSERT_TRUE(top->UpdateActiveRect() && left->UpdateActiveRect());
    }
    void TearDown() override
    {
        // The responder is static and may hold a reference to a local of the test that set it, so
        // it must be cleared before a later menu could call it.
        kv::framework::UiSeam::setMenuResponder(nullptr);
        LayoutProgram::TearDown();
    }
    // A ruler point on the band, the given pixels from the sheet's edge.
    QPoint onTop(int pixels) const { return {top->activeRect().left + pixels, top->activeRect().bottom - 2}; }
    // Counts upwards from the bottom of the sheet, hence the minus, and stays 2 pixels inside the
    // band's right edge.
    QPoint onLeft(int pixels) const { return {left->activeRect().right - 2, left->activeRect().bottom - pixels}; }
    // A sheet drawn over n pixels has n - 1 steps from its first pixel to its last, hence the 1
    // taken off the width.
    double mmPerPixel() const { return layout->pageRect().right / double(layout->GetPageDeviceRect().width() - 1); }
    QString savedPath(const char* name) const
    {
        return QString::fromStdString(kv::test::scratchDir()) + QLatin1Char('/') + name;
    }
};

}  // namespace

TEST_F(Rulers, AClickAddsAGuideAndAMarkerDragMovesOrDeletesIt)
{
    // A reference to the layout's own list, so each check below sees the current guides without
    // fetching them again.
    const auto& xs = layout->guides().horizontal;
    // Beside the sheet (the button face) a click does nothing.
    QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(top->activeRect().left - 2, 8));
    EXPECT_TRUE(xs.empty());
    QTest::mouseClick(top, Qt::LeftButton, {}, onTop(100));
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_NEAR(xs[0], 100 * mmPerPixel(), 1e-9);
    EXPECT_TRUE(program.doc->IsModified());
    QTest::mouseClick(top, Qt::LeftButton, {}, onTop(200));
    ASSERT_EQ(xs.size(), 2u);

    // Pressing on the first marker drags it: the tip shows the distance, and
    // the guide moves to the release point, last in the list.
    QTest::mousePress(top, Qt::LeftButton, {}, onTop(100));
    // Index of the guide being dragged. A press on a marker takes hold of that guide and must not
    // add a third one.
    EXPECT_EQ(top->draggedGuide(), 0);
    EXPECT_TRUE(top->guideTip().shown());
    QTest::mouseMove(top, onTop(150));
    // Built by hand so that the event states that the left button is held down during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(onTop(150)), QPointF(top->mapToGlobal(onTop(150))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &move);
    EXPECT_TRUE(top->guideTip().text().endsWith(QStringLiteral("Millimeters")));
    QTest::mouseRelease(top, Qt::LeftButton, {}, onTop(150));
    EXPECT_FALSE(top->guideTip().shown());
    ASSERT_EQ(xs.size(), 2u);
    // The dragged guide is taken out and appended, so 100 and 200 become 200 and 150. Indexes held
    // from before a drag no longer fit afterwards.
    EXPECT_NEAR(xs[0], 200 * mmPerPixel(), 1e-9);
    EXPECT_NEAR(xs[1], 150 * mmPerPixel(), 1e-9);

    // Released off the ruler, the guide is gone.
    QTest::mousePress(top, Qt::LeftButton, {}, onTop(200));
    // The x is unchanged; it is the y of 60, below the ruler's band, that makes this a deletion.
    QTest::mouseRelease(top, Qt::LeftButton, {}, QPoint(onTop(200).x(), 60));
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_NEAR(xs[0], 150 * mmPerPixel(), 1e-9);

    // The vertical ruler counts from the sheet's bottom edge.
    QTest::mouseClick(left, Qt::LeftButton, {}, onLeft(80));
    ASSERT_EQ(layout->guides().vertical.size(), 1u);
    EXPECT_NEAR(layout->guides().vertical[0], 80 * mmPerPixel(), 1e-9);
    EXPECT_EQ(left->GuideAt(onLeft(80).x(), onLeft(80).y()), 0);
    // Ten pixels from the marker is already outside its reach; -1 means no guide there.
    EXPECT_EQ(left->GuideAt(onLeft(90).x(), onLeft(90).y()), -1);
}

TEST_F(Rulers, AnotherButtonOrTheMenuEndsAMarkerDragAndLeavesTheGuide)
{
    const auto& xs = layout->guides().horizontal;
    QTest::mouseClick(top, Qt::LeftButton, {}, onTop(100));
    ASSERT_EQ(xs.size(), 1u);
    const double before = xs[0];
    // Returning null answers the menu as if it were dismissed with nothing chosen, so any change
    // to the guide would come from the drag itself.
    kv::framework::UiSeam::setMenuResponder([](QMenu&) -> QAction* { return nullptr; });
    // The ruler's menu takes the mouse, so the left release never reaches the
    // ruler; a right press alone ends the drag too.
    for (const bool viaMenu : {true, false}) {
        QTest::mousePress(top, Qt::LeftButton, {}, onTop(100));
        ASSERT_EQ(top->draggedGuide(), 0);
        // The drag is moved to 160 first, so a guide that was wrongly committed would differ from
        // its value before.
        QMouseEvent move(QEvent::MouseMove, QPointF(onTop(160)), QPointF(top->mapToGlobal(onTop(160))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &move);
        ASSERT_TRUE(top->guideTip().shown());
        if (viaMenu) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, onTop(160), top->mapToGlobal(onTop(160)));
            QCoreApplication::sendEvent(top, &menu);
        } else {
            // Both buttons are in the held state, because the left one is still down when the
            // right one is pressed.
            QMouseEvent right(QEvent::MouseButtonPress, QPointF(onTop(160)), QPointF(top->mapToGlobal(onTop(160))),
                              Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
            QCoreApplication::sendEvent(top, &right);
        }
        EXPECT_EQ(top->draggedGuide(), -1) << (viaMenu ? "menu" : "right press");
        EXPECT_FALSE(top->guideTip().shown());
        // A later release (or one that does arrive) moves nothing.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(onTop(160)), QPointF(top->mapToGlobal(onTop(160))),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &release);
        ASSERT_EQ(xs.size(), 1u);
        EXPECT_DOUBLE_EQ(xs[0], before);
    }
}

TEST_F(Rulers, TheTipReadsTheDistanceInThePageUnit)
{
    const QPoint at = onTop(192);
    // The expected texts are derived from the ruler's own distance in millimetres, so this test
    // covers conversion and wording and not the pixel arithmetic.
    const double mm = top->PageDistanceAt(at.x(), at.y());
    struct Case {
        int unit;
        QString text;
    };
    const Case cases[] = {
        {0, QString::number(mm / 25.4, 'f', 2) + QStringLiteral(" Inches")},
        {1, QString::number(mm / 10, 'f', 2) + QStringLiteral(" Centimeters")},
        {2, QString::number(mm, 'f', 2) + QStringLiteral(" Millimeters")},
    };
    for (const Case& c : cases) {
        // The unit is changed without repainting, so the tip has to read it at the time of the
        // call.
        kv::layout::layoutPageSetup().Unit = c.unit;
        EXPECT_EQ(top->GuideTipText(at.x(), at.y()), c.text);
    }
}

TEST_F(Rulers, RemoveAllGuidesClearsOnlyItsRulerAndIsGrayedWithoutGuides)
{
    QTest::mouseClick(top, Qt::LeftButton, {}, onTop(60));
    QTest::mouseClick(left, Qt::LeftButton, {}, onLeft(60));
    QTest::mouseClick(left, Qt::LeftButton, {}, onLeft(120));
    // Filled in by the menu responder with the removal command it met and whether that was
    // enabled.
    struct Seen {
        int removeId = 0;
        bool enabled = false;
    } seen;
    // Looks for either removal command, so the id recorded tells which ruler's menu came up.
    // Returning the action chooses it, and null stands for no choice.
    kv::framework::UiSeam::setMenuResponder([&seen](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->data().toInt() == ID_RULER_REMOVE_ALL_GUIDES || a->data().toInt() == ID_RULER_REMOVE_ALL_VERTICAL_GUIDES) {
                seen = {a->data().toInt(), a->isEnabled()};
                return a;
            }
        return nullptr;
    });
    QContextMenuEvent onLeftRuler(QContextMenuEvent::Mouse, onLeft(30), left->mapToGlobal(onLeft(30)));
    QCoreApplication::sendEvent(left, &onLeftRuler);
    EXPECT_EQ(seen.removeId, ID_RULER_REMOVE_ALL_VERTICAL_GUIDES);
    EXPECT_TRUE(seen.enabled);
    EXPECT_TRUE(layout->guides().vertical.empty());
    EXPECT_EQ(layout->guides().horizontal.size(), 1u) << "the other ruler keeps its guides";

    // The first menu left enabled at true, so finding false here also shows that the responder ran
    // again.
    QCoreApplication::sendEvent(left, &onLeftRuler);
    EXPECT_FALSE(seen.enabled) << "grayed on a ruler without guides";

    QContextMenuEvent onTopRuler(QContextMenuEvent::Mouse, onTop(30), top->mapToGlobal(onTop(30)));
    QCoreApplication::sendEvent(top, &onTopRuler);
    EXPECT_EQ(seen.removeId, ID_RULER_REMOVE_ALL_GUIDES);
    EXPECT_TRUE(layout->guides().horizontal.empty());
}

TEST_F(Rulers, GuidesShowOnThePageOnlyWithTheRulers)
{
    QTest::mouseClick(top, Qt::LeftButton, {}, onTop(150));
    // The same 150 pixels as the click, counted from the sheet's left edge but in the page view's
    // coordinates, where the guide line should run.
    const int x = layout->GetPageDeviceRect().left() + 150;
    // Scans one pixel column from top to bottom for the exact guide colour; the mask drops the
    // alpha byte before comparing.
    auto greenInColumn = [&](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0x00C000) return true;
        return false;
    };
    EXPECT_TRUE(greenInColumn(layout->grab().toImage()));
    ASSERT_TRUE(run(ID_VIEW_RULERS));
    EXPECT_FALSE(layout->rulersVisible());
    EXPECT_FALSE(greenInColumn(layout->grab().toImage()));
    EXPECT_EQ(layout->guides().horizontal.size(), 1u) << "hidden rulers keep their guides";
}

TEST_F(Rulers, ADraggedElementSnapsToAGuide)
{
    ASSERT_TRUE(run(ID_DRAW_SELECT_GRAPHICS));
    ComPtr<IMapElement> title;
    // There is no break, so with several text elements the last one in the layer is used.
    for (int32_t i = 0; i < layout->graphicsLayer()->count(); ++i)
        if (auto e = layout->graphicsLayer()->element(i); e.query<ITextElement>()) title = e;
    ASSERT_TRUE(title);
    const WKSEnvelope start = title->bounds();
    // A guide 30 pixels right of the title's left edge.
    const QRect sheet = layout->GetPageDeviceRect();
    // A rectangle with no width or height, made from one corner of the title, so its left side is
    // that corner's pixel column.
    const int edge = layout->PageToDeviceRect({start.minx, start.maxy, start.minx, start.maxy, 0}).left();
    QTest::mouseClick(top, Qt::LeftButton, {}, onTop(edge - sheet.left() + 30));
    ASSERT_EQ(layout->guides().horizontal.size(), 1u);
    const double guide = layout->guides().horizontal[0];

    const WKSEnvelope b = title->bounds();
    const QPoint from = layout->PageToDeviceRect({(b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2, 0, 0, 0}).topLeft();
    // Dropped 3 pixels short of the guide: the left edge lands on it.
    QTest::mouseClick(layout, Qt::LeftButton, {}, from);
    QTest::mousePress(layout, Qt::LeftButton, {}, from);
    QTest::mouseMove(layout, from + QPoint(14, 0));
    QTest::mouseMove(layout, from + QPoint(27, 0));
    QTest::mouseRelease(layout, Qt::LeftButton, {}, from + QPoint(27, 0));
    // Mouse positions are whole pixels, so an agreement this close can come from snapping and not
    // from the drag distance of 27.
    EXPECT_NEAR(title->bounds().minx, guide, 1e-9);
    EXPECT_NEAR(title->bounds().maxy, start.maxy, 1e-9) << "no horizontal guide: the height stays";

    // Far from any guide it moves as dragged.
    const WKSEnvelope before = title->bounds();
    const QPoint at = layout->PageToDeviceRect({(before.minx + before.maxx) / 2, (before.miny + before.maxy) / 2, 0, 0, 0}).topLeft();
    QTest::mousePress(layout, Qt::LeftButton, {}, at);
    QTest::mouseMove(layout, at + QPoint(0, 60));
    QTest::mouseRelease(layout, Qt::LeftButton, {}, at + QPoint(0, 60));
    // The drag is purely vertical and the left edge already sits on the guide, so x must stay as
    // it was.
    EXPECT_NEAR(title->bounds().minx, before.minx, 1e-9);
    // Page y grows upwards while device y grows downwards, so dragging down by 60 pixels lowers
    // maxy.
    EXPECT_NEAR(title->bounds().maxy, before.maxy - layout->DeviceToPageDistance(60), 1e-9);
}

TEST_F(Rulers, GuidesAreKeptWithTheDocumentAndDoNotPileUp)
{
    layout->guides().horizontal = {25.4, 100};
    layout->guides().vertical = {10.5};
    const QString path = savedPath("guides.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.contains("<GuidePos>25.400000,100.000000</GuidePos>"));

    // Opened twice, and after a new document in between: the guides as saved.
    ASSERT_TRUE(program.doc->OnOpenDocument(path));
    // Loading has to replace the lists: if it appended, the second opening would leave four
    // horizontal guides instead of two.
    ASSERT_TRUE(program.doc->OnOpenDocument(path));
    EXPECT_EQ(layout->guides().horizontal, (std::vector<double>{25.4, 100}));
    EXPECT_EQ(layout->guides().vertical, (std::vector<double>{10.5}));
    ASSERT_TRUE(program.doc->OnNewDocument());
    EXPECT_TRUE(layout->guides().empty());

    // Guides beyond a smaller sheet go at the rulers' next painting and are not saved.
    layout->guides().horizontal = {25.4, 250};
    layout->setOwnPageSize(210, 297);
    paintPage();
    // Grabbing the widget makes the ruler paint itself, and that painting is what drops the guide
    // outside the sheet.
    top->grab();
    EXPECT_EQ(layout->guides().horizontal, (std::vector<double>{25.4}));
}
