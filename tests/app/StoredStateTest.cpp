// What a document stores beside its maps takes effect when it is opened: the
// clipping mask of the map, the datum transformations, the active map frame
// and the shown view, and the first drawing after the opening.
#include <QtTest/QTest>

#include "app/CMainFrame.h"
#include "app/PlaceholderViews.h"
#include "app/ViewSwitching.h"
#include "common/geometry/SpatialReferenceText.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/Activation.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/HeardAutomationEvents.h"

using kv::com::ComPtr;

namespace {

// Starts a whole program for each test. The raw pointers are shortcuts into what the program
// member holds and own nothing, so they must not be used once TearDown has reset the program.
struct StoredState : AppTest {
    kv::test::ShownProgram program;
    CKestrava3App* app = nullptr;
    CMainFrame* frame = nullptr;
    CKestrava3View* view = nullptr;
    CKestrava3Doc* doc = nullptr;

    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(program.start(QSize(900, 600)));
        app = program.app.get();
        frame = program.frame;
        view = program.view;
        doc = program.doc;
    }
    void TearDown() override
    {
        // Edits left behind by a test are not to count as unsaved changes when the program goes
        // away.
        doc->SetModifiedFlag(false);
        // The program is destroyed before the base fixture cleans up, the reverse of the order in
        // SetUp.
        program.app.reset();
        AppTest::TearDown();
    }
    void addWorld() { ASSERT_TRUE(view->AddDataFileToMap(nullptr, QString::fromStdString(kv::test::samplePath("world.gpkg")), true)); }
    // Saves, starts a new document and opens the saved one again.
    void reopen(const char* name)
    {
        const QString path = kv::test::scratchFile(name);
        ASSERT_TRUE(doc->OnSaveDocument(path));
        // The new document in between drops the state held in memory, so what a test finds
        // afterwards has come from the file.
        ASSERT_TRUE(app->OnFileNew());
        ASSERT_TRUE(app->OpenDocumentFile(path));
    }
    // Reads the picture as last drawn; after changing the map or its mask, call drawNow first.
    QRgb pixel(QPoint at) const { return view->mapControl()->picture().pixel(at); }
};

// QRgb is ordered alpha, red, green, blue, while a COLORREF has blue in its high byte. The fill's
// 0xFF0000 and this 0xFF0000FF are therefore the same opaque blue.
constexpr QRgb kBackgroundBlue = 0xFF0000FF;

}  // namespace

TEST_F(StoredState, TheMaskClipsTheDrawnMapToItsRingsAfterOpening)
{
    addWorld();
    // A blue background and a view over land only.
    auto fill = kv::com::createInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
    fill->setColor(0xFF0000);  // COLORREF: blue
    view->GetActiveMap().query<IMapProperties>()->setBackground(fill.get());
    view->ZoomToExtent({10, -5, 30, 15}, false);
    auto t = view->displayTransformation();
    const QRect device = t->deviceFrame();
    // The corner lies three pixels inside the frame, clear of its edge, and outside the ring,
    // which reaches 50 pixels from the centre each way.
    const QPoint centre = device.center(), corner = device.topLeft() + QPoint(3, 3);
    // A square ring around the middle of the view, kept in map units.
    const WKSPoint a = t->deviceToMap(centre.x() - 50, centre.y() - 50), b = t->deviceToMap(centre.x() + 50, centre.y() + 50);
    CMapFrameData* f = view->GetMapFrame(-99);
    f->Mask = true;
    // The points run from the top left corner a round to the bottom left. The first point is not
    // repeated at the end, so the count for this ring is 4.
    f->MaskPoints = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
    f->MaskPointCounts = {4};
    reopen("masked.kvd");

    // Fetched again because a new document and an opening lie between; the pointer from before
    // belongs to the earlier state.
    f = view->GetMapFrame(-99);
    ASSERT_TRUE(f->Mask);
    view->mapControl()->drawNow();
    EXPECT_EQ(pixel(corner), kBackgroundBlue) << "outside the ring: the background";
    EXPECT_NE(pixel(centre), kBackgroundBlue) << "inside: the land";

    // A ring of two points encloses nothing: only the background shows.
    f->MaskPoints = {{a.x, a.y}, {b.x, b.y}};
    // The count has to follow the points: two are left, so the old 4 would reach past the end of
    // the list.
    f->MaskPointCounts = {2};
    view->mapControl()->drawNow();
    EXPECT_EQ(pixel(centre), kBackgroundBlue);
    f->Mask = false;
    view->mapControl()->drawNow();
    EXPECT_NE(pixel(corner), kBackgroundBlue) << "without the mask the map shows everywhere";
}

