// A fill symbol draws an area of very many vertices band by band, asking the
// tracker between bands: the picture is the one drawn in one call, pixel for
// pixel, and a stop between bands leaves the bands drawn so far and the
// painter as it was.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <random>
#include <vector>

#include "CartoTestSupport.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayTransformation.h"

using kv::com::ComPtr;
using kv::test::CountingTracker;
using namespace kv::engine;

namespace {

// An island of a jagged coast (`vertices` of them around a centre, the radius
// wandering at random) and, with lakes, small rings inside it; in device
// pixels, reaching past the picture on the left.
struct Area {
    std::vector<QPointF> points;
    std::vector<int32_t> counts;
};

Area jaggedIsland(int vertices, int lakes, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> step(-0.02, 0.02), unit(0, 1);
    Area a;
    const QPointF centre(300, 260);
    double r = 1;
    for (int i = 0; i < vertices; ++i) {
        r = std::clamp(r * (1 + step(random)), 0.6, 1.3);
        const double angle = 2 * M_PI * i / vertices;
        a.points.emplace_back(centre.x() + 340 * r * std::cos(angle), centre.y() + 220 * r * std::sin(angle));
    }
    a.points.push_back(a.points.front());
    a.counts.push_back(static_cast<int32_t>(a.points.size()));
    for (int k = 0; k < lakes; ++k) {
        const QPointF c(centre.x() - 150 + 300 * unit(random), centre.y() - 100 + 200 * unit(random));
        const double s = 2 + 10 * unit(random);
        for (int i = 0; i < 7; ++i) {
            const double angle = 2 * M_PI * i / 6;
            a.points.emplace_back(c.x() + s * std::cos(angle), c.y() + 0.7 * s * std::sin(angle));
        }
        a.counts.push_back(7);
    }
    return a;
}

enum class Outline { None, Hairline, Wide, Dashed };

ComPtr<SimpleFillSymbol> symbolWith(Outline o)
{
    auto fill = kv::com::make<SimpleFillSymbol>();
    fill->setColor(0x3080C0);
    if (o == Outline::None) {
        fill->setOutline(nullptr);
        return fill;
    }
    auto line = kv::com::make<SimpleLineSymbol>();
    line->setColor(0x102030);
    line->setWidth(o == Outline::Wide ? 2 : 0);
    if (o == Outline::Dashed) line->setStyle(kLineDash);
    fill->setOutline(static_cast<ILineSymbol*>(static_cast<ISimpleLineSymbol*>(line.get())));
    return fill;
}

// The area drawn with the symbol on a 560 x 500 picture: in one call, or in
// parts with the tracker (ended: whether it drew to the end).
QImage drawn(SimpleFillSymbol* sym, const Area& a, bool antialiased, QPoint shift, ICancelTracker* tracker,
             bool* ended = nullptr)
{
    QImage img(560, 500, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    p.translate(shift);
    auto display = kv::com::make<Display>();
    auto view = kv::com::make<DisplayTransformation>();
    view->setDeviceFrame(QRect(0, 0, 560, 500));
    display->setTransformation(static_cast<IDisplayTransformation*>(view.get()));
    display->startDrawing(&p, QRect());
    sym->setupDraw(display.get());
    const int32_t parts = static_cast<int32_t>(a.counts.size());
    if (tracker) {
        const bool all = sym->drawInParts(a.points.data(), a.counts.data(), parts, tracker);
        if (ended) *ended = all;
    } else {
        sym->draw(a.points.data(), a.counts.data(), parts);
    }
    sym->resetDraw();
    // The painter comes back unclipped: a later fill covers the whole picture.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 1));
    p.drawRect(QRectF(-shift.x(), -shift.y(), 560, 500));
    display->finishDrawing();
    return img;
}

}  // namespace

TEST(FillInParts, AnAreaFilledBandByBandIsTheAreaFilledInOneCall)
{
    struct Case {
        const char* what;
        int vertices, lakes;
        Outline outline;
        bool antialiased;
        QPoint shift;
    };
    const Case cases[] = {
        {"one ring", 20000, 0, Outline::None, true, {}},
        {"one ring, hairline outline", 20000, 0, Outline::Hairline, true, {}},
        {"with lakes, hairline outline", 20000, 400, Outline::Hairline, true, {}},
        {"with lakes, wide outline", 12000, 200, Outline::Wide, true, {}},
        {"with lakes, dashed outline", 12000, 200, Outline::Dashed, true, {}},
        {"with lakes, not antialiased", 20000, 400, Outline::Hairline, false, {}},
        {"painter shifted", 20000, 400, Outline::Hairline, true, {-7, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Area a = jaggedIsland(c.vertices, c.lakes, static_cast<uint32_t>(c.vertices + c.lakes));
        auto sym = symbolWith(c.outline);
        const QImage once = drawn(sym.get(), a, c.antialiased, c.shift, nullptr);
        auto never = kv::com::make<CountingTracker>(1 << 30);
        bool ended = false;
        const QImage parts = drawn(sym.get(), a, c.antialiased, c.shift, never.get(), &ended);
        EXPECT_TRUE(ended);
        EXPECT_GE(never->asked, 10) << "drawn in bands, the tracker asked between them";
        int differ = 0;
        for (int y = 0; y < once.height(); ++y)
            for (int x = 0; x < once.width(); ++x) differ += once.pixel(x, y) != parts.pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

TEST(FillInParts, AStopBetweenBandsKeepsTheBandsDrawnAndThePainterAsItWas)
{
    const Area a = jaggedIsland(20000, 0, 7);
    auto sym = symbolWith(Outline::None);
    const QImage once = drawn(sym.get(), a, true, {}, nullptr);
    auto stop = kv::com::make<CountingTracker>(3);
    bool ended = true;
    const QImage cut = drawn(sym.get(), a, true, {}, stop.get(), &ended);
    EXPECT_FALSE(ended);
    EXPECT_EQ(stop->asked, 4) << "no band after the first no";
    // The island's top rows are as in the whole picture; its bottom is not drawn.
    const int top = static_cast<int>(std::floor(std::min_element(a.points.begin(), a.points.end(), [](auto& p, auto& q) {
                                                    return p.y() < q.y();
                                                })->y()));
    const int drawnRows = 3 * RingPainter::kBandRows;
    for (int y = std::max(top, 0); y < top + drawnRows; ++y)
        for (int x = 0; x < cut.width(); ++x) ASSERT_EQ(cut.pixel(x, y), once.pixel(x, y)) << x << "," << y;
    const QRgb centre = cut.pixel(300, 260), below = cut.pixel(300, top + drawnRows + 40);
    EXPECT_EQ(centre, below) << "the rows after the stop are blank";
    EXPECT_NE(once.pixel(300, 260), centre);
    // The faint fill drawn after the symbol reached every pixel: no clip was left.
    EXPECT_NE(cut.pixel(300, 260), qRgb(255, 255, 255));
}
