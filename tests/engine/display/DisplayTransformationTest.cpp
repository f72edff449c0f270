/*
 * Checks how a map extent is fitted to a device frame and how a screen picture is kept up to date.
 * The DisplayTransformation tests put in a frame and an extent, then compare the extent, scale and
 * points read back with values worked out by hand; they also cover refused values, change events
 * and storage as XML. The ScreenDisplay tests change the frame through the display's own
 * transformation and count how often the draw handler runs. Objects are created directly and
 * called in turn, with no window or event loop.
 */
#include <gtest/gtest.h>
#include "platform/com/Persist.h"
#include "engine/persist/ClassText.h"
#include "engine/display/DisplayClassIds.h"

#include <cmath>

#include <pugixml.hpp>

#include "engine/display/CancelTracker.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/display/ScreenDisplay.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {
// The frame is set before the extent, so the extent is fitted to the frame under test and not to
// whatever a new object starts with.
ComPtr<DisplayTransformation> makeTransformation(QRect frame, WKSEnvelope extent)
{
    auto t = kv::com::make<DisplayTransformation>();
    t->setDeviceFrame(frame);
    t->setVisibleBounds(extent);
    return t;
}
}  // namespace

// The extent read back is the one fitted to the frame's aspect, centred on
// the extent put; the scale ratio follows from it.
TEST(DisplayTransformation, FitsExtentToFrameAndDerivesScale)
{
    // One row holds the input and the values expected back; fitted differs from put when the
    // extent's shape isn't the frame's.
    struct Case {
        QRect frame;
        WKSEnvelope put;
        WKSEnvelope fitted;
        double denominator;  // at 96 dpi on a metre map
    };
    // An inch is 0.0254 m, so at 96 dpi a pixel is about 0.000264583 m.
    const double pxm = 0.0254 / 96;  // metres per pixel
    // The axis needing more map units per pixel decides. In the first row 100/1000 = 0.1 across
    // and 100/500 = 0.2 down, so 0.2 is used: the width grows to 200 units about the centre, from
    // -50 to 150, and the scale is about 1:756. The last two rows already have the frame's shape
    // and come back unchanged.
    const Case cases[] = {
        {QRect(0, 0, 1000, 500), {0, 0, 100, 100}, {-50, 0, 150, 100}, 0.2 / pxm},
        {QRect(0, 0, 500, 1000), {0, 0, 100, 100}, {0, -50, 100, 150}, 0.2 / pxm},
        {QRect(0, 0, 200, 100), {1000, 2000, 3000, 3000}, {1000, 2000, 3000, 3000}, 10 / pxm},
        {QRect(10, 20, 400, 400), {-1, -1, 1, 1}, {-1, -1, 1, 1}, 0.005 / pxm},
    };
    for (const Case& c : cases) {
        auto t = makeTransformation(c.frame, c.put);
        const WKSEnvelope v = t->visibleBounds();
        EXPECT_NEAR(v.minx, c.fitted.minx, 1e-9);
        EXPECT_NEAR(v.miny, c.fitted.miny, 1e-9);
        EXPECT_NEAR(v.maxx, c.fitted.maxx, 1e-9);
        EXPECT_NEAR(v.maxy, c.fitted.maxy, 1e-9);
        // The tolerance is relative because the denominators run from about 19 to about 37,800.
        EXPECT_NEAR(1 / t->scaleRatio(), c.denominator, c.denominator * 1e-9);
        // The frame's corners are the extent's corners.
        const QPointF tl = t->mapToDevice(v.minx, v.maxy);
        EXPECT_NEAR(tl.x(), c.frame.left(), 1e-6);
        EXPECT_NEAR(tl.y(), c.frame.top(), 1e-6);
        // Left plus width is used because QRect::right() is one pixel less: for the last case the
        // edge is 410, while right() gives 409. Device y grows downwards, so the bottom edge is
        // the extent's miny.
        const WKSPoint br = t->deviceToMap(c.frame.left() + c.frame.width(), c.frame.top() + c.frame.height());
        EXPECT_NEAR(br.x, v.maxx, 1e-9);
        EXPECT_NEAR(br.y, v.miny, 1e-9);
    }
}

