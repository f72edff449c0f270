#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "common/geometry/FlashGeometry.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/display/ScreenDisplay.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// 100 x 100 pixels showing map units 0..10 both ways.
ComPtr<DisplayTransformation> tenByTen()
{
    auto t = kv::com::make<DisplayTransformation>();
    t->setDeviceFrame(QRect(0, 0, 100, 100));
    t->setVisibleBounds(WKSEnvelope{0, 0, 10, 10});
    return t;
}

ComPtr<IGeometry> fromWkt(const char* wkt) { return makeGeometryFactory()->createFromWkt(wkt, nullptr); }

int greenPixelsNear(const QImage& image, QPoint centre, int radius)
{
    int n = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y)
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y) == QColor(0, 255, 0)) ++n;
    return n;
}

}  // namespace

// Each kind draws green where the geometry lies, and nothing far from it.
TEST(FlashGeometry, DrawsEachKindInGreenWhereItLies)
{
    struct Case {
        const char* wkt;
        QPoint on;     // a pixel the flash covers
        QPoint off;    // a pixel it must leave alone
        int minGreen;  // green pixels within 3 px of `on`
    };
    const Case cases[] = {
        {"POLYGON ((2 2, 8 2, 8 8, 2 8, 2 2))", {50, 50}, {95, 5}, 49},
        {"LINESTRING (1 5, 9 5)", {50, 50}, {50, 20}, 7},
        {"POINT (5 5)", {50, 50}, {10, 10}, 1},
        {"MULTIPOINT ((2 2), (8 8))", {20, 80}, {50, 50}, 1},
        // A collection takes the symbol of its first member: a fill here.
        {"GEOMETRYCOLLECTION (POLYGON ((6 6, 9 6, 9 9, 6 9, 6 6)), POINT (1 1))", {75, 25}, {50, 50}, 49},
    };
    auto t = tenByTen();
    for (const Case& c : cases) {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            DrawFlashGeometry(&painter, fromWkt(c.wkt).get(), t.get());
        }
        EXPECT_GE(greenPixelsNear(image, c.on, 3), c.minGreen) << c.wkt;
        EXPECT_EQ(image.pixelColor(c.off), QColor(Qt::white)) << c.wkt;
    }
}

TEST(FlashGeometry, RefusesMissingObjectsAndNeedsAScreen)
{
    auto point = fromWkt("POINT (5 5)");
    auto plain = kv::com::make<Display>();
    try {
        FlashGeometry(nullptr, plain.get(), 0);
        FAIL() << "no error for a missing geometry";
    } catch (const kv::com::ComError& e) {
        EXPECT_EQ(e.result(), E_POINTER);
    }
    try {
        FlashGeometry(point.get(), plain.get(), 0);
        FAIL() << "no error for a display without a window";
    } catch (const kv::com::ComError& e) {
        EXPECT_EQ(e.result(), E_NOINTERFACE);
    }
    // A screen display that shows no window has nothing to flash on.
    auto screen = kv::com::make<ScreenDisplay>();
    EXPECT_NO_THROW(FlashGeometry(point.get(), screen.get(), 0));
}

// The flash is gone when the call returns: nothing is left over the window.
TEST(FlashGeometry, LeavesNothingOverTheWindow)
{
    QWidget window;
    window.resize(100, 100);
    window.show();
    auto screen = kv::com::make<ScreenDisplay>();
    screen->bindWindow(&window);
    screen->setTransformation(tenByTen().get());
    FlashGeometry(fromWkt("POLYGON ((2 2, 8 2, 8 8, 2 8, 2 2))").get(), screen.get(), 10);
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}
