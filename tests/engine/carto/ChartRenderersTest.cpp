// Chart and dot-density renderers: what they draw at each feature, their
// legend rows and their XML; and the unique values of several fields and the
// normalised classes of the other renderers.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CartoTestSupport.h"
#include "engine/carto/CartoXml.h"
#include "engine/carto/ChartRenderers.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/LegendRows.h"
#include "engine/formats/DataFormats.h"
#include "platform/com/ComError.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// Two squares ten degrees wide, at 0..10 and 20..30, with numbers A, B, N and
// names K1, K2.
QString writeChartSquares(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("squares.geojson"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    auto square = [](int x, int a, int b, int n, const char* k1, const char* k2) {
        return QStringLiteral(R"({"type":"Feature","properties":{"A":%2,"B":%3,"N":%4,"K1":"%5","K2":"%6"},)"
                              R"("geometry":{"type":"Polygon","coordinates":[[[%1,0],[%7,0],[%7,10],[%1,10],[%1,0]]]}})")
            .arg(x)
            .arg(a)
            .arg(b)
            .arg(n)
            .arg(QLatin1String(k1), QLatin1String(k2))
            .arg(x + 10);
    };
    const QString text = QStringLiteral(R"({"type":"FeatureCollection","features":[)") +
                         square(0, 10, 30, 2, "North", "Main") + QLatin1Char(',') +
                         square(20, 100, 0, 0, "South", "Main") + QStringLiteral("]}");
    f.write(text.toUtf8());
    return path;
}

constexpr uint32_t kChartRed = 0x0000FF, kChartBlue = 0xFF0000;
const WKSEnvelope kChartSquares{-5, -5, 35, 15};

ComPtr<IFillSymbol> chartFill(uint32_t colour) { return kv::test::fillSymbol(colour).query<IFillSymbol>(); }

QImage drawChartLayer(const QString& path, IFeatureRenderer* renderer)
{
    auto layer = kv::com::make<FeatureLayer>();
    layer->setFeatureClass(openFeatureClass(path.toStdString()).get());
    layer->setRenderer(renderer);
    auto map = kv::com::make<Map>();
    map->add(static_cast<IMapLayer*>(layer.get()));
    return kv::test::drawMap(map.get(), 400, 200, kChartSquares);
}

// Pixels of a colour in the left half (first square) and the right half.
std::pair<int, int> chartPixelsBySquare(const QImage& image, QRgb colour)
{
    std::pair<int, int> n{0, 0};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) ++(x < image.width() / 2 ? n.first : n.second);
    return n;
}

ComPtr<IChartRenderer> chartOfFieldsAB(int32_t kind)
{
    auto chart = kv::com::make<ChartRenderer>();
    chart->setChartKind(kind);
    chart->addField("A", chartFill(kChartRed).get());
    chart->addField("B", chartFill(kChartBlue).get());
    chart->setChartSize(60);
    return ComPtr<IChartRenderer>(static_cast<IChartRenderer*>(chart.get()));
}

}  // namespace

TEST(ChartRenderers, PiesShareTheirAreaByTheFieldsAndBarsRiseToTheMaximum)
{
    kv::test::registerClassesOnce();
    QTemporaryDir dir;
    const QString path = writeChartSquares(dir);
    ASSERT_FALSE(path.isEmpty());

    // Pies: the first square's A:B is 10:30, the second's 100:0.
    auto pie = chartOfFieldsAB(kChartPie);
    QImage image = drawChartLayer(path, pie.query<IFeatureRenderer>().get());
    auto red = chartPixelsBySquare(image, qRgb(255, 0, 0));
    auto blue = chartPixelsBySquare(image, qRgb(0, 0, 255));
    ASSERT_GT(red.first, 100);
    EXPECT_NEAR(double(blue.first) / red.first, 3.0, 0.3);
    EXPECT_EQ(blue.second, 0);
    // The whole second pie is red: as large as the first pie's two colours.
    EXPECT_NEAR(double(red.second) / (red.first + blue.first), 1.0, 0.05);
    // The areas are left undrawn without a background; with one they are filled.
    EXPECT_EQ(chartPixelsBySquare(image, qRgb(0, 255, 0)).first, 0);
    pie->setBackgroundSymbol(chartFill(0x00FF00).get());
    image = drawChartLayer(path, pie.query<IFeatureRenderer>().get());
    EXPECT_GT(chartPixelsBySquare(image, qRgb(0, 255, 0)).first, 1000);

    // Pies sized by their sums: the largest sum (100) gets the chart size, the
    // first square's (40) a pie of 0.4 times the diameter, 0.16 times the area.
    pie->setBackgroundSymbol(nullptr);
    pie->setSizeMode(kChartSizeBySum);
    pie->setMaximumValue(100);
    image = drawChartLayer(path, pie.query<IFeatureRenderer>().get());
    red = chartPixelsBySquare(image, qRgb(255, 0, 0));
    blue = chartPixelsBySquare(image, qRgb(0, 0, 255));
    EXPECT_NEAR(double(red.first + blue.first) / red.second, 0.16, 0.04);

    // Bars against a maximum of 100: the second square's A bar is ten times
    // as tall as the first's; its B of 0 draws nothing.
    auto bars = chartOfFieldsAB(kChartBar);
    bars->setMaximumValue(100);
    image = drawChartLayer(path, bars.query<IFeatureRenderer>().get());
    red = chartPixelsBySquare(image, qRgb(255, 0, 0));
    blue = chartPixelsBySquare(image, qRgb(0, 0, 255));
    ASSERT_GT(red.first, 10);
    EXPECT_NEAR(double(red.second) / red.first, 10.0, 1.5);
    EXPECT_NEAR(double(blue.first) / red.first, 3.0, 0.5);
    EXPECT_EQ(blue.second, 0);

    // Divided by N: the first square's values halve, the second's divisor 0
    // draws nothing.
    bars->setNormalizationField("N");
    const auto halved = chartPixelsBySquare(drawChartLayer(path, bars.query<IFeatureRenderer>().get()), qRgb(255, 0, 0));
    EXPECT_NEAR(double(halved.first) / red.first, 0.5, 0.15);
    EXPECT_EQ(halved.second, 0);

    // A stacked bar: one column, B on top of A.
    auto stacked = chartOfFieldsAB(kChartStacked);
    stacked->setMaximumValue(100);
    image = drawChartLayer(path, stacked.query<IFeatureRenderer>().get());
    red = chartPixelsBySquare(image, qRgb(255, 0, 0));
    blue = chartPixelsBySquare(image, qRgb(0, 0, 255));
    EXPECT_NEAR(double(blue.first) / red.first, 3.0, 0.5);
}