// Setting a scale resizes the extent about its centre. With no spatial reference put, a map unit
// counts as a metre.
TEST(DisplayTransformation, ScaleKeepsCentreAndUsesMapUnits)
{
    auto t = makeTransformation(QRect(0, 0, 800, 600), {0, 0, 8000, 6000});
    t->setScaleRatio(1.0 / 50000);
    EXPECT_NEAR(1 / t->scaleRatio(), 50000, 1e-6);
    EXPECT_NEAR(t->centre().x, 4000, 1e-9);
    EXPECT_NEAR(t->centre().y, 3000, 1e-9);
    // 800 px at 96 dpi = 0.211666 m on screen = 10583.3 m at 1:50000.
    const WKSEnvelope v = t->visibleBounds();
    EXPECT_NEAR(v.maxx - v.minx, 800 * 0.0254 / 96 * 50000, 1e-6);

    // A geographic map counts a degree as its length on the equator.
    auto wgs = spatialReferenceFromCode(4326);
    ASSERT_TRUE(wgs);
    t->setSpatialReference(wgs.get());
    t->setScaleRatio(1.0 / 1e6);
    // One degree is about 111,319.5 m. At 1:1,000,000 a pixel covers 264.58 m, so about 0.002377
    // degrees.
    const double degreeMetres = 6378137.0 * M_PI / 180;
    EXPECT_NEAR(t->mapUnitsPerPixel() * degreeMetres, 0.0254 / 96 * 1e6, 1e-6);
}

// A wider frame shows more to the sides instead of cropping or stretching. The 10 units of height
// still need 0.1 units per pixel, so 200 pixels show 20 units, from -5 to 15.
TEST(DisplayTransformation, ResizeKeepsRequestedExtentInView)
{
    auto t = makeTransformation(QRect(0, 0, 100, 100), {0, 0, 10, 10});
    t->setDeviceFrame(QRect(0, 0, 200, 100));
    const WKSEnvelope v = t->visibleBounds();
    EXPECT_NEAR(v.miny, 0, 1e-9);
    EXPECT_NEAR(v.maxy, 10, 1e-9);
    EXPECT_NEAR(v.minx, -5, 1e-9);
}