TEST_F(StoredState, DatumTransformationsOfTheOpenDocumentServeEveryProjection)
{
    auto wgs84 = kv::engine::spatialReferenceFromCode(4326), ed50 = kv::engine::spatialReferenceFromCode(4230);
    ASSERT_TRUE(wgs84 && ed50);
    // The call names only the target system, so a document's transformations have to reach it
    // through state outside the call. A fresh point each time keeps the three results independent.
    auto project = [&] {
        auto p = kv::engine::makePoint(10, 50, wgs84.get());
        return p->project(ed50.get()).query<IPoint>();
    };
    // Taken before the document holds any transformation, as the baseline for both later
    // comparisons.
    auto ownChoice = project();
    // A shift of a kilometre eastward, far from any published one.
    auto shift = ParseDatumTransformation("1000,0,0,0,0,0,0");
    ASSERT_TRUE(shift);
    shift->setName("test shift");
    // Source and target must match the projection made by the lambda, WGS 84 to ED50, for the
    // shift to apply to it.
    shift->setSourceGCS(wgs84.query<IGeographicCoordinateSystem>().get());
    shift->setTargetGCS(ed50.query<IGeographicCoordinateSystem>().get());
    // Longitude and latitude, overwritten in place by the direct transformation; the projected
    // point must agree with it.
    double expected[2] = {10, 50};
    ASSERT_TRUE(shift->transformPoints(true, 1, expected));
    doc->transformations.push_back(shift);
    reopen("datum.kvd");

    // Exactly one: the stored entry came back, and the one pushed before saving was not kept
    // beside it.
    ASSERT_EQ(doc->transformations.size(), 1u);
    auto shifted = project();
    EXPECT_NEAR(shifted->x(), expected[0], 1e-9);
    EXPECT_NEAR(shifted->y(), expected[1], 1e-9);
    // Guards against a shift that changes nothing. At latitude 50, 1e-4 degrees of longitude is
    // about 7 metres.
    EXPECT_GT(std::fabs(shifted->x() - ownChoice->x()), 1e-4);

    // A new document takes its transformations away again.
    doc->SetModifiedFlag(false);
    ASSERT_TRUE(app->OnFileNew());
    auto after = project();
    EXPECT_NEAR(after->x(), ownChoice->x(), 1e-12);
    EXPECT_NEAR(after->y(), ownChoice->y(), 1e-12);
}

TEST_F(StoredState, TheActiveMapFrameAndTheShownViewComeBack)
{
    const QString sample = kv::test::scratchFile("sample.kvd");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), sample, &error)) << error.toStdString();
    ASSERT_TRUE(app->OpenDocumentFile(sample));
    // The second frame is chosen so that an opening that merely activates the first one fails the
    // test.
    ComPtr<IMap> landsat = view->GetMapFrameMap(1);
    ASSERT_TRUE(landsat);
    view->ActivateMapFrame(landsat.get(), true);
    frame->OnLayoutView();
    reopen("landsat-on-page.kvd");

    EXPECT_EQ(view->activeIndex(), 1);
    EXPECT_EQ(view->GetActiveMap().query<IMapProperties>()->name(), "Landsat");
    // Compares object identity, since two interface pointers to one COM object need not be equal.
    EXPECT_TRUE(kv::com::sameObject(view->controlMap(), view->GetActiveMap())) << "the map shown is the active one";
    EXPECT_EQ(view->GetMapFrameMap(0).query<IMapProperties>()->name(), "World");
    EXPECT_TRUE(IsActiveViewOfClass(frame, &kv::app::LayoutViewPlaceholder::staticMetaObject));

    // The second round saves with the other view shown; an opening that went to one fixed view
    // could pass only one of the rounds.
    frame->OnMapView();
    reopen("landsat-on-map.kvd");
    EXPECT_TRUE(IsActiveViewOfClass(frame, &CKestrava3View::staticMetaObject));
}

TEST_F(StoredState, TheFirstDrawingAfterOpeningIsNotReportedAsFinished)
{
    addWorld();
    int finished = 0;
    kv::test::HeardAutomationEvents automation;
    automation.onEvent = [&](const char* event, IMap*, IMapLayer*) {
        // The comparison goes through std::string because comparing the const char* values would
        // compare addresses.
        if (std::string(event) == "DrawFinished") ++finished;
    };
    reopen("first-draw.kvd");
    // This call completes the drawing that belongs to the opening, so it must come before the
    // counted one.
    view->mapControl()->drawNow();
    EXPECT_EQ(finished, 0) << "the opening's own drawing";
    view->mapControl()->drawNow();
    // Exactly one more drawing is reported, which also shows that the listener works and the zero
    // above was not mere silence.
    EXPECT_EQ(finished, 1);
}