TEST(ChartRenderers, DotsStandForTheirValueAndFallTheSameWayEveryTime)
{
    kv::test::registerClassesOnce();
    QTemporaryDir dir;
    const QString path = writeChartSquares(dir);
    auto dots = kv::com::make<DotDensityRenderer>();
    dots->addField("A", kv::test::squareMarker(kChartRed, 0.75).query<IMarkerSymbol>().get());
    dots->setDotValue(2);
    auto renderer = ComPtr<IFeatureRenderer>(static_cast<IFeatureRenderer*>(dots.get()));
    const QImage first = drawChartLayer(path, renderer.get());
    const auto red = chartPixelsBySquare(first, qRgb(255, 0, 0));
    // 10 / 2 and 100 / 2 dots, each inside its square; a dot or two may fall
    // on another.
    EXPECT_GE(red.first, 4);
    EXPECT_LE(red.first, 5 * 4);
    EXPECT_GT(red.second, 6 * red.first / 2);
    EXPECT_TRUE(first == drawChartLayer(path, renderer.get()));
    EXPECT_THROW(dots->setDotValue(0), kv::com::ComError);
}

TEST(ChartRenderers, LegendRowsAndXmlKeepEveryField)
{
    kv::test::registerClassesOnce();
    auto pie = chartOfFieldsAB(kChartPie);
    pie->setSizeMode(kChartSizeByField);
    pie->setSizeField("A");
    pie->setNormalizationField("N");
    pie->setStartAngle(0);
    const LegendRows rows = featureLegendRows(pie.get());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->label(), "B");

    auto copy = cartoxml::copyAs<IChartRenderer>(pie.get());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->fieldCount(), 2);
    EXPECT_EQ(copy->fieldName(1), "B");
    EXPECT_EQ(copy->fieldSymbol(1)->color(), kChartBlue);
    EXPECT_EQ(copy->sizeMode(), kChartSizeByField);
    EXPECT_EQ(copy->sizeField(), "A");
    EXPECT_EQ(copy->normalizationField(), "N");
    EXPECT_EQ(copy->startAngle(), 0);

    auto dots = kv::com::make<DotDensityRenderer>();
    dots->addField("A", kv::test::squareMarker(kChartRed, 2).query<IMarkerSymbol>().get());
    dots->setDotValue(250);
    auto dotCopy = cartoxml::copyAs<IDotDensityRenderer>(static_cast<IDotDensityRenderer*>(dots.get()));
    ASSERT_TRUE(dotCopy);
    EXPECT_EQ(dotCopy->dotValue(), 250);
    EXPECT_EQ(dotCopy->fieldName(0), "A");
    EXPECT_EQ(featureLegendRows(dotCopy.get()).size(), 1u);

    // Stored numbers a chart cannot draw are refused.
    pugi::xml_document doc;
    auto e = doc.append_child("ChartRenderer");
    e.append_attribute("size") = "-3";
    EXPECT_THROW(kv::com::make<ChartRenderer>()->Load(e), kv::com::ComError);
}

TEST(FeatureRenderers, ValuesOfSeveralFieldsAndNormalisedClasses)
{
    kv::test::registerClassesOnce();
    QTemporaryDir dir;
    const QString path = writeChartSquares(dir);
    auto values = kv::com::make<UniqueValueRenderer>();
    values->setField("K1,K2");
    values->addValue(std::string("North") + kValueFieldSeparator + "Main", "", kv::test::fillSymbol(kChartRed).get());
    values->setUseDefaultSymbol(false);
    auto red = chartPixelsBySquare(drawChartLayer(path, static_cast<IFeatureRenderer*>(values.get())), qRgb(255, 0, 0));
    EXPECT_GT(red.first, 1000);
    EXPECT_EQ(red.second, 0);

    // A / N: 5 for the first square, none for the second (N is 0).
    auto classes = kv::com::make<ClassBreaksRenderer>();
    classes->setField("A");
    classes->setNormalizationField("N");
    classes->setBreakCount(1);
    classes->setBreakValue(0, 6);
    classes->setBreakSymbol(0, kv::test::fillSymbol(kChartRed).get());
    red = chartPixelsBySquare(drawChartLayer(path, static_cast<IFeatureRenderer*>(classes.get())), qRgb(255, 0, 0));
    EXPECT_GT(red.first, 1000);
    EXPECT_EQ(red.second, 0);
    auto copy = cartoxml::copyAs<IClassBreaksRenderer>(static_cast<IClassBreaksRenderer*>(classes.get()));
    EXPECT_EQ(copy->normalizationField(), "N");
}