// A pixel is one map unit here. Unrotated, the point (10, 0) would fall at (60, 50); a positive
// angle turns it anticlockwise to (50, 40). Mapping back must undo the rotation too.
TEST(DisplayTransformation, RotationTurnsMapAboutCentre)
{
    auto t = makeTransformation(QRect(0, 0, 100, 100), {-50, -50, 50, 50});
    t->setRotation(90);
    // East of the centre appears above it on the device after a quarter turn.
    const QPointF p = t->mapToDevice(10, 0);
    EXPECT_NEAR(p.x(), 50, 1e-6);
    EXPECT_NEAR(p.y(), 40, 1e-6);
    const WKSPoint back = t->deviceToMap(p.x(), p.y());
    EXPECT_NEAR(back.x, 10, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

// A refused value must throw and leave the transformation as it was, which the last line checks
// through the scale.
TEST(DisplayTransformation, RejectsBadValuesAndKeepsState)
{
    auto t = makeTransformation(QRect(0, 0, 100, 100), {0, 0, 10, 10});
    const double before = t->scaleRatio();
    const double nan = std::nan("");
    EXPECT_THROW(t->setScaleRatio(0), kv::com::ComError);
    EXPECT_THROW(t->setScaleRatio(-1), kv::com::ComError);
    // NaN needs its own case: comparisons with it are false, so a plain test for values of zero or
    // less would let it through.
    EXPECT_THROW(t->setScaleRatio(nan), kv::com::ComError);
    EXPECT_THROW(t->setResolution(0), kv::com::ComError);
    EXPECT_THROW(t->setVisibleBounds(WKSEnvelope{}), kv::com::ComError);
    EXPECT_THROW(t->setVisibleBounds(WKSEnvelope{5, 5, 1, 1}), kv::com::ComError);
    EXPECT_THROW(t->setVisibleExtent(nullptr), kv::com::ComError);
    EXPECT_THROW(t->setCentre(nan, 0), kv::com::ComError);
    // Repeats a refused call to look inside the error, which EXPECT_THROW can't do: it must carry
    // the interface's id and E_INVALIDARG.
    try {
        t->setScaleRatio(0);
    } catch (const kv::com::ComError& e) {
        EXPECT_EQ(e.interfaceId(), IDisplayTransformation::iid);
        EXPECT_EQ(e.result(), E_INVALIDARG);
    }
    EXPECT_DOUBLE_EQ(t->scaleRatio(), before);
}

// Saves a transformation with rotation, reference scale and spatial reference set, and loads it
// into a new one. The scale is compared to within a few units in the last place, so the text must
// keep the full precision of a double.
TEST(DisplayTransformation, XmlRoundTripAndBadXml)
{
    auto t = makeTransformation(QRect(5, 6, 300, 200), {100, 200, 400, 400});
    t->setRotation(30);
    t->setReferenceScale(1.0 / 25000);
    t->setSpatialReference(spatialReferenceFromCode(32633).get());
    pugi::xml_document doc;
    auto node = doc.append_child("DisplayTransformation");
    t->Save(node);

    auto u = kv::com::make<DisplayTransformation>();
    u->Load(node);
    EXPECT_EQ(u->deviceFrame(), t->deviceFrame());
    EXPECT_DOUBLE_EQ(u->scaleRatio(), t->scaleRatio());
    EXPECT_DOUBLE_EQ(u->rotation(), 30);
    EXPECT_DOUBLE_EQ(u->referenceScale(), 1.0 / 25000);
    ASSERT_TRUE(u->spatialReference());
    EXPECT_TRUE(u->spatialReference()->isSame(t->spatialReference().get()));

    // Damages one saved attribute; the error must name it, so that a user can find the bad value
    // in a document.
    node.attribute("unitsPerPixel").set_value("wide");
    auto w = kv::com::make<DisplayTransformation>();
    try {
        w->Load(node);
        FAIL() << "bad XML was accepted";
    } catch (const kv::com::ComError& e) {
        EXPECT_NE(e.text().find("unitsPerPixel"), std::string::npos) << e.text();
    }
}

namespace {
// Counts the notices and keeps the last size flag, so a test can tell a changed frame from a
// changed extent.
struct Recorder : kv::com::ComObject<ITransformationEvents> {
    int calls = 0;
    bool lastSize = false;
    void visibleBoundsUpdated(IDisplayTransformation*, bool sizeChanged) override
    {
        ++calls;
        lastSize = sizeChanged;
    }
};
}  // namespace

// The counts are read straight after the setters, so a notice that was queued for later would fail
// here.
TEST(DisplayTransformation, TellsListenersInsideTheChangingCall)
{
    auto t = makeTransformation(QRect(0, 0, 100, 100), {0, 0, 10, 10});
    auto rec = kv::com::make<Recorder>();
    auto link = kv::com::Connection::to(static_cast<IDisplayTransformation*>(t.get()), ITransformationEvents::iid,
                                        static_cast<ITransformationEvents*>(rec.get()));
    t->setVisibleBounds({0, 0, 20, 20});
    EXPECT_EQ(rec->calls, 1);
    t->setDeviceFrame(QRect(0, 0, 50, 50));
    EXPECT_EQ(rec->calls, 2);
    EXPECT_TRUE(rec->lastSize);
    // After this the listener must hear nothing more: the scale change below leaves the count at
    // 2.
    link.disconnect();
    t->setScaleRatio(0.001);
    EXPECT_EQ(rec->calls, 2);
}

// redraw() returns true when it ran the handler and false when the picture was still current. The
// handler paints just a corner, so pixel (20, 20) shows the white background.
TEST(ScreenDisplay, RedrawsPictureOnlyWhenDirty)
{
    auto d = kv::com::make<ScreenDisplay>();
    d->transformation()->setDeviceFrame(QRect(0, 0, 40, 30));
    d->transformation()->setVisibleBounds({0, 0, 40, 30});
    int draws = 0;
    d->setDrawHandler([&](IDisplay* display, ICancelTracker*) {
        ++draws;
        display->painter()->fillRect(QRect(0, 0, 10, 10), Qt::red);
    });
    EXPECT_TRUE(d->redraw(nullptr));
    EXPECT_FALSE(d->redraw(nullptr));
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(d->picture().size(), QSize(40, 30));
    EXPECT_EQ(d->picture().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(d->picture().pixelColor(20, 20), QColor(Qt::white));
    d->invalidate();
    EXPECT_TRUE(d->redraw(nullptr));
    EXPECT_EQ(draws, 2);
    // A new frame size is a new picture.
    d->transformation()->setDeviceFrame(QRect(0, 0, 60, 30));
    EXPECT_TRUE(d->redraw(nullptr));
    EXPECT_EQ(d->picture().width(), 60);
    // The painter belongs to the drawing only between start and finish.
    EXPECT_EQ(d->painter(), nullptr);
}

// A cancelled drawing may be half done, so the display must still ask for a redraw although
// redraw() returned true.
TEST(ScreenDisplay, CancelledDrawingStaysDirty)
{
    auto d = kv::com::make<ScreenDisplay>();
    d->transformation()->setDeviceFrame(QRect(0, 0, 10, 10));
    auto tracker = kv::com::make<CancelTracker>();
    d->setDrawHandler([&](IDisplay*, ICancelTracker* t) { t->cancel(); });
    EXPECT_TRUE(d->redraw(tracker.get()));
    EXPECT_TRUE(d->needsRedraw());
    // The tracker stays cancelled until it is reset, so it has to be reset before it can serve the
    // next drawing.
    tracker->reset();
    EXPECT_TRUE(tracker->continueDrawing());
    d->setDrawHandler([](IDisplay*, ICancelTracker*) {});
    EXPECT_TRUE(d->redraw(tracker.get()));
    EXPECT_FALSE(d->needsRedraw());
}

// The object names its own class id, and that id as text is enough to create a new object. Loading
// damaged XML must throw and change nothing.
TEST(DisplayTransformation, StoredByItsOwnClassAndDamagedValuesLeaveItAlone)
{
    // Registration comes first, since createStoredObject has just the id's text to find the class
    // by.
    kv::engine::registerDisplayClasses();
    auto t = kv::com::make<kv::engine::DisplayTransformation>();
    t->setDeviceFrame(QRect(0, 0, 200, 100));
    t->setVisibleBounds(WKSEnvelope{0, 0, 20, 10});
    CLSID id{};
    ASSERT_EQ(kv::com::query<IPersist>(static_cast<IDisplayTransformation*>(t.get()))->GetClassID(&id), S_OK);
    EXPECT_EQ(id, kv::engine::CLSID_DisplayTransformation);
    std::string message;
    EXPECT_TRUE(kv::persist::createStoredObject(kv::persist::classIdToText(id), &message)) << message;

    // In turn: a width too large for an int, another number far out of range, a negative scale and
    // a word for a number. The last three carry a valid 10 by 10 size, so a Load that stored
    // values as it read them would be caught by the frame check below.
    const char* bad[] = {
        R"(<T width="1e300" height="10"/>)",
        R"(<T width="10" height="10" extraInt="9e99"/>)",
        R"(<T width="10" height="10" referenceScale="-1"/>)",
        R"(<T width="10" height="10" centreX="east"/>)",
    };
    for (const char* text : bad) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text));
        EXPECT_THROW(t->Load(doc.first_child()), kv::com::ComError) << text;
        EXPECT_EQ(t->deviceFrame(), QRect(0, 0, 200, 100)) << text;
        // The middle of the extent 0 to 20, which has the frame's 2:1 shape and was not widened.
        EXPECT_DOUBLE_EQ(t->centre().x, 10) << text;
    }
}
